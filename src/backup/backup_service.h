#pragma once

#include "backup/backup_file.h"
#include "data/settings_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace SQLite {
class Database;
}

namespace zavod {

class DatabaseService;
class FileSystem;

// A logo a restore wrote back: where it now lies and its SHA-256 (64 lower-case hex digits).
struct RestoredBrandingFile {
    QString path;
    QString sha256;

    bool operator==(const RestoredBrandingFile&) const = default;
};
// The restored logos by kind ("receipt_logo", "store_logo").
using RestoredLogos = QMap<QString, RestoredBrandingFile>;

// An embedded file a restore has written under a staging name, and the place it is to take.
struct StagedFile {
    QString staged;
    QString target;

    bool operator==(const StagedFile&) const = default;
};

// What `extractFiles` staged: the files that differ from those in place (an equal file is left
// alone and not staged), and every logo of the backup with its final path.
struct ExtractedFiles {
    QList<StagedFile> files;
    RestoredLogos logos;
};

// Where a restore keeps its files while it runs, beside the places they are for; whatever is
// left there after a start is removed by `BackupService::cleanStaging`.
struct RestorePaths {
    QString database; // "pos.db"
    QString staging; // database + ".restore_tmp"
    QString previous; // database + ".restore_prev": the live file while the restored one opens
    QString pictures; // the pictures folder
    QString branding; // "branding" in the application-support folder
    // Folders of the extracted files, and of the files they replace, until the restored
    // database is open.
    QString picturesStaging;
    QString brandingStaging;
    QString picturesAside;
    QString brandingAside;

    static RestorePaths forDatabase(const QString& databasePath, const QString& picturesFolder);
};

// The steps of a restore at which a test may stop it (a hook that throws fails that step; one
// that kills the process leaves the files as a crash there would).
enum class RestoreStep { safetyBackup, journalSwitch, reopen };

// What embedding put into a backup: how many files, their bytes together, and the pictures and
// logos that should have gone in but could not, in the order met.
struct EmbeddedFilesSummary {
    int files = 0;
    qint64 bytes = 0;
    QStringList missing;

    bool operator==(const EmbeddedFilesSummary&) const = default;
};

// What inspection found in a file that may be restored.
struct BackupInspection {
    int formatVersion = 0; // 1 (a bare database) or 2 (with manifest and embedded files)
    int schemaVersion = 0; // the file's "PRAGMA user_version"
    int files = 0; // embedded files; 0 for format 1

    bool operator==(const BackupInspection&) const = default;
};

// The row count of every user table, by name.
using TableCounts = QMap<QString, qint64>;

// Owns the backups: the schedule and its settings, the one backup that may run at a time, the
// backup folder with its listing, pruning and deletion, and the clean-up of staging files. A
// backup is a single SQLite file (the database copied with SQLite's online backup, the pictures
// and logos embedded as rows, a manifest of counts) that is written under a temporary name, proven
// whole by `inspectBackup` and only then given its backup name. Registered at start-up; runs its
// schedule whether or not anyone is signed in. UI thread; the copy and the file work run on
// workers, the static parts of the format on any thread.
class BackupService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCheckInterval{3600};
    // The first check waits this long after start-up: a backup of a big shop holds the database
    // for a second or more and reads every page, which the start and the sign-in screen should
    // not compete with, and a program closed in its first moments leaves no backup half-done.
    static constexpr std::chrono::seconds kFirstCheckDelay{60};
    static constexpr int kDefaultRetention = 30;
    // A logo is a picture the user picked; anything bigger is not one.
    static constexpr qint64 kMaxLogoBytes = qint64{16} * 1024 * 1024;
    static constexpr int kFormatVersion = 2;
    static constexpr char16_t kAppVersion[] = u"1.6.0";

    explicit BackupService(DatabaseService& db);
    BackupService();
    ~BackupService() override;

    // Reads the settings, removes left-over staging files (the backup's included), starts the
    // hourly check and, `kFirstCheckDelay` later, runs one check that nobody waits for.
    QCoro::Task<BackupService*> init();
    // Stops the schedule.
    void close();

    // Reads the five backup settings into the state (a failure reaches the caller).
    QCoro::Task<> loadSettings();
    // (Re)starts the hourly timer; each tick runs a check that nobody waits for.
    void startTimer();
    // Backs up when the schedule is on, nothing runs or restores, and the interval has passed
    // since the last backup (a last time in the future counts as none). A failure is logged and
    // waits for the next tick. Never throws.
    QCoro::Task<> runScheduledCheck();
    // The new backup; a call while one runs gets that one's file or failure. BackupException.
    QCoro::Task<BackupFile> backupNow();
    // Writes a new backup, then records the time, prunes, and writes the audit entry and event.
    // BackupException; a failure after the file is in place leaves it there.
    QCoro::Task<BackupFile> createBackup();

    // The "backup_dir" setting, or "pos_backups" in Documents. With `create`, the folder and its
    // parents are made (BackupException "Could not create backup directory …" when they cannot).
    QString backupFolder(bool create = true) const;
    // The backups in the folder, newest first (by the time in their names); none when there is no
    // folder. BackupException "Could not read backup directory: …".
    QCoro::Task<QList<BackupFile>> listBackups() const;
    // Deletes the backups beyond the newest "backup_retention"; a file that cannot be deleted is
    // logged and skipped.
    QCoro::Task<> applyRetention();
    // Removes left-over restore staging files, the files a restore moved aside and its staging
    // folders (and the backup's staging files, with the flag). Logs the first failure and stops
    // there; never throws.
    void cleanStaging(bool includeBackupStaging = false) const;

    // Replaces the live database, pictures and logos with those of the backup at `path` and
    // returns once the restored database is open. Nothing live changes before the file has
    // passed inspection and a safety backup that inspects clean exists; until the restored
    // database is open every change can be put back, and a failure puts it back, reopens the
    // original and reports "backup.failure.restoreFailed". Other database work waits while the
    // files are swapped. BackupException.
    QCoro::Task<> restoreFromFile(QString path);
    // Worker: writes the embedded files of the staging copy that differ from those in place
    // into the staging folders (pictures under their names, logos under "<kind>_<first 12 digits
    // of the digest><extension>"), then drops the backup tables and compacts the copy.
    // FileSystemError for a file that cannot be written.
    static ExtractedFiles extractFiles(
        FileSystem& files, const QString& stagingPath, const RestorePaths& paths);
    // Points each logo setting of the restored database at its restored logo unless the file it
    // names is still there with the same digest; no audit entry or event. Returns how many
    // settings changed.
    QCoro::Task<int> relinkLogos(RestoredLogos logos);

    // The file steps of a restore; the system's by default.
    void setFileSystemForTests(std::shared_ptr<FileSystem> files);
    // Runs as each step of `RestoreStep` begins (`journalSwitch` on the database thread).
    void setRestoreStepHookForTests(std::function<void(RestoreStep)> hook);

    // The state as last read from the settings.
    std::optional<QString> backupDirSetting() const { return m_backupDir; }
    BackupFrequency frequency() const { return m_frequency; }
    bool scheduleEnabled() const { return m_scheduleEnabled; }
    int retention() const { return m_retention; }
    std::optional<QDateTime> lastBackupAt() const { return m_lastBackupAt; }
    bool isBackupRunning() const { return m_running != nullptr; }
    // Set by the restore: while it runs, and from its safety backup to its end (no backup then).
    bool isRestoreRunning() const { return m_restoreRunning; }
    void setRestoreRunning(bool running) { m_restoreRunning = running; }
    bool isRestoring() const { return m_restoring; }
    void setRestoring(bool restoring) { m_restoring = restoring; }
    // The schedule's timer while it runs.
    const QTimer* scheduleTimer() const { return m_timer; }

    // The parts of the file format, for any thread. A database is the live connection's
    // (`Connection::raw`) or one opened on a file of its own.

    // Turns the raw staging copy into a backup: its own journal, the live counts checked, the
    // backup tables, the embedded files, the manifest and the quick check. BackupException.
    static EmbeddedFilesSummary writeBackupCopy(const QString& stagingPath, const TableCounts& liveCounts,
        const QString& picturesFolder, const QString& createdAt);
    // Embeds the products' pictures found in `picturesFolder` and the two logos into the open
    // staging copy.
    static EmbeddedFilesSummary embedFiles(SQLite::Database& staging, const QString& picturesFolder);
    // The tables of the file not made by SQLite itself, in name order; the two backup tables only
    // with the flag.
    static QStringList listTables(SQLite::Database& db, bool includeBackupTables = false);
    static TableCounts countRows(SQLite::Database& db);
    // Nothing when "PRAGMA quick_check" says "ok"; else what it says ("quick_check" for nothing).
    static std::optional<QString> quickCheck(SQLite::Database& db);
    static int readUserVersion(SQLite::Database& db);
    // The bytes of the embedded file at `path`, or none.
    static std::optional<QByteArray> readFileBytes(SQLite::Database& db, const QString& path);
    // Proves a file fit to restore, treating it as hostile: read-only, on a connection of its
    // own, changing neither it nor anything else. `displayName` is the name the user knows it
    // by. BackupException notBackup, damaged, notPosData or newerVersion.
    static BackupInspection inspectBackup(const QString& path, const QString& displayName);
    // Deletes the file and its "-wal", "-shm" and "-journal" companions when present; a failure
    // is logged and the next one tried.
    static void removeWithSidecars(const QString& path);

    // Runs on the worker once the copy sits under its temporary name in the backup folder, flushed,
    // before it is inspected: for tests that damage it.
    void setCopyWrittenHookForTests(std::function<void(const QString& path)> hook);
    void setFirstCheckDelayForTests(std::chrono::milliseconds delay) { m_firstCheckDelay = delay; }

private:
    struct RunningBackup;
    struct WrittenBackup {
        BackupFile file;
        EmbeddedFilesSummary summary;
    };

    QCoro::Task<WrittenBackup> writeBackup();
    QString picturesFolder() const;
    QCoro::Task<> runRestore(QString path, QString displayName);
    void step(RestoreStep step) const;

    DatabaseService& m_db;
    SettingsRepository m_settings;
    std::optional<QString> m_backupDir;
    BackupFrequency m_frequency = BackupFrequency::daily;
    bool m_scheduleEnabled = true;
    int m_retention = kDefaultRetention;
    std::optional<QDateTime> m_lastBackupAt;
    QPointer<QTimer> m_timer;
    std::shared_ptr<RunningBackup> m_running;
    bool m_restoreRunning = false;
    bool m_restoring = false;
    std::function<void(const QString&)> m_copyWrittenHook;
    std::chrono::milliseconds m_firstCheckDelay = kFirstCheckDelay;
    std::shared_ptr<FileSystem> m_files;
    std::function<void(RestoreStep)> m_restoreStepHook;
};

// Deletes one backup file of the service's folder: only a file with a backup's name directly in
// that folder ("Not a backup file: <name>" for any other path). Audited and announced.
// BackupException.
QCoro::Task<> deleteBackupFile(BackupService& service, QString path);

// The settings event of a backup action, when the bus is registered.
void emitBackupEvent(const QString& action, const QString& entityId);

} // namespace zavod
