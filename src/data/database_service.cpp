#include "data/database_service.h"

#include "data/migrations.h"
#include "data/schema.h"
#include "data/seed.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>

#include <stdexcept>
#include <string>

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

void rollbackIfOpen(Connection& connection)
{
    if (connection.inTransaction()) {
        connection.raw().tryExec("ROLLBACK");
    }
}

} // namespace

DatabaseService::DatabaseService()
{
    // One thread that never expires: SQLite sees every statement from the same thread, in order.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

DatabaseService::~DatabaseService()
{
    m_pool.waitForDone();
}

DatabaseService& DatabaseService::instance()
{
    static DatabaseService service;
    return service;
}

QString DatabaseService::databasePath()
{
    if (m_path.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!folder.isEmpty()) {
            m_path = QDir(folder).filePath(u"pos.db"_s);
        }
    }
    return m_path;
}

QCoro::Task<> DatabaseService::database()
{
    const quint64 resets = m_resetCount;
    while (!m_open) {
        if (!m_pendingOpen) {
            startOpen();
        }
        const PendingOpen pending = *m_pendingOpen;
        const quint64 closes = m_closeCount;
        Outcome<void> outcome = co_await pending.result;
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
    QFuture<Outcome<void>> result = QtConcurrent::run(&m_pool, [this, path, hook, ownerPassword] {
        return Outcome<void>::capture([&] { openOnDbThread(path, hook, ownerPassword); });
    });
    m_pendingOpen = PendingOpen{std::move(result), ++m_openAttempts};
}

void DatabaseService::openOnDbThread(
    const QString& path, const std::function<void(Connection&)>& hook, const QString& ownerPassword)
{
    m_connection.reset();
    if (path.isEmpty()) {
        throw std::runtime_error("The system reports no application data folder for the database");
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("Cannot create the folder " + folder.toStdString());
    }

    auto connection = std::make_unique<Connection>(path);
    ++m_openCount;
    connection->raw().setBusyTimeout(kBusyTimeoutMs);
    connection->execute(u"PRAGMA foreign_keys = ON"_s);

    const int version = userVersion(*connection);
    if (version < 0) {
        throw std::runtime_error(
            "The database file has an unknown schema version " + std::to_string(version));
    }
    if (version != kSchemaVersion) {
        connection->execute(u"BEGIN EXCLUSIVE"_s);
        try {
            if (version == 0) {
                createSchema(*connection);
                seedFirstRun(*connection, ownerPassword);
            } else if (version < kSchemaVersion) {
                SchemaMigrations::upgrade(*connection, version, kSchemaVersion);
            }
            // A file from a later program is opened as it is.
            if (hook) {
                hook(*connection);
            }
            connection->execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
            connection->execute(u"COMMIT"_s);
        } catch (...) {
            rollbackIfOpen(*connection);
            throw;
        }
    }
    connection->execute(u"PRAGMA journal_mode = WAL"_s);
    m_connection = std::move(connection);
}

void refreshPlannerStatistics(Connection& connection)
{
    try {
        connection.execute(u"PRAGMA optimize"_s);
    } catch (const std::exception& e) {
        qWarning() << "DatabaseService: refreshing the planner statistics failed:" << e.what();
    }
}

QCoro::Task<> DatabaseService::close()
{
    const bool mayHoldConnection = m_open || m_pendingOpen.has_value();
    m_open = false;
    m_pendingOpen.reset();
    ++m_closeCount;
    if (mayHoldConnection) {
        co_await runOnWorker(
            [this] {
                if (m_connection) {
                    refreshPlannerStatistics(*m_connection);
                }
                m_connection.reset();
            },
            &m_pool);
    }
}

void DatabaseService::shutdown()
{
    m_open = false;
    m_pendingOpen.reset();
    ++m_closeCount;
    // The pool runs one job at a time in submission order, so this comes after the earlier ones.
    m_pool.start([this] { m_connection.reset(); });
    m_pool.waitForDone();
}

QCoro::Task<> DatabaseService::reopen()
{
    co_await close();
    co_await database();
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

void DatabaseService::finishJob(Connection& connection)
{
    if (connection.inTransaction()) {
        // The next job must not run inside what this one forgot to end.
        rollbackIfOpen(connection);
        throw std::logic_error(
            "A database job ended with its own transaction still open; it was rolled back");
    }
}

void DatabaseService::abandonJob(Connection& connection)
{
    rollbackIfOpen(connection);
}

void DatabaseService::commit(Connection& connection)
{
    connection.execute(u"COMMIT"_s);
}

} // namespace zavod
