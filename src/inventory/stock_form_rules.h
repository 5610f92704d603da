#pragma once

#include "inventory/stock_item.h"

#include <QString>

#include <optional>

namespace zavod {

// The rules of the three stock action forms, kept out of the widgets: what a form shows for its
// entries and when its button may be pressed. The buttons stay off for entries the actions would
// refuse; the actions check again for Enter and for stale forms.

// How a signed quantity reads: above 0, 0, below 0.
enum class QuantitySign { positive, zero, negative };
QuantitySign quantitySign(double value);
// "+2", "0" or "-2.5", isolated left to right so that the sign stays in front in Arabic text.
QString signedQuantityText(double value);

// The counted quantity less the stock shown; none when the counted text gives no quantity.
std::optional<double> adjustmentDifference(const QString& countedText, double shownStock);
// The difference as shown: "—" without a quantity, else `signedQuantityText`.
QString adjustmentDifferenceText(const QString& countedText, double shownStock);
// A selection and a counted quantity that differs from the stock shown.
bool canApplyAdjustment(const std::optional<StockItem>& selection, const QString& countedText);

// A selection, a quantity above 0 and a reason that is not blank.
bool canWriteOffDamage(
    const std::optional<StockItem>& selection, const QString& quantityText, const QString& reason);

// A selection, a quantity above 0 and two places, neither blank, that differ ignoring letter case.
bool canTransferStock(const std::optional<StockItem>& selection, const QString& quantityText,
    const QString& from, const QString& to);

} // namespace zavod
