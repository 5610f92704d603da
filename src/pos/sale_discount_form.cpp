/*
 * Reads the typed discount as a percentage or as money, depending on the mode; `valueCheck`
 * returns the key of the first rule that fails, and `discountValue` does not repeat those rules.
 */
#include "pos/sale_discount_form.h"

#include "core/money.h"
#include "pos/line_edit_form.h"

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<QString> SaleDiscountForm::valueCheck() const
{
    const std::optional<double> read = readTillNumber(value);
    if (!read) {
        return u"pos.enterNumber"_s;
    }
    if (*read < 0) {
        return u"pos.cannotBeNegative"_s;
    }
    // Exactly 100 passes; amounts have no upper limit here.
    if (mode == SaleDiscountMode::percent && *read > 100) {
        return u"pos.percentCannotExceed100"_s;
    }
    return std::nullopt;
}

double SaleDiscountForm::discountValue() const
{
    const QString trimmed = value.trimmed();
    if (mode == SaleDiscountMode::percent) {
        return readTillNumber(trimmed).value_or(0);
    }
    return static_cast<double>(parseMoney(trimmed));
}

} // namespace zavod
