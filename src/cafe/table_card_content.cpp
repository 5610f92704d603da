/*
 * Turns a table and its open order into the texts, flags and menu of its card. tableCardContent()
 * assembles the whole card from tableCardTimes() and tableCardMenu(); the times can also be built
 * alone when just the clock has moved. The functions keep no state between calls, and the caller
 * passes in the clock.
 */
#include "cafe/table_card_content.h"

#include "cafe/order_status_display.h"
#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"

#include <QStringList>

#include <chrono>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString since(const QDateTime& from, const QDateTime& clock)
{
    return formatOpenDuration(std::chrono::milliseconds(from.msecsTo(clock)));
}

QString dot()
{
    return u" · "_s;
}

} // namespace

const QList<TableStatus>& floorStatusOrder()
{
    static const QList<TableStatus> order{
        TableStatus::available, TableStatus::occupied, TableStatus::billRequested, TableStatus::waitingBill};
    return order;
}

TableCardTimes tableCardTimes(const TableWithOrder& table, const QDateTime& clock)
{
    TableCardTimes times;
    if (!table.order) {
        return times;
    }
    const Order& order = *table.order;
    const TableStatus status = table.status();
    // Both conditions are needed: a requested bill without a recorded time falls back to the time
    // since opening. For a table opened at 18:00 with the bill asked at 19:10, a clock of 19:25
    // gives 15 minutes here, while the tooltip still counts 85 minutes from opening.
    if (status == TableStatus::billRequested && order.billRequestedAt) {
        times.time = trKey(u"tables.billAskedAgo"_s, {{u"ago"_s, since(*order.billRequestedAt, clock)}});
        times.timeBold = true;
    } else {
        times.time = since(order.openedAt, clock);
    }
    // Trimmed so that a name of blanks gets the "no waiter" text, as a missing one does.
    const QString waiter = order.waiterName.value_or(QString()).trimmed();
    QStringList lines{
        tableStatusLabel(status),
        waiter.isEmpty() ? trKey(u"tables.noWaiter"_s) : waiter,
        formatTime12h(order.openedAt.toLocalTime()) + dot() + since(order.openedAt, clock),
        shortOrderNumber(order.orderNo) + dot() + trUnitCount(u"tables.items"_s, order.unitCount),
    };
    // Depends on the recorded time and not on the status, so an order already billed keeps this
    // line.
    if (order.billRequestedAt) {
        lines.append(trKey(
            u"tables.billRequestedAt"_s, {{u"time"_s, formatTime12h(order.billRequestedAt->toLocalTime())}}));
    }
    times.tooltip = lines.join(u'\n');
    return times;
}

QList<TableCardMenuEntry> tableCardMenu(const TableWithOrder& table)
{
    if (!table.order) {
        return {{TableCardAction::open, trKey(u"tables.openTable"_s), false}};
    }
    QList<TableCardMenuEntry> menu{{TableCardAction::open, trKey(u"tables.openOrder"_s), false}};
    // The bill can be requested just while the order is open; once it is requested or billed, the
    // entry is left out and the others stay.
    if (table.status() == TableStatus::occupied) {
        menu.append({TableCardAction::requestBill, trKey(u"tables.requestBill"_s), false});
    }
    menu.append({TableCardAction::move, trKey(u"tables.moveTable"_s), false});
    menu.append({TableCardAction::waiter, trKey(u"tables.assignWaiter"_s), false});
    menu.append({TableCardAction::cancel, trKey(u"tables.cancelOrder"_s), true});
    return menu;
}

TableCardContent tableCardContent(const TableWithOrder& table, const QDateTime& clock)
{
    TableCardContent content;
    content.status = table.status();
    content.hasOrder = table.order.has_value();
    content.name = table.table.name;
    // A guest count of 0 means none to show, so the card falls back to the seats: 3 guests at a
    // table for 4 shows 3, and 0 guests shows 4.
    const int guests = table.order ? table.order->guests : 0;
    content.people = guests > 0 ? trKey(u"tables.guests"_s, {{u"n"_s, QString::number(guests)}})
                                : trKey(u"tables.seats"_s, {{u"n"_s, QString::number(table.table.seats)}});
    if (table.order) {
        content.total = formatMoney(table.order->total);
    }
    content.times = tableCardTimes(table, clock);
    content.menu = tableCardMenu(table);
    return content;
}

} // namespace zavod
