/*
 * Fills and reads the test database for the café tests. Tables and waiters go in through their
 * repositories, so the repositories' rules apply to them, while orders, order items and sessions
 * are written as raw rows that a test can put in whatever state it needs. The reading helpers go
 * straight to SQL, so a test can compare what is stored with what a repository reports.
 */
#include "cafe_fixture.h"

#include "core/clock.h"
#include "data/database_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

CafeTable CafeTest::addTable(const QString& name, const std::optional<QString>& area, int seats, int position)
{
    CafeTable table;
    table.name = name;
    table.area = area;
    table.seats = seats;
    table.position = position;
    return await(tables.create(table));
}

Waiter CafeTest::addWaiter(
    const QString& username, const std::optional<QString>& pin, const QString& fullName)
{
    Waiter waiter;
    waiter.username = username;
    // Without a full name, "sara" becomes "sara Full".
    waiter.fullName = fullName.isEmpty() ? username + u" Full"_s : fullName;
    waiter.permissions = {WaiterPermission::openTable, WaiterPermission::addItems};
    return await(waiters.create(waiter, u"secret"_s, pin));
}

QString CafeTest::insertOrder(const OrderRowSpec& spec)
{
    const QString id = newId();
    const QString opened = dateParam(spec.openedAt);
    // The table decides the order type: with one the order is dine_in, without one it is takeaway
    // and table_id is null. The opening time also serves as creation and update time.
    const QVariantMap values{
        {u"id"_s, id},
        {u"order_no"_s, u"ORD-T-"_s + id},
        {u"order_type"_s, spec.tableId ? u"dine_in"_s : u"takeaway"_s},
        {u"status"_s, spec.status},
        {u"table_id"_s, spec.tableId ? QVariant(*spec.tableId) : QVariant()},
        {u"waiter_id"_s, spec.waiterId ? QVariant(*spec.waiterId) : QVariant()},
        {u"created_by_type"_s, spec.createdByType},
        {u"created_by_id"_s, spec.createdById ? QVariant(*spec.createdById) : QVariant()},
        {u"created_by_name"_s, u"Someone"_s},
        {u"revision"_s, 1},
        {u"opened_at"_s, opened},
        {u"created_at"_s, opened},
        {u"updated_at"_s, opened},
    };
    await(DatabaseService::instance().run([values](Connection& c) { c.insert(u"orders"_s, values); }));
    return id;
}

void CafeTest::insertOrderItem(const QString& orderId, double qty)
{
    const QString now = nowIso();
    await(DatabaseService::instance().run([orderId, qty, now](Connection& c) {
        const QString productId
            = c.rawQuery(u"SELECT id FROM products LIMIT 1"_s).value(0).value(u"id"_s).toString();
        // An empty id means there is no product yet, so one is created first for the item to refer
        // to; later calls reuse it.
        QString product = productId;
        if (product.isEmpty()) {
            product = newId();
            c.insert(u"products"_s,
                {{u"id"_s, product}, {u"name"_s, u"Tea"_s}, {u"sale_price"_s, 100}, {u"created_at"_s, now},
                    {u"updated_at"_s, now}});
        }
        // The total is cut to a whole number: a qty of 1.5 gives 150, and 0.125 gives 12.
        c.insert(u"order_items"_s,
            {{u"id"_s, newId()}, {u"order_id"_s, orderId}, {u"product_id"_s, product},
                {u"product_name"_s, u"Tea"_s}, {u"qty"_s, qty}, {u"unit_price"_s, 100},
                {u"line_total"_s, qint64(100 * qty)}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }));
}

QString CafeTest::insertSession(const QString& waiterId)
{
    const QString id = newId();
    const QString now = nowIso();
    await(DatabaseService::instance().run([id, waiterId, now](Connection& c) {
        // The id doubles as the token hash, which keeps it distinct for each session. No
        // revoked_at is written, so activeSessions() counts the row until something revokes it.
        c.insert(u"lan_sessions"_s,
            {{u"id"_s, id}, {u"token_hash"_s, id}, {u"kind"_s, u"waiter"_s}, {u"waiter_id"_s, waiterId},
                {u"created_at"_s, now}});
    }));
    return id;
}

int CafeTest::activeSessions(const QString& waiterId)
{
    return rows(u"SELECT id FROM lan_sessions WHERE waiter_id = ? AND revoked_at IS NULL"_s, {waiterId})
        .size();
}

ValueRows CafeTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(
        DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

void CafeTest::exec(const QString& sql)
{
    await(DatabaseService::instance().run([sql](Connection& c) { c.execute(sql); }));
}

std::optional<QString> CafeTest::storedPinKey()
{
    const ValueRows found = rows(
        u"SELECT value FROM app_settings WHERE key = ?"_s, {QString(WaiterRepository::kPinKeySetting)});
    // No row gives nullopt, which a test can tell apart from a stored empty value.
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found.first().value(u"value"_s).toString();
}

std::optional<QString> CafeTest::storedPinHash(const QString& waiterId)
{
    const QVariant hash
        = rows(u"SELECT pin_hash FROM waiters WHERE id = ?"_s, {waiterId}).value(0).value(u"pin_hash"_s);
    // A waiter without a PIN and an unknown waiter id both end here.
    if (hash.isNull()) {
        return std::nullopt;
    }
    return hash.toString();
}

ValueRows CafeTest::tableRows(const QString& table)
{
    // A table name cannot be a bound parameter, so it is joined into the text. The fixed order
    // lets two snapshots be compared row by row.
    return rows(u"SELECT * FROM "_s + table + u" ORDER BY rowid"_s);
}

} // namespace zavod::test
