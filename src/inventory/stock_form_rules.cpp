/*
 * Turns the entries of the stock action forms into the texts they show and the on or off state of
 * their buttons. The functions keep no state, and a text that gives no quantity counts as no
 * entry. `adjustmentDifference` feeds both the shown difference and the adjustment button, so the
 * two agree.
 */
#include "inventory/stock_form_rules.h"

#include "core/formatting.h"
#include "core/text_normalize.h"
#include "inventory/inventory_text.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

bool isAboveZero(const QString& quantityText)
{
    const std::optional<double> quantity = parseQuantity(quantityText);
    return quantity && *quantity > 0;
}

} // namespace

QuantitySign quantitySign(double value)
{
    if (value > 0) {
        return QuantitySign::positive;
    }
    return value < 0 ? QuantitySign::negative : QuantitySign::zero;
}

QString signedQuantityText(double value)
{
    // Negative zero also equals 0.0 and is replaced by plain zero, so it cannot bring a minus sign
    // along.
    const QString digits = plainQtyText(value == 0.0 ? 0.0 : value);
    return ltrIsolate(value > 0 ? u"+"_s + digits : digits);
}

std::optional<double> adjustmentDifference(const QString& countedText, double shownStock)
{
    const std::optional<double> counted = parseQuantity(countedText);
    if (!counted) {
        return std::nullopt;
    }
    // A count of 7 against a shown stock of 10 gives -3.
    return *counted - shownStock;
}

QString adjustmentDifferenceText(const QString& countedText, double shownStock)
{
    const std::optional<double> difference = adjustmentDifference(countedText, shownStock);
    return difference ? signedQuantityText(*difference) : u"\u2014"_s;
}

bool canApplyAdjustment(const std::optional<StockItem>& selection, const QString& countedText)
{
    if (!selection) {
        return false;
    }
    const std::optional<double> difference = adjustmentDifference(countedText, selection->stockQty);
    // Both no quantity and a difference of exactly 0 keep the button off.
    return difference && *difference != 0.0;
}

bool canWriteOffDamage(
    const std::optional<StockItem>& selection, const QString& quantityText, const QString& reason)
{
    return selection && isAboveZero(quantityText) && !reason.trimmed().isEmpty();
}

bool canTransferStock(const std::optional<StockItem>& selection, const QString& quantityText,
    const QString& from, const QString& to)
{
    const QString start = from.trimmed();
    const QString end = to.trimmed();
    // Compared after trimming, so " Shop " and "shop" are the same place.
    return selection && isAboveZero(quantityText) && !start.isEmpty() && !end.isEmpty()
        && start.compare(end, Qt::CaseInsensitive) != 0;
}

} // namespace zavod
