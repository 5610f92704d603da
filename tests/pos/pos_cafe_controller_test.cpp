/*
 * Runs the till's café mode against stored orders: hand-offs from other screens, tables, saving,
 * bill printing, changes made on other devices, and phone calls. Tests arrange products and orders
 * through the shared fixture, open the POS, act on its controller, and compare the screen state,
 * the stored rows and the notifications. Controller work is asynchronous, so results are awaited,
 * and effects that arrive by event are waited for before they are checked. Tests that loop over
 * cases share one till and database, so what earlier cases stored is still there for later ones.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/pos_open_request.h"
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "core/clock.h"
#include "core/notification_sink.h"
#include "customer_accounts/customer_repository.h"
#include "pos/checkout_sale.h"
#include "support/log_capture.h"
#include "support/loopback_printer.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PosCafeControllerTest : public test::CafePosTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the products below are added through its helpers.
        CafePosTest::SetUp();
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
        cake = addProduct(u"Cake"_s, 500, std::nullopt, std::nullopt, 20);
        milk = addProduct(u"Milk"_s, 200, std::nullopt, std::nullopt, 20);
    }

    // Hands the request over while the till is open and waits for it to be applied.
    void handOver(const PosOpenRequest& request)
    {
        setPendingPosOpenRequest(request);
        // Lets queued events run so the open till can notice the request.
        test::drainEvents();
        // The till clears the pending request when it takes it, which is the sign to wait for. A
        // timeout fails the test but returns from this helper only, so the caller's next lines
        // still run.
        ASSERT_TRUE(test::waitFor([] { return !pendingPosOpenRequest().value(); }));
        // Taking the request is not the end of it: saving a draft or opening an order may still be
        // running.
        waitIdleTill();
    }

    // Writes the log row directly, so a call exists without any phone being involved. The id it
    // returns links the row to a call made by callOf.
    QString callRow(const QString& status = u"ringing"_s)
    {
        QString id = newId();
        const QString now = nowIso();
        rows(u"INSERT INTO call_logs (id, phone, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
            {id, u"0100 555 1234"_s, status, now, now});
        return id;
    }

    // Does not check that the row exists, so a test can also hand over a call the log does not
    // know.
    IncomingCall callOf(const QString& id)
    {
        IncomingCall call;
        call.id = id;
        call.phone = u"0100 555 1234"_s;
        return call;
    }

    // If there is no such row, value(0) gives an empty map, and the comparison fails instead of
    // reading past the list.
    QVariantMap callLog(const QString& id)
    {
        return rows(u"SELECT status, order_id, customer_id FROM call_logs WHERE id = ?"_s, {id}).value(0);
    }

    int orderCount() { return rows(u"SELECT COUNT(*) AS n FROM orders"_s).value(0).value(u"n"_s).toInt(); }

    Product tea;
    Product cake;
    Product milk;
};

TEST_F(PosCafeControllerTest, AHandOffAppliesItsDraftActionThenOpensWhatItNames)
{
    const CafeTable t1 = addTable(u"T1"_s);
    const Order waiting = saveTakeaway({lineOf(milk, 1)});
    const Order closed = saveTakeaway({lineOf(milk, 1)});
    // Closed before the till opens, so the hand-off meets an order that is already cancelled.
    test::await(orders.cancelOrder(closed.id, currentActor(), u"left"_s));
    openCafePos();
    struct Case {
        const char* what;
        std::function<void()> arrange; // the cart on the screen
        PosOpenRequest request;
        std::function<void()> check;
    };
    // Checks that the cart was let go and reads the type of the newest order, taken by rowid as
    // the last one inserted.
    const auto savedAsTakeaway = [&] {
        EXPECT_TRUE(pos().cart.value().isEmpty());
        EXPECT_EQ(rows(u"SELECT order_type FROM orders ORDER BY rowid DESC LIMIT 1"_s)
                      .value(0)
                      .value(u"order_type"_s),
            u"takeaway"_s);
    };
    const QList<Case> cases{
        {"discard with a loaded order changes nothing", [&] { test::await(pos().openOrder(waiting.id)); },
            {.draftAction = DraftAction::discard},
            [&] {
                // Discarding applies to an unsaved cart. A loaded order is already stored, so it
                // stays on the screen with its line.
                ASSERT_TRUE(pos().currentOrder.value());
                EXPECT_EQ(pos().currentOrder.value()->id, waiting.id);
                EXPECT_EQ(cartNames(), QStringList{u"Milk x1"_s});
            }},
        {"save keeps a dine-in cart as takeaway",
            [&] {
                // A dine-in cart without a table cannot be saved as it is: saveCartToOrder refuses
                // it. During a hand-off nobody can be asked for a table, so the cart is kept as
                // takeaway.
                pos().orderType = u"dine_in"_s;
                pos().addProductQty1(tea);
            },
            {.draftAction = DraftAction::save}, savedAsTakeaway},
        {"save keeps a delivery cart without a phone as takeaway",
            [&] {
                pos().orderType = u"delivery"_s;
                pos().addProductQty1(tea);
            },
            {.draftAction = DraftAction::save}, savedAsTakeaway},
        {"a save that fails stops the hand-off", [&] { pos().cart = QList<CartLine>{lineOf(tea, 1, 900)}; },
            {.orderId = waiting.id, .draftAction = DraftAction::save},
            [&] {
                // The discount of 900 exceeds the tea's 300, so the save is refused. The requested
                // order must then stay unopened, or loading it would replace the unsaved cart.
                EXPECT_FALSE(pos().currentOrder.value());
                EXPECT_EQ(pos().cart.value(), QList<CartLine>{lineOf(tea, 1, 900)});
                EXPECT_EQ(messagesOf(NotificationKind::error),
                    QStringList{u"Line discount cannot exceed the line subtotal"_s});
            }},
        {"an order id opens the order", [] {}, {.orderId = waiting.id},
            [&] {
                ASSERT_TRUE(pos().currentOrder.value());
                EXPECT_EQ(pos().currentOrder.value()->id, waiting.id);
            }},
        {"a closed order is not opened", [] {}, {.orderId = closed.id},
            [&] {
                EXPECT_FALSE(pos().currentOrder.value());
                EXPECT_EQ(
                    messagesOf(NotificationKind::error), QStringList{u"This order is not open any more."_s});
            }},
        {"a table id opens the table", [&] { pos().addProductQty1(cake); }, {.tableId = t1.id},
            [&] {
                // The cake was in the cart before the hand-off, and with no draft action given it
                // moves into the new order of the table.
                ASSERT_TRUE(pos().currentOrder.value());
                EXPECT_EQ(pos().currentOrder.value()->tableId, t1.id);
                EXPECT_EQ(cartNames(), QStringList{u"Cake x1"_s});
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left on the screen; stored orders remain.
        pos().resetSale();
        c.arrange();
        // Comes after arranging, so the messages checked are those of the hand-off alone.
        clearNotifications();
        handOver(c.request);
        c.check();
    }
}

TEST_F(PosCafeControllerTest, ANewOrderHandOffTakesTheCustomersPhoneUnlessItIsBlank)
{
    const Customer withPhone = addCustomer(u"Mona"_s, u"0111 222 3333"_s);
    const Customer blank = addCustomer(u"Sami"_s, u"  "_s);
    openCafePos();
    const IncomingCall call = callOf(callRow());
    struct Case {
        const char* what;
        Customer customer;
        QString phone;
    };
    const QList<Case> cases{
        {"the customer's phone", withPhone, u"0111 222 3333"_s},
        {"a blank customer phone gives the request's", blank, u"0100 555 1234"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the discard something to remove; the cart must be empty once the new order starts.
        pos().addProductQty1(tea);
        handOver({.orderType = u"delivery"_s,
            .customer = c.customer,
            .phone = u"0100 555 1234"_s,
            .draftAction = DraftAction::discard,
            .call = call});
        EXPECT_TRUE(pos().cart.value().isEmpty());
        EXPECT_EQ(pos().orderType.value(), u"delivery"_s);
        // The type came with the request, so it counts as chosen and not as a mere default.
        EXPECT_TRUE(pos().orderTypeChosen());
        ASSERT_TRUE(pos().customer.value());
        EXPECT_EQ(pos().customer.value()->id, c.customer.id);
        EXPECT_EQ(pos().deliveryDetails.value().phone, c.phone);
        EXPECT_EQ(pos().deliveryDetails.value().customerName, c.customer.name);
        // The request holds no address, so this one can only come from the customer.
        EXPECT_EQ(pos().deliveryDetails.value().address, u"Nile St. 4"_s);
        // The call stays pending until the order is saved or paid, which is when the log gets
        // updated.
        EXPECT_EQ(pos().pendingCall.value(), call);
    }
}

TEST_F(PosCafeControllerTest, OpeningATableCarriesOnlyACartWithoutAnOrder)
{
    openCafePos();
    struct Case {
        const char* what;
        bool occupied;
        bool orderLoaded;
        QStringList lines;
    };
    // The occupied table already has one milk. The cart brings tea, cake and milk, so milk becomes
    // x2 in its old place and the other two follow. Lines of a loaded order belong to that order,
    // and carrying them along would put them on two orders.
    const QList<Case> cases{
        {"a free table with three cart lines", false, false, {u"Tea x1"_s, u"Cake x1"_s, u"Milk x1"_s}},
        {"an occupied table takes the lines", true, false, {u"Milk x2"_s, u"Tea x1"_s, u"Cake x1"_s}},
        {"a saved order loaded carries nothing to a free table", false, true, {}},
        {"a saved order loaded carries nothing to an occupied table", true, true, {u"Milk x1"_s}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pos().resetSale();
        // The counter gives the tables different names, T1 to T4.
        const CafeTable table = addTable(u"T"_s + QString::number(++n));
        if (c.occupied) {
            test::await(orders.openTableOrder(currentActor(), table.id, {lineOf(milk, 1)}));
        }
        if (c.orderLoaded) {
            // Three teas match no expected line, so anything wrongly carried over would show up.
            test::await(pos().openOrder(saveTakeaway({lineOf(tea, 3)}).id));
        } else {
            for (const Product& p : {tea, cake, milk}) {
                pos().addProductQty1(p);
            }
        }
        // This discount belongs to the sale being left and must be back at 0 once the table is
        // open.
        pos().saleDiscount = 70;
        // Read after the table was occupied, so the picked entry already includes its order.
        const std::optional<TableWithOrder> picked
            = test::await(CafeTableRepository().getTableWithOrder(table.id));
        ASSERT_TRUE(picked);
        test::await(pos().openTable(*picked));
        ASSERT_TRUE(pos().currentOrder.value());
        EXPECT_EQ(pos().currentOrder.value()->tableId, table.id);
        EXPECT_EQ(pos().orderType.value(), u"dine_in"_s);
        EXPECT_EQ(pos().saleDiscount.value(), 0);
        EXPECT_EQ(cartNames(), c.lines);
        // Compares with the stored order, because the lines must have been written and not just
        // shown. A free table opened without a cart gets an order with no items.
        EXPECT_EQ(storedOrder(pos().currentOrder.value()->id)->items.size(), c.lines.size());
        for (const CartLine& line : pos().cart.value()) {
            // A line with an order item id is tied to a stored order line; a plain cart line has
            // none.
            EXPECT_TRUE(line.orderItemId);
        }
    }
}

TEST_F(PosCafeControllerTest, SavingTheCartSaysWhatBecameOfIt)
{
    openCafePos();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        NotificationKind kind;
        QString message;
        bool saved;
        int linesLeft;
        int created; // orders written by the save
    };
    // The order of the cases matters for the numbers: the first save creates #0001, and arranging
    // the second case creates #0002. A loaded order is already stored, so saving it writes no new
    // one.
    const QList<Case> cases{
        {"a takeaway cart", [&] { pos().addProductQty1(tea); }, NotificationKind::success,
            u"Order #0001 saved."_s, true, 0, 1},
        {"a loaded order", [&] { test::await(pos().openOrder(saveTakeaway({lineOf(cake, 1)}).id)); },
            NotificationKind::success, u"Order #0002 is saved — you can continue it any time."_s, true, 0, 0},
        {"an empty cart", [] {}, NotificationKind::info, u"Cart is empty"_s, false, 0, 0},
        {"a dine-in cart",
            [&] {
                pos().orderType = u"dine_in"_s;
                pos().addProductQty1(tea);
            },
            NotificationKind::error, u"Choose a table for this dine-in order first."_s, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pos().resetSale();
        c.arrange();
        // Counted after arranging, so the order created for the second case is not credited to the
        // save.
        const int before = orderCount();
        clearNotifications();
        const std::optional<Order> saved = test::await(pos().saveCartToOrder());
        EXPECT_EQ(saved.has_value(), c.saved);
        EXPECT_EQ(messagesOf(c.kind), QStringList{c.message});
        EXPECT_EQ(pos().cart.value().size(), c.linesLeft);
        // A successful save also releases the order, leaving the till ready for the next customer.
        EXPECT_FALSE(c.saved && pos().currentOrder.value());
        EXPECT_EQ(orderCount() - before, c.created);
    }
    // One order comes from the first case and one from arranging the second; the empty and the
    // refused cart added none.
    EXPECT_EQ(rows(u"SELECT status FROM orders ORDER BY order_no"_s).size(), 2);
}

TEST_F(PosCafeControllerTest, PrintingTheBillNeedsAnOpenOrderWithLines)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port(), false, false);
    openCafePos();
    const Order empty
        = test::await(orders.createOrder(currentActor(), OrderDraft{.orderType = u"takeaway"_s}));
    const Order cancelled = saveTakeaway({lineOf(tea, 1)});
    const Order full = saveTakeaway({lineOf(tea, 2)});
    struct Case {
        const char* what;
        Order order;
        std::function<void()> elsewhere;
        QString error; // empty: printed
    };
    // The printing case has to stay last, because the failing ones expect that the printer has
    // finished no job at all.
    const QList<Case> cases{
        {"an empty order", empty, [] {}, u"Print: The order has no items yet."_s},
        {"an order cancelled on a phone", cancelled,
            // Written as another device writes it, before its change event reaches this till.
            [&] { rows(u"UPDATE orders SET status = 'cancelled' WHERE id = ?"_s, {cancelled.id}); },
            u"Print: This order is not open any more."_s},
        {"an order with lines", full, [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::await(pos().openOrder(c.order.id));
        // The reloads of the orders written above have run, so none sees the change below first.
        settle();
        c.elsewhere();
        clearNotifications();
        // The cancelled order was loaded while still open, so the refusal shows that printing
        // relies on the stored state and not on the copy on the screen.
        test::await(pos().printBill());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(errorMessages(), QStringList{c.error});
            EXPECT_EQ(printer.finishedJobs(), 0);
            continue;
        }
        EXPECT_TRUE(errorMessages().isEmpty());
        // The job travels over a local connection, so it may finish a little after printBill
        // returns.
        ASSERT_TRUE(printer.waitForJobs(1));
        // Printing moves the order to "billed", both in the database and in the copy loaded on the
        // till.
        EXPECT_EQ(orderStatusOf(c.order.id), u"billed"_s);
        ASSERT_TRUE(pos().currentOrder.value());
        EXPECT_EQ(pos().currentOrder.value()->status, u"billed"_s);
        EXPECT_EQ(messagesOf(NotificationKind::success),
            QStringList{u"Bill of order "_s + shortOrderNumber(c.order.orderNo) + u" printed."_s});
    }
}

TEST_F(PosCafeControllerTest, AFailingPrinterAfterASaveIsANotificationOnly)
{
    // The printer lives only inside the block below. Once it is destroyed, its port has no
    // listener, so a connection should fail.
    quint16 deadPort = 0;
    {
        test::LoopbackPrinter gone;
        deadPort = gone.port();
    }
    usePrinter(deadPort, false, false);
    openCafePos();
    pos().addProductQty1(tea);
    clearNotifications();
    const std::optional<Order> saved = test::await(pos().saveCartToOrder(true));
    ASSERT_TRUE(saved);
    // Just the number of errors is checked, as the wording depends on how the connection fails.
    EXPECT_EQ(messagesOf(NotificationKind::error).size(), 1);
    EXPECT_EQ(messagesOf(NotificationKind::success), QStringList{u"Order #0001 saved."_s});
    const std::optional<Order> stored = storedOrder(saved->id);
    // The failed print must leave the saved order alone: it is still open, and its revision is the
    // one the save returned.
    EXPECT_EQ(stored->status, u"open"_s);
    EXPECT_EQ(stored->revision, saved->revision);
    EXPECT_TRUE(pos().cart.value().isEmpty());
}

TEST_F(PosCafeControllerTest, AnOrderPaidOnAnotherDeviceLeavesTheCartAtTheNextOrderEvent)
{
    const Order order = saveTakeaway({lineOf(tea, 1)});
    openCafePos();
    test::await(pos().openOrder(order.id));
    clearNotifications();
    // Another till pays it.
    const QList<CartLine> lines{lineOf(tea, 1)};
    // Built and stored through the order repository and not through the controller, so this till
    // learns of the payment by event alone. The card payment of 300 is the price of one tea.
    const CheckoutSale sale = buildCheckoutSale(lines, 0, {PaymentDraft{u"card"_s, 300, std::nullopt}},
        {std::nullopt, owner().id, pos().shift.value()->id}, Clock::current().now().toUTC(),
        [] { return newId(); });
    // The order has not changed since it was saved, so the revision from then is still the
    // expected one.
    test::await(orders.checkout(currentActor(), {.orderId = order.id, .expectedRevision = order.revision},
        sale.payments, sale.sale, sale.items));
    settle();
    // The order leaves the screen when the reload triggered by the event has finished, not at the
    // moment of payment.
    ASSERT_TRUE(test::waitFor([this] { return !pos().currentOrder.value(); }));
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_EQ(messagesOf(NotificationKind::info),
        QStringList{
            u"Order "_s + shortOrderNumber(order.orderNo) + u" was paid or cancelled on another device."_s});
}

TEST_F(PosCafeControllerTest, AProductAddedToALoadedOrderBecomesAnOrderLineAtOnce)
{
    const Order order = saveTakeaway({lineOf(tea, 1)});
    openCafePos();
    test::await(pos().openOrder(order.id));
    pos().addProductQty1(cake);
    // Added without waiting for the cake to be stored. The tea joins the existing line and makes
    // it x2, while the cake becomes a second line.
    pos().addProductQty1(tea);
    ASSERT_TRUE(test::waitFor([this] { return cartNames() == QStringList{u"Tea x2"_s, u"Cake x1"_s}; }));
    const std::optional<Order> stored = storedOrder(order.id);
    ASSERT_EQ(stored->items.size(), 2);
    // The till has to hold the latest revision, because changes to an order name the revision they
    // expect.
    EXPECT_EQ(pos().currentOrder.value()->revision, stored->revision);
    for (const CartLine& line : pos().cart.value()) {
        EXPECT_TRUE(line.orderItemId);
    }
}

TEST_F(PosCafeControllerTest, TheLoadedOrderFollowsTheModeAndTheRoute)
{
    const Order order = saveTakeaway({lineOf(tea, 1)});
    openCafePos();
    test::await(pos().openOrder(order.id));
    // Kept for comparison after the screen has been left and opened again.
    const QList<CartLine> lines = pos().cart.value();

    leavePos();
    openPos();
    ASSERT_TRUE(pos().currentOrder.value());
    EXPECT_EQ(pos().currentOrder.value()->id, order.id);
    EXPECT_EQ(pos().cart.value(), lines);

    setSetting(u"business_mode"_s, u"retail"_s);
    // Called directly, so the test does not depend on when an event for the changed setting
    // arrives.
    test::await(pos().reloadOnEvent());
    EXPECT_FALSE(pos().currentOrder.value());
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_TRUE(pos().openOrders.value().isEmpty());
    // Leaving café mode clears the screen only; the order itself stays open in the database.
    EXPECT_EQ(orderStatusOf(order.id), u"open"_s);
}

TEST_F(PosCafeControllerTest, TheAnsweredCallIsMarkedHandledBySavingOrPaying)
{
    openCafePos();
    struct Case {
        const char* what;
        std::function<std::optional<QString>()> finish; // the order it led to
    };
    // Both ways must end in an order whose id the call log can store, so each function returns
    // that id, or nothing when it failed.
    const QList<Case> cases{
        {"saved as an order",
            [this] {
                const std::optional<Order> saved = test::await(pos().saveCartToOrder());
                return saved ? std::optional(saved->id) : std::nullopt;
            }},
        {"paid as a café sale",
            [this]() -> std::optional<QString> {
                const std::optional<Sale> sale = test::await(pos().payAllCash());
                if (!sale) {
                    return std::nullopt;
                }
                // Paying returns a sale, not an order, so the order behind it is looked up by the
                // sale's id.
                return rows(u"SELECT id FROM orders WHERE sale_id = ?"_s, {sale->id})
                    .value(0)
                    .value(u"id"_s)
                    .toString();
            }},
    };
    const Customer mona = addCustomer(u"Mona"_s, u"0100 555 1234"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new row for each case, since the previous call is already marked as handled.
        const QString callId = callRow();
        handOver({.orderType = u"takeaway"_s, .customer = mona, .call = callOf(callId)});
        pos().addProductQty1(tea);
        const std::optional<QString> orderId = c.finish();
        ASSERT_TRUE(orderId) << errorMessages().join(u'\n').toStdString();
        const QVariantMap log = callLog(callId);
        EXPECT_EQ(log.value(u"status"_s), u"handled"_s);
        EXPECT_EQ(log.value(u"order_id"_s), *orderId);
        EXPECT_EQ(log.value(u"customer_id"_s), mona.id);
        // The order records that it came in by phone, which follows from the pending call and not
        // from its type, takeaway.
        EXPECT_EQ(rows(u"SELECT source FROM orders WHERE id = ?"_s, {*orderId}).value(0).value(u"source"_s),
            u"phone"_s);
        // Cleared after use, or the next order would be linked to the same call.
        EXPECT_FALSE(pos().pendingCall.value());
    }

    // A call the log no longer has: the save stands and the failure is only logged.
    test::ScopedLogCapture log;
    // The id is new and was never inserted, so the log update finds no row.
    handOver({.orderType = u"takeaway"_s, .call = callOf(newId())});
    pos().addProductQty1(tea);
    clearNotifications();
    ASSERT_TRUE(test::await(pos().saveCartToOrder()));
    EXPECT_TRUE(errorMessages().isEmpty());
    bool logged = false;
    // Matches the start of the warning only, as the rest describes the particular failure.
    for (const QString& line : log.texts(QtWarningMsg)) {
        logged = logged || line.startsWith(u"Call log update failed: "_s);
    }
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace zavod
