#pragma once

#include <QString>

namespace zavod {

class LabeledField;

// The amount field of the cash dialogs: the currency symbol and a space before the text, the
// amount hint, only the characters 0-9 "." and ",", a numeric keyboard with decimals.
LabeledField* makeCashAmountField(const QString& label);

} // namespace zavod
