#pragma once

#include "core/ui/form_dialog.h"
#include "customer_accounts/customer.h"
#include "customers/customer_form_rules.h"

#include <QPointer>

class QPlainTextEdit;

namespace zavod {

class CustomerBalanceBanner;
class CustomersController;
class LabeledField;
class SegmentedChoice;

// Raises or lowers what a customer owes by an amount, with the reason for the books. A minus typed
// in the amount turns the chosen direction round.
class CreditAdjustmentDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 420;

    CreditAdjustmentDialog(CustomersController* controller, Customer customer, QWidget* parent);

    // Opens the dialog over `parent` with the barcode scanner paused until it has closed.
    static CreditAdjustmentDialog* open(CustomersController* controller, Customer customer, QWidget* parent);

    CreditDirection direction() const;
    void setDirection(CreditDirection direction);
    SegmentedChoice* directionChoice() const { return m_direction; }
    LabeledField* amountField() const { return m_amount; }
    QPlainTextEdit* reasonEdit() const { return m_reason; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<CustomersController> m_controller;
    Customer m_customer;
    SegmentedChoice* m_direction;
    LabeledField* m_amount;
    QPlainTextEdit* m_reason;
};

} // namespace zavod
