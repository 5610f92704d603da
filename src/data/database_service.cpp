#include "data/database_service.h"

#include "data/database_errors.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "data/seed.h"
#include "platform/known_folders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Another process (a second copy of the program, a backup tool) may hold the file for a moment.
constexpr int kBusyTimeoutMs = 5000;

int userVersion(Connection& connection)
{
    Result result = connection.select(u"PRAGMA user_version"_s);
    return result.next() ? static_cast<int>(result.row().int64(0)) : 0;
}

// A file the program cannot write would open read-only: start-up would go on and every change fail
// later, and SQLite would leave read-only "-wal" and "-shm" files that keep failing after the
// owner mends the mode. So the check comes before SQLite touches anything.
void requireWritable(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const auto writable
        = [](const QString& file) { return ::access(QFile::encodeName(file).constData(), W_OK) == 0; };
    const auto refuse = [](const QString& what) {
        throw DatabaseFaultException(what
                + u" Give ZAVOD POS write access to it (or ask the computer's owner to), then start ZAVOD POS again."_s,
            SQLITE_READONLY);
    };
    if (!writable(folder)) {
        refuse(u"The database folder "_s + QDir::toNativeSeparators(folder)
            + u" is read-only, so ZAVOD POS cannot keep its data there."_s);
    }
    for (const QString& file : {path, path + u"-wal"_s, path + u"-shm"_s}) {
        if (QFileInfo::exists(file) && !writable(file)) {
            refuse(u"The database file "_s + QDir::toNativeSeparators(file)
                + u" is read-only, so ZAVOD POS cannot save anything in it."_s);
        }
    }
}

[[noreturn]] void refuseNewerVersion(int version)
{
    throw AppException(u"The database file was written by a newer version of ZAVOD POS (schema version "_s
        + QString::number(version) + u"); this program reads schema version "_s
        + QString::number(kSchemaVersion)
        + u". The file was left unchanged: install the newer version of ZAVOD POS to open it."_s);
}

void rollbackIfOpen(Connection& connection)
{
    if (connection.inTransaction()) {
        connection.raw().tryExec("ROLLBACK");
    }
}

} // namespace

DatabaseService::DatabaseService() = default;

DatabaseService::~DatabaseService() = default;

DatabaseService& DatabaseService::instance()
{
    static DatabaseService service;
    return service;
}

QString DatabaseService::databasePath()
{
    if (m_path.isEmpty()) {
        const QString folder = knownFolder(KnownFolder::applicationData);
        if (!folder.isEmpty()) {
            m_path = QDir(folder).filePath(u"pos.db"_s);
        }
    }
    return m_path;
}

QCoro::Task<> DatabaseService::database()
{
    co_await openDatabase(false);
}

QCoro::Task<> DatabaseService::openDatabase(bool passSuspension)
{
    const quint64 resets = m_resetCount;
    while (!m_open) {
        if (!passSuspension && m_suspensions > 0) {
            co_await waitWhileSuspended();
            continue;
        }
        if (!m_pendingOpen) {
            startOpen();
        }
        const PendingOpen pending = *m_pendingOpen;
        const quint64 closes = m_closeCount;
        // The queue runs in order, so the open has ended when this job runs.
        Outcome<void> outcome = co_await DatabaseJob(m_thread, [result = pending.result] { return *result; });
        if (resets != m_resetCount) {
            // The test that asked has ended; its work must not open a file in the next one's home.
            throw std::runtime_error("The database was reset while it was opening");
        }
        if (closes != m_closeCount) {
            continue; // closed while it was opening: open again
        }
        if (m_pendingOpen && m_pendingOpen->attempt == pending.attempt) {
            // The first caller to resume records the outcome for everybody.
            m_pendingOpen.reset();
            outcome.take();
            m_open = true;
        } else {
            outcome.take(); // a failed shared open gives every caller the same error
        }
    }
}

void DatabaseService::startOpen()
{
    const QString path = databasePath();
    const std::function<void(Connection&)> hook = m_upgradeHook;
    const QString ownerPassword = initialOwnerPassword();
    auto result = std::make_shared<Outcome<void>>();
    m_thread.post([this, path, hook, ownerPassword, result] {
        *result = Outcome<void>::capture([&] { openOnDbThread(path, hook, ownerPassword); });
    });
    m_pendingOpen = PendingOpen{std::move(result), ++m_openAttempts};
}

void DatabaseService::openOnDbThread(
    const QString& path, const std::function<void(Connection&)>& hook, const QString& ownerPassword)
{
    m_connection.reset();
    m_databaseFile.reset();
    m_journalFile.reset();
    m_filesChanged = false;
    if (path.isEmpty()) {
        throw std::runtime_error("The system reports no application data folder for the database");
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("Cannot create the folder " + folder.toStdString());
    }
    if (QFileInfo(path).isDir()) {
        throw DatabaseFaultException(databasePathIsFolderMessage(path), SQLITE_CANTOPEN);
    }

    requireWritable(path);
    try {
        auto connection = std::make_unique<Connection>(path);
        ++m_openCount;
        connection->raw().setBusyTimeout(kBusyTimeoutMs);
        if (sqlite3_db_readonly(connection->raw().getHandle(), "main") == 1) {
            throw DatabaseFaultException(*plainDatabaseFaultMessage(SQLITE_READONLY), SQLITE_READONLY);
        }
        connection->execute(u"PRAGMA foreign_keys = ON"_s);

        // A read outside the lock is only a shortcut for the file that is ready; what to do with any
        // other is decided on the version read again inside the exclusive transaction, since
        // another copy of the program may be creating or upgrading the file in the same moment.
        int version = userVersion(*connection);
        if (version > kSchemaVersion) {
            refuseNewerVersion(version);
        }
        if (version != kSchemaVersion) {
            connection->execute(u"BEGIN EXCLUSIVE"_s);
            try {
                version = userVersion(*connection);
                if (version < 0) {
                    throw std::runtime_error(
                        "The database file has an unknown schema version " + std::to_string(version));
                }
                if (version > kSchemaVersion) {
                    refuseNewerVersion(version);
                }
                if (version != kSchemaVersion) {
                    if (version == 0) {
                        createSchema(*connection);
                        seedFirstRun(*connection, ownerPassword);
                    } else {
                        SchemaMigrations::upgrade(*connection, version, kSchemaVersion);
                    }
                    if (hook) {
                        hook(*connection);
                    }
                    connection->execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
                }
                connection->execute(u"COMMIT"_s);
            } catch (...) {
                rollbackIfOpen(*connection);
                throw;
            }
        }
        connection->execute(u"PRAGMA journal_mode = WAL"_s);
        m_openPath = path;
        m_databaseFile = identityOf(path);
        m_journalFile = identityOf(path + u"-wal"_s);
        m_connection = std::move(connection);
    } catch (...) {
        rethrowAsDatabaseFault();
    }
}

void refreshPlannerStatistics(Connection& connection)
{
    try {
        connection.execute(u"PRAGMA optimize"_s);
    } catch (const std::exception& e) {
        qWarning() << "DatabaseService: refreshing the planner statistics failed:" << e.what();
    }
}

QCoro::Task<> DatabaseService::close(std::function<void(Connection&)> lastJob)
{
    const bool mayHoldConnection = m_open || m_pendingOpen.has_value();
    m_open = false;
    m_pendingOpen.reset();
    ++m_closeCount;
    if (mayHoldConnection) {
        co_await DatabaseJob(m_thread, [this, lastJob = std::move(lastJob)] {
            // Closed on every path: the connection must not outlive a failed last job.
            const std::unique_ptr<Connection> connection = std::move(m_connection);
            const bool filesChanged = m_filesChanged;
            m_filesChanged = false;
            if (connection && lastJob) {
                lastJob(*connection);
            } else if (connection && !filesChanged) {
                refreshPlannerStatistics(*connection);
            }
        });
    }
}

DatabaseSuspension DatabaseService::suspend()
{
    if (m_suspensions++ == 0) {
        m_resumed.emplace();
        m_resumed->start();
    }
    return DatabaseSuspension(this);
}

void DatabaseService::resume()
{
    if (m_suspensions > 0 && --m_suspensions == 0 && m_resumed) {
        m_resumed->finish();
        m_resumed.reset();
    }
}

QCoro::Task<> DatabaseService::waitWhileSuspended()
{
    while (m_suspensions > 0 && m_resumed) {
        const QFuture<void> resumed = m_resumed->future();
        co_await resumed;
    }
}

DatabaseSuspension::DatabaseSuspension(DatabaseSuspension&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{
}

DatabaseSuspension::~DatabaseSuspension()
{
    release();
}

void DatabaseSuspension::release()
{
    if (m_db) {
        std::exchange(m_db, nullptr)->resume();
    }
}

void DatabaseService::shutdown()
{
    m_open = false;
    m_pendingOpen.reset();
    ++m_closeCount;
    // The queue runs in submission order, so this comes after the earlier jobs.
    m_thread.post([this] { m_connection.reset(); });
    m_thread.finish();
}

QCoro::Task<> DatabaseService::reopen()
{
    co_await close();
    co_await openDatabase(true);
}

void DatabaseService::setDatabasePathForTests(const QString& path)
{
    m_path = path;
}

void DatabaseService::setUpgradeHookForTests(std::function<void(Connection&)> hook)
{
    m_upgradeHook = std::move(hook);
}

QCoro::Task<> DatabaseService::resetForTests()
{
    ++m_resetCount;
    co_await close();
    m_path.clear();
    m_upgradeHook = nullptr;
    m_openCount = 0;
}

Connection& DatabaseService::connectionForJob()
{
    if (!m_connection) {
        throw std::runtime_error("The database is closed");
    }
    return *m_connection;
}

std::optional<DatabaseService::FileIdentity> DatabaseService::identityOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

void DatabaseService::checkFilesForJob(Connection& connection, bool writes)
{
    if (!m_filesChanged) {
        const std::optional<FileIdentity> file = identityOf(m_openPath);
        const std::optional<FileIdentity> journal = identityOf(m_openPath + u"-wal"_s);
        // A write to a file that is no longer at the path is lost at the next start, and one
        // whose journal is gone is lost at the next crash, though both would report success.
        if (!file || file != m_databaseFile || (m_journalFile && journal != m_journalFile)) {
            m_filesChanged = true;
            qWarning().noquote() << u"DatabaseService: the files at "_s + m_openPath
                    + u" are no longer the ones open; every write is refused until the next start"_s;
            try {
                connection.execute(u"PRAGMA query_only = ON"_s);
            } catch (const std::exception& e) {
                qWarning() << "DatabaseService: could not stop writes:" << e.what();
            }
        } else if (!m_journalFile) {
            m_journalFile = journal;
        }
    }
    if (m_filesChanged && writes) {
        throw DatabaseFaultException(databaseFilesChangedMessage(), SQLITE_CANTOPEN);
    }
}

void DatabaseService::finishJob(Connection& connection)
{
    if (connection.inTransaction()) {
        // The next job must not run inside what this one forgot to end.
        rollbackIfOpen(connection);
        throw std::logic_error(
            "A database job ended with its own transaction still open; it was rolled back");
    }
}

void DatabaseService::abandonJob(Connection& connection) const
{
    rollbackIfOpen(connection);
    if (m_filesChanged) {
        // The write that the read-only guard of changed files stopped.
        try {
            throw;
        } catch (const SQLite::Exception& e) {
            if ((e.getErrorCode() & 0xff) == SQLITE_READONLY) {
                throw DatabaseFaultException(databaseFilesChangedMessage(), SQLITE_CANTOPEN);
            }
        } catch (...) {
        }
    }
    rethrowAsDatabaseFault();
}

void DatabaseService::commit(Connection& connection)
{
    connection.execute(u"COMMIT"_s);
}

} // namespace zavod
