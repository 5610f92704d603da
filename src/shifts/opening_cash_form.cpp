/*
 * Turns the cash entry into an opening float or a refusal, taking the counted total unless amount
 * mode is on, in which case the typed text is parsed.
 */
#include "shifts/opening_cash_form.h"

#include "core/errors.h"
#include "core/money.h"

namespace zavod {

using namespace Qt::StringLiterals;

OpeningCashForm::Outcome OpeningCashForm::submit() const
{
    const QString title = u"shifts.openingCashTitle"_s;
    qint64 amount = m_cash.countedTotal();
    if (m_cash.mode() == CashEntryMode::amount) {
        const QString text = m_cash.amountText().trimmed();
        if (text.isEmpty()) {
            // A blank field means an empty drawer here, whereas the close form refuses it.
            amount = 0;
        } else {
            try {
                amount = parseMoney(text);
            } catch (const ValidationException& e) {
                return CashRefusal{title, {}, e.message()};
            }
        }
    }
    // Runs for both modes; 0 passes as a valid float.
    if (amount < 0) {
        return CashRefusal{title, u"shifts.openingCashNegative"_s, {}};
    }
    return amount;
}

} // namespace zavod
