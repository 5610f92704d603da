#pragma once

#include "cafe/order.h"
#include "core/icon_glyph.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace zavod {

// The open orders the open tab lists, in their order (newest opened first): those of `type` when
// one is chosen, then, for a search (trimmed, compared lower-cased), those whose order number,
// table name or customer name contains it and, when it holds a phone key, those whose customer
// phone has that key.
QList<Order> filterOpenOrders(
    const QList<Order>& orders, const std::optional<QString>& type, const QString& search);

// How many of `orders` there are of each type: "dine_in", "takeaway" and "delivery" always, any
// other type that occurs as well.
QMap<QString, int> countOpenOrdersByType(const QList<Order>& orders);

// A time of the detail dialog: "—" for none, else the date and 12-hour time of the local time in
// the current language.
QString orderDetailTimeText(const std::optional<QDateTime>& time);

// The title of an order's card: for dine-in its table name, for the other types the trimmed
// customer name, else the translated order type.
QString orderCardTitle(const Order& order);

// One small fact on an order's card.
struct OrderInfoChipContent {
    IconGlyph glyph;
    QString text;

    bool operator==(const OrderInfoChipContent&) const = default;
};

// The facts under a card's title, in order: the opened time, the unit count, the waiter, the
// customer (dine-in only: elsewhere the name is the title), the phone and the delivery address,
// each only when set.
QList<OrderInfoChipContent> orderCardChips(const Order& order);

// One "label: value" pair of the detail dialog.
struct OrderDetailFact {
    QString labelKey;
    QString value;

    bool operator==(const OrderDetailFact&) const = default;
};

// The facts of the detail dialog that the order has, in their order.
QList<OrderDetailFact> orderDetailFacts(const Order& order);

// A line's subtitle in the detail dialog: its add-ons (joined with " · "), its notes and who added
// it, joined with " — "; empty when it has none of them.
QString orderLineSubtitle(const OrderItem& item);
// "<quantity> × <unit price with add-ons>  =  <line total>".
QString orderLineAmount(const OrderItem& item);

} // namespace zavod
