/*
 * Takes a till through 160 random steps while a waiter changes the same orders, and checks that
 * the cart does not drift from the stored order. About a third of the steps are followed by a
 * pause in which cart, header, totals and stock are compared with the database. Between pauses a
 * notifier collects the carts shown with an order loaded, and at the end their lines must be found
 * among the states the store accepted. Both sides are reduced to text by lineKey, so they can be
 * compared as strings. The recording has to start before the first order is written.
 */
#include "cafe/waiter_repository.h"
#include "cafe_pos_fixture.h"
#include "core/actor.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "printing/line_addon.h"
#include "support/wait_for.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// No order is paid in this test, so every product must still have this stock at each check.
constexpr double kStartStock = 100;

// One line as the till or the store shows it: the fields the cart copies from an order line.
QString lineKey(const QString& id, double qty, qint64 unitPrice, qint64 discount,
    const std::optional<QString>& notes, const QList<LineAddon>& addons)
{
    // A missing note is written as "-", which keeps it apart from an empty one, and missing
    // add-ons as "[]". Two pieces at 150 with no discount and no note on line a start with
    // "a|2|150|0|-|". A field left out here could differ without the test noticing.
    return id + u'|' + QString::number(qty) + u'|' + QString::number(unitPrice) + u'|'
        + QString::number(discount) + u'|' + notes.value_or(u"-"_s) + u'|'
        + lineAddonsToJson(addons).value_or(u"[]"_s);
}

QString keyOf(const CartLine& line)
{
    // A line the store has not taken yet has no order item id. Its key then starts with an empty
    // id and matches no stored line, so showing it with an order loaded fails the test.
    return lineKey(line.orderItemId.value_or(QString()), line.qty, line.unitPrice, line.discountAmount,
        line.notes, line.addons);
}

QString keyOf(const OrderItem& item)
{
    return lineKey(item.id, item.qty, item.unitPrice, item.discountAmount, item.notes, item.addons);
}

// Adds a recorder of order lines to the café fixture: recordLineStates installs it and
// acceptedStates reads it back in the key form that keyOf gives.
class CafeLinesInvariantTest : public test::CafePosTest {
protected:
    // Every state an order line was written in, committed or not: a refused write rolls its rows
    // back, so only what the store accepted stays. Kept in temporary tables of the connection,
    // which the stored file never holds.
    void recordLineStates()
    {
        test::await(DatabaseService::instance().run([](Connection& c) {
            c.execute(u"CREATE TEMP TABLE line_states (id TEXT, qty REAL, unit_price INTEGER, "
                      u"discount_amount INTEGER, notes TEXT, addons_json TEXT)"_s);
            // A SQLite trigger fires on one kind of event, so inserts and updates need one each.
            // Deletes need none: the states a line had before its removal were accepted, and a
            // cart may rightly have shown them.
            for (const QString& when : {u"INSERT"_s, u"UPDATE"_s}) {
                c.execute(u"CREATE TEMP TRIGGER line_states_"_s + when.toLower() + u" AFTER "_s + when
                    + u" ON order_items BEGIN INSERT INTO line_states VALUES (NEW.id, NEW.qty, "
                      u"NEW.unit_price, "
                      u"NEW.discount_amount, NEW.notes, NEW.addons_json); END"_s);
            }
        }));
    }
    // The add-ons are parsed and written out again by lineKey, so both sides get the same JSON
    // form. The set drops states that were written more than once.
    QSet<QString> acceptedStates()
    {
        QSet<QString> states;
        for (const QVariantMap& row : rows(u"SELECT * FROM line_states"_s)) {
            // NULL has to become nullopt before the key is built, because toString() would turn it
            // into an empty note and the key would no longer match the cart's "-".
            const QVariant notes = row.value(u"notes"_s);
            const QVariant addons = row.value(u"addons_json"_s);
            states.insert(lineKey(row.value(u"id"_s).toString(), row.value(u"qty"_s).toDouble(),
                row.value(u"unit_price"_s).toLongLong(), row.value(u"discount_amount"_s).toLongLong(),
                notes.isNull() ? std::nullopt : std::optional(notes.toString()),
                parseLineAddons(addons.isNull() ? std::nullopt : std::optional(addons.toString()))));
        }
        return states;
    }
};

TEST_F(CafeLinesInvariantTest, TillAndWaiterEditsKeepTheCartEqualToTheStoredOrder)
{
    // The prices are 150, 220, 290 and 360, all different, so a line that took another product's
    // price is noticed.
    QList<Product> products;
    for (int i = 0; i < 4; ++i) {
        products << addProduct(
            u"Item "_s + QString::number(i), 150 + 70 * i, std::nullopt, std::nullopt, kStartStock);
    }
    Waiter draft;
    draft.username = u"sami"_s;
    draft.fullName = u"Sami Waiter"_s;
    draft.permissions = {WaiterPermission::openTable, WaiterPermission::addItems};
    const Waiter waiter = test::await(WaiterRepository().create(draft, u"secret"_s, std::nullopt));
    const Actor waiterActor{u"waiter"_s, waiter.id, waiter.fullName, u"waiter:"_s + waiter.username};
    const Customer regular = addCustomer(u"Regular"_s, u"0100 200 3000"_s);
    QList<CafeTable> tables;
    for (int i = 1; i <= 4; ++i) {
        tables << addTable(u"T"_s + QString::number(i));
    }
    openCafePos();
    // The triggers see just the rows written from now on. Orders saved before this call would be
    // missing from the accepted states and fail the last check.
    recordLineStates();
    // Answers the question for a reason, so that the cancel step can run without a dialog.
    pos().setAskCancelOrderReason(
        []() -> QCoro::Task<std::optional<QString>> { co_return std::optional(u"changed their mind"_s); });

    // Every cart the till showed while an order was loaded.
    QList<QStringList> shown;
    // The notifier works as long as this object lives, so it has to be kept in a variable. Being
    // declared after the list, it is also destroyed before it.
    const QPropertyNotifier watch = pos().cart.addNotifier([this, &shown] {
        // Without a loaded order the cart is a plain one whose lines are not stored anywhere, so
        // there is nothing to hold it to.
        if (!pos().currentOrder.value()) {
            return;
        }
        QStringList lines;
        for (const CartLine& line : pos().cart.value()) {
            lines << keyOf(line);
        }
        shown << lines;
    });

    // The fixed seed gives the same numbers in each run. They are reduced with a plain remainder,
    // since the standard distributions may give other results with another library.
    std::mt19937 random(20261216);
    // Needs a count above zero, as a remainder by zero is undefined.
    const auto pick
        = [&random](qsizetype n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Returns 0 for an empty cart, which is then no valid index. The edit step checks for that
    // before reading the line, while plus, minus and remove pass it on to the till.
    const auto anyLine = [this, &pick]() -> qsizetype {
        const qsizetype n = pos().cart.value().size();
        return n == 0 ? 0 : pick(n);
    };
    // The orders still open, each of which a resume may take back into the cart.
    QStringList open;
    open << saveTakeaway({lineOf(products[0], 2), lineOf(products[1], 1)}).id;
    open << saveTakeaway({lineOf(products[2], 1)}).id;
    // A table seated from the chooser with a cart of two lines.
    pos().addProductQty1(products[3]);
    pos().addProductQty1(products[0]);
    tableToPick = tables[0].id;
    test::await(pos().chooseTable(false));
    ASSERT_TRUE(pos().currentOrder.value());
    open << pos().currentOrder.value()->id;
    // Goes back to the first takeaway order, so the walk starts with three open orders and one of
    // them loaded.
    test::await(pos().openOrder(open.first()));
    waitIdleTill();

    // A cancelled order leaves the cart empty; the next order is either a free table seated from
    // the chooser or a new takeaway order, so that every check has an order to compare.
    const auto startAnotherOrder = [&] {
        // The table states are read anew, as moves and cancellations change them. A free table is
        // taken half the time; with three free, all are passed over about one time in eight and a
        // takeaway order is made instead.
        for (const CafeTable& table : tables) {
            const bool taken = !rows(u"SELECT id FROM orders WHERE table_id = ? AND status IN "
                                     u"('open', 'bill_requested', 'billed')"_s,
                {table.id})
                                    .isEmpty();
            if (!taken && pick(2) == 0) {
                tableToPick = table.id;
                test::await(pos().chooseTable(false));
                // Seating is believed only when the till shows an order. Otherwise the search goes
                // on, and the takeaway below makes sure that one order is added in the end.
                if (const std::optional<Order> seated = pos().currentOrder.value()) {
                    open << seated->id;
                    return;
                }
            }
        }
        const QString id = saveTakeaway({lineOf(products[pick(products.size())], 1)}).id;
        open << id;
        test::await(pos().openOrder(id));
    };

    for (int step = 0; step < 160; ++step) {
        QString what;
        // Read before the step, so that a cancellation can be told by the order having left the
        // till.
        const std::optional<Order> loaded = pos().currentOrder.value();
        // Sixteen equal chances: the waiter has two of them, 8 and 9, and 15 falls to the resume
        // at the end.
        switch (pick(16)) {
        case 0:
            what = u"add"_s;
            pos().addProductQty1(products[pick(products.size())]);
            break;
        case 1:
            what = u"plus"_s;
            // The second plus follows at once, without waiting for the first to be stored, which
            // tests edits that queue up.
            pos().incrementLine(anyLine());
            pos().incrementLine(anyLine());
            break;
        case 2:
            what = u"minus"_s;
            pos().decrementLine(anyLine());
            break;
        case 3:
            what = u"remove"_s;
            pos().removeLine(anyLine());
            break;
        case 4: {
            what = u"edit"_s;
            const qsizetype at = anyLine();
            if (at < pos().cart.value().size()) {
                // Taken as a copy, so the new price and quantity are worked out from one state of
                // the line.
                const CartLine line = pos().cart.value().at(at);
                pos().updateLine(static_cast<int>(at), 0,
                    step % 2 ? u"note "_s + QString::number(step) : u""_s, line.unitPrice + 10, line.qty + 1);
            }
            break;
        }
        case 5:
            what = u"details"_s;
            test::await(pos().saveDeliveryDetails({u"Guest "_s + QString::number(step), u"0100 200 3000"_s,
                                                      u"Street "_s + QString::number(step), {}},
                false, false));
            break;
        case 6:
            what = u"customer"_s;
            pos().selectCustomer(step % 2 ? std::optional(regular) : std::nullopt);
            break;
        case 7:
            what = u"save and resume"_s;
            test::await(pos().saveCartToOrder());
            // The list is never empty here, since a cancelled order is removed and another one
            // added in the same step. The pick may be the very order just saved.
            test::await(pos().openOrder(open.at(pick(open.size()))));
            break;
        case 8:
        case 9: {
            // The waiter changes the same order on a phone meanwhile.
            const QString orderId = loaded ? loaded->id : open.first();
            const QList<OrderItem> items = storedOrder(orderId)->items;
            what = u"waiter"_s;
            // An empty order can only be added to. Otherwise adding, removing and raising the
            // quantity by 2 get about a third of the chances each.
            if (items.isEmpty() || pick(3) == 0) {
                test::await(
                    orders.addItems(orderId, {lineOf(products[pick(products.size())], 1)}, waiterActor));
            } else {
                const OrderItem& item = items.at(pick(items.size()));
                if (pick(2) == 0) {
                    test::await(orders.removeItem(orderId, item.id, waiterActor));
                } else {
                    test::await(orders.updateItem(
                        orderId, item.id, waiterActor, OrderItemChange{.qty = item.qty + 2}));
                }
            }
            break;
        }
        case 10: {
            // Any of the three: a table order keeps its type, delivery needs the phone.
            const QString types[] = {u"dine_in"_s, u"takeaway"_s, u"delivery"_s};
            const QString type = types[pick(3)];
            what = u"type "_s + type;
            test::await(pos().pickOrderType(type));
            break;
        }
        case 11:
            what = u"guests"_s;
            test::await(pos().setOrderGuests(loaded ? loaded->guests + (pick(3) == 0 ? -1 : 1) : 1));
            break;
        case 12:
            what = u"assign waiter"_s;
            test::await(pos().setOrderWaiter(pick(2) ? std::optional(waiter.id) : std::nullopt));
            break;
        case 13:
            // Taken tables and takeaway orders are refused by the store.
            what = u"move"_s;
            test::await(pos().moveOrderToTable(tables.at(pick(tables.size())).id));
            break;
        case 14:
            what = u"cancel"_s;
            test::await(pos().askCancelCurrentOrder());
            // If the order is still loaded the cancellation did not happen, and it must stay among
            // the open ones.
            if (loaded && !pos().currentOrder.value()) {
                open.removeAll(loaded->id);
                startAnotherOrder();
            }
            break;
        default:
            what = u"resume"_s;
            test::await(pos().openOrder(open.at(pick(open.size()))));
            break;
        }
        // Some steps settle at once, the others pile up behind the next ones.
        if (pick(3) != 0) {
            continue;
        }
        // The till's queued edits have to be finished before the cart is read. Compared sooner, a
        // cart still waiting for its refresh would differ from an order already changed.
        ASSERT_TRUE(test::waitFor([this] { return !pos().orderEditsPending(); }));
        waitIdleTill();
        // Names the latest step alone; the cause of a difference may lie in one of the unchecked
        // steps before it.
        SCOPED_TRACE((u"step "_s + QString::number(step) + u": "_s + what).toStdString());
        const std::optional<Order> current = pos().currentOrder.value();
        ASSERT_TRUE(current);
        const std::optional<Order> stored = storedOrder(current->id);
        ASSERT_TRUE(stored);
        QStringList cartLines;
        for (const CartLine& line : pos().cart.value()) {
            cartLines << keyOf(line);
        }
        QStringList storedLines;
        qint64 lineTotals = 0;
        for (const OrderItem& item : stored->items) {
            storedLines << keyOf(item);
            lineTotals += item.lineTotal();
        }
        // Compares the order of the lines as well as their content.
        EXPECT_EQ(cartLines, storedLines);
        EXPECT_EQ(stored->total, lineTotals);
        // The header shows the order as stored.
        EXPECT_EQ(pos().orderType.value(), stored->orderType);
        EXPECT_EQ(current->guests, stored->guests);
        EXPECT_EQ(current->waiterId, stored->waiterId);
        EXPECT_EQ(current->tableId, stored->tableId);
        // Adds up the stored line_total column, a second check beside the sums computed from the
        // loaded items. SUM over no rows is NULL, so COALESCE makes an emptied order count as 0.
        EXPECT_EQ(rows(u"SELECT COALESCE(SUM(line_total), 0) AS n FROM order_items WHERE order_id = ?"_s,
                      {stored->id})
                      .value(0)
                      .value(u"n"_s)
                      .toLongLong(),
            stored->total);
        // Goods leave the stock when an order is paid, so editing, moving or cancelling one must
        // write no movement.
        EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM stock_movements"_s).value(0).value(u"n"_s).toInt(), 0);
        for (const Product& product : products) {
            EXPECT_DOUBLE_EQ(stockOf(product.id), kStartStock);
        }
    }
    // Nothing the store refused ever reached the cart.
    const QSet<QString> accepted = acceptedStates();
    // Covers the carts seen between the checks too, so a change shown early and then refused is
    // caught even if the till took it back before the next comparison.
    for (const QStringList& cart : shown) {
        for (const QString& line : cart) {
            EXPECT_TRUE(accepted.contains(line)) << line.toStdString();
        }
    }
}

} // namespace
} // namespace zavod
