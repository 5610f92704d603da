/*
 * Turns orders into what the order board shows, with no widgets and no stored state. The list is
 * first narrowed by type and search text, and the counts per type are taken from whatever list is
 * passed in. Each order then gets a card title with chips, or a longer list of facts for the
 * detail view, and its lines get a subtitle and an amount text. Blank texts are treated like
 * missing ones, and stored times are converted to local time for display.
 */
#include "cafe/order_board_content.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "printing/line_addon.h"

#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QString trimmed(const std::optional<QString>& text)
{
    // Missing and whitespace-only text both come out empty, so callers need a single isEmpty()
    // test.
    return text.value_or(QString()).trimmed();
}

// `folded` must already be lower case, as only `text` is folded here.
bool containsFolded(const std::optional<QString>& text, const QString& folded)
{
    return text && text->toLower().contains(folded);
}

QString typeLabel(const QString& orderType)
{
    return trKey(u"cafe.orderType."_s + orderType);
}

} // namespace

QList<Order> filterOpenOrders(
    const QList<Order>& orders, const std::optional<QString>& type, const QString& search)
{
    const QString folded = search.trimmed().toLower();
    // Holds a value only when the search text can be read as a phone number.
    const std::optional<QString> key = phoneKey(folded);
    QList<Order> shown;
    for (const Order& order : orders) {
        if (type && order.orderType != *type) {
            continue;
        }
        // Blank search text lists every order of the type. Names and order numbers match on any
        // part, but phones match only on equal keys, so different spellings of one number can
        // meet. The test of `key` matters: two empty optionals are equal, and without it a search
        // for a name would also list orders whose phone gives no key.
        const bool listed = folded.isEmpty() || order.orderNo.toLower().contains(folded)
            || containsFolded(order.tableName, folded) || containsFolded(order.customerName, folded)
            || (key && order.customerPhone && phoneKey(*order.customerPhone) == key);
        if (listed) {
            shown.append(order);
        }
    }
    return shown;
}

QMap<QString, int> countOpenOrdersByType(const QList<Order>& orders)
{
    // The three types start at 0 so that each has an entry even with no orders. Another type found
    // in the list gets its own entry, as operator[] starts it at 0.
    QMap<QString, int> counts{{u"dine_in"_s, 0}, {u"takeaway"_s, 0}, {u"delivery"_s, 0}};
    for (const Order& order : orders) {
        ++counts[order.orderType];
    }
    return counts;
}

QString orderDetailTimeText(const std::optional<QDateTime>& time)
{
    // A missing or invalid time shows as a dash.
    if (!time || !time->isValid()) {
        return u"\u2014"_s;
    }
    return formatDateTime12h(time->toLocalTime());
}

QString orderCardTitle(const Order& order)
{
    // A dine-in order is titled by its table, the others by their customer. If that name is blank,
    // the translated order type stands in, so the title doesn't depend on the name being filled
    // in.
    const QString title = trimmed(order.isDineIn() ? order.tableName : order.customerName);
    return title.isEmpty() ? typeLabel(order.orderType) : title;
}

QList<OrderInfoChipContent> orderCardChips(const Order& order)
{
    QList<OrderInfoChipContent> chips;
    chips.append({IconGlyph::clock, formatDateTime12h(order.openedAt.toLocalTime())});
    chips.append({IconGlyph::cart, trUnitCount(u"orders.items"_s, order.unitCount)});
    if (const QString waiter = trimmed(order.waiterName); !waiter.isEmpty()) {
        chips.append({IconGlyph::serviceBell, waiter});
    }
    // The customer gets a chip on dine-in orders only, since on the others the name is already the
    // card title.
    if (const QString customer = trimmed(order.customerName); order.isDineIn() && !customer.isEmpty()) {
        chips.append({IconGlyph::person, customer});
    }
    if (const QString phone = trimmed(order.customerPhone); !phone.isEmpty()) {
        // The number is isolated as left-to-right text, so its digits and signs keep their order
        // inside a right-to-left line.
        chips.append({IconGlyph::dialpad, ltrIsolate(formatPhone(phone))});
    }
    if (const QString address = trimmed(order.deliveryAddress); !address.isEmpty()) {
        chips.append({IconGlyph::truck, address});
    }
    return chips;
}

// Facts are appended in display order and carry a translation key as their label, not translated
// text. Empty values add no fact, except the opening time, which is always listed and shows a dash
// when invalid.
QList<OrderDetailFact> orderDetailFacts(const Order& order)
{
    QList<OrderDetailFact> facts;
    auto addText = [&facts](const char* key, const std::optional<QString>& value) {
        if (const QString text = trimmed(value); !text.isEmpty()) {
            facts.append({QString::fromLatin1(key), text});
        }
    };
    auto addTime = [&facts](const char* key, const std::optional<QDateTime>& time) {
        // An unset time is skipped here, while one that is set but invalid still gets a fact with
        // a dash.
        if (time) {
            facts.append({QString::fromLatin1(key), orderDetailTimeText(time)});
        }
    };
    addText("orders.detail.table", order.tableName);
    addText("orders.detail.waiter", order.waiterName);
    addText("orders.detail.createdBy", order.createdByName);
    if (order.guests > 0) {
        facts.append({u"orders.detail.guests"_s, QString::number(order.guests)});
    }
    addText("orders.detail.customer", order.customerName);
    if (const QString phone = trimmed(order.customerPhone); !phone.isEmpty()) {
        facts.append({u"orders.detail.phone"_s, ltrIsolate(formatPhone(phone))});
    }
    addText("orders.detail.address", order.deliveryAddress);
    addText("orders.detail.notes", order.notes);
    facts.append({u"orders.detail.opened"_s, orderDetailTimeText(order.openedAt)});
    addTime("orders.detail.billRequested", order.billRequestedAt);
    addTime("orders.detail.billed", order.billedAt);
    // closed_at serves both endings, so the status decides whether it is labelled as the
    // cancellation or the payment.
    addTime(
        order.status == u"cancelled"_s ? "orders.detail.cancelled" : "orders.detail.paid", order.closedAt);
    addText("orders.detail.reason", order.cancelReason);
    return facts;
}

QString orderLineSubtitle(const OrderItem& item)
{
    QStringList parts;
    if (!item.addons.isEmpty()) {
        QStringList names;
        for (const LineAddon& addon : item.addons) {
            names << addon.name;
        }
        parts << names.join(u" \u00B7 "_s);
    }
    if (const QString notes = trimmed(item.notes); !notes.isEmpty()) {
        parts << notes;
    }
    if (const QString name = trimmed(item.addedByName); !name.isEmpty()) {
        parts << trKey(u"orders.detail.addedBy"_s, {{u"name"_s, name}});
    }
    // Only parts with text were added, so no dash is left dangling. Addons "A" and "B" with the
    // note "hot" read "A · B — hot".
    return parts.join(u" \u2014 "_s);
}

// The price shown is for one unit with its addons: 500 plus addons of 100 shows as the money text
// for 600, after the quantity. The amount after "=" comes from lineTotal() and is not recalculated
// here.
QString orderLineAmount(const OrderItem& item)
{
    return ltrIsolate(formatGroupedQty(item.qty)) + u" \u00D7 "_s
        + formatMoney(item.unitPrice + sumAddonPrices(item.addons)) + u"  =  "_s
        + formatMoney(item.lineTotal());
}

} // namespace zavod
