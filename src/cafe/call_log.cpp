/*
 * Converts between call_logs rows and records. The Columns constructors turn column names into
 * positions, and fromRow then reads a row by those positions, so a Columns has to come from the
 * same result shape as the row. CallLogEntry builds on CallLog: both its Columns and its fromRow
 * hand the call part over and then add the ord_* columns.
 */
#include "cafe/call_log.h"

#include "core/clock.h"
#include "data/optional_column.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"call_logs"_s;

} // namespace

CallLog::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , phone(shape.column(u"phone"))
    , phoneKey(shape.column(u"phone_key"))
    , customerId(shape.column(u"customer_id"))
    , deviceName(shape.column(u"device_name"))
    , status(shape.column(u"status"))
    , orderId(shape.column(u"order_id"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
    , customerName(optionalColumn(shape, u"customer_name"))
{
}

QVariantMap CallLog::toRow() const
{
    // The keys have to match the names that the Columns constructor looks up.
    // CallLogRepository::insertRinging replaces both times in this map before it stores the row.
    return {
        {u"id"_s, id},
        {u"phone"_s, phone},
        {u"phone_key"_s, optionalValue(phoneKey)},
        {u"customer_id"_s, optionalValue(customerId)},
        {u"device_name"_s, optionalValue(deviceName)},
        {u"status"_s, status},
        {u"order_id"_s, optionalValue(orderId)},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

CallLog CallLog::fromRow(const Row& row, const Columns& columns)
{
    CallLog call;
    call.id = requiredText(row, columns.id, kTable);
    call.phone = requiredText(row, columns.phone, kTable);
    call.phoneKey = row.optionalText(columns.phoneKey);
    call.customerId = row.optionalText(columns.customerId);
    call.deviceName = row.optionalText(columns.deviceName);
    call.status = row.optionalText(columns.status).value_or(u"ringing"_s);
    call.orderId = row.optionalText(columns.orderId);
    call.createdAt = requiredTime(row, columns.createdAt, kTable);
    call.updatedAt = requiredTime(row, columns.updatedAt, kTable);
    // A negative position marks a shape without customer_name; the name then stays unset.
    if (columns.customerName >= 0) {
        call.customerName = row.optionalText(columns.customerName);
    }
    return call;
}

CallLogEntry::Columns::Columns(const Row& shape)
    : call(shape)
    , orderId(shape.column(u"ord_id"))
    , orderNo(shape.column(u"ord_no"))
    , orderType(shape.column(u"ord_type"))
    , orderStatus(shape.column(u"ord_status"))
    , orderTotal(shape.column(u"ord_total"))
    , orderOpenedAt(shape.column(u"ord_opened_at"))
{
}

CallLogEntry CallLogEntry::fromRow(const Row& row, const Columns& columns)
{
    CallLogEntry entry{CallLog::fromRow(row, columns.call), std::nullopt};
    // ord_id is NULL both for a call without an order and for one whose order_id matches no orders
    // row, so call.orderId can be set while `order` is empty.
    if (!row.isNull(columns.orderId)) {
        const QString orders = u"orders"_s;
        // The values follow the member order of CallLinkedOrder. Its first four are all strings,
        // so swapping two would still compile. A missing opening time becomes an invalid
        // QDateTime.
        entry.order = CallLinkedOrder{requiredText(row, columns.orderId, orders), row.text(columns.orderNo),
            row.text(columns.orderType), row.text(columns.orderStatus),
            row.isNull(columns.orderTotal) ? 0 : row.int64(columns.orderTotal),
            optionalTime(row, columns.orderOpenedAt, orders).value_or(QDateTime())};
    }
    return entry;
}

} // namespace zavod
