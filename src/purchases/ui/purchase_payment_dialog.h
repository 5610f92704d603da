#pragma once

#include "core/ui/form_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QWidget;

namespace zavod {

class LabeledField;

// Asks for the amount of one payment on a purchase: at least one minor unit and at most what is
// still owed. The field starts with the remaining balance and takes only digits, "." and ",".
// It records nothing itself: the caller hands the amount on.
class PurchasePaymentDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 360;

    PurchasePaymentDialog(qint64 remaining, QWidget* parent);

    LabeledField* amountField() const { return m_amount; }
    QLabel* remainingLabel() const { return m_remaining; }
    // The accepted amount in minor units; none until the dialog accepted one.
    std::optional<qint64> amount() const { return m_accepted; }

    // The field's message for `text`, or none when it is an amount from 1 to `remaining`.
    static std::optional<QString> amountError(const QString& text, qint64 remaining);

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> takeAmount();

    qint64 m_owed;
    QLabel* m_remaining;
    LabeledField* m_amount;
    std::optional<qint64> m_accepted;
};

// Shows the dialog over `parent` (a click outside it does not close it) and gives the amount
// entered, or none when it was cancelled.
QCoro::Task<std::optional<qint64>> showPurchasePaymentDialog(qint64 remaining, QWidget* parent);

} // namespace zavod
