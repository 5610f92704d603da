#pragma once

#include "cafe/cafe_table.h"
#include "cafe/order.h"
#include "data/row.h"

#include <QColor>
#include <QString>

#include <optional>

namespace zavod {

// What a table is doing, derived from its open order and never stored.
enum class TableStatus { available, occupied, billRequested, waitingBill };

// "available", "occupied", "bill_requested" or "waiting_bill": the stored-style name the label
// keys and the phone's table JSON use.
QString tableStatusName(TableStatus status);
// The status of a table whose open order is `order`: "open" is occupied, "bill_requested" stays
// bill requested, "billed" is waiting for payment; no order, or any other state, is available.
TableStatus tableStatusOfOrder(const std::optional<Order>& order);
// The translation of "cafe.tableStatus." + the status name.
QString tableStatusLabel(TableStatus status);
// The one colour of each status, wherever a status is shown.
QColor tableStatusColor(TableStatus status);

// A table with its open order, if it has one.
struct TableWithOrder {
    CafeTable table;
    std::optional<Order> order;

    bool operator==(const TableWithOrder&) const = default;

    TableStatus status() const { return tableStatusOfOrder(order); }

    // The columns of the tables-with-orders query: the table's under the "t_" aliases, the
    // order's under their own names (the order's are -1 when the result has no order columns).
    struct Columns {
        explicit Columns(const Row& shape);
        CafeTable::Columns table;
        std::optional<Order::Columns> order;
    };

    // The order exists when the row's "id" is not NULL.
    static TableWithOrder fromJoinedRow(const Row& row, const Columns& columns);
    static TableWithOrder fromRow(const Row& row, const Columns& columns)
    {
        return fromJoinedRow(row, columns);
    }
};

} // namespace zavod
