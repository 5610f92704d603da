/*
 * Checks how change events travel from the bus to its listeners. A listener for chosen domains
 * gets them debounced: each matching event replaces the pending one and restarts the timer, and
 * the last is delivered when the window has passed. Pausing, cancelling, flushing and closing each
 * act on that pending event. A recorder without domains gets the raw stream instead, with every
 * event at once. The tests run the event loop for set times, because the timers fire only while it
 * runs.
 */
#include "core/change_event_bus.h"
#include "core/service_registry.h"
#include "support/event_recorder.h"
#include "support/test_environment.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using test::EventRecorder;

DataChangeEvent event(DataDomain domain, const QString& action, const QString& id)
{
    return DataChangeEvent{domain, action, id};
}

class ChangeEventBusTest : public test::TempHomeTest {
protected:
    ChangeEventBus bus;
};

TEST_F(ChangeEventBusTest, BurstIsDeliveredOnceAsItsLastEvent)
{
    EventRecorder recorder(bus, {DataDomain::products});
    qint64 lastEmit = 0;
    for (int i = 1; i <= 10; ++i) {
        bus.emitChange(DataDomain::products, u"product.update"_s, QString::number(i));
        // Overwritten on each pass, so after the loop it holds the time of the tenth event, from
        // which the window is measured.
        lastEmit = recorder.elapsedMs();
        // Much shorter than the window, so each event arrives while the one before it is still
        // pending.
        test::spinEventLoop(8);
    }
    test::spinEventLoop(400);
    ASSERT_EQ(recorder.events().size(), 1);
    EXPECT_EQ(recorder.events().first(), event(DataDomain::products, u"product.update"_s, u"10"_s));
    // The two milliseconds allow for rounding in the timer and the clock.
    EXPECT_GE(recorder.times().first() - lastEmit, ChangeSubscription::kDebounceMs - 2);
}

TEST_F(ChangeEventBusTest, EachListenerSeesTheLastEventOfItsOwnDomains)
{
    EventRecorder bothRecorder(bus, {DataDomain::products, DataDomain::stock});
    EventRecorder productsRecorder(bus, {DataDomain::products});

    bus.emitChange(DataDomain::products, u"product.update"_s, u"p1"_s);
    // Short enough for the products event to be still pending when the stock event comes. The
    // first recorder follows both domains, so it keeps only the later event; for the second one
    // the stock event does not exist.
    test::spinEventLoop(50);
    bus.emitChange(DataDomain::stock, u"stock.adjust"_s, u"p1"_s);
    test::spinEventLoop(400);

    EXPECT_EQ(bothRecorder.events(), QList{event(DataDomain::stock, u"stock.adjust"_s, u"p1"_s)});
    EXPECT_EQ(productsRecorder.events(), QList{event(DataDomain::products, u"product.update"_s, u"p1"_s)});
}

TEST_F(ChangeEventBusTest, EventsFurtherApartThanTheWindowAreAllDelivered)
{
    EventRecorder recorder(bus, {DataDomain::sales});
    bus.emitChange(DataDomain::sales, u"sale.create"_s, u"a"_s);
    test::spinEventLoop(450); // well past the window, also on a loaded machine
    bus.emitChange(DataDomain::sales, u"sale.create"_s, u"b"_s);
    test::spinEventLoop(450);
    ASSERT_EQ(recorder.events().size(), 2);
    EXPECT_EQ(recorder.events()[0].entityId, u"a"_s);
    EXPECT_EQ(recorder.events()[1].entityId, u"b"_s);
}

TEST_F(ChangeEventBusTest, OtherDomainsDoNotRestartTheTimer)
{
    EventRecorder recorder(bus, {DataDomain::products});
    bus.emitChange(DataDomain::products, u"product.create"_s, u"p"_s);
    const qint64 emitted = recorder.elapsedMs();
    // Eight steps of 25 ms keep foreign events coming for 200 ms, longer than the window, so a
    // timer that they restarted could not have fired yet.
    for (int i = 0; i < 8; ++i) {
        test::spinEventLoop(25);
        bus.emitChange(DataDomain::customers, u"customer.update"_s, u"c"_s);
    }
    test::spinEventLoop(200);
    ASSERT_EQ(recorder.events().size(), 1);
    // Delivered about 150 ms after the products event; a restarted timer would need over 350 ms.
    EXPECT_LT(recorder.times().first() - emitted, 300);
}

TEST_F(ChangeEventBusTest, CancelWithinTheWindowDropsThePendingEvent)
{
    EventRecorder recorder(bus, {DataDomain::users});
    ChangeSubscription* subscription = recorder.subscription();
    // Cancelled before the event loop runs again: a wait here could outlast the window on a
    // loaded machine and let the event through first.
    bus.emitChange(DataDomain::users, u"user.update"_s, u"u"_s);
    subscription->cancel();
    // Emitted after the cancel, to show that the subscription takes no new events either, besides
    // losing the pending one.
    bus.emitChange(DataDomain::users, u"user.update"_s, u"u2"_s);
    test::spinEventLoop(300);
    EXPECT_TRUE(recorder.events().isEmpty());
}

TEST_F(ChangeEventBusTest, CloseDeliversThePendingEventAtOnceAndEndsTheStream)
{
    EventRecorder recorder(bus, {DataDomain::settings});
    bus.emitChange(DataDomain::settings, u"settings.update"_s, u"locale"_s);
    bus.close();
    // Checked without running the event loop, so the event must have been delivered inside
    // close().
    EXPECT_EQ(recorder.events(), QList{event(DataDomain::settings, u"settings.update"_s, u"locale"_s)});
    EXPECT_TRUE(recorder.ended());
    bus.emitChange(DataDomain::settings, u"settings.update"_s, u"later"_s);
    test::spinEventLoop(250);
    // Still the one event from before: what is emitted on a closed bus goes nowhere.
    EXPECT_EQ(recorder.events().size(), 1);
}

TEST_F(ChangeEventBusTest, PausedListenerGetsItsEventOnResume)
{
    EventRecorder recorder(bus, {DataDomain::orders});
    ChangeSubscription* subscription = recorder.subscription();
    bus.emitChange(DataDomain::orders, u"order.update"_s, u"o1"_s);
    // Paused with an event already pending, which has to be held back and not lost.
    subscription->pause();
    test::spinEventLoop(250); // the timer runs on while paused
    EXPECT_TRUE(recorder.events().isEmpty());
    subscription->resume();
    // No loop runs between resume() and this check, so resume() itself delivers the event that
    // came due during the pause.
    EXPECT_EQ(recorder.events(), QList{event(DataDomain::orders, u"order.update"_s, u"o1"_s)});
}

TEST_F(ChangeEventBusTest, AZeroIntervalCoalescesOnePassOfTheLoopAndDeliversOnTheNext)
{
    bus.setDebounceInterval(std::chrono::milliseconds(0));
    EventRecorder recorder(bus, {DataDomain::products});
    for (int i = 1; i <= 3; ++i) {
        bus.emitChange(DataDomain::products, u"product.update"_s, QString::number(i));
    }
    // Even with no delay, nothing is delivered from inside emitChange(), which is what lets the
    // three events merge into the last one.
    EXPECT_TRUE(recorder.isEmpty());
    ASSERT_TRUE(test::waitFor([&recorder] { return !recorder.isEmpty(); }));
    // Gives a wrongly queued second delivery the chance to arrive before the events are compared.
    test::drainEvents();
    EXPECT_EQ(recorder.events(), QList{event(DataDomain::products, u"product.update"_s, u"3"_s)});

    // A negative interval is taken as zero.
    bus.setDebounceInterval(std::chrono::milliseconds(-5));
    EXPECT_EQ(bus.debounceInterval(), std::chrono::milliseconds(0));
}

TEST_F(ChangeEventBusTest, FlushDeliversWhatIsPendingNowAndAPausedListenerKeepsItsEvent)
{
    EventRecorder products(bus, {DataDomain::products});
    EventRecorder orders(bus, {DataDomain::orders});
    EventRecorder quiet(bus, {DataDomain::stock});
    bus.emitChange(DataDomain::products, u"product.create"_s, u"p1"_s);
    bus.emitChange(DataDomain::products, u"product.update"_s, u"p1"_s);
    bus.emitChange(DataDomain::orders, u"order.update"_s, u"o1"_s);
    // Its event is already pending, so the flush meets three kinds of listener: one that is ready,
    // one that is paused and one with nothing to deliver.
    orders.subscription()->pause();

    bus.flush();
    EXPECT_EQ(products.events(), QList{event(DataDomain::products, u"product.update"_s, u"p1"_s)});
    EXPECT_TRUE(orders.isEmpty());
    EXPECT_TRUE(quiet.isEmpty());
    bus.flush(); // nothing is pending any more
    EXPECT_EQ(products.size(), 1);

    orders.subscription()->resume();
    EXPECT_EQ(orders.events(), QList{event(DataDomain::orders, u"order.update"_s, u"o1"_s)});
}

TEST_F(ChangeEventBusTest, FlushCopesWithAListenerThatDestroysAnotherOnDelivery)
{
    auto first = bus.on({DataDomain::users});
    auto second = bus.on({DataDomain::users});
    QObject context;
    // Both listeners have a pending event when the flush starts, and delivering the first destroys
    // the second. The flush must therefore not go on to use a subscription that has disappeared in
    // the meantime.
    QObject::connect(first.get(), &ChangeSubscription::delivered, &context, [&second] { second.reset(); });
    bus.emitChange(DataDomain::users, u"user.update"_s, u"u"_s);
    bus.flush();
    EXPECT_EQ(second, nullptr);
}

TEST_F(ChangeEventBusTest, RawStreamCarriesEveryEventInOrder)
{
    EventRecorder raw(bus);
    bus.emitChange(DataDomain::orders, u"order.bill_request"_s, u"o1"_s);
    bus.emitChange(DataDomain::tables, u"table.update"_s);
    // Two events without any run of the loop: the raw stream neither waits nor merges.
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(raw[0].action, u"order.bill_request"_s);
    // The table event was emitted without an id, and that arrives as no value rather than as an
    // empty text.
    EXPECT_FALSE(raw[1].entityId.has_value());
}

TEST_F(ChangeEventBusTest, EmitDataChangeWithoutABusOrAfterCloseDoesNothing)
{
    emitDataChange(DataDomain::products, u"product.create"_s, u"p"_s); // no bus registered
    // A bus of its own, apart from the fixture's `bus`, which is not registered; emitDataChange()
    // takes no bus as an argument and reaches the registered one.
    auto& registered = services().registerPermanent(std::make_shared<ChangeEventBus>());
    EventRecorder raw(registered);
    emitDataChange(DataDomain::products, u"product.create"_s, u"p"_s);
    registered.close();
    emitDataChange(DataDomain::products, u"product.create"_s, u"q"_s);
    // Only "p" from the second call counts: the first came before there was a bus, and "q" came
    // after the close.
    ASSERT_EQ(raw.size(), 1);
    EXPECT_EQ(raw.first().entityId, u"p"_s);
    EXPECT_EQ(dataDomainName(DataDomain::heldOrders), u"DataDomain.heldOrders"_s);
}

} // namespace
} // namespace zavod
