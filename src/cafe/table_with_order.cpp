/*
 * Derives a table's status from its open order and maps that status to a name, a label and a
 * colour. It also reads a table and its order from one joined row: Columns finds the column
 * positions once, and fromJoinedRow() reuses them for the rows of that result.
 */
#include "cafe/table_with_order.h"

#include "core/translations.h"
#include "data/optional_column.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString tableStatusName(TableStatus status)
{
    // The switch has no default, so a compiler can warn when a new status is not handled.
    switch (status) {
    case TableStatus::occupied:
        return u"occupied"_s;
    case TableStatus::billRequested:
        return u"bill_requested"_s;
    case TableStatus::waitingBill:
        return u"waiting_bill"_s;
    case TableStatus::available:
        break;
    }
    return u"available"_s;
}

TableStatus tableStatusOfOrder(const std::optional<Order>& order)
{
    if (!order) {
        return TableStatus::available;
    }
    if (order->status == u"open"_s) {
        return TableStatus::occupied;
    }
    if (order->status == u"bill_requested"_s) {
        return TableStatus::billRequested;
    }
    // The names differ here: an order stored as "billed" gives a table named "waiting_bill".
    if (order->status == u"billed"_s) {
        return TableStatus::waitingBill;
    }
    return TableStatus::available;
}

QString tableStatusLabel(TableStatus status)
{
    // The names are part of the translation keys, for instance "cafe.tableStatus.bill_requested",
    // so renaming one loses its label.
    return trKey(u"cafe.tableStatus."_s + tableStatusName(status));
}

QColor tableStatusColor(TableStatus status)
{
    switch (status) {
    case TableStatus::occupied:
        return QColor(0xE6, 0x51, 0x00);
    case TableStatus::billRequested:
        return QColor(0x7B, 0x1F, 0xA2);
    case TableStatus::waitingBill:
        return QColor(0x15, 0x65, 0xC0);
    case TableStatus::available:
        break;
    }
    return QColor(0x2E, 0x7D, 0x32);
}

TableWithOrder::Columns::Columns(const Row& shape)
    : table(CafeTable::Columns::aliased(shape))
{
    // The order number column tells whether the query selected order columns at all; without it,
    // order stays empty.
    if (optionalColumn(shape, u"order_no") >= 0) {
        order.emplace(shape);
    }
}

TableWithOrder TableWithOrder::fromJoinedRow(const Row& row, const Columns& c)
{
    TableWithOrder result;
    result.table = CafeTable::fromRow(row, c.table);
    // The column set is tested first, as it holds the position of the id. A NULL id is a table
    // without an order.
    if (c.order && !row.isNull(c.order->id)) {
        result.order = Order::fromRow(row, *c.order);
    }
    return result;
}

} // namespace zavod
