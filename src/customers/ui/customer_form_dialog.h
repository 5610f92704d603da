#pragma once

#include "core/ui/form_dialog.h"
#include "customer_accounts/customer.h"

#include <QPointer>

#include <optional>

class QPlainTextEdit;

namespace zavod {

class CustomersController;
class LabeledField;

// Creates a customer or edits one: name, phone and e-mail side by side, address, credit limit and
// notes. The fields are checked when the user saves; the controller checks the permission and
// writes, and the dialog closes only when it did.
class CustomerFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kFormWidth = 460;

    CustomerFormDialog(CustomersController* controller, std::optional<Customer> customer, QWidget* parent);

    // Opens the dialog over `parent` with the barcode scanner paused until it has closed.
    static CustomerFormDialog* open(
        CustomersController* controller, std::optional<Customer> customer, QWidget* parent);

    bool isNew() const { return !m_customer; }
    LabeledField* nameField() const { return m_name; }
    LabeledField* phoneField() const { return m_phone; }
    LabeledField* emailField() const { return m_email; }
    LabeledField* addressField() const { return m_address; }
    LabeledField* creditLimitField() const { return m_creditLimit; }
    LabeledField* notesField() const { return m_notesField; }
    QPlainTextEdit* notesEdit() const { return m_notes; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<CustomersController> m_controller;
    std::optional<Customer> m_customer;
    LabeledField* m_name;
    LabeledField* m_phone;
    LabeledField* m_email;
    LabeledField* m_address;
    LabeledField* m_creditLimit;
    LabeledField* m_notesField;
    QPlainTextEdit* m_notes;
};

} // namespace zavod
