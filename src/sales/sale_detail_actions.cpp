/*
 * Decides which actions a sale allows and how a line's add-ons read as text, from the values
 * passed in alone. Permission and possibility stay apart: the permission flags set whether a
 * button is present, the state of the sale sets whether it is enabled. The quantity rule builds up
 * from hasQuantityLeft for a line to returnPossible for a sale, which the return button then uses.
 */
#include "sales/sale_detail_actions.h"

#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"

#include <QStringList>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

SaleDetailActions SaleDetailActions::of(const Sale& sale, const QList<SaleItem>& items,
    const QList<SaleReturn>& returns, bool mayReturn, bool mayVoid)
{
    SaleDetailActions actions;
    actions.reprint = {true, true, {}};

    actions.returnGoods.present = mayReturn;
    actions.returnGoods.enabled = returnPossible(sale, items);
    if (!actions.returnGoods.enabled) {
        actions.returnGoods.disabledReasonKey = u"salesHistory.nothingLeftToReturn"_s;
    }

    const bool voided = sale.status == u"cancelled"_s;
    actions.voidSale.present = mayVoid;
    actions.voidSale.enabled = !voided && returns.isEmpty();
    // Being voided is tested first, so a voided sale that also has returns gives that as its
    // reason.
    if (voided) {
        actions.voidSale.disabledReasonKey = u"salesHistory.saleAlreadyVoided"_s;
    } else if (!returns.isEmpty()) {
        actions.voidSale.disabledReasonKey = u"salesHistory.saleHasReturnsVoidUnavailable"_s;
    }
    return actions;
}

bool hasQuantityLeft(const SaleItem& item)
{
    // Sums of fractions in double are inexact: ten times 0.1 adds up to 0.9999999999999999, which
    // would leave about 1e-16 of a quantity of 1. The tolerance keeps such a line from counting as
    // returnable.
    return item.qty - item.returnedQty > kReturnQtyTolerance;
}

bool returnPossible(const Sale& sale, const QList<SaleItem>& items)
{
    if (sale.status == u"cancelled"_s || sale.status == u"returned"_s) {
        return false;
    }
    // A sale without lines gives false here.
    return std::any_of(items.begin(), items.end(), hasQuantityLeft);
}

QString saleAddonsText(const QList<LineAddon>& addons)
{
    QStringList parts;
    for (const LineAddon& addon : addons) {
        if (addon.price == 0) {
            parts << addon.name;
        } else {
            parts << addon.name + u' '
                    + ltrIsolate(trKey(u"addons.plusPrice"_s, {{u"price"_s, formatMoney(addon.price)}}));
        }
    }
    return parts.join(u"  \u00B7  "_s);
}

} // namespace zavod
