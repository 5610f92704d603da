/*
 * Collects an amount, a direction and a reason, and turns them into one signed change to a
 * customer's credit balance. The constructor builds the form under a banner with the current
 * balance and hands save() to the base class as the save action. validate() judges the raw texts
 * of both fields, while save() folds the direction into the sign of the amount before it calls the
 * controller. The customer is the copy taken when the dialog was created.
 */
#include "customers/ui/credit_adjustment_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "customers/customers_controller.h"
#include "customers/ui/customer_balance_banner.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Two to three lines of text in a multi-line field.
int linesHeight(const QPlainTextEdit* edit, int lines)
{
    return QFontMetrics(edit->font()).lineSpacing() * lines + 18;
}

} // namespace

CreditAdjustmentDialog::CreditAdjustmentDialog(
    CustomersController* controller, Customer customer, QWidget* parent)
    : FormDialog(trKey(u"customers.adjustTitle"_s), parent)
    , m_controller(controller)
    , m_customer(std::move(customer))
{
    QVBoxLayout* column = addForm(kFormWidth, 12);
    column->addWidget(new CustomerBalanceBanner(m_customer));
    // The order of the two choices matters: direction() and setDirection() take index 0 as an
    // increase and index 1 as a decrease.
    m_direction = new SegmentedChoice({{trKey(u"customers.increaseDebt"_s), IconGlyph::add},
        {trKey(u"customers.decreaseDebt"_s), IconGlyph::chevronDown}});
    column->addWidget(m_direction);
    m_amount = registerField(customer_fields::amount, new LabeledField(trKey(u"customers.amountLabel"_s)));
    m_amount->setNumeric(true);
    m_reason = new QPlainTextEdit;
    m_reason->setTabChangesFocus(true);
    m_reason->setMinimumHeight(linesHeight(m_reason, 2));
    m_reason->setMaximumHeight(linesHeight(m_reason, 3));
    auto* reasonField = registerField(
        customer_fields::reason, new LabeledField(trKey(u"customers.reasonLabel"_s), m_reason, nullptr));
    column->addWidget(m_amount);
    column->addWidget(reasonField);
    reserveMessageSpace(1);
    addButtonRow(trKey(u"customers.apply"_s), trKey(u"customers.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(controller, [this] { return save(); });
}

CreditAdjustmentDialog* CreditAdjustmentDialog::open(
    CustomersController* controller, Customer customer, QWidget* parent)
{
    auto* dialog = new CreditAdjustmentDialog(controller, std::move(customer), parent);
    present(dialog);
    return dialog;
}

CreditDirection CreditAdjustmentDialog::direction() const
{
    // An index other than 1 counts as an increase.
    return m_direction->currentIndex() == 1 ? CreditDirection::decrease : CreditDirection::increase;
}

void CreditAdjustmentDialog::setDirection(CreditDirection direction)
{
    m_direction->setCurrentIndex(direction == CreditDirection::decrease ? 1 : 0);
}

FieldErrors CreditAdjustmentDialog::validate()
{
    return validateAdjustmentForm(m_amount->text(), m_reason->toPlainText());
}

QCoro::Task<bool> CreditAdjustmentDialog::save()
{
    // The dialog does not own the controller, so it may be gone by the time the user saves; the
    // result is then false.
    QPointer<CustomersController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    // The controller is given no separate direction: the sign of this amount carries it.
    const qint64 amount = signedAdjustment(m_amount->text(), direction());
    co_return co_await controller->adjustCredit(m_customer, m_reason->toPlainText(), amount);
}

} // namespace zavod
