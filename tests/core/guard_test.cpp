/*
 * Checks how guard runs a coroutine on behalf of a screen: it raises a busy flag, awaits the task,
 * lowers the flag and gives back the value or nothing. Refusals such as ValidationException are
 * shown with their own message, while other exceptions are logged with a stack trace and shown as
 * a general error. The fixture registers a recording sink for the notifications and keeps a
 * history of the flag, so tests can see both what the user would see and each change of the busy
 * state.
 */
#include "core/errors.h"
#include "core/guard.h"
#include "core/service_registry.h"
#include "support/log_capture.h"
#include "support/recording_notification_sink.h"
#include "support/test_environment.h"

#include <QObject>
#include <QProperty>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace zavod {

// Stands in for a screen controller: an object with its own busy flag.
class PaymentController : public QObject {
    Q_OBJECT
public:
    QProperty<bool> isPaying{false};
};

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The sleep makes the task really suspend, so guard has to keep its state across a return to the
// event loop.
QCoro::Task<int> answerLater(int value)
{
    co_await QCoro::sleepFor(5ms);
    co_return value;
}

// Takes the message by value: the coroutine reads it after the sleep, when a referenced argument
// could be gone.
QCoro::Task<int> refuseLater(QString message)
{
    co_await QCoro::sleepFor(5ms);
    throw ValidationException(message);
}

QCoro::Task<int> breakLater()
{
    co_await QCoro::sleepFor(5ms);
    throw std::runtime_error("disk full");
}

QCoro::Task<> finishLater()
{
    co_await QCoro::sleepFor(5ms);
}

QCoro::Task<> conflictLater()
{
    co_await QCoro::sleepFor(5ms);
    throw ConflictException(u"Shift is already closed"_s);
}

class GuardTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        // The plain pointer does not keep the sink alive; it is valid only while the shared one,
        // handed to the registry below, is held.
        m_sink = sink.get();
        // The type is given explicitly so that the sink is registered as the interface and not as
        // the recording class.
        services().registerPermanent<NotificationSink>(sink);
        // Records changes, not the starting value, so one full run reads true, false. The returned
        // notifier has to be kept, because the callback ends with it.
        m_busyWatch = m_controller.isPaying.addNotifier(
            [this] { m_busyHistory.append(m_controller.isPaying.value()); });
    }

    const QList<Notification>& shown() const { return m_sink->shown; }

    PaymentController m_controller;
    test::RecordingNotificationSink* m_sink = nullptr;
    QList<bool> m_busyHistory;
    // Declared last and so destroyed first, before the flag it watches and the history it writes
    // to.
    QPropertyNotifier m_busyWatch;
};

TEST_F(GuardTest, SuccessReturnsTheValueAndClearsBusyWithoutNotifying)
{
    test::ScopedLogCapture log;
    const std::optional<int> result
        = test::await(guard(&m_controller, answerLater(42), u"Payment"_s, &m_controller.isPaying));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(m_busyHistory, (QList<bool>{true, false}));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(GuardTest, AppExceptionBecomesOneRedNotificationWithItsMessage)
{
    test::ScopedLogCapture log;
    const std::optional<int> result = test::await(
        guard(&m_controller, refuseLater(u"Amount is required"_s), u"Payment"_s, &m_controller.isPaying));
    EXPECT_EQ(result, std::nullopt);
    EXPECT_FALSE(m_controller.isPaying.value());
    EXPECT_EQ(m_busyHistory, (QList<bool>{true, false}));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].kind, NotificationKind::error);
    EXPECT_EQ(shown()[0].title, u"Payment"_s);
    EXPECT_EQ(shown()[0].message, u"Amount is required"_s);
    EXPECT_EQ(notificationStyle(shown()[0].kind).background, QColor(u"#C62828"_s));
    EXPECT_EQ(notificationStyle(shown()[0].kind).durationMs, 4000);
    // A refusal is an expected outcome and must leave no warning in the log.
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}

TEST_F(GuardTest, OtherFailureIsLoggedOnceAndShownAsUnexpectedError)
{
    test::ScopedLogCapture log;
    const std::optional<int> result
        = test::await(guard(&m_controller, breakLater(), u"Payment"_s, &m_controller.isPaying));
    EXPECT_EQ(result, std::nullopt);
    EXPECT_FALSE(m_controller.isPaying.value());

    const QList<QString> warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    // The log names the class without its namespace, followed by the exception's own text.
    EXPECT_TRUE(warnings[0].startsWith(u"guard(PaymentController): unexpected error: disk full\n"_s))
        << warnings[0].toStdString();
    // A stack trace follows the line break.
    EXPECT_GT(warnings[0].section(u'\n', 1).trimmed().size(), 0);
    // Counts lines of every level, so the failure is not reported a second time at another one.
    EXPECT_EQ(log.lines().size(), 1);

    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].kind, NotificationKind::error);
    EXPECT_EQ(shown()[0].title, u"Payment"_s);
    EXPECT_EQ(shown()[0].message, u"Unexpected error"_s);
}

TEST_F(GuardTest, ActionsWithoutAValueReportSuccessAsTrue)
{
    test::ScopedLogCapture log;
    // A task without a value gives a plain bool. The source is named by a text here instead of an
    // object, and the busy flag may be left out.
    EXPECT_TRUE(test::await(guard(u"ShiftController"_s, finishLater(), u"Shift"_s)));
    EXPECT_FALSE(test::await(guard(u"ShiftController"_s, conflictLater(), u"Shift"_s)));
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].message, u"Shift is already closed"_s);

    QProperty<bool> busy(false);
    auto failing = []() -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        throw std::logic_error("bad state");
    };
    EXPECT_FALSE(test::await(guard(u"ShiftController"_s, failing(), u"Shift"_s, &busy)));
    EXPECT_FALSE(busy.value());
    // Two actions have failed by now, but only the logic_error counts as unexpected; the conflict
    // was just shown.
    ASSERT_EQ(log.texts(QtWarningMsg).size(), 1);
    EXPECT_TRUE(
        log.texts(QtWarningMsg)[0].startsWith(u"guard(ShiftController): unexpected error: bad state\n"_s));
}

TEST_F(GuardTest, ACallableActionStartsOnlyOnceTheFlagIsUp)
{
    bool busyWhenStarted = false;
    // Not a coroutine itself, so its body runs at the moment guard calls it and sees the flag as
    // it is then. A task passed directly, such as answerLater(7), would have started before guard
    // was entered.
    auto start = [this, &busyWhenStarted]() -> QCoro::Task<int> {
        busyWhenStarted = m_controller.isPaying.value();
        return answerLater(7);
    };
    const std::optional<int> result
        = test::await(guard(&m_controller, start, u"Payment"_s, &m_controller.isPaying));
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(busyWhenStarted);
    EXPECT_FALSE(m_controller.isPaying.value());
}

TEST_F(GuardTest, FlagOfAnOwnerDestroyedDuringTheActionIsLeftAlone)
{
    // The flag outlives its owner here only so the test can look at it afterwards.
    QProperty<bool> busy(false);
    auto owner = std::make_unique<PaymentController>();
    QCoro::Task<std::optional<int>> running = guard(owner.get(), answerLater(1), u"Payment"_s, &busy);
    // The flag goes up before guard first suspends, so it is already visible to the caller.
    EXPECT_TRUE(busy.value());
    owner.reset();
    EXPECT_EQ(test::await(std::move(running)), 1);
    // The result still arrives, but the flag is not lowered: normally it is a member of the owner,
    // and writing to it would touch freed memory.
    EXPECT_TRUE(busy.value());
}

TEST_F(GuardTest, FailingNotificationReachesTheCallerWithBusyCleared)
{
    // Makes the sink throw while the refusal is being shown. That second exception goes to the
    // caller, yet the flag must still come down.
    m_sink->failNext = true;
    EXPECT_THROW(test::await(guard(&m_controller, refuseLater(u"Amount is required"_s), u"Payment"_s,
                     &m_controller.isPaying)),
        std::runtime_error);
    EXPECT_FALSE(m_controller.isPaying.value());
}

} // namespace
} // namespace zavod

#include "guard_test.moc"
