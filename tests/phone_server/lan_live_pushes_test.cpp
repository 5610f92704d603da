/*
 * Checks which live messages reach which phones after orders, the menu, calls or waiters change,
 * and how waiter sockets are ended. A test writes through the stores or reports a change to the
 * server itself, moves the server's timers by hand, then waits for the texts at the clients.
 * Changes gather until a delay has run out and go out together, so how far the timers move between
 * two writes decides whether they share a push. The fixture leaves one waiter phone connected with
 * an empty text list, so counts and positions in the tests start from zero.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/order_repository.h"
#include "cafe/waiter_card_content.h"
#include "cafe/waiters_controller.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "lan_live_fixture.h"
#include "phone_server/lan_api.h"
#include "pos/checkout_sale.h"
#include "shifts/shift_repository.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <future>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::await;

bool logged(const test::ScopedLogCapture& log, const QString& start)
{
    // Only warnings count, and only their beginning is compared, as the rest of the line may
    // differ with the error.
    const QList<QString> warnings = log.texts(QtWarningMsg);
    return std::any_of(
        warnings.cbegin(), warnings.cend(), [&](const QString& line) { return line.startsWith(start); });
}

Actor tillActor()
{
    return Actor{u"user"_s, std::nullopt, u"POS"_s, std::nullopt};
}

// The phone server over a till with products and tables, one waiter phone connected (its connect
// messages cleared), and the order store and checkout as the writers.
class LivePushesTest : public test::LiveChannelTest {
protected:
    void SetUp() override
    {
        LiveChannelTest::SetUp();
        cola = addProduct(u"Cola"_s, 150);
        t1 = await(tables.create(table(u"T1"_s)));
        t2 = await(tables.create(table(u"T2"_s)));
        sara = addWaiter(u"sara"_s);
        saraSession = waiterSession(sara);
        phone = connectPhone(saraSession.token);
        // The tables made above are pushed once; the tests start after that.
        advance(1000);
        // Four texts are the three sent on connecting and the one tables push. Clearing before all
        // have come would let a late one shift the positions the tests read.
        EXPECT_TRUE(phone->waitTexts(4));
        phone->clearTexts();
    }

    static CafeTable table(const QString& name)
    {
        CafeTable t;
        t.name = name;
        return t;
    }

    CartLine addProduct(const QString& name, qint64 price)
    {
        CartLine line;
        line.productId = newId();
        line.name = name;
        line.unitPrice = price;
        line.costPrice = price / 2;
        const QString now = nowIso();
        // The row carries the same id, name and prices as the returned line, so the line can be
        // sold as it stands; the large stock keeps repeated sales from running out.
        await(DatabaseService::instance().run([line, now](Connection& c) {
            c.insert(u"products"_s,
                {{u"id"_s, line.productId}, {u"name"_s, line.name}, {u"sale_price"_s, line.unitPrice},
                    {u"cost_price"_s, line.costPrice}, {u"stock_qty"_s, 100000}, {u"is_active"_s, 1},
                    {u"created_at"_s, now}, {u"updated_at"_s, now}});
        }));
        return line;
    }

    Order openOn(const CafeTable& on) { return await(orders.openTableOrder(tillActor(), on.id, {cola})); }

    void payOrder(const QString& orderId)
    {
        // Read again with its items, since the checkout below needs the order's present revision
        // and what was added after opening.
        const Order full = await(orders.getOrder(orderId, true)).value();
        QList<CartLine> lines;
        qint64 due = 0;
        for (const OrderItem& item : full.items) {
            // Each line is the fixture's cola with the item's quantity, so this pays only orders
            // made of cola. The amount due comes from the stored items, and the cash payment
            // covers it exactly.
            CartLine l = cola;
            l.qty = item.qty;
            lines << l;
            due += item.lineTotal();
        }
        const QString shiftId = await(ShiftRepository().openShift(0, owner().id)).id;
        const CheckoutSale sale = buildCheckoutSale(lines, 0, {PaymentDraft{u"cash"_s, due, std::nullopt}},
            {std::nullopt, owner().id, shiftId}, Clock::current().now().toUTC(), [] { return newId(); });
        await(orders.checkout(tillActor(), {.orderId = full.id, .expectedRevision = full.revision},
            sale.payments, sale.sale, sale.items));
    }

    // Fires the tables push and waits for what it sends to arrive.
    QStringList pushed(test::WsClient& client, qsizetype expected)
    {
        // Counting first keeps earlier texts out of the result. The wait ends at the expected
        // number, but the types returned include whatever else has arrived by then, so a surplus
        // message makes the caller's comparison fail.
        const qsizetype before = client.texts().size();
        advance(LanServerService::kTablesPushDelay.count());
        EXPECT_TRUE(client.waitTexts(before + expected));
        return client.typesFrom(before);
    }

    OrderRepository orders;
    CafeTableRepository tables;
    CartLine cola;
    CafeTable t1;
    CafeTable t2;
    Waiter sara;
    IssuedLanSession saraSession;
    std::unique_ptr<test::WsClient> phone;
};

TEST_F(LivePushesTest, ChangedDineInOrdersArePushedOnceEachWithOneTablesLast)
{
    const Order first = openOn(t1);
    // The four steps of 20 ms come to 80 ms, below the 120 ms delay, so nothing is sent before
    // pushed() runs.
    advance(20);
    const Order second = openOn(t2);
    advance(20);
    await(orders.addItems(first.id, {cola}, tillActor()));
    advance(20);
    await(orders.addItems(second.id, {cola}, tillActor()));
    advance(20);
    await(orders.addItems(first.id, {cola}, tillActor()));
    // Five order events inside the 120 ms: one push, each order once, in the order they came.
    const QStringList types = pushed(*phone, 3);
    EXPECT_EQ(types, QStringList({u"order"_s, u"order"_s, u"tables"_s}));
    // The first order was also changed last, yet it keeps the place of its first change.
    EXPECT_EQ(phone->message(0)["order"]["id"], first.id.toStdString());
    EXPECT_EQ(phone->message(1)["order"]["id"], second.id.toStdString());
    const Json tablesData = phone->message(2)["data"];
    ASSERT_EQ(tablesData.size(), 2u);
    EXPECT_FALSE(tablesData[0]["order"].is_null());
    advance(2000);
    EXPECT_EQ(phone->texts().size(), 3);

    // A takeaway order changes no dine-in order, but the tables still go out.
    OrderDraft takeaway;
    takeaway.orderType = u"takeaway"_s;
    await(orders.createOrder(tillActor(), takeaway, {cola}));
    EXPECT_EQ(pushed(*phone, 1), QStringList({u"tables"_s}));
}

TEST_F(LivePushesTest, APaidOrderIsRemovedAsClosedAndACancelledOneAsCancelled)
{
    const Order paid = openOn(t1);
    const Order cancelled = openOn(t2);
    // Sends the two openings on their own first; otherwise opening and removal would fall into the
    // same push.
    pushed(*phone, 3);
    payOrder(paid.id);
    await(orders.cancelOrder(cancelled.id, tillActor(), u"guest left"_s));
    const QStringList types = pushed(*phone, 3);
    ASSERT_EQ(types, QStringList({u"order.removed"_s, u"order.removed"_s, u"tables"_s}));
    // Six texts have come by now, so the second push starts at 6 - 3 = 3.
    const qsizetype at = phone->texts().size() - 3;
    EXPECT_EQ(phone->texts().at(at),
        uR"({"type":"order.removed","orderId":"%1","reason":"closed"})"_s.arg(paid.id));
    EXPECT_EQ(phone->message(at + 1)["reason"], "cancelled");
    EXPECT_EQ(phone->message(at + 1)["orderId"], cancelled.id.toStdString());
    const Json freed = phone->message(at + 2)["data"];
    for (const Json& row : freed) {
        EXPECT_TRUE(row["order"].is_null());
    }
}

TEST_F(LivePushesTest, WithoutAWaiterSocketTheWaitingOrdersAreDropped)
{
    phone->socket().close();
    ASSERT_TRUE(test::waitFor([&] { return channel().clients().isEmpty(); }));
    // A caller's phone stays connected, so the case is that no waiter is listening, not that the
    // server has no sockets.
    std::unique_ptr<test::WsClient> caller = connectPhone(callerSession().token);
    openOn(t1);
    advance(LanServerService::kTablesPushDelay.count());
    std::unique_ptr<test::WsClient> waiter = connectPhone(waiterSession(sara, u"Second"_s).token);
    // A change without a dine-in order starts a push in which an order kept from before would show
    // up.
    OrderDraft takeaway;
    takeaway.orderType = u"takeaway"_s;
    await(orders.createOrder(tillActor(), takeaway, {cola}));
    // The order opened while nobody listened is not sent late.
    EXPECT_EQ(pushed(*waiter, 1), QStringList({u"tables"_s}));
    EXPECT_FALSE(caller->types().contains(u"tables"_s));
}

TEST_F(LivePushesTest, APushAskedForWhileOneLoadsRunsOnceMoreAfterIt)
{
    const Order order = openOn(t1);
    // The database thread held: the push that starts now waits on its first read.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // The task is kept and awaited only once the gate is open; awaiting it here would never
    // return.
    QCoro::Task<> held = DatabaseService::instance().run([opened](Connection&) { opened.wait(); });
    test::drainEvents();
    timers->advance(LanServerService::kTablesPushDelay.count());
    ASSERT_TRUE(channel().orderPushRunning());
    // The order changes again meanwhile, and its push falls due while the first still loads.
    lan().onDataChange({DataDomain::orders, u"order.update"_s, order.id});
    // The change is reported directly, since a write through the store would wait behind the held
    // database thread. The second push falls due here but may not run beside the first.
    timers->advance(LanServerService::kTablesPushDelay.count());
    ASSERT_TRUE(channel().orderPushRunning());
    gate.set_value();
    await(std::move(held));
    // Only the first push's two texts are due. Settling and checking that no push runs make sure
    // it has ended before the next delay is measured.
    ASSERT_TRUE(phone->waitTexts(2));
    settle();
    EXPECT_FALSE(channel().orderPushRunning());
    EXPECT_EQ(phone->types(), QStringList({u"order"_s, u"tables"_s}));
    // The one more push comes 120 ms after the first ended, and only one.
    advance(LanServerService::kTablesPushDelay.count() - 1);
    // After 119 ms there is still nothing; the next millisecond completes the 120.
    EXPECT_EQ(phone->texts().size(), 2);
    advance(1);
    ASSERT_TRUE(phone->waitTexts(4));
    EXPECT_EQ(phone->typesFrom(2), QStringList({u"order"_s, u"tables"_s}));
    advance(2000);
    EXPECT_EQ(phone->texts().size(), 4);
}

TEST_F(LivePushesTest, FailedSnapshotsAreLoggedAndLeaveTheSocketsOpen)
{
    test::ScopedLogCapture log;
    // With the table renamed, reads of cafe_tables fail, which covers both the snapshot on connect
    // and the later push.
    await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"ALTER TABLE cafe_tables RENAME TO cafe_tables_away"_s); }));
    std::unique_ptr<test::WsClient> second
        = std::make_unique<test::WsClient>(port, waiterSession(sara).token);
    ASSERT_TRUE(second->waitOpen());
    // Two texts instead of three: the tables message is the one that fails, and the others arrive
    // without it.
    ASSERT_TRUE(second->waitTexts(2));
    ASSERT_TRUE(test::waitFor([&] { return logged(log, u"LAN tables snapshot failed: "_s); }));
    settle();
    EXPECT_EQ(second->types(), QStringList({u"hello"_s, u"ptt.config"_s}));
    lan().onDataChange({DataDomain::tables, u"table.update"_s, t1.id});
    advance(LanServerService::kTablesPushDelay.count());
    ASSERT_TRUE(test::waitFor([&] { return logged(log, u"LAN realtime push failed: "_s); }));
    // A pong to both shows that the sockets are still open and still answered after the failures.
    for (test::WsClient* client : {phone.get(), second.get()}) {
        client->clearTexts();
        client->send({{"type", "ping"}, {"t", 1}});
        ASSERT_TRUE(client->waitTexts(1));
        EXPECT_EQ(client->types(), QStringList({u"pong"_s}));
    }
}

TEST_F(LivePushesTest, MenuAndCallChangesGoToTheirOwnKindOfPhone)
{
    std::unique_ptr<test::WsClient> caller = connectPhone(callerSession().token);
    caller->clearTexts();
    lan().onDataChange({DataDomain::products, u"product.update"_s, cola.productId});
    advance(200);
    lan().onDataChange({DataDomain::categories, u"category.update"_s, u"c1"_s});
    lan().onDataChange({DataDomain::products, u"stock.adjust"_s, cola.productId});
    // The delay starts over with each change: the second and third come at 200 ms, so at 499 ms
    // nothing has gone out, and at 500 ms one message stands for all three.
    advance(299);
    EXPECT_TRUE(phone->texts().isEmpty());
    advance(1);
    ASSERT_TRUE(phone->waitTexts(1));
    EXPECT_EQ(phone->texts(), QStringList({uR"({"type":"menu.changed"})"_s}));

    lan().onDataChange({DataDomain::calls, u"call.create"_s, u"k1"_s});
    advance(LanServerService::kCallsPushDelay.count());
    ASSERT_TRUE(caller->waitTexts(1));
    EXPECT_EQ(caller->texts(), QStringList({uR"({"type":"calls.changed"})"_s}));
    advance(2000);
    EXPECT_EQ(phone->texts().size(), 1);
    EXPECT_EQ(caller->texts().size(), 1);
}

TEST_F(LivePushesTest, WaiterChangesUpdateOrEndHisSocketsOnly)
{
    WaiterRepository store;
    const Waiter omar = addWaiter(u"omar"_s);
    std::unique_ptr<test::WsClient> omarPhone = connectPhone(waiterSession(omar, u"Nokia"_s).token);
    std::unique_ptr<test::WsClient> saraTablet = connectPhone(waiterSession(sara, u"Tablet"_s).token);
    for (test::WsClient* client : {omarPhone.get(), saraTablet.get()}) {
        client->clearTexts();
    }

    // A new phone number alone: nobody redraws.
    Waiter changed = await(store.getById(sara.id)).value();
    changed.phone = u"0100 200 300"_s;
    await(store.update(changed));
    // An unwanted message from this update would show as a second entry in the one-entry lists
    // below.
    settle();
    // A new name: his phones get the profile, the others nothing.
    changed.fullName = u"Sara H."_s;
    await(store.update(changed));
    for (test::WsClient* client : {phone.get(), saraTablet.get()}) {
        ASSERT_TRUE(client->waitTexts(1));
        EXPECT_EQ(client->types(), QStringList({u"waiter.updated"_s}));
        EXPECT_EQ(client->message(0)["waiter"], LanApi::meJson(await(store.getById(sara.id)).value()));
    }
    settle();
    EXPECT_TRUE(omarPhone->texts().isEmpty());
    EXPECT_EQ(lan().connectedPhones.value()[0].name, u"Sara H."_s);

    // Omar's socket ends by itself; Sara's two share her fate.
    await(store.resetPassword(omar.id, u"another1"_s));
    // The reason comes twice, in a last text and in the close frame, and the text stays readable
    // after the close.
    ASSERT_TRUE(omarPhone->waitClosed());
    EXPECT_EQ(
        omarPhone->texts(), QStringList({uR"({"type":"session.revoked","reason":"password_reset"})"_s}));
    EXPECT_EQ(omarPhone->closeCode(), 4001);
    EXPECT_EQ(omarPhone->closeReason(), u"password_reset"_s);
    EXPECT_TRUE(phone->isOpen());

    await(store.signOutDevices(sara.id));
    for (test::WsClient* client : {phone.get(), saraTablet.get()}) {
        ASSERT_TRUE(client->waitClosed());
        // The revocation is read from the end, because waiter.updated is still first in these
        // lists.
        EXPECT_EQ(client->message(client->texts().size() - 1)["reason"], "logged_out");
        EXPECT_EQ(client->closeCode(), 4001);
        EXPECT_EQ(client->closeReason(), u"logged_out"_s);
    }
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().isEmpty(); }));
}

TEST_F(LivePushesTest, DisablingAWaiterClosesHisSocketsAsDisabled)
{
    std::unique_ptr<test::WsClient> tablet = connectPhone(waiterSession(sara, u"Tablet"_s).token);
    tablet->clearTexts();
    await(WaiterRepository().disable(sara.id));
    for (test::WsClient* client : {phone.get(), tablet.get()}) {
        ASSERT_TRUE(client->waitClosed());
        EXPECT_EQ(client->texts(), QStringList({uR"({"type":"session.revoked","reason":"disabled"})"_s}));
        EXPECT_EQ(client->closeCode(), 4001);
        EXPECT_EQ(client->closeReason(), u"disabled"_s);
    }
}

TEST_F(LivePushesTest, TheWaitersScreenCountsHisPhonesAsTheyComeAndGo)
{
    // The screen reads the server as the program registers it.
    services().registerScoped<LanServerStatus>(
        u"live-test"_s, std::shared_ptr<LanServerStatus>(std::shared_ptr<void>(), &lan()));
    // The phone from the fixture is connected already, so the screen must also count sockets that
    // came before it was opened.
    WaitersController controller;
    controller.open();
    const auto presence
        = [&] { return waiterCardContent(sara, {}, controller.onlineCount(sara.id)).presence; };
    EXPECT_EQ(presence(), u"1 device(s) online"_s);
    std::unique_ptr<test::WsClient> tablet = connectPhone(waiterSession(sara, u"Tablet"_s).token);
    EXPECT_EQ(presence(), u"2 device(s) online"_s);
    tablet.reset();
    phone.reset();
    ASSERT_TRUE(test::waitFor([&] { return controller.onlineCount(sara.id) == 0; }));
    // Compared with the card for a count of zero, so the wording for nobody online is not fixed
    // here.
    EXPECT_EQ(presence(), waiterCardContent(sara, {}, 0).presence);
    // Closed before the entry it reads is removed. That entry is a shared_ptr without an owner, so
    // dropping it does not destroy the server.
    controller.close();
    services().removeScope(u"live-test"_s);
}

} // namespace
} // namespace zavod
