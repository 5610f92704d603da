#include "cafe/order_repository.h"
#include "core/errors.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

// The reads of orders and their lines; the writes are in order_repository.cpp.

namespace {

const QString kItems = u"order_items"_s;

// Every order read: the row with its table's and waiter's names and the counts of its lines, from
// sub-selects so that no line is loaded for a list.
const QString kOrderSelect
    = u"SELECT o.*, t.name AS table_name, w.full_name AS waiter_name, "
      u"(SELECT COUNT(*) FROM order_items i WHERE i.order_id = o.id) AS item_count, "
      u"(SELECT COALESCE(SUM(i.qty), 0) FROM order_items i WHERE i.order_id = o.id) AS unit_count "
      u"FROM orders o LEFT JOIN cafe_tables t ON t.id = o.table_id LEFT JOIN waiters w ON w.id = o.waiter_id"_s;
// Every write reads its order back: its text is joined once, not per call.
const QString kOrderById = kOrderSelect + u" WHERE o.id = ? LIMIT 1"_s;

} // namespace

std::optional<Order> OrderRepository::getOrder(Connection& c, const QString& id, bool withItems)
{
    Result result = c.select(kOrderById, {id});
    const Order::Columns columns(result.row());
    if (!result.next()) {
        return std::nullopt;
    }
    Order order = Order::fromRow(result.row(), columns);
    if (withItems) {
        order.items = listItems(c, id);
    }
    return order;
}

QList<OrderItem> OrderRepository::listItems(Connection& c, const QString& orderId)
{
    return c
        .selectFrom(kItems,
            {.where = u"order_id = ?"_s,
                .args = {orderId},
                .orderBy = u"position ASC, created_at ASC, rowid ASC"_s,
                .limit = kMaxItems})
        .all<OrderItem, RecordReader<OrderItem>>();
}

OrderItem OrderRepository::findItem(Connection& c, const QString& orderId, const QString& itemId)
{
    std::optional<OrderItem> item
        = c.selectFrom(kItems, {.where = u"id = ? AND order_id = ?"_s, .args = {itemId, orderId}, .limit = 1})
              .first<OrderItem, RecordReader<OrderItem>>();
    if (!item) {
        throw NotFoundException(
            trWithFallback(u"orders.error.itemNotFound"_s, u"This item is no longer on the order."_s));
    }
    return *std::move(item);
}

QList<Order> OrderRepository::listOpenOrders(Connection& c)
{
    // Never cut off: an open order left out of this list sits on no screen that could pay or
    // cancel it. The status index finds the open ones without walking the closed; "+" keeps the
    // planner from walking every order in opened_at order through idx_orders_opened just to save
    // the sort of a few thousand rows.
    return c
        .select(kOrderSelect
            + u" WHERE o.status IN ('open','bill_requested','billed') ORDER BY +o.opened_at DESC, o.rowid DESC"_s)
        .all<Order, RecordReader<Order>>();
}

PagedResult<Order> OrderRepository::pageOrders(Connection& c, const std::optional<QString>& orderType,
    int page, const std::optional<QString>& search, const QString& statusGroup)
{
    QStringList conditions;
    SqlArgs args;
    if (statusGroup == u"active"_s) {
        conditions << u"o.status IN ('open','bill_requested','billed')"_s;
    } else if (statusGroup == u"done"_s) {
        conditions << u"o.status IN ('closed','cancelled')"_s;
    } else if (statusGroup == u"closed"_s || statusGroup == u"cancelled"_s) {
        conditions << u"o.status = ?"_s;
        args << statusGroup;
    }
    if (orderType) {
        conditions << u"o.order_type = ?"_s;
        args << *orderType;
    }
    const QString text = search.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        const QString escaped = escapeLike(text);
        QStringList any{u"o.order_no LIKE ? ESCAPE '\\'"_s, u"o.customer_name LIKE ? ESCAPE '\\'"_s};
        args << u'%' + escaped + u'%' << escaped + u'%';
        if (const std::optional<QString> key = phoneKey(text)) {
            any << u"o.customer_id IN (SELECT id FROM customers WHERE phone_key = ?)"_s
                << u"o.phone_key = ?"_s;
            args << *key << *key;
        }
        conditions << u'(' + any.join(u" OR "_s) + u')';
    }
    const QString where = conditions.isEmpty() ? QString() : u" WHERE "_s + joinConditions(conditions);

    PagedResult<Order> result;
    result.page = clampPage(page);
    result.pageSize = kBoardPageSize;
    SqlArgs pageArgs = args;
    pageArgs << kBoardPageSize << pageOffset(result.page, kBoardPageSize);
    // rowid breaks ties of opened_at: both order indexes end in it, so the walk needs no sort.
    result.items
        = c.select(kOrderSelect + where + u" ORDER BY o.opened_at DESC, o.rowid DESC LIMIT ? OFFSET ?"_s,
               pageArgs)
              .all<Order, RecordReader<Order>>();
    Result counted = c.select(u"SELECT COUNT(*) AS n FROM orders o"_s + where, args);
    result.total = static_cast<int>(firstIntOrZero(counted, u"n"));
    return result;
}

QList<Order> OrderRepository::openOrdersForCaller(
    Connection& c, const std::optional<QString>& customerId, const QString& phone)
{
    const std::optional<QString> key = phoneKey(phone);
    // The caller's orders are gathered through their own indexes: as one OR beside the ORDER BY,
    // SQLite walks the opened-at index over the whole order history on every call.
    QStringList any;
    SqlArgs args;
    if (customerId) {
        any << u"SELECT rowid FROM orders WHERE customer_id = ?"_s;
        args << *customerId;
    }
    if (key) {
        any << u"SELECT rowid FROM orders WHERE phone_key = ?"_s;
        args << *key;
    }
    if (any.isEmpty()) {
        return {};
    }
    args << kCallerOrderLimit;
    return c
        .select(kOrderSelect
                + u" WHERE o.status IN ('open','bill_requested','billed') AND o.order_type IN "
                  u"('takeaway','delivery')"
                  u" AND o.rowid IN ("_s
                + any.join(u" UNION ALL "_s) + u") ORDER BY o.opened_at DESC, o.rowid DESC LIMIT ?"_s,
            args)
        .all<Order, RecordReader<Order>>();
}

QCoro::Task<std::optional<Order>> OrderRepository::getOrder(QString id, bool withItems) const
{
    co_return co_await db().run([id, withItems](Connection& c) { return getOrder(c, id, withItems); });
}

QCoro::Task<QList<OrderItem>> OrderRepository::listItems(QString orderId) const
{
    co_return co_await db().run([orderId](Connection& c) { return listItems(c, orderId); });
}

QCoro::Task<QList<Order>> OrderRepository::listOpenOrders() const
{
    co_return co_await db().run([](Connection& c) { return listOpenOrders(c); });
}

QCoro::Task<QList<Order>> OrderRepository::openOrdersForCaller(
    std::optional<QString> customerId, QString phone) const
{
    co_return co_await db().run(
        [customerId, phone](Connection& c) { return openOrdersForCaller(c, customerId, phone); });
}

QCoro::Task<PagedResult<Order>> OrderRepository::pageOrders(
    std::optional<QString> orderType, int page, std::optional<QString> search, QString statusGroup) const
{
    co_return co_await db().run([orderType, page, search, statusGroup](Connection& c) {
        return pageOrders(c, orderType, page, search, statusGroup);
    });
}

} // namespace zavod
