#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace zavod {

// One backup in the backup folder, as the list shows it.
struct BackupFile {
    QString path; // full path
    QString name; // the file name alone
    QDateTime createdAt; // local time, read from the name
    qint64 size = 0; // bytes

    bool operator==(const BackupFile&) const = default;
};

// How often scheduled backups run.
enum class BackupFrequency { daily, weekly, monthly };

// The stored text trimmed and lower-cased: "weekly" and "monthly" are themselves, anything else
// (none, "yearly", a typo) is daily.
BackupFrequency parseBackupFrequency(const QString& text);
// The time a scheduled backup waits after the last one: 1, 7 or 30 days.
std::chrono::seconds backupInterval(BackupFrequency frequency);

// True only for "pos_backup_" + yyyyMMdd + "_" + HHmmss + ".db", exactly so (case counts): the
// files that listing, pruning and deleting may touch.
bool isBackupFileName(const QString& name);
// The local time written in a backup file's name; none for any other name or an impossible date.
std::optional<QDateTime> parseBackupTime(const QString& name);
// The name of a backup taken at `localTime` (seconds only; the fraction is dropped).
QString backupFileName(const QDateTime& localTime);
// The name of a backup taken at `localTime` in `folder`: while a file of that name exists there,
// one second later.
QString freeBackupFileName(const QString& folder, const QDateTime& localTime);

// Where an embedded file sits inside a backup: "product_images/" + a plain picture name, or
// "branding/" + the logo's kind + the extension of its file in lower case (left out when it is
// not a dot and 1 to 10 letters or digits).
inline constexpr char16_t kPictureKind[] = u"product_image";
inline constexpr char16_t kStoreLogoKind[] = u"store_logo";
inline constexpr char16_t kReceiptLogoKind[] = u"receipt_logo";
// A picture name that may be looked up in the pictures folder and written back there: a plain
// file name, not "." and without spaces around it.
bool isEmbeddablePictureName(const QString& name);
QString pictureBackupPath(const QString& name);
QString logoBackupPath(const QString& kind, const QString& sourcePath);
// True when `path` is where a file of `kind` may sit: the only embedded paths a restore trusts.
bool isValidEmbeddedPath(const QString& kind, const QString& path);

} // namespace zavod
