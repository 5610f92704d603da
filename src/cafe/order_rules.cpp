/*
 * Stateless rules shared by code that builds and changes orders: line merging, folds for totals,
 * add-on checks and recognising a uniqueness error. The cart and stored-item overloads go through
 * one key function, so a cart line and a stored line compare by the same text.
 */
#include "cafe/order_rules.h"

#include "cafe/order_item.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "products/addon_group.h"
#include "sales/cart_line.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace zavod {

using namespace Qt::StringLiterals;

bool isOrderOpenStatus(const QString& status)
{
    return status == u"open"_s || status == u"bill_requested"_s || status == u"billed"_s;
}

QString lineMergeKey(const QString& productId, const std::optional<QString>& variantId,
    const QList<LineAddon>& addons, const std::optional<QString>& notes)
{
    // A missing variant and an empty one give the same key, as do missing and blank notes. Notes "
    // No Sugar " and "no sugar" both end it as "no sugar".
    return productId + u'|' + variantId.value_or(QString()) + u'|' + lineAddonsKey(addons) + u'|'
        + notes.value_or(QString()).trimmed().toLower();
}

QString lineMergeKey(const CartLine& line)
{
    return lineMergeKey(line.productId, line.variantId, line.addons, line.notes);
}

QString lineMergeKey(const OrderItem& item)
{
    return lineMergeKey(item.productId, item.variantId, item.addons, item.notes);
}

QString formatQty(double qty)
{
    return formatQuantity(qty);
}

QString orderLineSummary(const CartLine& line)
{
    return line.displayName() + u" \u00d7"_s + formatQty(line.qty);
}

int highestItemPosition(int highest, const OrderItem& item)
{
    return std::max(highest, item.position);
}

qint64 addItemDiscount(qint64 sum, const OrderItem& item)
{
    return sum + item.discountAmount;
}

qint64 addItemGross(qint64 sum, const OrderItem& item)
{
    return sum + item.grossAmount();
}

QList<LineAddon> resolveAddonChoices(
    const QList<AddonGroup>& groups, const QStringList& chosenIds, const std::optional<QString>& language)
{
    const QSet<QString> chosen(chosenIds.cbegin(), chosenIds.cend());
    QSet<QString> used;
    QList<LineAddon> result;
    for (const AddonGroup& group : groups) {
        QList<LineAddon> taken;
        for (const Addon& addon : group.addons) {
            if (addon.isActive && chosen.contains(addon.id)) {
                taken.append({addon.id, group.name, addon.name, addon.price});
            }
        }
        // Checked even when nothing was chosen: with minSelect 1 and no pick, n is 0 and the group
        // is refused. With maxSelect 0 the upper test is skipped.
        const qsizetype n = taken.size();
        if (n < group.minSelect || (group.maxSelect > 0 && n > group.maxSelect)) {
            throw ValidationException(trWithFallback(u"orders.error.addonRule"_s,
                u"Check the choice for \"@group\"."_s, {{u"group"_s, group.name}}, language));
        }
        for (const LineAddon& addon : taken) {
            used.insert(*addon.id);
        }
        result.append(taken);
    }
    // `used` holds only ids from `chosen`, so equal sizes mean every choice was found. Choosing a
    // and b with b inactive gives 1 against 2 and throws here, unless b's group has already failed
    // its minimum.
    if (used.size() != chosen.size()) {
        throw ValidationException(trWithFallback(u"orders.error.addonUnknown"_s,
            u"An option you chose is not available any more."_s, {}, language));
    }
    return result;
}

bool isUniqueConstraintError(const std::exception& error, const std::optional<QString>& column)
{
    const char* what = error.what();
    if (what == nullptr || std::strlen(what) == 0) {
        return false;
    }
    // Without a column the needle is the bare prefix and fits every UNIQUE failure. A given column
    // must follow the prefix directly, so it has to be the first one the message lists.
    const QString needle = u"UNIQUE constraint failed: "_s + column.value_or(QString());
    return QString::fromUtf8(what).contains(needle, Qt::CaseInsensitive);
}

QString tableOccupiedError()
{
    return trWithFallback(u"orders.error.tableOccupied"_s, u"This table already has an open order."_s);
}

} // namespace zavod
