/*
 * Compares the cash entered for a closing shift with the expected cash and decides whether the
 * dialog may finish. Edits reach the form through the shared cash entry, and the comparison is
 * computed afresh from it on each call. The live comparison reads a typed amount leniently, while
 * submitting parses it strictly and gives back either a result or a refusal.
 */
#include "shifts/close_shift_form.h"

#include "core/errors.h"
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

QString DrawerComparison::statusText() const
{
    if (variance == 0) {
        return trKey(statusKey);
    }
    // The status key already says short or over, so the amount goes in without its sign: a
    // variance of -500 is shown as short by 500.
    return trKey(statusKey, {{u"amount"_s, formatMoney(variance < 0 ? -variance : variance)}});
}

QString DrawerComparison::countsText() const
{
    return trKey(u"shifts.countedVsExpected"_s,
        {{u"counted"_s, formatMoney(counted)}, {u"expected"_s, formatMoney(expected)}});
}

CloseShiftForm::CloseShiftForm(ShiftSummary summary)
    : m_summary(std::move(summary))
{
}

void CloseShiftForm::editAmount(const QString& text)
{
    m_cash.setAmountText(text);
    // Stays set even if the text is cleared again; from then on an empty field is compared as 0
    // instead of hiding the comparison.
    m_amountEdited = true;
}

QList<CloseSummaryLine> CloseShiftForm::summaryLines() const
{
    const ShiftSummary& s = m_summary;
    // The values after the texts are bold, then divider: the empty line separates the sales
    // figures from the drawer figures, and the expected cash is the bold one.
    return {
        {u"shifts.statTransactions"_s, QString::number(s.salesCount)},
        {u"shifts.statGrossSales"_s, formatMoney(s.salesTotal)},
        {u"shifts.statReturns"_s, ltrIsolate(formatDeduction(s.returnsTotal))},
        {u"shifts.statCashExpenses"_s, ltrIsolate(formatDeduction(s.expensesTotal))},
        {{}, {}, false, true},
        {u"shifts.openingFloat"_s, formatMoney(s.openingCash)},
        {u"shifts.cashPayments"_s, formatMoney(s.paymentsOf(u"cash"_s))},
        {u"shifts.expectedCash"_s, formatMoney(s.expectedCash), true},
    };
}

qint64 CloseShiftForm::countedCash() const
{
    return m_cash.mode() == CashEntryMode::count ? m_cash.countedTotal() : m_cash.typedAmountOrZero();
}

std::optional<DrawerComparison> CloseShiftForm::comparison() const
{
    // Only amount mode can hide the comparison; in count mode an untouched counter is compared as
    // 0. Text set on the cash entry directly, without an edit, also shows it.
    if (m_cash.mode() == CashEntryMode::amount && !m_amountEdited
        && m_cash.amountText().trimmed().isEmpty()) {
        return std::nullopt;
    }
    DrawerComparison c;
    c.counted = countedCash();
    c.expected = m_summary.expectedCash;
    // With 49500 counted and 50000 expected this is -500, which picks the short colours and text.
    c.variance = c.counted - c.expected;
    if (c.variance == 0) {
        c.background = u"#E8F5E9"_s;
        c.foreground = u"#1B5E20"_s;
        c.statusKey = u"shifts.drawerBalanced"_s;
    } else if (c.variance < 0) {
        c.background = u"#FFEBEE"_s;
        c.foreground = u"#B71C1C"_s;
        c.statusKey = u"shifts.shortBy"_s;
    } else {
        c.background = u"#FFF3E0"_s;
        c.foreground = u"#9A5B00"_s;
        c.statusKey = u"shifts.overBy"_s;
    }
    return c;
}

CloseShiftForm::Outcome CloseShiftForm::submit() const
{
    const QString title = u"shifts.closingCashTitle"_s;
    qint64 counted = m_cash.countedTotal();
    if (m_cash.mode() == CashEntryMode::amount) {
        const QString text = m_cash.amountText().trimmed();
        if (text.isEmpty()) {
            return CashRefusal{title, u"shifts.enterCountedAmount"_s, {}};
        }
        // Text that the live comparison took as 0 must not be stored as a count of 0, so a parse
        // error becomes a refusal carrying its own message.
        try {
            counted = parseMoney(text);
        } catch (const ValidationException& e) {
            return CashRefusal{title, {}, e.message()};
        }
    }
    // Checked after both modes have set the amount, so one rule covers typed and counted cash.
    if (counted < 0) {
        return CashRefusal{title, u"shifts.countedCashNegative"_s, {}};
    }
    return CloseShiftResult{counted, emptyToNull(m_notes)};
}

} // namespace zavod
