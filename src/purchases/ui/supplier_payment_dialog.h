#pragma once

#include "core/ui/form_dialog.h"
#include "purchases/supplier.h"

#include <QPointer>
#include <QTimer>

class QLabel;
class QPlainTextEdit;

namespace zavod {

class LabeledField;
class SuppliersController;

// Records a payment to a supplier: the balance owed as the dialog was opened, the amount (the
// whole balance to start with) and notes. The amount is checked against that balance; the
// controller checks the permission and the stored balance and spreads the payment over the open
// purchases. The dialog closes only when the payment was recorded.
class SupplierPaymentDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 380;
    static constexpr int kSnackBarMs = 4000;

    SupplierPaymentDialog(SuppliersController* controller, Supplier supplier, QWidget* parent);

    const Supplier& supplier() const { return m_supplier; }
    QLabel* balanceValue() const { return m_balance; }
    LabeledField* amountField() const { return m_amount; }
    LabeledField* notesField() const { return m_notesField; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    // The message line at the bottom of the dialog for an amount no check could read; hidden
    // again `kSnackBarMs` after it was shown.
    QLabel* snackBar() const { return m_snack; }
    const QTimer& snackBarTimer() const { return m_snackTimer; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();
    void showSnackBar(const QString& message);

    QPointer<SuppliersController> m_controller;
    Supplier m_supplier;
    QLabel* m_balance;
    LabeledField* m_amount;
    LabeledField* m_notesField;
    QPlainTextEdit* m_notes;
    QLabel* m_snack;
    QTimer m_snackTimer;
};

} // namespace zavod
