#include "core/errors.h"
#include "data/database_errors.h"
#include "data/database_service.h"
#include "database_probe.h"
#include "legacy_files.h"
#include "support/database_gate.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class DatabaseServiceTest : public test::TempHomeTest {
protected:
    DatabaseServiceTest()
        : TempHomeTest(StartingDatabase::none)
    {
    }

    DatabaseService& service() { return DatabaseService::instance(); }
    QString path() { return service().databasePath(); }

    int count(const QString& table)
    {
        return test::await(service().run([table](Connection& c) {
            return c.rawQuery(u"SELECT COUNT(*) AS n FROM "_s + table).first().value(u"n"_s).toInt();
        }));
    }
};

QCoro::Task<> openAndCount(DatabaseService& service, int* done)
{
    co_await service.database();
    ++*done;
}

TEST_F(DatabaseServiceTest, CallersArrivingDuringTheOpenShareIt)
{
    int done = 0;
    std::vector<QCoro::Task<>> callers;
    for (int i = 0; i < 10; ++i) {
        callers.push_back(openAndCount(service(), &done));
    }
    for (QCoro::Task<>& caller : callers) {
        test::await(std::move(caller));
    }
    EXPECT_EQ(done, 10);
    EXPECT_EQ(service().openCountForTests(), 1);
    test::await(service().database());
    EXPECT_EQ(service().openCountForTests(), 1);
    EXPECT_EQ(count(u"users"_s), 1);
}

TEST_F(DatabaseServiceTest, JobsRunInOrderOnOneThreadAndResumeOnTheCaller)
{
    QThread* const ui = QThread::currentThread();
    std::vector<int> order;
    std::vector<QThread*> threads;
    std::vector<QCoro::Task<int>> jobs;
    for (int i = 0; i < 20; ++i) {
        jobs.push_back(service().run([i, &order, &threads](Connection&) {
            order.push_back(i);
            threads.push_back(QThread::currentThread());
            return i;
        }));
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(test::await(std::move(jobs[static_cast<std::size_t>(i)])), i);
        EXPECT_EQ(QThread::currentThread(), ui);
    }
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    ASSERT_EQ(threads.size(), 20u);
    EXPECT_NE(threads.front(), ui);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 20);
}

struct JobLog {
    std::vector<std::pair<int, int>> submitted; // UI thread
    std::vector<std::pair<int, int>> ran; // database thread, read once every job is done
    int wrongAnswers = 0;
};

// Each job is submitted as soon as the one before it has resumed, so the submissions of several
// callers interleave; every fifth job fails.
QCoro::Task<> submitJobs(DatabaseService* service, int caller, int jobs, JobLog* log)
{
    QThread* const ui = QThread::currentThread();
    for (int job = 0; job < jobs; ++job) {
        log->submitted.emplace_back(caller, job);
        QCoro::Task<int> answer = service->run([caller, job, log](Connection&) {
            log->ran.emplace_back(caller, job);
            if (job % 5 == 4) {
                throw NotFoundException(QString::number(caller * 1000 + job));
            }
            return caller * 1000 + job;
        });
        int value = -1;
        try {
            value = co_await std::move(answer);
        } catch (const NotFoundException& e) {
            value = e.message().toInt();
        }
        if (value != caller * 1000 + job || QThread::currentThread() != ui) {
            ++log->wrongAnswers;
        }
    }
}

TEST_F(DatabaseServiceTest, JobsOfSeveralCallersRunInSubmissionOrderAndEachResumesWithItsOwnOutcome)
{
    test::await(service().database());
    JobLog log;
    std::vector<QCoro::Task<>> callers;
    for (int caller = 1; caller <= 4; ++caller) {
        callers.push_back(submitJobs(&service(), caller, 60, &log));
    }
    for (QCoro::Task<>& caller : callers) {
        test::await(std::move(caller));
    }
    EXPECT_EQ(log.submitted.size(), 240u);
    EXPECT_EQ(log.ran, log.submitted);
    EXPECT_EQ(log.wrongAnswers, 0);
}

TEST_F(DatabaseServiceTest, ShutdownRunsTheQueuedJobsClosesTheFileAndTheNextCallOpensAgain)
{
    test::await(service().database());
    std::vector<QCoro::Task<int>> jobs;
    for (int i = 0; i < 50; ++i) {
        jobs.push_back(service().run([i](Connection& c) {
            c.execute(u"INSERT INTO categories (id, name, created_at, updated_at) VALUES (?, ?, 't', 't')"_s,
                {newId(), u"queued %1"_s.arg(i)});
            return i;
        }));
    }
    service().shutdown();
    // Closing the last connection removes the write-ahead log.
    EXPECT_FALSE(QFile::exists(path() + u"-wal"_s));
    {
        const auto db = test::openFile(path());
        EXPECT_EQ(
            test::scalar(*db, u"SELECT COUNT(*) FROM categories WHERE name LIKE 'queued %'"_s).toInt(), 50);
    }
    // Their callers resume once the event loop turns again.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(test::await(std::move(jobs[static_cast<std::size_t>(i)])), i);
    }
    EXPECT_EQ(count(u"categories"_s), 51);
    EXPECT_EQ(service().openCountForTests(), 2);
}

// A caller whose answer is still queued when the service goes (the end of the program) is left
// suspended; nothing is delivered to the gone service.
TEST_F(DatabaseServiceTest, AServiceDestroyedBeforeItsAnswersAreDeliveredDropsThem)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    bool ran = false;
    {
        DatabaseService local;
        local.setDatabasePathForTests(folder.filePath(u"pos.db"_s));
        test::await(local.database());
        // The awaiting coroutine is never resumed, by design: it is held for the rest of the run
        // so that the leak checker sees it kept, not lost.
        static auto* const abandoned = new std::vector<QCoro::Task<>>();
        abandoned->push_back(local.run([&ran](Connection&) { ran = true; }));
        local.shutdown();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

// A job still running when the caller's short wait ends: the caller has parked when `run` returns,
// whatever the machine's speed, since the job cannot end before the test lets it.
TEST_F(DatabaseServiceTest, AJobThatOutlastsTheCallersWaitResumesItLaterWithItsValueOrItsError)
{
    test::await(service().database());
    QThread* const ui = QThread::currentThread();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "answers");
        QSemaphore release;
        std::optional<int> value;
        std::optional<QString> error;
        QThread* resumedOn = nullptr;
        const auto caller = [&]() -> QCoro::Task<> {
            try {
                value = co_await service().run([&release, fails](Connection&) {
                    release.acquire();
                    if (fails) {
                        throw NotFoundException(u"Shift 7 not found"_s);
                    }
                    return 7;
                });
            } catch (const NotFoundException& e) {
                error = e.message();
            }
            resumedOn = QThread::currentThread();
        };
        QCoro::Task<> task = caller();
        EXPECT_FALSE(task.isReady());
        release.release();
        test::await(std::move(task));
        EXPECT_EQ(resumedOn, ui);
        EXPECT_EQ(value, fails ? std::nullopt : std::optional(7));
        EXPECT_EQ(error, fails ? std::optional(u"Shift 7 not found"_s) : std::nullopt);
    }
}

// However soon a job answers, its coroutine resumes from the event loop: the code that started
// the coroutine always goes on first, so that state it sets after the start is there when the
// coroutine reads it, as it is for any other awaited job.
TEST_F(DatabaseServiceTest, AQuickAnswerResumesItsCoroutineOnlyAfterItsStarterHasGoneOn)
{
    test::await(service().database());
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        bool resumed = false;
        const auto caller = [&]() -> QCoro::Task<> {
            co_await service().run([](Connection&) { return 0; });
            resumed = true;
        };
        QCoro::Task<> task = caller();
        EXPECT_FALSE(resumed);
        test::await(std::move(task));
        EXPECT_TRUE(resumed);
    }
}

// A coroutine awaiting one quick job after another still lets the event loop turn: paints and
// input queued meanwhile are handled before the loop of jobs ends, whether its answers come at
// once or after a park.
TEST_F(DatabaseServiceTest, ALoopOfQuickJobsLetsQueuedEventsThroughBeforeItEnds)
{
    test::await(service().database());
    bool delivered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    constexpr int kJobs = 40;
    int firstJobAfterDelivery = kJobs;
    const auto loop = [&]() -> QCoro::Task<> {
        for (int i = 0; i < kJobs; ++i) {
            co_await service().run([](Connection&) { return 0; });
            if (delivered && firstJobAfterDelivery == kJobs) {
                firstJobAfterDelivery = i;
            }
        }
    };
    test::await(loop());
    QCoreApplication::processEvents();
    EXPECT_LT(firstJobAfterDelivery, kJobs - 1);
}

// The same for an answer that comes only after the service has gone: it is dropped.
TEST_F(DatabaseServiceTest, AnAnswerOfAParkedCallerThatOutlivesTheServiceIsDropped)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    bool ran = false;
    bool resumed = false;
    {
        DatabaseService local;
        local.setDatabasePathForTests(folder.filePath(u"pos.db"_s));
        test::await(local.database());
        QSemaphore release;
        const auto caller = [&]() -> QCoro::Task<> {
            co_await local.run([&](Connection&) {
                release.acquire();
                ran = true;
            });
            resumed = true;
        };
        // Held for the rest of the run, as above, so that the leak checker sees it kept.
        static auto* const abandoned = new std::vector<QCoro::Task<>>();
        abandoned->push_back(caller());
        release.release();
        local.shutdown();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(resumed);
}

TEST_F(DatabaseServiceTest, TransactionCommitsOrLeavesNothingAndKeepsTheErrorType)
{
    const auto addCategory = [](Connection& tx, const QString& name) {
        tx.insert(u"categories"_s,
            {{u"id"_s, newId()}, {u"name"_s, name}, {u"created_at"_s, nowIso()},
                {u"updated_at"_s, nowIso()}});
    };
    const int added = test::await(service().transaction([addCategory](Connection& tx) {
        addCategory(tx, u"Tea"_s);
        addCategory(tx, u"Juice"_s);
        return 2;
    }));
    EXPECT_EQ(added, 2);
    EXPECT_EQ(count(u"categories"_s), 3);

    try {
        test::await(service().transaction([addCategory](Connection& tx) {
            addCategory(tx, u"Cake"_s);
            addCategory(tx, u"Bread"_s);
            throw ConflictException(u"Shift is already closed"_s);
        }));
        FAIL() << "expected a ConflictException";
    } catch (const ConflictException& e) {
        EXPECT_EQ(e.message(), u"Shift is already closed"_s);
    }
    // A failing statement rolls back the statements before it too.
    EXPECT_THROW(test::await(service().transaction([addCategory](Connection& tx) {
        addCategory(tx, u"Soup"_s);
        addCategory(tx, u"tea"_s); // clashes with "Tea"
    })),
        SQLite::Exception);
    EXPECT_EQ(count(u"categories"_s), 3);
}

TEST_F(DatabaseServiceTest, AJobThatLeavesATransactionOpenIsRolledBackAndReported)
{
    EXPECT_THROW(test::await(service().run([](Connection& c) {
        c.execute(u"BEGIN"_s);
        c.execute(u"DELETE FROM app_settings"_s);
    })),
        std::logic_error);
    EXPECT_EQ(count(u"app_settings"_s), 21);
    EXPECT_EQ(test::await(service().transaction([](Connection& tx) { return tx.inTransaction(); })), true);
}

TEST_F(DatabaseServiceTest, AfterCloseTheNextCallOpensAndChecksTheVersionAgain)
{
    test::await(service().database());
    test::await(service().close());
    {
        const auto db = test::openFile(path());
        test::setUserVersion(*db, 9);
    }
    EXPECT_THROW(test::await(service().database()), AppException);
    EXPECT_EQ(service().openCountForTests(), 2);
    {
        const auto db = test::openFile(path());
        EXPECT_EQ(test::userVersion(*db), 9);
        test::setUserVersion(*db, 7);
    }
    test::await(service().database());
    EXPECT_EQ(service().openCountForTests(), 3);
    EXPECT_EQ(count(u"users"_s), 1);

    test::await(service().reopen());
    EXPECT_EQ(service().openCountForTests(), 4);
}

TEST_F(DatabaseServiceTest, WhileSuspendedNewWorkWaitsWithoutOpeningAndRunsOnTheDatabaseOpenAfterwards)
{
    test::await(service().database());
    int ran = 0;
    const auto job = [this, &ran]() -> QCoro::Task<> {
        co_await service().run([](Connection& c) { c.execute(u"UPDATE users SET full_name = 'after'"_s); });
        ++ran;
    };
    // Submitted before the suspension: it runs before the close.
    QCoro::Task<bool> before = service().run([](Connection& c) { return c.select(u"SELECT 1"_s).next(); });
    std::optional<DatabaseSuspension> suspension(service().suspend());
    QCoro::Task<> held = job();
    QCoro::Task<> opening = service().database();
    test::await(std::move(before));
    test::await(service().close());
    // Neither the held job nor the open may reach the file while the files are being swapped.
    test::drainEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(service().openCountForTests(), 1);
    // The holder's own reopen passes, and the held work waits on.
    test::await(service().reopen());
    EXPECT_EQ(service().openCountForTests(), 2);
    test::drainEvents();
    EXPECT_EQ(ran, 0);
    suspension.reset();
    test::await(std::move(held));
    test::await(std::move(opening));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(service().openCountForTests(), 2);
    EXPECT_FALSE(service().isSuspended());
}

TEST_F(DatabaseServiceTest, ALastJobThatFailsStillClosesTheConnectionAndReachesTheCaller)
{
    test::await(service().database());
    EXPECT_THROW(test::await(service().close([](Connection&) { throw std::runtime_error("refused"); })),
        std::runtime_error);
    test::await(service().database());
    EXPECT_EQ(service().openCountForTests(), 2);
}

TEST_F(DatabaseServiceTest, ClosingDuringTheOpenStillLeavesItsCallerWithAnOpenDatabase)
{
    QCoro::Task<> opening = service().database();
    test::await(service().close());
    test::await(std::move(opening));
    EXPECT_EQ(count(u"users"_s), 1);
    EXPECT_EQ(service().openCountForTests(), 2);
}

TEST_F(DatabaseServiceTest, AResetDuringTheOpenFailsItsCallerAndLeavesTheFileClosed)
{
    // Work of a test that has ended must not open the database again in a home that goes away.
    const QString first = path();
    QCoro::Task<> opening = service().database();
    test::await(service().resetForTests());
    EXPECT_THROW(test::await(std::move(opening)), std::runtime_error);
    EXPECT_EQ(service().openCountForTests(), 0);
    // The next caller opens as usual.
    EXPECT_EQ(path(), first);
    EXPECT_EQ(count(u"users"_s), 1);
    EXPECT_EQ(service().openCountForTests(), 1);
}

// Stamping it 7 would make the newer program run its own upgrade again over its own tables.
TEST_F(DatabaseServiceTest, AFileOfALaterVersionIsRefusedAndLeftByteForByte)
{
    {
        QDir().mkpath(appDataPath());
        const auto db = test::openFile(path());
        db->execute(u"CREATE TABLE future_things (id TEXT PRIMARY KEY)"_s);
        test::setUserVersion(*db, 8);
    }
    const auto contents = [this] {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray before = contents();
    try {
        test::await(service().database());
        FAIL() << "expected the file to be refused";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(),
            u"The database file was written by a newer version of ZAVOD POS (schema version 8); this program "
            u"reads schema version 7. The file was left unchanged: install the newer version of ZAVOD POS to "
            u"open it."_s);
    }
    EXPECT_EQ(contents(), before);
    const auto db = test::openFile(path());
    EXPECT_EQ(test::userVersion(*db), 8);
    EXPECT_EQ(test::objectNames(*db, u"table"_s), QStringList{u"future_things"_s});
}

TEST_F(DatabaseServiceTest, AFileWithANegativeVersionIsRefusedUntouched)
{
    {
        QDir().mkpath(appDataPath());
        const auto db = test::openFile(path());
        test::setUserVersion(*db, -3);
    }
    EXPECT_THROW(test::await(service().database()), std::runtime_error);
    const auto db = test::openFile(path());
    EXPECT_EQ(test::userVersion(*db), -3);
    EXPECT_TRUE(test::objectNames(*db, u"table"_s).isEmpty());
}

TEST_F(DatabaseServiceTest, ANonDatabaseFileFailsEveryWaitingCallerAndIsRetriedLater)
{
    // Such a file fails at once, and an open that has failed before the second caller asks is
    // not shared with it. So a good file is opened first and its thread held: the close of that
    // file and the open of the junk queue behind the gate while both callers arrive.
    test::await(service().database());
    const QString junkPath = QDir(appDataPath()).filePath(u"junk.db"_s);
    QFile junk(junkPath);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();

    test::DatabaseGate gate;
    QCoro::Task<> closed = service().close();
    service().setDatabasePathForTests(junkPath);
    QCoro::Task<> first = service().database();
    QCoro::Task<> second = service().database();
    gate.open();
    test::await(std::move(closed));
    EXPECT_THROW(test::await(std::move(first)), DatabaseFaultException);
    EXPECT_THROW(test::await(std::move(second)), DatabaseFaultException);
    EXPECT_EQ(service().openCountForTests(), 2) << "the good file, then the junk once";
    EXPECT_THROW(test::await(service().run([](Connection&) { return 1; })), DatabaseFaultException);
    EXPECT_EQ(service().openCountForTests(), 3);

    ASSERT_TRUE(QFile::remove(junkPath));
    test::await(service().database());
    EXPECT_EQ(count(u"users"_s), 1);
}

TEST_F(DatabaseServiceTest, AFailureWhileCreatingLeavesAnEmptyFileAndTheNextCallCreatesIt)
{
    service().setUpgradeHookForTests([](Connection&) { throw ValidationException(u"injected"_s); });
    QCoro::Task<> first = service().database();
    QCoro::Task<> second = service().database();
    EXPECT_THROW(test::await(std::move(first)), ValidationException);
    EXPECT_THROW(test::await(std::move(second)), ValidationException);
    EXPECT_EQ(service().openCountForTests(), 1);
    {
        const auto db = test::openFile(path());
        EXPECT_EQ(test::userVersion(*db), 0);
        EXPECT_EQ(test::scalar(*db, u"SELECT COUNT(*) FROM sqlite_master"_s).toInt(), 0);
    }

    service().setUpgradeHookForTests(nullptr);
    test::await(service().database());
    EXPECT_EQ(count(u"users"_s), 1);
    const auto db = test::openFile(path());
    EXPECT_EQ(test::userVersion(*db), 7);
}

TEST_F(DatabaseServiceTest, AFailureWhileUpgradingLeavesTheFileAsItWasAndTheNextCallUpgrades)
{
    QDir().mkpath(appDataPath());
    test::buildLegacyFile(path(), 3);
    QStringList schemaBefore;
    QStringList dataBefore;
    {
        const auto db = test::openFile(path());
        db->execute(u"INSERT INTO suppliers (id, name, balance, created_at, updated_at) "
                    "VALUES ('s1', 'Owed', -250, 't', 't')"_s);
        db->execute(u"INSERT INTO expense_categories (id, name, created_at, updated_at) "
                    "VALUES ('e1', 'Rent', 't', 't')"_s);
        schemaBefore = test::schemaSnapshot(*db);
        dataBefore = test::dataSnapshot(*db);
    }

    service().setUpgradeHookForTests([](Connection&) { throw std::runtime_error("injected"); });
    EXPECT_THROW(test::await(service().database()), std::runtime_error);
    {
        const auto db = test::openFile(path());
        EXPECT_EQ(test::userVersion(*db), 3);
        EXPECT_EQ(test::schemaSnapshot(*db), schemaBefore);
        EXPECT_EQ(test::dataSnapshot(*db), dataBefore);
    }

    service().setUpgradeHookForTests(nullptr);
    test::await(service().database());
    const auto db = test::openFile(path());
    EXPECT_EQ(test::userVersion(*db), 7);
    EXPECT_EQ(test::scalar(*db, u"SELECT balance FROM suppliers"_s).toInt(), 0);
}

// Two waiters that share a PIN make the unique PIN index impossible: the upgrade cannot finish
// and must leave the file exactly as it was.
TEST_F(DatabaseServiceTest, AStatementThatFailsInAStepUndoesTheWholeUpgrade)
{
    QDir().mkpath(appDataPath());
    test::buildLegacyFile(path(), 6);
    QStringList schemaBefore;
    {
        const auto db = test::openFile(path());
        for (const QString& id : {u"w1"_s, u"w2"_s}) {
            db->execute(u"INSERT INTO waiters (id, username, full_name, password_hash, pin_hash, created_at, "
                        "updated_at) VALUES (?, ?, 'W', 'h', 'same', 't', 't')"_s,
                {id, id});
        }
        schemaBefore = test::schemaSnapshot(*db);
    }
    EXPECT_THROW(test::await(service().database()), SQLite::Exception);
    const auto db = test::openFile(path());
    EXPECT_EQ(test::userVersion(*db), 6);
    EXPECT_EQ(test::schemaSnapshot(*db), schemaBefore);
}

} // namespace
} // namespace zavod
