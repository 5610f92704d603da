/*
 * Keeps the naming rules for backup files and for the files embedded in them, with writing and
 * checking side by side so that both agree. A backup's time exists in its name alone: one function
 * writes it, another finds a free name, and the parser reads it back after the strict pattern has
 * matched. Embedded paths are built from a fixed prefix per kind, and the validator accepts the
 * forms those builders produce. The functions keep no state beyond the compiled patterns.
 */
#include "backup/backup_file.h"

#include "products/product_image_service.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression& backupNamePattern()
{
    // Anchored as a whole: "$" alone would also accept a name that ends in a line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"pos_backup_([0-9]{8})_([0-9]{6})\\.db"_s));
    return pattern;
}

constexpr std::chrono::seconds kDay{86'400};

// Lower case only: logoBackupPath lower-cases an extension before this test, while
// isValidEmbeddedPath tests it as it stands and so refuses ".PNG".
const QRegularExpression& logoExtensionPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"\\.[a-z0-9]{1,10}"_s));
    return pattern;
}

constexpr char16_t kPicturesPrefix[] = u"product_images/";
constexpr char16_t kBrandingPrefix[] = u"branding/";

} // namespace

BackupFrequency parseBackupFrequency(const QString& text)
{
    const QString value = text.trimmed().toLower();
    if (value == u"weekly"_s) {
        return BackupFrequency::weekly;
    }
    if (value == u"monthly"_s) {
        return BackupFrequency::monthly;
    }
    return BackupFrequency::daily;
}

std::chrono::seconds backupInterval(BackupFrequency frequency)
{
    switch (frequency) {
    case BackupFrequency::daily:
        return kDay;
    case BackupFrequency::weekly:
        return 7 * kDay;
    case BackupFrequency::monthly:
        // A fixed 30 days, not a calendar month: after a backup on 1 March the next is due on 31
        // March.
        return 30 * kDay;
    }
    return kDay;
}

bool isBackupFileName(const QString& name)
{
    return backupNamePattern().match(name).hasMatch();
}

std::optional<QDateTime> parseBackupTime(const QString& name)
{
    if (!isBackupFileName(name)) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = backupNamePattern().match(name);
    const QString day = match.captured(1);
    const QString clock = match.captured(2);
    const QDate date(day.left(4).toInt(), day.mid(4, 2).toInt(), day.mid(6, 2).toInt());
    const QTime time(clock.left(2).toInt(), clock.mid(2, 2).toInt(), clock.mid(4, 2).toInt());
    // The pattern checks digits, not the calendar: "pos_backup_20240230_101500.db" matches, but 30
    // February is no date, so it gives no time.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::LocalTime);
}

QString backupFileName(const QDateTime& localTime)
{
    return u"pos_backup_"_s + localTime.toLocalTime().toString(u"yyyyMMdd_HHmmss"_s) + u".db"_s;
}

QString freeBackupFileName(const QString& folder, const QDateTime& localTime)
{
    const QDir dir(folder);
    QDateTime time = localTime;
    QString name = backupFileName(time);
    // exists() follows links; a dangling link still takes the name.
    while (QFileInfo(dir.filePath(name)).exists() || QFileInfo(dir.filePath(name)).isSymLink()) {
        // The time itself moves on, not a counter in the name, so the result still fits the
        // pattern. With 100000 and 100001 taken the name gets 100002, and 235959 rolls over to the
        // next day.
        time = time.addSecs(1);
        name = backupFileName(time);
    }
    return name;
}

bool isEmbeddablePictureName(const QString& name)
{
    return ProductImageService::isPlainPictureName(name) && name != u"."_s && name == name.trimmed();
}

QString pictureBackupPath(const QString& name)
{
    return QString::fromUtf16(kPicturesPrefix) + name;
}

QString logoBackupPath(const QString& kind, const QString& sourcePath)
{
    // The last component after either separator: a path saved on Windows reads the same here.
    const QString fileName
        = sourcePath.mid(std::max(sourcePath.lastIndexOf(u'/'), sourcePath.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot in first place starts a hidden file's name, not an extension: ".png" gives none,
    // "shop.PNG" gives ".png".
    QString extension = dot > 0 ? fileName.mid(dot).toLower() : QString();
    if (!logoExtensionPattern().match(extension).hasMatch()) {
        extension.clear();
    }
    return QString::fromUtf16(kBrandingPrefix) + kind + extension;
}

bool isValidEmbeddedPath(const QString& kind, const QString& path)
{
    if (kind == QStringView(kPictureKind)) {
        return path.startsWith(QStringView(kPicturesPrefix))
            && isEmbeddablePictureName(path.mid(QStringView(kPicturesPrefix).size()));
    }
    if (kind != QStringView(kStoreLogoKind) && kind != QStringView(kReceiptLogoKind)) {
        return false;
    }
    const QString stem = QString::fromUtf16(kBrandingPrefix) + kind;
    if (!path.startsWith(stem)) {
        return false;
    }
    // What follows the stem must be a whole extension. "branding/store_logo.png" leaves ".png" and
    // passes; "branding/store_logo_old.png" leaves "_old.png" and fails, as does anything with a
    // further slash.
    const QString extension = path.mid(stem.size());
    return extension.isEmpty() || logoExtensionPattern().match(extension).hasMatch();
}

} // namespace zavod
