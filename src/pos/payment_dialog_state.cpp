/*
 * Keeps the split of an amount due as rows of typed text and works out each figure from those
 * texts on request. Totals are never stored, so an edit needs no recalculation afterwards. The
 * setters, rowAmount and fillRemaining index the rows directly and need a valid row, while
 * removeRow checks its index itself. drafts then turns the rows into the payments to be stored.
 */
#include "pos/payment_dialog_state.h"

#include "core/money.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

PaymentDialogState::PaymentDialogState(qint64 amountDue)
    : m_amountDue(amountDue)
{
    m_rows.append(PaymentRow{u"cash"_s, formatMoney(amountDue, false), std::nullopt});
}

qint64 PaymentDialogState::rowAmount(int row) const
{
    return parsePaymentAmount(m_rows.at(row).amountText);
}

qint64 PaymentDialogState::tendered() const
{
    qint64 sum = 0;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        sum += rowAmount(i);
    }
    return sum;
}

qint64 PaymentDialogState::onCredit() const
{
    qint64 sum = 0;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[i].method == u"credit"_s) {
            sum += rowAmount(i);
        }
    }
    return sum;
}

qint64 PaymentDialogState::remaining() const
{
    return std::max<qint64>(0, m_amountDue - tendered());
}

// Mirrors remaining(): with 1000 due and 1500 tendered this gives 500 and remaining() gives 0.
qint64 PaymentDialogState::change() const
{
    return std::max<qint64>(0, tendered() - m_amountDue);
}

void PaymentDialogState::addRow(const QString& method)
{
    const qint64 left = remaining();
    m_rows.append(PaymentRow{method, left > 0 ? formatMoney(left, false) : QString(), std::nullopt});
}

void PaymentDialogState::removeRow(int row)
{
    if (m_rows.size() > 1 && row >= 0 && row < m_rows.size()) {
        m_rows.removeAt(row);
    }
}

void PaymentDialogState::setAmountText(int row, const QString& text)
{
    m_rows[row].amountText = text;
}

void PaymentDialogState::setReference(int row, const QString& text)
{
    m_rows[row].reference = text;
}

void PaymentDialogState::fillRemaining(int row)
{
    // The row's own amount is taken out of the total first, so its old text has no effect. With
    // 1000 due and rows of 300 and 500, filling the second gives 1000 - (800 - 500) = 700.
    const qint64 target = m_amountDue - (tendered() - rowAmount(row));
    m_rows[row].amountText = target >= 1 ? formatMoney(target, false) : u"0"_s;
}

QList<PaymentDraft> PaymentDialogState::drafts() const
{
    QList<PaymentDraft> out;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const qint64 amount = rowAmount(i);
        if (amount <= 0) {
            continue;
        }
        std::optional<QString> reference;
        if (m_rows[i].reference && !m_rows[i].reference->trimmed().isEmpty()) {
            reference = m_rows[i].reference->trimmed();
        }
        out.append(PaymentDraft{m_rows[i].method, amount, reference});
    }
    return out;
}

} // namespace zavod
