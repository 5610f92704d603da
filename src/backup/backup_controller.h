#pragma once

#include "backup/backup_file.h"
#include "core/change_reloader.h"
#include "data/settings_repository.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class BackupService;

// The one choice on the screen that stands for "backup_schedule_enabled" and "backup_frequency".
enum class BackupSchedule { off, daily, weekly, monthly };

// The texts the screen computes. The ago text of a backup made at `last`, seen at `now`: "just
// now" under 45 seconds (or in the future), then whole minutes (at least one), hours, days.
QString backupAgoText(const QDateTime& last, const QDateTime& now);
// "1023 B", "1.50 KB", "1.00 MB", … up to terabytes; ASCII digits.
QString backupSizeText(qint64 bytes);
QString backupFileCountText(int count);
// "@cadence  ·  saved to @location" for the form's choice and whether it names a folder.
QString backupScheduleSummary(BackupSchedule schedule, bool customFolder);
// "dd/MM/yyyy HH:mm" in local time.
QString backupTimeText(const QDateTime& time);

// The state and actions of the backup screen: the last backup, the backups in the folder, the
// schedule form (which reaches the settings only when saved), and backup now, restore (from the
// list or a picked file), delete, save schedule and choose folder, each under `guard` and the
// manageBackups permission. Every settings change reloads the form and the list. Created when
// the screen opens, closed when it leaves; a backup or restore under way goes on in
// `BackupService`. UI thread only.
class BackupController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinRetention = 1;
    static constexpr int kMaxRetention = 365;

    explicit BackupController(QObject* parent = nullptr);
    ~BackupController() override;

    // Follows the settings changes and loads the form and the list.
    void open();
    void close();

    // The busy flags of the actions, and the file being deleted.
    QProperty<bool> listLoading{false};
    QProperty<bool> backingUp{false};
    QProperty<bool> restoring{false};
    QProperty<bool> savingSchedule{false};
    QProperty<std::optional<QString>> deleting;
    // Backing up, restoring, saving or deleting (list loading does not count).
    QProperty<bool> busy{false};

    QProperty<QList<BackupFile>> backups;
    QProperty<std::optional<QDateTime>> lastBackupAt;
    // The schedule form.
    QProperty<BackupSchedule> schedule{BackupSchedule::daily};
    QProperty<int> retention{30};
    QProperty<std::optional<QString>> folder;
    // Whether the signed-in user manages backups, following the session.
    QProperty<bool> canManageBackups{false};

    bool isBusy() const { return busy.value(); }
    // True with manageBackups; otherwise says so and gives false.
    bool ensureCanManageBackups() const;

    QCoro::Task<> refreshList();
    QCoro::Task<> loadSchedule();
    QCoro::Task<> backupNow();
    // Both confirmations; true only when both were confirmed.
    QCoro::Task<bool> confirmRestore(BackupFile file);
    // The restore itself, after the confirmations: on success the program reloads its data and
    // signs the user out to the sign-in screen.
    QCoro::Task<> restoreBackup(BackupFile file);
    // A row's restore: the permission, both confirmations, then the restore.
    QCoro::Task<> requestRestore(BackupFile file);
    // Any file from the open-file dialog, confirmed and restored.
    QCoro::Task<> restoreFromPickedFile();
    QCoro::Task<> deleteBackup(BackupFile file);
    QCoro::Task<> saveSchedule();
    QCoro::Task<> chooseFolder();

    // The form's setters; nothing is saved until `saveSchedule`.
    void setSchedule(BackupSchedule choice) { schedule = choice; }
    void setRetention(int value);
    void increaseRetention() { setRetention(retention.value() + 1); }
    void decreaseRetention() { setRetention(retention.value() - 1); }
    void useDefaultFolder() { folder = std::nullopt; }
    QString scheduleSummary() const;

private:
    BackupService* service() const;

    SettingsRepository m_settings;
    ChangeReloader m_changes;
    QPropertyNotifier m_busyWatch[4];
};

} // namespace zavod
