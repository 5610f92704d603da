#pragma once

#include "pos/payment_draft.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// One payment row of the payment dialog. The method is fixed for the row's life.
struct PaymentRow {
    QString method;
    QString amountText; // as typed
    std::optional<QString> reference; // as typed; none until something was typed
};

// What the payment dialog holds while it is open: the amount due, read once, and the rows the
// cashier splits it over, never fewer than one. Every figure is derived from the rows' texts;
// a text that is not an amount counts as 0. Amounts are minor units.
class PaymentDialogState {
public:
    // One cash row holding the whole amount due, written without the currency symbol.
    explicit PaymentDialogState(qint64 amountDue);

    qint64 amountDue() const { return m_amountDue; }
    const QList<PaymentRow>& rows() const { return m_rows; }
    qint64 rowAmount(int row) const;

    qint64 tendered() const;
    qint64 onCredit() const;
    // What is still to be paid, never below 0.
    qint64 remaining() const;
    // What goes back to the customer, never below 0.
    qint64 change() const;
    // The sale can be completed only once nothing remains.
    bool canComplete() const { return remaining() == 0; }

    // Appends a row of `method` holding what remains, or an empty amount when nothing does.
    void addRow(const QString& method);
    // Ignored for the last row.
    void removeRow(int row);
    void setAmountText(int row, const QString& text);
    void setReference(int row, const QString& text);
    // Sets the row to what makes the tendered amount equal the amount due; "0" when the other
    // rows already cover it.
    void fillRemaining(int row);

    // The rows with an amount above 0, in row order, references trimmed and blank ones dropped.
    QList<PaymentDraft> drafts() const;

private:
    qint64 m_amountDue;
    QList<PaymentRow> m_rows;
};

} // namespace zavod
