#pragma once

#include "core/async.h"
#include "data/connection.h"
#include "data/database_thread.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zavod {

class DatabaseService;

// Holds `DatabaseService` still while it lives: every `database()`, `run` and `transaction` that
// begins meanwhile waits (none opens the file, none fails) and goes on, on whichever database is
// open then, once the last token has ended. Only the holder's own `close` and `reopen` pass.
// Move-only; UI thread.
class [[nodiscard]] DatabaseSuspension {
public:
    DatabaseSuspension(DatabaseSuspension&& other) noexcept;
    DatabaseSuspension& operator=(DatabaseSuspension&&) = delete;
    DatabaseSuspension(const DatabaseSuspension&) = delete;
    DatabaseSuspension& operator=(const DatabaseSuspension&) = delete;
    ~DatabaseSuspension();

    // Lets the waiting work go on now; later calls do nothing.
    void release();

private:
    friend class DatabaseService;
    explicit DatabaseSuspension(DatabaseService* db)
        : m_db(db)
    {
    }
    DatabaseService* m_db;
};

// Owns the program's one SQLite database, "pos.db" in the application-data folder. The connection
// lives on a thread of its own; work reaches it as jobs that run one at a time in the order they
// were submitted, and every awaiting coroutine resumes on its own (the UI) thread with the job's
// value or its exception, type unchanged. The public methods are for the UI thread only.
class DatabaseService {
public:
    // The program uses `instance()`; tests may build their own services.
    DatabaseService();
    ~DatabaseService();
    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;

    static DatabaseService& instance();

    // The application-data folder + "/pos.db", computed on the first call; empty when the platform
    // gives no such folder.
    QString databasePath();

    // Returns once the database is open: opens the file (creating the folder, the schema and the
    // first-run rows for a new file, or upgrading an older one) unless it is open already. Callers
    // that arrive during an open share it and its outcome; after a failure nothing stays half-open
    // and the next call tries again.
    QCoro::Task<> database();

    // Runs `fn(Connection&)` on the database thread after `database()`.
    template <typename F> auto run(F fn) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>;

    // Runs `fn(Connection&)` between "BEGIN IMMEDIATE" and "COMMIT", as one job so nothing else
    // interleaves; when `fn` (or the commit) throws, the transaction is rolled back and the same
    // exception reaches the caller.
    template <typename F> auto transaction(F fn) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>;

    // Forgets the open database (and an open in progress), then closes the connection once the jobs
    // submitted before have run, after `lastJob` when one is given (the file is about to be put
    // aside, which leaves it nothing to plan for), else after `refreshPlannerStatistics`. The next
    // `database()` opens the file again. A `lastJob` that throws still leaves the connection
    // closed, and its exception reaches the caller.
    QCoro::Task<> close(std::function<void(Connection&)> lastJob = {});
    // `close`, then opens the file again; it passes a suspension, being the holder's own open.
    QCoro::Task<> reopen();
    // Holds every new `database()`, `run` and `transaction` back until the token ends; the jobs
    // submitted before it go on.
    DatabaseSuspension suspend();
    bool isSuspended() const { return m_suspensions > 0; }
    // The end of the program, when no event loop is left to resume a coroutine: forgets the open
    // database, lets the jobs already submitted run, closes the connection on its thread and waits
    // for that thread to end. Blocks the calling thread; a later `database()` would open again.
    void shutdown();

    // Test hooks.
    void setDatabasePathForTests(const QString& path);
    // Runs inside the exclusive create/upgrade transaction, just before the new version is
    // recorded; a hook that throws makes the open fail at that point.
    void setUpgradeHookForTests(std::function<void(Connection&)> hook);
    // How many times the file was opened since construction (or the last reset).
    int openCountForTests() const { return m_openCount.load(); }
    // Closes the database and forgets the path, the hook and the count. Callers still waiting for
    // an open that was in progress fail instead of opening the file again.
    QCoro::Task<> resetForTests();

private:
    friend class DatabaseSuspension;
    void resume();
    // Returns once no suspension is held.
    QCoro::Task<> waitWhileSuspended();
    // `database()`, passing a suspension or not.
    QCoro::Task<> openDatabase(bool passSuspension);

    struct PendingOpen {
        // Written by the open's job and read by jobs queued behind it, on the database thread.
        std::shared_ptr<Outcome<void>> result;
        quint64 attempt = 0;
    };

    void startOpen();
    // Database thread: the steps of an open; on success the new connection is kept.
    void openOnDbThread(
        const QString& path, const std::function<void(Connection&)>& hook, const QString& ownerPassword);

    // Database thread helpers of the jobs.
    Connection& connectionForJob();
    // Before a job: whether the files at the path are still the ones open. Once they are not,
    // a write job is refused with a DatabaseFaultException, and so is any write of another job,
    // until the database is opened again; reads go on from the open file.
    void checkFilesForJob(Connection& connection, bool writes);
    static void finishJob(Connection& connection);
    void abandonJob(Connection& connection) const;
    static void commit(Connection& connection);

    template <typename R, typename Call> R inJob(Connection& connection, Call&& call);

    // UI thread state.
    QString m_path;
    bool m_open = false;
    std::optional<PendingOpen> m_pendingOpen;
    quint64 m_openAttempts = 0;
    quint64 m_closeCount = 0;
    quint64 m_resetCount = 0;
    std::function<void(Connection&)> m_upgradeHook;
    int m_suspensions = 0;
    std::optional<QPromise<void>> m_resumed;

    // Database thread state.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> identityOf(const QString& path);
    std::unique_ptr<Connection> m_connection;
    QString m_openPath;
    std::optional<FileIdentity> m_databaseFile;
    std::optional<FileIdentity> m_journalFile;
    bool m_filesChanged = false;
    std::atomic<int> m_openCount{0};

    // Declared last so that it is destroyed (and its thread finished) first.
    DatabaseThread m_thread;
};

// Database thread: lets SQLite gather fresh planner statistics (sqlite_stat1) for the tables this
// connection has queried whose statistics are missing or were taken at a much smaller size
// ("PRAGMA optimize"). Without them a search such as the product list's name-or-barcode
// condition walks every active row instead of using the name and barcode indexes. Run on close
// and after a bulk import; a failure is logged and otherwise ignored.
void refreshPlannerStatistics(Connection& connection);

template <typename R, typename Call> R DatabaseService::inJob(Connection& connection, Call&& call)
{
    try {
        if constexpr (std::is_void_v<R>) {
            call();
            finishJob(connection);
        } else {
            R result = call();
            finishJob(connection);
            return result;
        }
    } catch (...) {
        abandonJob(connection);
        throw;
    }
}

template <typename F> auto DatabaseService::run(F fn) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
{
    using R = std::invoke_result_t<F&, Connection&>;
    static_assert(!std::is_reference_v<R>, "a database job returns values, not references");
    if (m_suspensions > 0) {
        co_await waitWhileSuspended();
    }
    if (!m_open) {
        co_await database();
    }
    co_return co_await DatabaseJob(m_thread, [this, fn = std::move(fn)]() mutable -> R {
        Connection& connection = connectionForJob();
        checkFilesForJob(connection, false);
        return inJob<R>(connection, [&]() -> R { return fn(connection); });
    });
}

template <typename F>
auto DatabaseService::transaction(F fn) -> QCoro::Task<std::invoke_result_t<F&, Connection&>>
{
    using R = std::invoke_result_t<F&, Connection&>;
    static_assert(!std::is_reference_v<R>, "a database job returns values, not references");
    if (m_suspensions > 0) {
        co_await waitWhileSuspended();
    }
    if (!m_open) {
        co_await database();
    }
    co_return co_await DatabaseJob(m_thread, [this, fn = std::move(fn)]() mutable -> R {
        Connection& connection = connectionForJob();
        checkFilesForJob(connection, true);
        return inJob<R>(connection, [&]() -> R {
            connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
            if constexpr (std::is_void_v<R>) {
                fn(connection);
                commit(connection);
            } else {
                R result = fn(connection);
                commit(connection);
                return result;
            }
        });
    });
}

} // namespace zavod
