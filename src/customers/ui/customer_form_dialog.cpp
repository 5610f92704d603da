/*
 * Runs one form for both a new customer and an existing one; whether `m_customer` holds a value
 * decides the title, the button text and the controller call. The constructor creates the fields,
 * fills them from customerFormTexts(), lays them out and sets the Tab order. validate() and save()
 * both read the fields as they stand, and save() passes on the controller's result.
 */
#include "customers/ui/customer_form_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "customers/customer_form_rules.h"
#include "customers/customers_controller.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldGap = 12;

int linesHeight(const QPlainTextEdit* edit, int lines)
{
    return QFontMetrics(edit->font()).lineSpacing() * lines + 18;
}

} // namespace

// The base class is initialised first, so the title can still test `customer` before it is moved
// into `m_customer`. The body has to use the member from then on.
CustomerFormDialog::CustomerFormDialog(
    CustomersController* controller, std::optional<Customer> customer, QWidget* parent)
    : FormDialog(trKey(customer ? u"customers.editCustomer"_s : u"customers.newCustomer"_s), parent)
    , m_controller(controller)
    , m_customer(std::move(customer))
{
    QVBoxLayout* column = addForm(kFormWidth, kFieldGap);
    m_name = registerField(customer_fields::name, new LabeledField(trKey(u"customers.nameLabel"_s)));
    m_name->setDirectionFollowsText(true);
    m_phone = registerField(customer_fields::phone, new LabeledField(trKey(u"customers.phoneLabel"_s)));
    m_email = registerField(customer_fields::email, new LabeledField(trKey(u"customers.emailLabel"_s)));
    // Phone numbers and addresses read left to right whatever the screen's direction.
    m_phone->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    m_email->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    m_address = registerField(customer_fields::address, new LabeledField(trKey(u"customers.addressLabel"_s)));
    m_address->setDirectionFollowsText(true);
    m_creditLimit = registerField(
        customer_fields::creditLimit, new LabeledField(trKey(u"customers.creditLimitLabel"_s)));
    m_creditLimit->setNumeric(true);
    m_creditLimit->setHelper(trKey(u"customers.creditLimitHelper"_s));
    m_notes = new QPlainTextEdit;
    // Tab leaves the notes for the next control instead of typing a tab character, which the order
    // set up below depends on.
    m_notes->setTabChangesFocus(true);
    m_notes->setMinimumHeight(linesHeight(m_notes, 2));
    m_notes->setMaximumHeight(linesHeight(m_notes, 4));
    m_notesField = registerField(
        customer_fields::notes, new LabeledField(trKey(u"customers.notesLabel"_s), m_notes, nullptr));

    // Called in both cases: the function takes the optional itself, so a new customer needs no
    // branch here.
    const CustomerFormTexts texts = customerFormTexts(m_customer);
    m_name->setText(texts.name);
    m_phone->setText(texts.phone);
    m_email->setText(texts.email);
    m_address->setText(texts.address);
    m_creditLimit->setText(texts.creditLimit);
    m_notes->setPlainText(texts.notes);

    column->addWidget(m_name);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(kFieldGap);
    // Aligned to the top, so the two fields start level even when one is taller than the other.
    pair->addWidget(m_phone, 1, Qt::AlignTop);
    pair->addWidget(m_email, 1, Qt::AlignTop);
    column->addLayout(pair);
    column->addWidget(m_address);
    column->addWidget(m_creditLimit);
    column->addWidget(m_notesField);
    reserveMessageSpace(1);

    // Tab moves down the form in the order the fields are shown.
    const QList<QLineEdit*> order{m_name->lineEdit(), m_phone->lineEdit(), m_email->lineEdit(),
        m_address->lineEdit(), m_creditLimit->lineEdit()};
    // Links neighbours only, so five fields make four links: name to phone, phone to e-mail,
    // e-mail to address, address to credit limit. The bound i + 1 keeps order[i + 1] inside the
    // list.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
    // The notes are a QPlainTextEdit and cannot be in the list of line edits, so the last link is
    // made apart.
    QWidget::setTabOrder(m_creditLimit->lineEdit(), m_notes);

    addButtonRow(
        trKey(m_customer ? u"customers.save"_s : u"customers.create"_s), trKey(u"customers.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(controller, [this] { return save(); });
}

CustomerFormDialog* CustomerFormDialog::open(
    CustomersController* controller, std::optional<Customer> customer, QWidget* parent)
{
    auto* dialog = new CustomerFormDialog(controller, std::move(customer), parent);
    present(dialog);
    return dialog;
}

FieldErrors CustomerFormDialog::validate()
{
    return validateCustomerForm({m_name->text(), m_phone->text(), m_email->text(), m_address->text(),
        m_creditLimit->text(), m_notes->toPlainText()});
}

QCoro::Task<bool> CustomerFormDialog::save()
{
    // The controller may have been destroyed while the form was open; the result is then false and
    // nothing is written.
    QPointer<CustomersController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    // The limit goes to the controller as a number, while the other fields are passed as typed,
    // without trimming here.
    const qint64 limit = creditLimitOf(m_creditLimit->text());
    // An edit hands over the customer the dialog was opened with next to the new texts, so the
    // controller has both the old record and the new values. A new customer has no such record.
    if (m_customer) {
        co_return co_await controller->updateCustomer(*m_customer, m_name->text(), m_phone->text(),
            m_email->text(), m_address->text(), limit, m_notes->toPlainText());
    }
    co_return co_await controller->createCustomer(
        m_name->text(), m_phone->text(), m_email->text(), m_address->text(), limit, m_notes->toPlainText());
}

} // namespace zavod
