/*
 * Checks how a café order is paid, both straight through orders.checkout and through the till's
 * own checkout, pay and payAllCash. In the direct tests lineOf makes cart lines, saleOf turns them
 * into a cash sale, and ofOrder or ofDraft names what is being paid. pay then returns the closed
 * order with its sale, while payFailure returns the text of a refusal. Refusals are checked
 * against stored state such as row counts, stock and order status, so a half-written checkout
 * would show. Cases inside one test share a database, so what an earlier case wrote is still there
 * for the next.
 */
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "core/clock.h"
#include "core/errors.h"
#include "customer_accounts/customer_repository.h"
#include "pos/cart_totals.h"
#include "pos/checkout_sale.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

PaymentDraft cash(qint64 amount)
{
    return PaymentDraft{u"cash"_s, amount, std::nullopt};
}

PaymentDraft credit(qint64 amount)
{
    return PaymentDraft{u"credit"_s, amount, std::nullopt};
}

// Holds two stocked products and an open shift for the tests, plus the helpers that build a sale
// and a target separately. Keeping the two apart lets a test pair a sale with a target that does
// not fit it.
class CafeCheckoutTest : public test::CafePosTest {
protected:
    // The base setup has to run first, because the products and the shift are added on top of it.
    // The expected sums and stock below rest on these numbers: Tea costs 300, Cake costs 500, and
    // 20 of each are in stock.
    void SetUp() override
    {
        CafePosTest::SetUp();
        tea = addProduct(u"Tea"_s, 300, std::nullopt, std::nullopt, 20);
        cake = addProduct(u"Cake"_s, 500, std::nullopt, std::nullopt, 20);
        shiftId = openOwnerShift().id;
    }

    // The sale a till would build for the lines, paid in cash.
    CheckoutSale saleOf(const QList<CartLine>& lines, qint64 saleDiscount = 0,
        std::optional<QString> customerId = std::nullopt)
    {
        // The payment is the exact amount due, so the sale has neither change nor a remainder. Two
        // Tea with 100 off and one Cake with 50 off come to 500 + 450 = 950, and a sale discount
        // of 200 leaves 750 to pay.
        const qint64 due = cart::totals(lines, saleDiscount).amountDue;
        return buildCheckoutSale(lines, saleDiscount, {cash(due)},
            {std::move(customerId), owner().id, shiftId}, Clock::current().now().toUTC(),
            [] { return newId(); });
    }

    // A refused checkout throws out of here, which the first test relies on when it catches the
    // exception.
    OrderCheckout pay(const CheckoutTarget& target, const CheckoutSale& sale)
    {
        return test::await(orders.checkout(currentActor(), target, sale.payments, sale.sale, sale.items));
    }

    // Runs the same call as pay but hands back the failure text, for tests that compare the
    // message the cashier would get.
    QString payFailure(const CheckoutTarget& target, const CheckoutSale& sale)
    {
        return test::failureOf(orders.checkout(currentActor(), target, sale.payments, sale.sale, sale.items));
    }

    // Draft and lines stay empty, since the stored order already has its lines. An expected
    // revision of nullopt pays whatever revision is stored.
    static CheckoutTarget ofOrder(const Order& order, std::optional<qint64> expected)
    {
        return {.orderId = order.id, .expectedRevision = expected};
    }

    // Carries the lines along because no stored order exists to read them from, and sets no
    // expected revision for the same reason.
    static CheckoutTarget ofDraft(const QString& type, const QList<CartLine>& lines)
    {
        return {.draft = OrderDraft{.orderType = type}, .lines = lines};
    }

    // The table name is joined into the SQL text, as a table name cannot be a bound argument, so
    // pass fixed names here.
    int count(const QString& table)
    {
        return rows(u"SELECT COUNT(*) AS n FROM "_s + table).value(0).value(u"n"_s).toInt();
    }

    // The day in an order number is the local one, although saleOf stamps the sale in UTC.
    static QString today() { return Clock::current().now().toLocalTime().toString(u"yyyyMMdd"_s); }

    Product tea;
    Product cake;
    QString shiftId;
};

TEST_F(CafeCheckoutTest, NeedsExactlyOneOfAnOrderAndADraftAndWritesNothingOtherwise)
{
    const Order saved = saveTakeaway({lineOf(tea, 1)});
    const CheckoutSale sale = saleOf({lineOf(tea, 1)});
    // The first target names both an order and a draft, the second names neither.
    const QList<CheckoutTarget> wrong{
        {.orderId = saved.id, .draft = OrderDraft{.orderType = u"takeaway"_s}, .lines = {lineOf(tea, 1)}},
        {},
    };
    for (const CheckoutTarget& target : wrong) {
        try {
            pay(target, sale);
            // Reached when pay did not throw. It records a failure without ending the test, so the
            // other target is still tried.
            ADD_FAILURE() << "checkout went through";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "checkout needs exactly one of orderId / draft");
        }
    }
    EXPECT_EQ(count(u"sales"_s), 0);
    // The one order is the takeaway saved above, so the draft in the first target created none.
    EXPECT_EQ(count(u"orders"_s), 1);
    EXPECT_EQ(orderStatusOf(saved.id), u"open"_s);
}

TEST_F(CafeCheckoutTest, ACartNeverSavedBecomesOneClosedOrderOfTheSale)
{
    // Tea comes twice on purpose: 1 and 2 merge into one order line of 3 at the place of the
    // first, which leaves two lines. The sum is 3 * 300 + 500 = 1400, and the stock of Tea falls
    // from 20 to 17.
    const QList<CartLine> lines{lineOf(tea, 1), lineOf(cake, 1), lineOf(tea, 2)};
    const OrderCheckout done = pay(ofDraft(u"takeaway"_s, lines), saleOf(lines));

    const Order& order = done.order;
    EXPECT_EQ(order.status, u"closed"_s);
    EXPECT_EQ(order.orderNo, u"ORD-"_s + today() + u"-0001"_s);
    // The order is created already closed, with no later change to count, so it stays at 0 and its
    // opening and closing times are equal. An order saved first starts at 1 instead.
    EXPECT_EQ(order.revision, 0);
    EXPECT_EQ(order.openedAt, order.closedAt);
    EXPECT_EQ(order.saleId, done.sale.id);
    EXPECT_EQ(order.source, u"pos"_s);
    ASSERT_EQ(order.items.size(), 2);
    EXPECT_EQ(order.items[0].productName, u"Tea"_s);
    EXPECT_EQ(order.items[0].qty, 3);
    EXPECT_EQ(order.items[1].productName, u"Cake"_s);
    EXPECT_EQ(order.subtotal, 1400);
    EXPECT_EQ(order.total, 1400);
    EXPECT_EQ(done.sale.orderType, u"takeaway"_s);
    EXPECT_EQ(rows(u"SELECT order_type FROM sales"_s).value(0).value(u"order_type"_s), u"takeaway"_s);
    EXPECT_EQ(stockOf(tea.id), 17);
}

TEST_F(CafeCheckoutTest, TheRevisionLoadedMustStillBeTheOrdersOne)
{
    struct Case {
        const char* what;
        std::optional<qint64> expected;
        QString failure; // empty: paid
    };
    const QList<Case> cases{
        {"expected 4 of 4", 4, {}},
        {"expected 3 of 4", 3, u"This order was changed on another device. Check it and pay again."_s},
        {"no expected revision", std::nullopt, {}},
    };
    // A new order is made for each case, because the first case closes the one it pays.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created at revision 1; each added line raises it by one.
        Order order = saveTakeaway({lineOf(tea, 1)});
        // Three additions to revision 1 give the 4 that the cases compare with, and they leave one
        // Tea and three Cake on the order, the same goods as in the sale below.
        for (int i = 0; i < 3; ++i) {
            order = test::await(orders.addItems(order.id, {lineOf(cake, 1)}, currentActor()));
        }
        ASSERT_EQ(order.revision, 4);
        // Counted inside the loop, since the paid first case has already left a sale and its stock
        // movements behind.
        const int salesBefore = count(u"sales"_s);
        const int movementsBefore = count(u"stock_movements"_s);
        const CheckoutSale sale = saleOf({lineOf(tea, 1), lineOf(cake, 3)});
        if (c.failure.isEmpty()) {
            const OrderCheckout done = pay(ofOrder(order, c.expected), sale);
            EXPECT_EQ(done.order.status, u"closed"_s);
            // Closing counts as a change too, so 4 becomes 5.
            EXPECT_EQ(done.order.revision, 5);
            EXPECT_EQ(done.order.saleId, done.sale.id);
            EXPECT_EQ(count(u"sales"_s), salesBefore + 1);
        } else {
            EXPECT_EQ(payFailure(ofOrder(order, c.expected), sale), c.failure);
            EXPECT_EQ(count(u"sales"_s), salesBefore);
            EXPECT_EQ(count(u"stock_movements"_s), movementsBefore);
            // The refused order keeps its revision and stays open, so it can still be paid after a
            // reload.
            EXPECT_EQ(storedOrder(order.id)->revision, 4);
            EXPECT_EQ(orderStatusOf(order.id), u"open"_s);
        }
    }
}

TEST_F(CafeCheckoutTest, AnOrderPaidOrCancelledElsewhereIsRefusedWithNothingWritten)
{
    struct Case {
        const char* what;
        // Ends the order behind the back of the till, which goes on holding the copy read before.
        std::function<void(const Order&)> elsewhere;
    };
    const QList<Case> cases{
        {"paid on another till",
            [this](const Order& order) { pay(ofOrder(order, std::nullopt), saleOf({lineOf(tea, 1)})); }},
        {"cancelled on a phone",
            [this](const Order& order) {
                test::await(orders.cancelOrder(order.id, currentActor(), u"left"_s));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Order order = saveTakeaway({lineOf(tea, 1)});
        c.elsewhere(order);
        // These are taken after the order was ended elsewhere. Taken earlier, they would count
        // that payment's or cancellation's own rows as written by the refused checkout.
        const int sales = count(u"sales"_s);
        const int audits = auditCount();
        const double stock = stockOf(tea.id);
        // The revision passed is the one from before the order was ended, yet the expected message
        // speaks of the status. A cashier should learn that the order is finished, not be told to
        // check it and pay again.
        EXPECT_EQ(payFailure(ofOrder(order, order.revision), saleOf({lineOf(tea, 1)})),
            u"Order "_s + order.orderNo + u" was already paid or cancelled."_s);
        EXPECT_EQ(count(u"sales"_s), sales);
        EXPECT_EQ(auditCount(), audits);
        EXPECT_EQ(stockOf(tea.id), stock);
    }
}

TEST_F(CafeCheckoutTest, TheSalesCustomerWinsAndNoneKeepsTheOrders)
{
    const Customer dina = addCustomer(u"Dina"_s);
    const Customer carl = addCustomer(u"Carl"_s);
    struct Case {
        const char* what;
        std::optional<QString> saleCustomer;
        QString expected;
    };
    const QList<Case> cases{
        {"sale customer C on an order of D", carl.id, carl.id},
        {"no sale customer", std::nullopt, dina.id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created directly because saveTakeaway has no way to name a customer. Each order starts
        // with Dina, so the outcome depends on the sale's customer alone.
        const Order order = test::await(orders.createOrder(
            currentActor(), OrderDraft{.orderType = u"takeaway"_s, .customerId = dina.id}, {lineOf(tea, 1)}));
        const OrderCheckout done
            = pay(ofOrder(order, order.revision), saleOf({lineOf(tea, 1)}, 0, c.saleCustomer));
        EXPECT_EQ(done.order.customerId, c.expected);
    }
}

TEST_F(CafeCheckoutTest, TheSaleDiscountStaysOnTheOrderAndTheLineDiscountsOnItsLines)
{
    // The lines come to 600 - 100 = 500 and 500 - 50 = 450, which gives the subtotal of 950.
    const QList<CartLine> lines{lineOf(tea, 2, 100), lineOf(cake, 1, 50)};
    const Order saved = saveTakeaway(lines);
    struct Case {
        const char* what;
        CheckoutTarget target;
    };
    const QList<Case> cases{
        {"a saved order", ofOrder(saved, saved.revision)},
        {"a cart never saved", ofDraft(u"takeaway"_s, lines)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OrderCheckout done = pay(c.target, saleOf(lines, 200));
        // The two records count discounts differently. The sale adds all of them up, 200 + 100 +
        // 50 = 350, while the order's header holds just the 200, as its subtotal already has the
        // line discounts taken off. Putting 350 on the order would deduct 150 twice.
        EXPECT_EQ(done.sale.discountAmount, 350);
        EXPECT_EQ(done.order.discountAmount, 200);
        qint64 lineTotals = 0;
        for (const OrderItem& item : done.order.items) {
            lineTotals += item.lineTotal();
        }
        EXPECT_EQ(done.order.subtotal, lineTotals);
        EXPECT_EQ(done.order.subtotal, 950);
        EXPECT_EQ(done.order.total, done.sale.total);
        EXPECT_EQ(done.order.subtotal - done.order.discountAmount, done.order.total);
    }
}

TEST_F(CafeCheckoutTest, PayingAuditsTheOrderAndAnnouncesItsOrderAndTable)
{
    const Product soup = addProduct(u"Soup"_s, 1250);
    const CafeTable table = addTable(u"T1"_s);
    const Order dineIn = test::await(orders.openTableOrder(currentActor(), table.id, {lineOf(soup, 1)}));
    struct Case {
        const char* what;
        CheckoutTarget target;
        bool tableEvent;
    };
    const QList<Case> cases{
        {"takeaway", ofDraft(u"takeaway"_s, {lineOf(soup, 1)}), false},
        {"dine-in", ofOrder(dineIn, dineIn.revision), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what earlier steps announced, such as opening the table, so that the counts below
        // belong to this payment.
        events.clear();
        const OrderCheckout done = pay(c.target, saleOf({lineOf(soup, 1)}));
        const QList<AuditLogEntry> audit = auditRows(u"order.close"_s);
        // Must stop the test here, because last() on an empty list is undefined. The audit rows
        // pile up over the cases, hence the look at the last one.
        ASSERT_FALSE(audit.isEmpty());
        EXPECT_EQ(audit.last().details,
            done.order.orderNo + u" paid \u2014 invoice "_s + done.sale.invoiceNo + u", total 1250"_s);
        EXPECT_EQ(audit.last().entityId, done.order.id);
        const QList<DataChangeEvent> orderEvents = eventsOf(DataDomain::orders);
        ASSERT_EQ(orderEvents.size(), 1);
        EXPECT_EQ(orderEvents[0].action, u"order.close"_s);
        EXPECT_EQ(orderEvents[0].entityId, done.order.id);
        // Paying a dine-in order changes the state of its table as well, so table views need an
        // event; a takeaway has no table to announce.
        EXPECT_EQ(eventsOf(DataDomain::tables).size(), c.tableEvent ? 1 : 0);
    }
    EXPECT_EQ(orderStatusOf(dineIn.id), u"closed"_s);
}

// The till's own refusals of a café cart without an order come after the payments and before
// the customer's credit.
TEST_F(CafeCheckoutTest, ACafeCartWithoutItsTargetIsRefusedAtItsPlace)
{
    // One cart is carried through all the steps and nothing resets it, so the order of the steps
    // matters.
    openCafePos();
    pos().addProductQty1(tea);
    struct Step {
        const char* what;
        std::function<void()> mend;
        QList<PaymentDraft> payments;
        QString message;
    };
    // Each mend removes the cause of the refusal before it and so uncovers the next check. The
    // second step changes nothing but the payment, the third drops the need for a table by
    // switching to delivery, and the fourth adds the phone, which leaves the credit of 300 without
    // a customer.
    const QList<Step> steps{
        {"no payment", [this] { pos().orderType = u"dine_in"_s; }, {}, u"Add a payment"_s},
        {"dine-in without a table", [] {}, {credit(300)}, u"Choose a table for this dine-in order first."_s},
        {"delivery without a phone", [this] { pos().orderType = u"delivery"_s; }, {credit(300)},
            u"Add the customer's phone number for delivery."_s},
        {"credit without a customer",
            [this] { pos().deliveryDetails = DeliveryDetails{.phone = u"0100 555 1234"_s}; }, {credit(300)},
            u"Attach a customer to sell on credit"_s},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.mend();
        clearNotifications();
        EXPECT_EQ(test::await(pos().checkout(step.payments)), std::nullopt);
        EXPECT_EQ(errorMessages(), QStringList{u"Checkout: "_s + step.message});
    }
    EXPECT_EQ(count(u"sales"_s), 0);
    EXPECT_EQ(count(u"orders"_s), 0);
}

TEST_F(CafeCheckoutTest, PayingADineInCartAsksForATableFirst)
{
    const CafeTable table = addTable(u"T1"_s);
    openCafePos();
    struct Case {
        const char* what;
        std::optional<QString> pick;
        int sales;
    };
    // The case without a sale comes first, so the expected counts can be plain totals and the
    // queries further down find a single order and a single sale.
    const QList<Case> cases{
        {"the chooser closed without a table", std::nullopt, 0},
        {"a table picked", table.id, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the cart that the first case leaves in place.
        pos().resetSale();
        pos().orderType = u"dine_in"_s;
        pos().addProductQty1(tea);
        tableToPick = c.pick;
        chooserShown.clear();
        clearNotifications();
        test::await(pos().pay());
        // One entry means the chooser opened once, and false means it was asked to seat the cart,
        // not to move an order.
        EXPECT_EQ(chooserShown, QList<bool>{false});
        EXPECT_EQ(count(u"sales"_s), c.sales);
        if (c.sales == 0) {
            // Closing the chooser is the cashier's choice and not an error, so nothing is reported
            // and the cart stays as it was.
            EXPECT_TRUE(notifications().isEmpty());
            EXPECT_EQ(cartNames(), QStringList{u"Tea x1"_s});
            EXPECT_FALSE(pos().currentOrder.value());
        } else {
            EXPECT_TRUE(pos().cart.value().isEmpty());
            EXPECT_EQ(
                rows(u"SELECT status, table_id FROM orders"_s).value(0).value(u"status"_s), u"closed"_s);
            EXPECT_EQ(rows(u"SELECT order_type FROM sales"_s).value(0).value(u"order_type"_s), u"dine_in"_s);
        }
    }
}

TEST_F(CafeCheckoutTest, AStaleCartIsRefusedAndShowsTheStoredOrder)
{
    const Order order = saveTakeaway({lineOf(tea, 1)});
    openCafePos();
    test::await(pos().openOrder(order.id));
    ASSERT_EQ(cartNames(), QStringList{u"Tea x1"_s});
    // A phone adds a line after the cashier loaded the order.
    test::await(orders.addItems(order.id, {lineOf(cake, 1)}, currentActor()));
    clearNotifications();
    EXPECT_EQ(test::await(pos().checkout({cash(300)})), std::nullopt);
    EXPECT_EQ(errorMessages(),
        QStringList{u"Checkout: This order was changed on another device. Check it and pay again."_s});
    // The refusal also reloads the order, so the cashier sees the added Cake before paying again.
    EXPECT_EQ(cartNames(), (QStringList{u"Tea x1"_s, u"Cake x1"_s}));
    EXPECT_EQ(count(u"sales"_s), 0);
    EXPECT_EQ(stockOf(cake.id), 20);

    // Paid again with the stored order in the cart, it goes through.
    const std::optional<Sale> sale = test::await(pos().payAllCash());
    // Ends the test when no sale was made, as the lines below read from it. The total is now 300 +
    // 500 = 800, where the first try offered 300.
    ASSERT_TRUE(sale) << errorMessages().join(u'\n').toStdString();
    EXPECT_EQ(sale->total, 800);
    EXPECT_EQ(orderStatusOf(order.id), u"closed"_s);
}

} // namespace
} // namespace zavod
