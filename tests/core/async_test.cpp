/*
 * Checks how work is moved to another thread and awaited: results and exceptions come back to the
 * caller, and the coroutine goes on where it started. It also covers tasks that nobody awaits,
 * whose failure ends in the log, and the check a coroutine makes after a wait to learn whether its
 * owner still exists.
 */
#include "core/async.h"
#include "core/errors.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <QThread>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QCoro::Task<int> addOnWorker(int a, int b)
{
    co_return co_await runOnWorker([a, b] { return a + b; });
}

QCoro::Task<QString> failOnWorker()
{
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // as void.
    co_await runOnWorker([]() -> int { throw ConflictException(u"Shift is already closed"_s); });
    co_return u"not reached"_s;
}

TEST(RunOnWorker, ReturnsTheValueAndResumesOnTheCallingThread)
{
    QThread* uiThread = QThread::currentThread();
    QThread* workerThread = nullptr;
    auto job = [&]() -> QCoro::Task<int> {
        const int result = co_await runOnWorker([&workerThread] {
            workerThread = QThread::currentThread();
            return 42;
        });
        EXPECT_EQ(QThread::currentThread(), uiThread);
        co_return result;
    };
    EXPECT_EQ(test::await(job()), 42);
    EXPECT_NE(workerThread, uiThread);
    EXPECT_EQ(test::await(addOnWorker(2, 3)), 5);
}

TEST(RunOnWorker, ExceptionArrivesWithItsOriginalType)
{
    try {
        test::await(failOnWorker());
        FAIL() << "expected a ConflictException";
    } catch (const ConflictException& e) {
        EXPECT_EQ(e.message(), u"Shift is already closed"_s);
    }
}

TEST(RunOnWorker, VoidWorkRunsAndRethrows)
{
    int ran = 0;
    test::await(runOnWorker([&ran] { ran = 1; }));
    EXPECT_EQ(ran, 1);
    EXPECT_THROW(test::await(runOnWorker([] { throw std::runtime_error("disk full"); })), std::runtime_error);
}

QCoro::Task<> failLater()
{
    // The empty hop makes the task suspend first, so the exception is thrown after the wait and
    // not during the initial call.
    co_await runOnWorker([] {});
    throw std::runtime_error("printer offline");
}

TEST(RunDetached, LogsTheFailureInsteadOfThrowing)
{
    // Static because a message handler is a plain function pointer, so the lambda cannot capture
    // anything. It is cleared first in case the test runs more than once in a process.
    static QStringList messages;
    messages.clear();
    auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& msg) { messages << msg; });
    runDetached(u"PrinterService.printReceipt"_s, failLater());
    EXPECT_TRUE(test::waitFor([] { return !messages.isEmpty(); }));
    // Put back before the assertions, since a failing ASSERT leaves the test at once and would
    // otherwise keep the handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), u"PrinterService.printReceipt failed: printer offline"_s);
}

TEST(StillAlive, TurnsFalseWhenTheOwnerIsDestroyedDuringAWait)
{
    auto* owner = new QObject;
    QPointer<QObject> guard(owner);
    bool touched = false;
    auto flow = [](QPointer<QObject> self, bool* touchedOut) -> QCoro::Task<> {
        co_await runOnWorker([] { QThread::msleep(20); });
        if (stillAlive(self)) {
            *touchedOut = true;
        }
    };
    // The flow runs up to its wait during this call, so the owner is deleted while the worker
    // sleeps. The guard is then null when the flow resumes.
    QCoro::Task<> running = flow(guard, &touched);
    delete owner;
    test::await(std::move(running));
    EXPECT_FALSE(touched);
}

} // namespace
} // namespace zavod
