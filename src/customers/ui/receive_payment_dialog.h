#pragma once

#include "core/ui/form_dialog.h"
#include "customer_accounts/customer.h"

#include <QPointer>

namespace zavod {

class CustomerBalanceBanner;
class CustomersController;
class LabeledField;

// Books a payment from a customer who owes the shop: the amount (at most the balance of the record
// it was opened with) and optional notes. The receive button is off while nothing is owed.
class ReceivePaymentDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 420;

    ReceivePaymentDialog(CustomersController* controller, Customer customer, QWidget* parent);

    // Opens the dialog over `parent` with the barcode scanner paused until it has closed.
    static ReceivePaymentDialog* open(CustomersController* controller, Customer customer, QWidget* parent);

    CustomerBalanceBanner* banner() const { return m_banner; }
    LabeledField* amountField() const { return m_amount; }
    LabeledField* notesField() const { return m_notes; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<CustomersController> m_controller;
    Customer m_customer;
    CustomerBalanceBanner* m_banner;
    LabeledField* m_amount;
    LabeledField* m_notes;
};

} // namespace zavod
