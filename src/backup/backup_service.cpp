/*
 * Runs the backup schedule, makes sure overlapping requests share one backup, and does the folder
 * work of listing, pruning, deleting and clean-up. Loading the settings fills the state that the
 * hourly check and pruning read. A check that finds a backup due goes through the same entry point
 * as a direct request, which writes the file, records the time, prunes, audits and announces, in
 * that order. Folder scans and deletions of backups get copies of their inputs and run on a
 * worker. The service may be destroyed during a wait, so steps that touch its members afterwards
 * test a guarded pointer first.
 */
#include "backup/backup_service.h"

#include "backup/backup_exception.h"
#include "core/async.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "users/audit_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;

// Goes through UTF-16 because a narrow string would be read in the local code page on Windows and
// could lose characters of the name.
fs::path fsPath(const QString& path)
{
    return fs::path(path.toStdU16String());
}

QString qtPath(const fs::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

QString messageOf(const std::error_code& error)
{
    return QString::fromStdString(error.message());
}

// The backups directly in `folder` (links and folders aside), newest first.
QList<BackupFile> listFolder(const QString& folder)
{
    QList<BackupFile> backups;
    std::error_code error;
    const fs::path root = fsPath(folder);
    // A folder that is missing or cannot be examined gives an empty list, while a failure once
    // reading has begun throws below.
    if (!fs::is_directory(root, error)) {
        return backups;
    }
    fs::directory_iterator entries(root, error);
    const fs::directory_iterator end;
    // The error-code forms keep the iterator from throwing. A failed open or a failed step ends
    // the loop with `error` set, so a partly read folder is reported instead of passing for a
    // complete list.
    for (; !error && entries != end; entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        std::error_code entryError;
        // `symlink_status` looks at the entry itself, so a link to a regular file is left out too.
        if (entry.symlink_status(entryError).type() != fs::file_type::regular) {
            continue;
        }
        const QString name = qtPath(entry.path().filename());
        const std::optional<QDateTime> time = parseBackupTime(name);
        if (!time) {
            continue;
        }
        const std::uintmax_t size = entry.file_size(entryError);
        if (entryError) {
            continue; // gone since it was listed
        }
        backups.append({qtPath(entry.path()), name, *time, static_cast<qint64>(size)});
    }
    if (error) {
        throw BackupException(u"Could not read backup directory: "_s + messageOf(error));
    }
    // Equal times fall back to the name, descending, so the order does not depend on how the file
    // system lists entries. Pruning relies on the newest coming first.
    std::sort(backups.begin(), backups.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.name > b.name;
    });
    return backups;
}

void pruneFolder(const QString& folder, int keep)
{
    const QList<BackupFile> backups = listFolder(folder);
    // The list is newest first, so the indexes from `keep` on are the oldest: with 32 backups and
    // `keep` 30, the files at 30 and 31 go. `parseRetention` never yields less than 1, so the
    // newest backup stays.
    for (qsizetype i = keep; i < backups.size(); ++i) {
        std::error_code error;
        fs::remove(fsPath(backups[i].path), error);
        if (error) {
            qWarning().noquote() << u"BackupService: retention could not delete "_s + backups[i].path
                    + u": "_s + messageOf(error);
        }
    }
}

// Missing or unreadable text gives the default, and a number is clamped to 1 or more: " 7 " gives
// 7, "0" and "-5" give 1, "abc" gives 30. 3000000000 becomes the largest int, whereas a number too
// big for 64 bits fails to parse and gives 30.
int parseRetention(const std::optional<QString>& text)
{
    if (!text) {
        return BackupService::kDefaultRetention;
    }
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok) {
        return BackupService::kDefaultRetention;
    }
    return static_cast<int>(std::clamp<qint64>(value, 1, std::numeric_limits<int>::max()));
}

// The canonical form of a folder, to compare two spellings of the same place.
QString canonicalFolder(const QString& path)
{
    // Qt returns an empty canonical path for something that does not exist, so callers must not
    // treat two empty results as the same folder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString() : QDir::cleanPath(canonical);
}

} // namespace

// The backup in progress: every caller that arrives meanwhile waits for its future and takes
// the same file or the same failure.
struct BackupService::RunningBackup {
    QPromise<void> promise;
    // Initialised from `promise`, which must therefore stay declared above it. The future carries
    // no value; it only signals that `file` or `error` has been set.
    QFuture<void> finished = promise.future();
    std::optional<BackupFile> file;
    std::exception_ptr error;

    // Call only once the backup has ended: with neither `error` nor `file` set, the dereference
    // would be invalid. It changes nothing, so each waiting caller can take the same outcome.
    BackupFile take() const
    {
        if (error) {
            std::rethrow_exception(error);
        }
        return *file;
    }
};

BackupService::BackupService(DatabaseService& db)
    : m_db(db)
    , m_settings(db)
    , m_files(systemFileSystem())
{
}

BackupService::BackupService()
    : BackupService(DatabaseService::instance())
{
}

BackupService::~BackupService() = default;

QCoro::Task<BackupService*> BackupService::init()
{
    co_await loadSettings();
    // The flag also deletes the backup's own staging files, so this comes before the timers that
    // can start a backup.
    cleanStaging(true);
    startTimer();
    QTimer::singleShot(m_firstCheckDelay, this,
        [this] { runDetached(u"BackupService.runScheduledCheck"_s, runScheduledCheck()); });
    co_return this;
}

void BackupService::close()
{
    if (m_timer) {
        m_timer->stop();
        // `m_timer` is a QPointer and turns null with the deletion, which makes a second call
        // harmless.
        delete m_timer;
    }
}

QCoro::Task<> BackupService::loadSettings()
{
    const QPointer<BackupService> self(this);
    const QHash<QString, QString> settings = co_await m_settings.getAll();
    // The service may have been destroyed while the settings were read. From here on nothing
    // suspends, so the fields change together as far as the UI thread can see.
    if (!self) {
        co_return;
    }
    const auto valueOf = [&settings](const QString& key) -> std::optional<QString> {
        const auto it = settings.constFind(key);
        return it == settings.cend() ? std::nullopt : std::optional<QString>(*it);
    };
    const QString folder = valueOf(u"backup_dir"_s).value_or(QString()).trimmed();
    m_backupDir = folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    m_frequency = parseBackupFrequency(valueOf(u"backup_frequency"_s).value_or(u"daily"_s));
    // Only the exact text "0" switches the schedule off; a missing setting or other text leaves it
    // on.
    m_scheduleEnabled = valueOf(u"backup_schedule_enabled"_s) != u"0"_s;
    m_retention = parseRetention(valueOf(u"backup_retention"_s));
    const QDateTime last = parseIso(valueOf(u"last_backup_at"_s).value_or(QString()));
    m_lastBackupAt = last.isValid() ? std::optional<QDateTime>(last) : std::nullopt;
}

void BackupService::startTimer()
{
    // Drops an earlier timer first, so calling this again does not leave two of them ticking.
    close();
    m_timer = new QTimer(this);
    m_timer->setInterval(kCheckInterval);
    connect(m_timer, &QTimer::timeout, this,
        [this] { runDetached(u"BackupService.runScheduledCheck"_s, runScheduledCheck()); });
    m_timer->start();
}

QCoro::Task<> BackupService::runScheduledCheck()
{
    if (!m_scheduleEnabled || m_restoring || m_running) {
        co_return;
    }
    const QDateTime now = Clock::current().now();
    // A last time ahead of the clock (the clock was set back, or the data came from a till whose
    // clock ran ahead) would hold every backup off until then: it counts as none.
    if (m_lastBackupAt && *m_lastBackupAt <= now
        && m_lastBackupAt->msecsTo(now) < std::chrono::milliseconds(backupInterval(m_frequency)).count()) {
        co_return;
    }
    try {
        co_await backupNow();
    } catch (const std::exception& e) {
        qWarning().noquote() << u"BackupService: scheduled backup failed: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<BackupFile> BackupService::backupNow()
{
    if (m_restoring) {
        throw BackupException::restoreInProgress();
    }
    if (m_running) {
        // The local copy keeps the shared state alive after the owner resets `m_running`, or after
        // the service is gone.
        const std::shared_ptr<RunningBackup> running = m_running;
        co_await running->finished;
        co_return running->take();
    }
    const auto running = std::make_shared<RunningBackup>();
    running->promise.start();
    // Set before the first wait, so a call that arrives while the copy is being written joins this
    // run instead of starting another.
    m_running = running;
    const QPointer<BackupService> self(this);
    try {
        running->file = co_await createBackup();
    } catch (...) {
        running->error = std::current_exception();
    }
    if (self && m_running == running) {
        // Cleared before the promise finishes, so a caller woken by it that asks for another
        // backup starts a new one instead of joining this finished run.
        m_running.reset();
    }
    running->promise.finish();
    co_return running->take();
}

QCoro::Task<BackupFile> BackupService::createBackup()
{
    const QPointer<BackupService> self(this);
    const WrittenBackup written = co_await writeBackup();
    if (!self) {
        co_return written.file; // closing: the file is whole, the rest is for the next start
    }
    const QDateTime now = Clock::current().now().toUTC();
    // Set ahead of the stored setting: if that write fails, this session's schedule still counts
    // the backup that now exists.
    m_lastBackupAt = now;
    co_await m_settings.set(u"last_backup_at"_s, dateParam(now));
    if (!self) {
        co_return written.file;
    }
    co_await applyRetention();
    if (!self) {
        co_return written.file;
    }
    const EmbeddedFilesSummary& summary = written.summary;
    const QString missing
        = summary.missing.isEmpty() ? QString() : u"; missing on disk: "_s + summary.missing.join(u", "_s);
    co_await auditBackupEvent(u"backup.create"_s,
        u"Backup created at "_s + written.file.path + u" ("_s + QString::number(written.file.size)
            + u" bytes; "_s + QString::number(summary.files) + u" file(s), "_s
            + QString::number(summary.bytes) + u" bytes of pictures and logos"_s + missing + u")"_s,
        written.file.name);
    emitBackupEvent(u"backup.create"_s, written.file.name);
    co_return written.file;
}

QString BackupService::backupFolder(bool create) const
{
    QString folder = m_backupDir
        ? m_backupDir->trimmed()
        : QDir(knownFolder(KnownFolder::documents)).filePath(u"pos_backups"_s).trimmed();
    if (create) {
        // `create_directories` reports no error for a folder that already exists, so this can run
        // before each backup.
        std::error_code error;
        fs::create_directories(fsPath(folder), error);
        if (error) {
            throw BackupException(
                u"Could not create backup directory "_s + folder + u": "_s + messageOf(error));
        }
    }
    return folder;
}

QCoro::Task<QList<BackupFile>> BackupService::listBackups() const
{
    // The folder is worked out here and copied into the worker's function, which then does not
    // touch the service.
    const QString folder = backupFolder(false);
    co_return co_await runOnWorker([folder] { return listFolder(folder); });
}

QCoro::Task<> BackupService::applyRetention()
{
    const QString folder = backupFolder(false);
    const int keep = m_retention;
    co_await runOnWorker([folder, keep] { pruneFolder(folder, keep); });
}

void BackupService::cleanStaging(bool includeBackupStaging) const
{
    const QString databasePath = m_db.databasePath();
    // Without a database path the names below would become relative ones such as ".restore_tmp" in
    // the working directory.
    if (databasePath.isEmpty()) {
        return;
    }
    // The empty suffix comes first, so a main file that cannot be deleted ends the clean-up while
    // its "-wal" and "-shm" companions are still beside it.
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        QStringList files{databasePath + u".restore_tmp"_s + suffix};
        if (includeBackupStaging) {
            files << databasePath + u".backup_tmp"_s + suffix;
        }
        for (const QString& path : files) {
            const QFileInfo info(path);
            // `exists` follows links and is false for a dangling one, so the link itself is tested
            // as well.
            if (!info.exists() && !info.isSymLink()) {
                continue;
            }
            QFile file(path);
            if (!file.remove()) {
                qWarning().noquote() << u"BackupService: could not clean the restore staging: "_s + path
                        + u": "_s + file.errorString();
                return;
            }
        }
    }
    // What a restore that ended early (a crash, a failure) left: the old database kept aside and
    // the folders of the extracted files and of those they replaced. The safety backup holds
    // the data of before that restore.
    const RestorePaths paths = RestorePaths::forDatabase(databasePath, picturesFolder());
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        const QString path = paths.previous + suffix;
        const QFileInfo info(path);
        if ((info.exists() || info.isSymLink()) && !QFile::remove(path)) {
            qWarning().noquote() << u"BackupService: could not clean the restore staging: "_s + path;
            return;
        }
    }
    for (const QString& folder :
        {paths.picturesStaging, paths.brandingStaging, paths.picturesAside, paths.brandingAside}) {
        // An empty path must not reach QDir, which takes it to mean the current directory.
        if (folder.isEmpty()) {
            continue;
        }
        const QFileInfo info(folder);
        // Only the link is removed; deleting recursively through it could empty a folder that lies
        // elsewhere.
        if (info.isSymLink()) {
            QFile::remove(folder);
        } else if (info.isDir() && !QDir(folder).removeRecursively()) {
            qWarning().noquote() << u"BackupService: could not clean the restore staging: "_s + folder;
            return;
        }
    }
}

void BackupService::setFileSystemForTests(std::shared_ptr<FileSystem> files)
{
    m_files = std::move(files);
}

void BackupService::setRestoreStepHookForTests(std::function<void(RestoreStep)> hook)
{
    m_restoreStepHook = std::move(hook);
}

void BackupService::setCopyWrittenHookForTests(std::function<void(const QString& path)> hook)
{
    m_copyWrittenHook = std::move(hook);
}

QCoro::Task<> deleteBackupFile(BackupService& service, QString path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = canonicalFolder(service.backupFolder(false));
    // Both sides are canonical, so links and ".." in the path cannot make another folder pass for
    // this one. The empty test stops two missing folders from comparing equal.
    const bool inFolder = !folder.isEmpty() && canonicalFolder(info.absolutePath()) == folder;
    // Only the backups of the folder: a path elsewhere is refused even when its name looks right.
    if (!isBackupFileName(name) || !inFolder || (info.exists() && (!info.isFile() || info.isSymLink()))) {
        throw BackupException(u"Not a backup file: "_s + name);
    }
    if (!info.exists()) {
        throw BackupException::fileMissing(name);
    }
    const QString full = info.absoluteFilePath();
    const QString error = co_await runOnWorker([full] {
        // A null string stands for success, which is why the result is tested with `isNull`: an
        // error text that happened to be empty would still count as a failure.
        QFile file(full);
        return file.remove() ? QString() : file.errorString();
    });
    if (!error.isNull()) {
        throw BackupException(u"Could not delete backup: "_s + error);
    }
    co_await auditBackupEvent(u"backup.delete"_s, u"Backup deleted: "_s + full, name);
    emitBackupEvent(u"backup.delete"_s, name);
}

void emitBackupEvent(const QString& action, const QString& entityId)
{
    emitDataChange(DataDomain::settings, action, entityId);
}

} // namespace zavod
