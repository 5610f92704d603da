/*
 * Takes the till and the order store through 60 randomly chosen steps and compares the stored
 * sales, orders, payments, stock and tables after every step that did something. The till is
 * emptied before each step, but the database carries on, so later steps resume, change, pay or
 * cancel what earlier ones left open. Waiter additions, cancellations and repeated payments go
 * straight to the order store, past the till. A step that finds no order to work on is skipped
 * together with its checks, since it has changed nothing.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/waiter_repository.h"
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "core/clock.h"
#include "customer_accounts/customer_repository.h"
#include "pos/checkout_sale.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// High enough never to run out: 60 steps of at most three units each add up to 180.
constexpr double kStartStock = 1000;

class CafeSaleInvariantTest : public test::CafePosTest {
protected:
    // The query must name its result n. Under another name, or with no row, this reads as 0, and
    // the checks that expect 0 would pass without testing anything.
    qint64 scalar(const QString& sql, const SqlArgs& args = {})
    {
        return rows(sql, args).value(0).value(u"n"_s).toLongLong();
    }

    // Everything that must hold after every step; `paidSaved` are the orders paid as saved
    // orders, whose cart matched their lines.
    void checkInvariants(const QList<Product>& products, const QSet<QString>& paidSaved, const QString& step)
    {
        // Failures below then carry the step and its action, such as "12: cart paid", which tells
        // where in the sequence a rule first broke.
        SCOPED_TRACE(step.toStdString());
        // Comparing with 1 catches a sale with no closed order as well as a sale with two.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) AS n FROM sales s WHERE (SELECT COUNT(*) FROM orders o "
                         u"WHERE o.sale_id = s.id AND o.status = 'closed') != 1"_s),
            0)
            << "a café sale without exactly one closed order";
        // The same link from the other side: a closed order must name a sale, and that sale must
        // exist.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) AS n FROM orders WHERE status = 'closed' "
                         u"AND (sale_id IS NULL OR sale_id NOT IN (SELECT id FROM sales))"_s),
            0)
            << "a closed order without its sale";
        // This counts orders of any status that share a sale, which the first query would miss if
        // one of them were not closed.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) AS n FROM (SELECT sale_id FROM orders WHERE sale_id IS NOT NULL "
                         u"GROUP BY sale_id HAVING COUNT(*) > 1)"_s),
            0)
            << "a sale closing two orders";
        // An open or cancelled order must not carry a sale id.
        EXPECT_EQ(
            scalar(u"SELECT COUNT(*) AS n FROM orders WHERE sale_id IS NOT NULL AND status != 'closed'"_s),
            0);
        // Sold units are summed from the sale lines, so units on open or cancelled orders must not
        // have touched the stock: with 7 sold, 993 must be left. COALESCE turns the NULL sum of a
        // product not yet sold into 0.
        for (const Product& product : products) {
            const double sold = rows(
                u"SELECT COALESCE(SUM(qty), 0) AS q FROM sale_items WHERE product_id = ?"_s, {product.id})
                                    .value(0)
                                    .value(u"q"_s)
                                    .toDouble();
            EXPECT_DOUBLE_EQ(stockOf(product.id), kStartStock - sold) << product.name.toStdString();
        }
        // The join leaves out orders without a sale. The order's total is held against the sale's,
        // and its subtotal against the sum of its own stored lines.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) AS n FROM orders o JOIN sales s ON s.id = o.sale_id "
                         u"WHERE o.total != s.total OR o.subtotal != (SELECT COALESCE(SUM(line_total), 0) "
                         u"FROM order_items i WHERE i.order_id = o.id)"_s),
            0)
            << "a closed order's totals differ from its sale and its lines";
        for (const QString& id : paidSaved) {
            const QVariantMap order
                = rows(u"SELECT subtotal, discount_amount, total FROM orders WHERE id = ?"_s, {id}).value(0);
            EXPECT_EQ(
                order.value(u"subtotal"_s).toLongLong() - order.value(u"discount_amount"_s).toLongLong(),
                order.value(u"total"_s).toLongLong());
        }
        // A sale of 290 paid with 790 in cash must record 500 as change, since 790 - 500 = 290.
        EXPECT_EQ(scalar(u"SELECT COUNT(*) AS n FROM sales s WHERE (SELECT COALESCE(SUM(amount), 0) FROM "
                         u"sale_payments p WHERE p.sale_id = s.id) - s.change_amount != s.total"_s),
            0)
            << "payments less change differ from a sale's total";
        // The status the repository reports is held against a direct count of the table's
        // unfinished orders: available means none, any other status exactly one.
        for (const TableWithOrder& table : test::await(CafeTableRepository().listTablesWithOrders())) {
            const qint64 open = scalar(u"SELECT COUNT(*) AS n FROM orders WHERE table_id = ? "
                                       u"AND status IN ('open','bill_requested','billed')"_s,
                {table.table.id});
            EXPECT_EQ(table.status() != TableStatus::available, open == 1) << table.table.name.toStdString();
            EXPECT_LE(open, 1);
        }
    }

    // The comparison in SQL yields 1 or 0, so a single query serves dine-in orders and all the
    // others. Sorting by order number gives the random picks a stable list to index.
    QList<QString> openOrderIds(bool dineIn)
    {
        QList<QString> ids;
        for (const QVariantMap& row :
            rows(u"SELECT id FROM orders WHERE status IN ('open','bill_requested','billed') "
                 u"AND (order_type = 'dine_in') = ? ORDER BY order_no"_s,
                {dineIn ? 1 : 0})) {
            ids << row.value(u"id"_s).toString();
        }
        return ids;
    }
};

TEST_F(CafeSaleInvariantTest, RandomCafeCartsAndOrdersAlwaysKeepOneClosedOrderPerSale)
{
    QList<Product> products;
    for (int i = 0; i < 4; ++i) {
        // The prices come out as 150, 220, 290 and 360.
        products << addProduct(
            u"Item "_s + QString::number(i), 150 + 70 * i, std::nullopt, std::nullopt, kStartStock);
    }
    QList<CafeTable> tableList;
    for (int i = 1; i <= 3; ++i) {
        tableList << addTable(u"T"_s + QString::number(i));
    }
    Customer regular;
    regular.id = newId();
    regular.name = u"Regular"_s;
    regular.phone = u"0100 200 3000"_s;
    // Far above what the run can owe: 180 units at the highest price of 360 come to 64800, so the
    // limit does not get in the way of a credit payment.
    regular.creditLimit = 100000000;
    regular = test::await(CustomerRepository().create(regular));
    Waiter draft;
    draft.username = u"sami"_s;
    draft.fullName = u"Sami Waiter"_s;
    draft.permissions = {WaiterPermission::openTable, WaiterPermission::addItems};
    const Waiter waiter = test::await(WaiterRepository().create(draft, u"secret"_s, std::nullopt));
    const Actor waiterActor{u"waiter"_s, waiter.id, waiter.fullName, u"waiter:"_s + waiter.username};
    openCafePos();

    // The fixed seed repeats the same sequence of numbers from run to run, so a failing step can
    // be reached again.
    std::mt19937 random(20261216);
    // Gives an index from 0 to n - 1, so n must be at least 1; the steps check their order lists
    // for emptiness before picking.
    const auto pick
        = [&random](qsizetype n) { return std::uniform_int_distribution<qsizetype>(0, n - 1)(random); };
    // Adds one to three units, and the same product may come up more than once.
    const auto fillCart = [&] {
        const qsizetype lines = 1 + pick(3);
        for (qsizetype i = 0; i < lines; ++i) {
            pos().addProductQty1(products[pick(products.size())]);
        }
    };
    // Pays the whole amount due in cash, by card or on credit, and returns whether the checkout
    // gave a sale. Cash is at times 500 over, which brings change into the checks. Success is not
    // asserted here because one step expects a refusal.
    const auto payCart = [&]() -> bool {
        const qint64 due = pos().amountDue();
        switch (pick(3)) {
        case 0:
            return test::await(
                pos().checkout({PaymentDraft{u"cash"_s, due + pick(2) * qint64(500), std::nullopt}}))
                .has_value();
        case 1:
            return test::await(pos().checkout({PaymentDraft{u"card"_s, due, std::nullopt}})).has_value();
        default:
            pos().customer = regular;
            return test::await(pos().checkout({PaymentDraft{u"credit"_s, due, std::nullopt}})).has_value();
        }
    };
    QSet<QString> paidSaved;
    for (int step = 0; step < 60; ++step) {
        // Waiting comes before the reset, so that a job still running from the last step cannot
        // change the till after it was emptied.
        waitIdleTill();
        pos().resetSale();
        QString what;
        switch (pick(8)) {
        case 0: { // a takeaway or delivery cart paid at once
            what = u"cart paid"_s;
            if (pick(2) == 0) {
                pos().orderType = u"delivery"_s;
                pos().deliveryDetails = DeliveryDetails{.phone = u"0100 200 3000"_s};
            }
            fillCart();
            EXPECT_TRUE(payCart());
            break;
        }
        case 1: { // saved for later
            what = u"cart saved"_s;
            fillCart();
            EXPECT_TRUE(test::await(pos().saveCartToOrder()));
            break;
        }
        case 2: { // a table opened with the cart
            what = u"table opened"_s;
            fillCart();
            // The table may already have an order from an earlier step. The cart must still end on
            // a current order, and the checks allow no second open order for the table.
            const CafeTable& table = tableList[pick(tableList.size())];
            test::await(pos().openTable(*test::await(CafeTableRepository().getTableWithOrder(table.id))));
            EXPECT_TRUE(pos().currentOrder.value());
            break;
        }
        case 3: { // resumed, added to at the till and paid
            const QList<QString> ids = openOrderIds(pick(2) == 0);
            if (ids.isEmpty()) {
                // Skips the step even when the other kind has open orders.
                continue;
            }
            what = u"resumed and paid"_s;
            test::await(pos().openOrder(ids[pick(ids.size())]));
            pos().addProductQty1(products[pick(products.size())]);
            // The added line is stored by a job of its own, which has to end before the payment.
            waitIdleTill();
            // The id is copied before paying, as the till may no longer hold the order afterwards.
            const QString id = pos().currentOrder.value()->id;
            if (payCart()) {
                paidSaved.insert(id);
            }
            break;
        }
        case 4: { // a waiter adds on a phone
            QList<QString> ids = openOrderIds(true) + openOrderIds(false);
            if (ids.isEmpty()) {
                continue;
            }
            what = u"waiter added"_s;
            CartLine line = lineOf(products[pick(products.size())], 1 + pick(2));
            test::await(orders.addItems(ids[pick(ids.size())], {line}, waiterActor));
            break;
        }
        case 5: { // paid stale, then again with the stored order
            const QList<QString> ids = openOrderIds(true);
            if (ids.isEmpty()) {
                continue;
            }
            what = u"paid stale"_s;
            const QString& id = ids[pick(ids.size())];
            test::await(pos().openOrder(id));
            // The store's order gains a line while the till keeps what it loaded, so the first
            // payment must be refused. After the wait, payCart reads the amount due again and may
            // choose another way to pay.
            test::await(orders.addItems(id, {lineOf(products[0], 1)}, waiterActor));
            EXPECT_FALSE(payCart());
            waitIdleTill();
            if (payCart()) {
                paidSaved.insert(id);
            }
            break;
        }
        case 6: { // paid twice
            const QList<QVariantMap> closed
                = rows(u"SELECT id, revision FROM orders WHERE status = 'closed'"_s);
            if (closed.isEmpty()) {
                continue;
            }
            what = u"paid twice"_s;
            const QVariantMap order = closed[pick(closed.size())];
            const QList<CartLine> lines{lineOf(products[1], 1)};
            // One unit of the second product costs 150 + 70 = 220, which the cash matches exactly,
            // so the payment is not short.
            const CheckoutSale sale
                = buildCheckoutSale(lines, 0, {PaymentDraft{u"cash"_s, 220, std::nullopt}},
                    {std::nullopt, owner().id, pos().shift.value()->id}, Clock::current().now().toUTC(),
                    [] { return newId(); });
            // The revision passed is the stored one, so the refusal must come from the order being
            // closed and not from a stale copy. The checks after the step then show that the
            // attempt left no sale behind.
            EXPECT_FALSE(test::failureOf(orders.checkout(currentActor(),
                                             {.orderId = order.value(u"id"_s).toString(),
                                                 .expectedRevision = order.value(u"revision"_s).toLongLong()},
                                             sale.payments, sale.sale, sale.items))
                             .isEmpty());
            break;
        }
        default: { // cancelled
            QList<QString> ids = openOrderIds(true) + openOrderIds(false);
            if (ids.isEmpty()) {
                continue;
            }
            what = u"cancelled"_s;
            test::await(orders.cancelOrder(ids[pick(ids.size())], currentActor(), u"changed their mind"_s));
            break;
        }
        }
        checkInvariants(products, paidSaved, QString::number(step) + u": "_s + what);
    }
    // These two keep the run from passing emptily: the random choices must have led to more than
    // five sales and at least one cancellation.
    EXPECT_GT(scalar(u"SELECT COUNT(*) AS n FROM sales"_s), 5);
    EXPECT_GT(scalar(u"SELECT COUNT(*) AS n FROM orders WHERE status = 'cancelled'"_s), 0);
}

} // namespace
} // namespace zavod
