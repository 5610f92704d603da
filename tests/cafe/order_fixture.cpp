/*
 * Fills the café database for order tests and gives them shortcuts to build cart lines, open a
 * table and compare stored state. Products, variants and add-on groups are inserted straight into
 * their tables, while openTable goes through the order store. Each write is awaited, so its rows
 * exist when the helper returns, and ids are made beforehand so nothing has to be read back. The
 * variant and add-on helpers expect a product that addProduct has already stored.
 */
#include "order_fixture.h"

#include "core/clock.h"
#include "data/database_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void OrderTest::SetUp()
{
    // The base set-up comes first, because addProduct needs the database it prepares.
    CafeTest::SetUp();
    cola = addProduct(u"Cola"_s, 150);
    tea = addProduct(u"Tea"_s, 100);
}

TestProduct OrderTest::addProduct(const QString& name, qint64 price, bool active)
{
    TestProduct product{newId(), name, price};
    const QString now = nowIso();
    await(DatabaseService::instance().run([product, active, now](Connection& c) {
        // The cost is half the price in whole units, so 333 gives 166. line() uses the same
        // formula, which keeps a cart line's cost equal to the stored one.
        c.insert(u"products"_s,
            {{u"id"_s, product.id}, {u"name"_s, product.name}, {u"sale_price"_s, product.price},
                {u"cost_price"_s, product.price / 2}, {u"stock_qty"_s, 10}, {u"is_active"_s, active ? 1 : 0},
                {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }));
    return product;
}

QString OrderTest::addVariant(const TestProduct& product, const QString& name, qint64 price, bool active,
    const std::optional<QString>& barcode)
{
    QString id = newId();
    const QString now = nowIso();
    await(DatabaseService::instance().run([id, product, name, price, active, barcode, now](Connection& c) {
        // The name is pasted into the JSON array as it is, so Large becomes ["Large"]. A name with
        // a quote or a backslash would give broken JSON.
        c.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, product.id}, {u"name"_s, name},
                {u"option_values_json"_s, u"[\""_s + name + u"\"]"_s},
                {u"barcode"_s, barcode ? QVariant(*barcode) : QVariant()}, {u"sale_price"_s, price},
                {u"cost_price"_s, price / 3}, {u"is_active"_s, active ? 1 : 0}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
        c.execute(u"UPDATE products SET has_variants = 1 WHERE id = ?"_s, {product.id});
    }));
    return id;
}

QStringList OrderTest::addAddonGroup(const TestProduct& product, const QString& name, int minSelect,
    int maxSelect, const QList<std::pair<QString, qint64>>& addons)
{
    const QString groupId = newId();
    QStringList ids;
    // One id per add-on, in the order given, so ids.at(i) belongs to addons.at(i) both in the
    // insert and for the caller.
    for (qsizetype i = 0; i < addons.size(); ++i) {
        ids << newId();
    }
    const QString now = nowIso();
    await(DatabaseService::instance().run(
        [groupId, ids, product, name, minSelect, maxSelect, addons, now](Connection& c) {
            c.insert(u"addon_groups"_s,
                {{u"id"_s, groupId}, {u"name"_s, name}, {u"min_select"_s, minSelect},
                    {u"max_select"_s, maxSelect}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
            for (qsizetype i = 0; i < addons.size(); ++i) {
                c.insert(u"addons"_s,
                    {{u"id"_s, ids.at(i)}, {u"group_id"_s, groupId}, {u"name"_s, addons.at(i).first},
                        {u"price"_s, addons.at(i).second}, {u"position"_s, i}, {u"created_at"_s, now},
                        {u"updated_at"_s, now}});
            }
            // The count of groups already linked is the next free position: 0 for the first group,
            // 1 for the second. It must be read before this link is inserted, or the link would
            // count itself.
            const qint64 position = c.rawQuery(u"SELECT COUNT(*) AS n FROM product_addon_groups WHERE "
                                               u"product_id = ?"_s,
                                         {product.id})
                                        .value(0)
                                        .value(u"n"_s)
                                        .toLongLong();
            c.insert(u"product_addon_groups"_s,
                {{u"product_id"_s, product.id}, {u"group_id"_s, groupId}, {u"position"_s, position}});
        }));
    return ids;
}

void OrderTest::setAddonActive(const QString& addonId, bool active)
{
    await(DatabaseService::instance().run([addonId, active](Connection& c) {
        c.execute(u"UPDATE addons SET is_active = ? WHERE id = ?"_s, {active ? 1 : 0, addonId});
    }));
}

CartLine OrderTest::line(
    const TestProduct& product, double qty, qint64 discount, const std::optional<QString>& notes)
{
    CartLine l;
    l.productId = product.id;
    l.name = product.name;
    l.unitPrice = product.price;
    l.costPrice = product.price / 2;
    l.qty = qty;
    l.discountAmount = discount;
    l.notes = notes;
    return l;
}

Actor OrderTest::user()
{
    return currentActor();
}

Actor OrderTest::waiterActor(const Waiter& waiter)
{
    return Actor::forWaiter(waiter.id, waiter.fullName, waiter.username);
}

// A new table for each call, so the order never competes with another open order for its table.
// Going through the store, it also adds to the audit count and events that snapshot() reads.
Order OrderTest::openTable(const QString& tableName, const QList<CartLine>& lines)
{
    const CafeTable table = addTable(tableName);
    return await(orders.openTableOrder(user(), table.id, lines));
}

QString OrderTest::orderStatus(const QString& orderId)
{
    // An unknown id gives no rows, and value(0) then falls back to an empty row, so the result is
    // an empty string and not an error.
    return rows(u"SELECT status FROM orders WHERE id = ?"_s, {orderId})
        .value(0)
        .value(u"status"_s)
        .toString();
}

OrderTest::Snapshot OrderTest::snapshot()
{
    // Events are compared by number only, so clearing them between two snapshots makes the two
    // differ.
    return {tableRows(u"orders"_s), tableRows(u"order_items"_s), auditCount(), events.size()};
}

} // namespace zavod::test
