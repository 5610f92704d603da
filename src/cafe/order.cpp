/*
 * Converts a café order between its table row and the record used by the program, and holds the
 * small rules on status, unit count and number display. Reading starts with the column indexes,
 * which are resolved once per result and then used for each row. The stored columns must be there,
 * while the joined ones may be missing; counts then come from the lines handed in. Writing covers
 * the stored columns only, so joined names, counts and lines don't survive a round trip through
 * the row alone.
 */
#include "cafe/order.h"

#include "core/clock.h"
#include "data/optional_column.h"
#include "data/row_values.h"

#include <numeric>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"orders"_s;

QVariant optionalTimeValue(const std::optional<QDateTime>& time)
{
    // An unset time becomes an invalid QVariant, which is bound as SQL NULL.
    return time ? QVariant(dateParam(*time)) : QVariant();
}

} // namespace

bool Order::isOpen() const
{
    // Lists the open states by name, so "closed", "cancelled" and any status not known here count
    // as not open. A new state that should keep an order open has to be added to this line.
    return status == u"open"_s || status == u"bill_requested"_s || status == u"billed"_s;
}

// The stored columns are looked up with column(), the last four with optionalColumn(), because a
// plain select from the orders table has no joined values. Those four are -1 when absent, which
// fromRow tests before using them.
Order::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , orderNo(shape.column(u"order_no"))
    , orderType(shape.column(u"order_type"))
    , status(shape.column(u"status"))
    , tableId(shape.column(u"table_id"))
    , waiterId(shape.column(u"waiter_id"))
    , customerId(shape.column(u"customer_id"))
    , customerName(shape.column(u"customer_name"))
    , customerPhone(shape.column(u"customer_phone"))
    , deliveryAddress(shape.column(u"delivery_address"))
    , notes(shape.column(u"notes"))
    , guests(shape.column(u"guests"))
    , subtotal(shape.column(u"subtotal"))
    , discountAmount(shape.column(u"discount_amount"))
    , total(shape.column(u"total"))
    , saleId(shape.column(u"sale_id"))
    , source(shape.column(u"source"))
    , createdByType(shape.column(u"created_by_type"))
    , createdById(shape.column(u"created_by_id"))
    , createdByName(shape.column(u"created_by_name"))
    , revision(shape.column(u"revision"))
    , openedAt(shape.column(u"opened_at"))
    , billRequestedAt(shape.column(u"bill_requested_at"))
    , billedAt(shape.column(u"billed_at"))
    , closedAt(shape.column(u"closed_at"))
    , cancelReason(shape.column(u"cancel_reason"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
    , tableName(optionalColumn(shape, u"table_name"))
    , waiterName(optionalColumn(shape, u"waiter_name"))
    , itemCount(optionalColumn(shape, u"item_count"))
    , unitCount(optionalColumn(shape, u"unit_count"))
{
}

QVariantMap Order::toRow() const
{
    return {
        {u"id"_s, id},
        {u"order_no"_s, orderNo},
        {u"order_type"_s, orderType},
        {u"status"_s, status},
        {u"table_id"_s, optionalValue(tableId)},
        {u"waiter_id"_s, optionalValue(waiterId)},
        {u"customer_id"_s, optionalValue(customerId)},
        {u"customer_name"_s, optionalValue(customerName)},
        {u"customer_phone"_s, optionalValue(customerPhone)},
        {u"delivery_address"_s, optionalValue(deliveryAddress)},
        {u"notes"_s, optionalValue(notes)},
        {u"guests"_s, guests},
        {u"subtotal"_s, subtotal},
        {u"discount_amount"_s, discountAmount},
        {u"total"_s, total},
        {u"sale_id"_s, optionalValue(saleId)},
        {u"source"_s, optionalValue(source)},
        {u"created_by_type"_s, optionalValue(createdByType)},
        {u"created_by_id"_s, optionalValue(createdById)},
        {u"created_by_name"_s, optionalValue(createdByName)},
        {u"revision"_s, revision},
        {u"opened_at"_s, dateParam(openedAt)},
        {u"bill_requested_at"_s, optionalTimeValue(billRequestedAt)},
        {u"billed_at"_s, optionalTimeValue(billedAt)},
        {u"closed_at"_s, optionalTimeValue(closedAt)},
        {u"cancel_reason"_s, optionalValue(cancelReason)},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

// `c` must have been built from a result with the same column layout as `row`, since values are
// read by index. The lines are taken by value, so a caller can move them in.
Order Order::fromRow(const Row& row, const Columns& c, QList<OrderItem> items)
{
    Order order;
    order.id = requiredText(row, c.id, kTable);
    order.orderNo = requiredText(row, c.orderNo, kTable);
    order.orderType = requiredText(row, c.orderType, kTable);
    order.status = requiredText(row, c.status, kTable);
    order.tableId = row.optionalText(c.tableId);
    order.waiterId = row.optionalText(c.waiterId);
    order.customerId = row.optionalText(c.customerId);
    order.customerName = row.optionalText(c.customerName);
    order.customerPhone = row.optionalText(c.customerPhone);
    order.deliveryAddress = row.optionalText(c.deliveryAddress);
    order.notes = row.optionalText(c.notes);
    order.guests = static_cast<int>(row.int64(c.guests));
    order.subtotal = row.int64(c.subtotal);
    order.discountAmount = row.int64(c.discountAmount);
    order.total = row.int64(c.total);
    order.saleId = row.optionalText(c.saleId);
    order.source = row.optionalText(c.source);
    order.createdByType = row.optionalText(c.createdByType);
    order.createdById = row.optionalText(c.createdById);
    order.createdByName = row.optionalText(c.createdByName);
    order.revision = row.int64(c.revision);
    order.openedAt = requiredTime(row, c.openedAt, kTable);
    order.billRequestedAt = optionalTime(row, c.billRequestedAt, kTable);
    order.billedAt = optionalTime(row, c.billedAt, kTable);
    order.closedAt = optionalTime(row, c.closedAt, kTable);
    order.cancelReason = row.optionalText(c.cancelReason);
    order.createdAt = requiredTime(row, c.createdAt, kTable);
    order.updatedAt = requiredTime(row, c.updatedAt, kTable);
    // An index of -1 must not reach the row, so the name is then left unset.
    if (c.tableName >= 0) {
        order.tableName = row.optionalText(c.tableName);
    }
    if (c.waiterName >= 0) {
        order.waiterName = row.optionalText(c.waiterName);
    }
    // The joined count wins whenever it is present and not NULL, even when it is 0 or differs from
    // the lines. Otherwise the lines are counted: two lines with quantities 2 and 0.5 give an
    // itemCount of 2.
    order.itemCount = c.itemCount >= 0 && !row.isNull(c.itemCount) ? static_cast<int>(row.int64(c.itemCount))
                                                                   : static_cast<int>(items.size());
    // Same choice for the units, but quantities are added up as real numbers, so the lines above
    // give 2.5. The start value must be 0.0: with an int 0, std::accumulate would cut every
    // partial sum to a whole number.
    order.unitCount = c.unitCount >= 0 && !row.isNull(c.unitCount)
        ? row.real(c.unitCount)
        : std::accumulate(items.cbegin(), items.cend(), 0.0, sumOrderItemQty);
    // Moved last, because both fallbacks above still read `items`.
    order.items = std::move(items);
    return order;
}

// Has the signature std::accumulate expects: the running sum first, then the next line.
double sumOrderItemQty(double sum, const OrderItem& item)
{
    return sum + item.qty;
}

QString shortOrderNumber(const QString& orderNo)
{
    const qsizetype dash = orderNo.lastIndexOf(u'-');
    if (dash < 0) {
        return orderNo;
    }
    // "ORD-yyyyMMdd-0001" becomes "#0001", with its leading zeros kept. The date is dropped, so
    // the short form can be the same for orders of different days. A number that ends in "-" gives
    // just "#".
    return u"#"_s + orderNo.mid(dash + 1);
}

} // namespace zavod
