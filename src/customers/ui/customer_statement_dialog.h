#pragma once

#include "core/ui/app_dialog.h"
#include "customer_accounts/customer.h"
#include "customers/customer_statement_dialog_state.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QLabel;

namespace zavod {

class AppButton;
class CustomersController;
class StatementDateField;
enum class StatementAction;

// Asks for the period of a customer's statement and whether to save or print it, then runs the
// controller's statement job and closes when it has ended, whatever its outcome. While the job
// runs the dates do not change and nothing cancels it.
class CustomerStatementDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420;

    CustomerStatementDialog(CustomersController* controller, Customer customer, QWidget* parent);

    // Opens the dialog over `parent` and deletes it once it has closed.
    static CustomerStatementDialog* open(CustomersController* controller, Customer customer, QWidget* parent);

    const CustomerStatementDialogState& state() const { return m_state; }
    StatementDateField* fromField() const { return m_from; }
    StatementDateField* toField() const { return m_to; }
    AppButton* cancelButton() const { return m_cancel; }
    AppButton* saveButton() const { return m_save; }
    AppButton* printButton() const { return m_print; }

    // Escape and the cancel button do nothing while the job runs.
    void reject() override;

private:
    QCoro::Task<> pickFrom();
    QCoro::Task<> pickTo();
    QCoro::Task<> start(StatementAction action);
    void render();

    QPointer<CustomersController> m_controller;
    Customer m_customer;
    CustomerStatementDialogState m_state;
    StatementDateField* m_from;
    StatementDateField* m_to;
    AppButton* m_cancel;
    AppButton* m_save;
    AppButton* m_print;
};

} // namespace zavod
