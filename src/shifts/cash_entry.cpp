/*
 * Turns a refusal's keys into display text and keeps the typed amount and the last count side by
 * side, so that switching the mode loses neither.
 */
#include "shifts/cash_entry.h"

#include "core/money.h"
#include "core/translations.h"

namespace zavod {

QString CashRefusal::title() const
{
    return trKey(titleKey);
}

QString CashRefusal::text() const
{
    // The key wins when both are set; the plain message serves errors that bring their own text.
    return messageKey.isEmpty() ? message : trKey(messageKey);
}

void CashEntry::setCounted(qint64 total, const DenominationCounterState::Counts& counts)
{
    m_countedTotal = total;
    m_counts = counts;
}

qint64 CashEntry::typedAmountOrZero() const
{
    return parseOptionalMoney(m_amountText).value_or(0);
}

} // namespace zavod
