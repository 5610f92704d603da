#pragma once

#include "cafe/table_with_order.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace zavod {

// The actions of a table card, in menu order.
enum class TableCardAction { open, requestBill, move, waiter, cancel };

// The four statuses in the order the floor lists them.
const QList<TableStatus>& floorStatusOrder();

// One entry of a table card's menu.
struct TableCardMenuEntry {
    TableCardAction action = TableCardAction::open;
    QString label;
    bool destructive = false;

    bool operator==(const TableCardMenuEntry&) const = default;
};

// The texts of a card that move with the clock: the time line and the tooltip, both empty for a
// table without an order.
struct TableCardTimes {
    QString time;
    bool timeBold = false; // the "asked … ago" form
    QString tooltip;

    bool operator==(const TableCardTimes&) const = default;
};

// Everything a table card shows, in the current language.
struct TableCardContent {
    TableStatus status = TableStatus::available;
    bool hasOrder = false;
    QString name;
    QString people;
    QString total; // empty without an order
    TableCardTimes times;
    QList<TableCardMenuEntry> menu;

    bool operator==(const TableCardContent&) const = default;
};

// `clock` is the time elapsed times are measured against; a time in the future reads as 0.
TableCardContent tableCardContent(const TableWithOrder& table, const QDateTime& clock);
TableCardTimes tableCardTimes(const TableWithOrder& table, const QDateTime& clock);
QList<TableCardMenuEntry> tableCardMenu(const TableWithOrder& table);

} // namespace zavod
