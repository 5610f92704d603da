/*
 * Builds a form that books a payment against the balance of the customer record it was opened
 * with. The banner, the helper text under the amount and the check for an outstanding debt all
 * read that one copy, so they agree with each other. Text from the two fields goes through
 * validate() and is parsed into an amount in save(), which passes it to the controller with the
 * record and the notes.
 */
#include "customers/ui/receive_payment_dialog.h"

#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "customers/customer_form_rules.h"
#include "customers/customer_labels.h"
#include "customers/customers_controller.h"
#include "customers/ui/customer_balance_banner.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

ReceivePaymentDialog::ReceivePaymentDialog(
    CustomersController* controller, Customer customer, QWidget* parent)
    : FormDialog(trKey(u"customers.receivePaymentTitle"_s), parent)
    , m_controller(controller)
    , m_customer(std::move(customer))
{
    QVBoxLayout* column = addForm(kFormWidth, 12);
    m_banner = new CustomerBalanceBanner(m_customer);
    column->addWidget(m_banner);
    m_amount = registerField(customer_fields::amount, new LabeledField(trKey(u"customers.amountLabel"_s)));
    m_amount->setNumeric(true);
    // The amount is isolated as left-to-right text so that its digits and signs keep their order
    // inside a right-to-left sentence.
    m_amount->setHelper(trKey(
        u"customers.outstanding"_s, {{u"amount"_s, ltrIsolate(formatMoney(m_customer.creditBalance))}}));
    m_notes = registerField(customer_fields::notes, new LabeledField(trKey(u"customers.notesLabel"_s)));
    m_notes->setDirectionFollowsText(true);
    column->addWidget(m_amount);
    column->addWidget(m_notes);
    reserveMessageSpace(1);
    addButtonRow(trKey(u"customers.receive"_s), trKey(u"customers.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(controller, [this] { return save(); });
    // An empty handler leaves the button with nothing to run. save() repeats the same test, so a
    // save started some other way is refused as well.
    if (!creditFiguresOf(m_customer).owes) {
        // Nothing is owed, so nothing can be received.
        primaryButton()->setOnPressed({});
    }
}

ReceivePaymentDialog* ReceivePaymentDialog::open(
    CustomersController* controller, Customer customer, QWidget* parent)
{
    auto* dialog = new ReceivePaymentDialog(controller, std::move(customer), parent);
    present(dialog);
    return dialog;
}

FieldErrors ReceivePaymentDialog::validate()
{
    return validatePaymentForm(m_amount->text(), m_notes->text());
}

QCoro::Task<bool> ReceivePaymentDialog::save()
{
    QPointer<CustomersController> controller = m_controller;
    // Both cases return false before the amount is parsed, so the controller is not asked to book
    // anything.
    if (!controller || !creditFiguresOf(m_customer).owes) {
        co_return false;
    }
    const qint64 amount = amountOfField(m_amount->text(), customer_fields::amount);
    co_return co_await controller->receivePayment(amount, m_customer, m_notes->text());
}

} // namespace zavod
