#pragma once

#include "printing/line_addon.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "sales/sale_return.h"

#include <QList>
#include <QString>

namespace zavod {

// One button of the sale detail's action bar: whether it is offered, whether it can be pressed
// and, when it cannot, the translation key of the reason shown over it.
struct SaleActionState {
    bool present = false;
    bool enabled = false;
    QString disabledReasonKey;

    bool operator==(const SaleActionState&) const = default;
};

// What the action bar under an open sale offers; built again from the open sale each time the
// panel draws.
struct SaleDetailActions {
    SaleActionState reprint;
    SaleActionState returnGoods;
    SaleActionState voidSale;

    // `mayReturn` and `mayVoid` are the signed-in user's processReturn and voidSale permissions.
    static SaleDetailActions of(const Sale& sale, const QList<SaleItem>& items,
        const QList<SaleReturn>& returns, bool mayReturn, bool mayVoid);
};

// Quantities closer than this count as equal.
constexpr double kReturnQtyTolerance = 1e-9;

// True when `item` still has quantity that was not taken back.
bool hasQuantityLeft(const SaleItem& item);
// True when a sale that is neither voided nor fully returned has a line with quantity left.
bool returnPossible(const Sale& sale, const QList<SaleItem>& items);

// The add-ons of a line as one text: each by its name, with " +price" (isolated left to right)
// after the name when its price is not 0, joined by "  ·  ".
QString saleAddonsText(const QList<LineAddon>& addons);

} // namespace zavod
