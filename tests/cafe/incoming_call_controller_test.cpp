/*
 * Plays incoming calls through the real call service and controller, with fakes for the sound, the
 * window, the popup and the pause between popups. A reported call is written to the call log and
 * then reaches the controller, which shows it or puts it among the waiting ones. The popup and the
 * pause are coroutines that hang until a signal is sent, so each test decides when they end. Log
 * writes made on dismissal run in the background, so tests wait for them before reading a status.
 * Order actions are checked through the pending request left for the till.
 */
#include "cafe/incoming_call_controller.h"
#include "cafe/incoming_call_service.h"
#include "cafe/pos_hand_off.h"
#include "cafe/pos_open_request.h"
#include "core/service_registry.h"
#include "data/seed.h"
#include "orders_board_fixture.h"
#include "platform/fake_alert_sound.h"
#include "platform/window_control.h"
#include "support/log_capture.h"
#include "support/test_accounts.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// What the window was asked to do, in order.
class FakeWindow final : public WindowControl {
public:
    bool minimized = false;
    // Makes `show` throw after noting its step, so a test can see how far the sequence got.
    bool refuse = false;
    QStringList steps;

    bool isMinimized() const override { return minimized; }
    void restore() override
    {
        steps << u"restore"_s;
        // From then on the window counts as open, so a later call is not expected to restore it
        // again.
        minimized = false;
    }
    void show() override
    {
        steps << u"show"_s;
        if (refuse) {
            throw std::runtime_error("the shell refused");
        }
    }
    void focus() override { steps << u"focus"_s; }
};

// A popup that stays open until the controller or the test closes it, or fails to show.
class FakePopupHost final : public QObject, public IncomingCallPopupHost {
    Q_OBJECT
public:
    // Counts only popups that really opened; a failed attempt is not included.
    int shown = 0;
    // How many of the next attempts throw. Each failure uses one up, after which popups open
    // again.
    int failNext = 0;
    int raised = 0;

    QCoro::Task<> showPopup(IncomingCallController&) override
    {
        if (failNext > 0) {
            --failNext;
            throw std::runtime_error("no screen to show it on");
        }
        ++shown;
        // Set before the coroutine suspends, so `isPopupOpen` is already true while the controller
        // waits for the popup to end.
        m_open = true;
        co_await qCoro(this, &FakePopupHost::closed);
    }
    bool isPopupOpen() const override { return m_open; }
    void raisePopup() override { ++raised; }
    void closePopup() override
    {
        // Closing twice sends the signal once. The flag is cleared first, because the signal may
        // resume the waiting controller, which then has to find the popup closed.
        if (m_open) {
            m_open = false;
            Q_EMIT closed();
        }
    }

Q_SIGNALS:
    void closed();

private:
    bool m_open = false;
};

// The pause between two popups, held until the test lets it end.
class HeldPause final : public QObject {
    Q_OBJECT
public:
    // The delays asked for so far. An empty list shows that no pause took place.
    QList<std::chrono::milliseconds> asked;

    QCoro::Task<> wait(std::chrono::milliseconds delay)
    {
        // Noted before suspending. Tests wait for this entry and only then call `release`, since a
        // signal sent with nobody waiting would be lost.
        asked.append(delay);
        co_await qCoro(this, &HeldPause::released);
    }
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

// Sets up the controller as the program would register it, but with fakes the tests can read and
// steer. The controller holds the same shared fakes, so a change made by a test takes effect at
// once.
class IncomingCallControllerTest : public test::OrdersBoardTest {
protected:
    void SetUp() override
    {
        OrdersBoardTest::SetUp();
        auto service = std::make_shared<IncomingCallService>();
        m_service = service.get();
        test::await(service->init());
        services().registerPermanent(service);
        sound = std::make_shared<FakeAlertSound>();
        window = std::make_shared<FakeWindow>();
        popup = std::make_shared<FakePopupHost>();
        // Reads `unsavedAnswer` when the question is asked, not when the lambda is made, so a test
        // can set the answer later.
        auto ask = [this](int count) -> QCoro::Task<std::optional<UnsavedSaleChoice>> {
            unsavedAsked.append(count);
            co_return unsavedAnswer;
        };
        auto held = [this](std::chrono::milliseconds delay) { return pause.wait(delay); };
        auto made = std::make_shared<IncomingCallController>(sound, window, popup, ask, held);
        // A plain pointer that owns nothing. The registry keeps the controller alive, and
        // `TearDown` clears the pointer before the base fixture takes its services down.
        controller = made.get();
        test::await(made->init());
        services().registerPermanent(made);
        // The pending request is shared by the whole process, so one left by an earlier test would
        // otherwise be taken for a result of this one.
        takePendingPosOpenRequest();
        clearNotifications();
    }

    void TearDown() override
    {
        // Ends the popup loop, so no coroutine outlives the test.
        controller->recentCalls = QList<IncomingCall>();
        // One round closes an open popup or ends a held pause, then lets the controller react.
        // With no calls waiting it soon stops; the limit of ten keeps a stuck controller from
        // hanging the test run.
        for (int round = 0; round < 10 && controller->isPresenting(); ++round) {
            popup->closePopup();
            pause.release();
            test::drainEvents();
        }
        takePendingPosOpenRequest();
        controller = nullptr;
        OrdersBoardTest::TearDown();
    }

    // Reports a call and lets the events run, so the controller has already dealt with it on
    // return and tests can check the popup straight away. The result carries only the id and the
    // phone; the full call is in the controller's `current`.
    IncomingCall reported(const QString& phone)
    {
        const QString id = test::await(reportIncomingCall(std::nullopt, std::nullopt, phone));
        test::drainEvents();
        IncomingCall call;
        call.id = id;
        call.phone = phone;
        return call;
    }
    QString status(const QString& callId)
    {
        return rows(u"SELECT status FROM call_logs WHERE id = ?"_s, {callId})
            .value(0)
            .value(u"status"_s)
            .toString();
    }
    QString shownId() const
    {
        return controller->current.value() ? controller->current.value()->id : QString();
    }
    // In the controller's own order. Calls that arrive while a popup is open are added at the end,
    // whereas those picked up at sign-in come newest first.
    QStringList waitingIds() const
    {
        QStringList ids;
        for (const IncomingCall& call : controller->recentCalls.value()) {
            ids << call.id;
        }
        return ids;
    }
    // Lets the writes started without waiting finish.
    void settleWrites()
    {
        // An empty job on the same database service. It relies on jobs finishing in the order they
        // were handed in, so once it is done the earlier writes are done too.
        test::await(DatabaseService::instance().run([](Connection&) {}));
    }

    IncomingCallService* m_service = nullptr;
    IncomingCallController* controller = nullptr;
    std::shared_ptr<FakeAlertSound> sound;
    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<FakePopupHost> popup;
    // Lives in the fixture because the controller's pause function calls it through `this`; it
    // must last until the popup loop has ended.
    HeldPause pause;
};

TEST_F(IncomingCallControllerTest, CallsWhileSignedOutWaitSilentlyAndTheNewestPopsUpAtSignIn)
{
    // With nobody signed in, calls are still logged as ringing but cause neither sound nor popup.
    test::await(session().logout());
    QStringList ids;
    for (int i = 0; i < 11; ++i) {
        // Put in front, so `ids` runs from the newest call to the oldest. The counter is padded to
        // two digits, which makes eleven different numbers.
        ids.prepend(reported(u"0770 000 00%1"_s.arg(i, 2, 10, QChar(u'0'))).id);
    }
    EXPECT_EQ(sound->played(), 0);
    EXPECT_EQ(popup->shown, 0);
    EXPECT_EQ(status(ids.first()), u"ringing"_s);

    test::await(test::signInKnown(session(), u"admin"_s, initialOwnerPassword()));
    ASSERT_TRUE(test::waitFor([&] { return popup->shown == 1; }));
    EXPECT_EQ(shownId(), ids.first());
    // One shown and nine waiting make ten, so the oldest of the eleven is left out. The limit of
    // five waiting calls, which holds for calls arriving live, does not apply to this catch-up.
    EXPECT_EQ(waitingIds(), ids.mid(1, 9)); // the ten of the last three minutes
    // One sound for the whole backlog, not one per call.
    EXPECT_EQ(sound->played(), 1);
}

TEST_F(IncomingCallControllerTest, ASecondCallRingsBringsTheWindowForwardAndWaitsInTheStrip)
{
    // Matters for the first call only. That call restores the window, which is why the second one
    // needs just `show` and `focus`.
    window->minimized = true;
    const IncomingCall first = reported(u"0770 111 1111"_s);
    ASSERT_EQ(popup->shown, 1);
    window->steps.clear();
    const IncomingCall second = reported(u"0770 222 2222"_s);
    // One for each call: a call that only joins the waiting ones still rings.
    EXPECT_EQ(sound->played(), 2);
    EXPECT_EQ(window->steps, (QStringList{u"show"_s, u"focus"_s}));
    EXPECT_GE(popup->raised, 1); // the popup stays above the window brought forward
    EXPECT_EQ(shownId(), first.id);
    EXPECT_EQ(waitingIds(), (QStringList{second.id}));
    EXPECT_EQ(popup->shown, 1);

    // The same call again replaces what is shown instead of queuing.
    IncomingCall updated = *controller->current.value();
    // The copy keeps its id, and by that the controller knows it is the same call.
    updated.salesCount = 42;
    controller->onCall(updated);
    EXPECT_EQ(controller->current.value()->salesCount, 42);
    EXPECT_EQ(waitingIds(), (QStringList{second.id}));
}

TEST_F(IncomingCallControllerTest, AMinimisedWindowIsRestoredAndARefusingShellChangesNothing)
{
    window->minimized = true;
    window->refuse = true;
    reported(u"0770 111 1111"_s);
    // `focus` is absent because `show` threw before it. The failure stays with the window, and the
    // popup opens all the same.
    EXPECT_EQ(window->steps, (QStringList{u"restore"_s, u"show"_s}));
    EXPECT_EQ(popup->shown, 1);
}

TEST_F(IncomingCallControllerTest, ASixthWaitingCallDropsTheOldestWaitingOneWhichStaysRinging)
{
    // This call is on show and does not count towards the five that may wait.
    reported(u"0770 100 0000"_s);
    QStringList waiting;
    for (int i = 1; i <= 6; ++i) {
        waiting << reported(u"0770 100 000%1"_s.arg(i)).id;
    }
    // Six calls came to wait and the last five remain, in order of arrival.
    EXPECT_EQ(waitingIds(), waiting.mid(1));
    settleWrites();
    // Being dropped from the strip is not a dismissal, so nothing is written to the log.
    EXPECT_EQ(status(waiting.first()), u"ringing"_s);
}

TEST_F(IncomingCallControllerTest, DismissingWithCallsWaitingShowsTheNextAtOnceWithoutSound)
{
    const IncomingCall first = reported(u"0770 111 1111"_s);
    const IncomingCall second = reported(u"0770 222 2222"_s);
    const int sounds = sound->played();
    // Cleared after both calls were reported, so only the dismissal writes are counted below.
    events.clear();

    // Another call is waiting, so the open popup switches to it. There is no new popup, hence no
    // pause and no further sound.
    controller->advanceOrClose();
    EXPECT_EQ(shownId(), second.id);
    EXPECT_TRUE(waitingIds().isEmpty());
    EXPECT_EQ(sound->played(), sounds);
    EXPECT_TRUE(popup->isPopupOpen());

    controller->advanceOrClose(); // none waiting: the popup closes
    ASSERT_TRUE(test::waitFor([&] { return !controller->isPresenting(); }));
    settleWrites();
    EXPECT_EQ(status(first.id), u"dismissed"_s);
    EXPECT_EQ(status(second.id), u"dismissed"_s);
    // Moving on and closing must not both write the same call.
    EXPECT_EQ(eventsOf(DataDomain::calls).size(), 2); // one write per call
    EXPECT_TRUE(pause.asked.isEmpty());
}

TEST_F(IncomingCallControllerTest, AfterAnOrderActionTheNextWaitingCallPopsUpAfterThePauseWithTheSound)
{
    const IncomingCall first = reported(u"0770 111 1111"_s);
    const IncomingCall second = reported(u"0770 222 2222"_s);
    // The action closes the popup even though a call is waiting, so the person can get to the
    // till. The waiting call then needs a popup of its own.
    test::await(controller->closeAndOpenInPos(controller->startOrder(u"takeaway"_s)));
    ASSERT_TRUE(test::waitFor([&] { return pause.asked.size() == 1; }));
    EXPECT_EQ(pause.asked.first(), std::chrono::milliseconds(400));
    // During the pause nothing is on show, although the second call is still waiting.
    EXPECT_FALSE(controller->current.value());
    const int sounds = sound->played();

    pause.release();
    ASSERT_TRUE(test::waitFor([&] { return popup->shown == 2; }));
    EXPECT_EQ(shownId(), second.id);
    EXPECT_EQ(sound->played(), sounds + 1);
    settleWrites();
    EXPECT_EQ(status(first.id), u"ringing"_s); // the till marks it handled once the order is saved
    ASSERT_TRUE(pendingPosOpenRequest().value());
    // The request carries the call along, so the till knows which one the new order belongs to.
    EXPECT_EQ(pendingPosOpenRequest().value()->call->id, first.id);
}

TEST_F(IncomingCallControllerTest, SwitchingPutsTheShownCallFirstAmongTheWaitingAndWritesNothing)
{
    const IncomingCall first = reported(u"0770 111 1111"_s);
    const IncomingCall second = reported(u"0770 222 2222"_s);
    const IncomingCall third = reported(u"0770 333 3333"_s);
    const int sounds = sound->played();
    events.clear();
    controller->switchTo(third);
    EXPECT_EQ(shownId(), third.id);
    // Before the switch the first call was shown and the second and third waited. The third leaves
    // the list and the first goes to its front, which gives first, second.
    EXPECT_EQ(waitingIds(), (QStringList{first.id, second.id}));
    // It is on show already and no longer in the list, so the request is ignored and the order
    // stays as it was.
    controller->switchTo(third); // no longer waiting: nothing
    EXPECT_EQ(shownId(), third.id);
    settleWrites();
    EXPECT_TRUE(eventsOf(DataDomain::calls).isEmpty());
    EXPECT_EQ(sound->played(), sounds);
}

TEST_F(IncomingCallControllerTest, AnOrderActionThatCannotGoAheadLeavesThePopupAndTheLog)
{
    const IncomingCall call = reported(u"0770 111 1111"_s);
    // A till with unsaved lines asks first; a cancelled question ends the action.
    class TwoLineCart final : public LivePosCart {
    public:
        int unsavedCartLineCount() const override { return 2; }
    };
    // The cart is registered under the till's scope, where the controller looks for unsaved lines
    // before handing over an order.
    services().registerScoped<LivePosCart>(u"/pos"_s, std::make_shared<TwoLineCart>());
    // No answer stands for a cancelled question.
    unsavedAnswer = std::nullopt;
    test::await(controller->closeAndOpenInPos(controller->startOrder(u"delivery"_s)));
    test::await(controller->closeAndOpenInPos(controller->continueOrder(Order{})));
    // A new order and a continued one both ask, each with the two unsaved lines.
    EXPECT_EQ(unsavedAsked, (QList<int>{2, 2}));
    EXPECT_TRUE(popup->isPopupOpen());
    EXPECT_FALSE(pendingPosOpenRequest().value());
    // Takes the cart away, so the next refusal comes from the missing permission and not from the
    // question.
    services().removeScope(u"/pos"_s);

    test::await(session().logout());
    test::await(controller->closeAndOpenInPos(controller->startOrder(u"takeaway"_s)));
    EXPECT_EQ(lastNotification().message, u"You are not allowed to take orders."_s);
    EXPECT_EQ(lastNotification().title, u"Incoming call"_s);
    EXPECT_TRUE(popup->isPopupOpen());
    EXPECT_FALSE(pendingPosOpenRequest().value());
    // After all three attempts the call is still on show and can be acted on again.
    EXPECT_FALSE(controller->wasDismissed(call.id));
}

TEST_F(IncomingCallControllerTest, NewDeliveryForAKnownCallerHandsOverTheCustomerNumberAndCall)
{
    // The customer is stored with the local form of the number and the call comes in with the
    // country code. The match has to work across both.
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    const IncomingCall call = reported(u"+964 770 123 4567"_s);
    ASSERT_TRUE(controller->current.value()->customer);
    test::await(controller->closeAndOpenInPos(controller->startOrder(u"delivery"_s)));
    ASSERT_TRUE(pendingPosOpenRequest().value());
    const PosOpenRequest request = *pendingPosOpenRequest().value();
    EXPECT_EQ(request.orderType, u"delivery"_s);
    EXPECT_EQ(request.customer->id, sara);
    // The number goes over as the caller's line reported it, not as the customer record spells it.
    EXPECT_EQ(request.phone, u"+964 770 123 4567"_s);
    EXPECT_EQ(request.call->id, call.id);
    // No cart with unsaved lines is registered here, so there was nothing to ask and the draft is
    // kept.
    EXPECT_EQ(request.draftAction, DraftAction::keep);
    EXPECT_FALSE(popup->isPopupOpen());
    ASSERT_TRUE(test::waitFor([&] { return !controller->isPresenting(); }));
    settleWrites();
    EXPECT_EQ(status(call.id), u"ringing"_s);
}

TEST_F(IncomingCallControllerTest, ContinuingAnOpenOrderWritesTheCallHandledWithThatOrder)
{
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    // An open order of this customer, which the call must bring along in `openOrders` for the
    // popup to offer.
    insertBoardOrder({.orderNo = u"ORD-20260101-0007"_s, .customerId = sara});
    const IncomingCall call = reported(u"0770 123 4567"_s);
    ASSERT_EQ(controller->current.value()->openOrders.size(), 1);
    const Order order = controller->current.value()->openOrders.first();
    test::await(controller->closeAndOpenInPos(controller->continueOrder(order)));
    // Read without waiting for background writes: the log is already updated when the action
    // returns.
    const QVariantMap row
        = rows(u"SELECT status, order_id, customer_id FROM call_logs WHERE id = ?"_s, {call.id}).value(0);
    EXPECT_EQ(row.value(u"status"_s), u"handled"_s);
    EXPECT_EQ(row.value(u"order_id"_s), order.id);
    ASSERT_TRUE(pendingPosOpenRequest().value());
    EXPECT_EQ(pendingPosOpenRequest().value()->orderId, order.id);
    // The call has been written as handled, so the request does not carry it, unlike one for a new
    // order.
    EXPECT_FALSE(pendingPosOpenRequest().value()->call);
    ASSERT_TRUE(test::waitFor([&] { return !controller->isPresenting(); }));
    settleWrites();
    // Closing the popup normally dismisses the call. Here that must not overwrite the result.
    EXPECT_EQ(status(call.id), u"handled"_s); // never written dismissed after
}

TEST_F(IncomingCallControllerTest, SavingACallerLinksTheCustomerTheNumberHasMeanwhileOrANewOne)
{
    const IncomingCall unknown = reported(u"0770 123 4567"_s);
    EXPECT_FALSE(controller->current.value()->customer);

    // A blank name is refused with a notice and `false`, and the call stays as it was.
    EXPECT_FALSE(test::await(controller->saveCaller(u"   "_s, {}, {})));
    EXPECT_EQ(lastNotification().message, u"Enter the customer's name."_s);

    // Added after the call came in, so the call on show still has no customer. Saving has to look
    // the number up again.
    const QString sara = insertCustomer(u"Sara"_s, u"+964 770 123 4567"_s);
    // The number now belongs to Sara, so the typed name and address are not used and no second
    // customer is made.
    EXPECT_TRUE(test::await(controller->saveCaller(u"Someone else"_s, u"Street 1"_s, {})));
    ASSERT_TRUE(controller->current.value()->customer);
    EXPECT_EQ(controller->current.value()->customer->id, sara);
    EXPECT_EQ(lastNotification().message, u"Sara saved — next call from this number shows them."_s);
    EXPECT_EQ(rows(u"SELECT customer_id FROM call_logs WHERE id = ?"_s, {unknown.id})
                  .value(0)
                  .value(u"customer_id"_s),
        sara);
    EXPECT_EQ(rows(u"SELECT id FROM customers"_s).size(), 1);

    // Ends the first call, so the next one is shown at once instead of waiting behind it.
    controller->advanceOrClose();
    ASSERT_TRUE(test::waitFor([&] { return !controller->isPresenting(); }));
    const IncomingCall fresh = reported(u"0780 555 0000"_s);
    // Name and address are trimmed, and notes of spaces only are stored as NULL.
    EXPECT_TRUE(test::await(controller->saveCaller(u"  Omar  "_s, u" Street 9 "_s, u"  "_s)));
    const QVariantMap omar
        = rows(u"SELECT name, phone, address, notes FROM customers WHERE name = 'Omar'"_s).value(0);
    EXPECT_EQ(omar.value(u"phone"_s), u"0780 555 0000"_s);
    EXPECT_EQ(omar.value(u"address"_s), u"Street 9"_s);
    EXPECT_TRUE(omar.value(u"notes"_s).isNull());
    EXPECT_EQ(controller->current.value()->customer->name, u"Omar"_s);
    EXPECT_EQ(controller->current.value()->id, fresh.id);
}

TEST_F(IncomingCallControllerTest, APopupThatFailsToShowDismissesItsCallAndTheNextOneShows)
{
    popup->failNext = 1;
    // Started before the call is reported, since the warning may be logged while that call is
    // still being handled.
    test::ScopedLogCapture log;
    const IncomingCall lost = reported(u"0770 111 1111"_s);
    // A popup that throws must end the presenting state; otherwise later calls would only queue
    // and never be shown.
    ASSERT_TRUE(test::waitFor([&] { return !controller->isPresenting(); }));
    EXPECT_FALSE(controller->current.value());
    bool logged = false;
    for (const QString& line : log.texts(QtWarningMsg)) {
        logged = logged || line.startsWith(u"IncomingCallController.presentCalls failed: "_s);
    }
    EXPECT_TRUE(logged);
    settleWrites();
    EXPECT_EQ(status(lost.id), u"dismissed"_s);

    const IncomingCall next = reported(u"0770 222 2222"_s);
    // Counts just this one, as the failed attempt never opened.
    EXPECT_EQ(popup->shown, 1);
    EXPECT_EQ(shownId(), next.id);
}

TEST_F(IncomingCallControllerTest, AFailedDismissWriteIsLogged)
{
    const IncomingCall call = reported(u"0770 111 1111"_s);
    // Made after the call was logged. It stops updates only, so the row exists and the dismissal
    // is what fails.
    exec(u"CREATE TEMP TRIGGER refuse_updates BEFORE UPDATE ON call_logs "
         u"BEGIN SELECT RAISE(ABORT, 'disk refused the update'); END"_s);
    test::ScopedLogCapture log;
    controller->advanceOrClose();
    ASSERT_TRUE(test::waitFor([&] {
        for (const QString& line : log.texts(QtWarningMsg)) {
            if (line.startsWith(u"Call log update failed: "_s)) {
                return true;
            }
        }
        return false;
    }));
    // The controller remembers the dismissal even though the log could not be written, so the
    // failure does not bring the call back.
    EXPECT_TRUE(controller->wasDismissed(call.id));
}

TEST(NameInitials, TakeTheFirstCharacterOfTheFirstTwoWordsAsWritten)
{
    // Extra spaces and a third word are ignored, and lower case stays lower case. The emoji takes
    // two UTF-16 units, so taking just the first `QChar` would cut it in half.
    const std::pair<QString, QString> cases[] = {
        {u"Sara Ahmed"_s, u"SA"_s},
        {u"  sara   ahmed  ali "_s, u"sa"_s},
        {u"Omar"_s, u"O"_s},
        {u"   "_s, QString()},
        {u"سارة أحمد"_s, u"سأ"_s},
        {u"\U0001F600 Smile"_s, u"\U0001F600S"_s},
    };
    for (const auto& [name, initials] : cases) {
        EXPECT_EQ(nameInitials(name), initials) << name.toStdString();
    }
}

} // namespace
} // namespace zavod

#include "incoming_call_controller_test.moc"
