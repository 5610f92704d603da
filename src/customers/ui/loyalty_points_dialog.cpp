/*
 * Builds a form that changes a customer's points by an entered number, in one of two directions.
 * The mode choice decides both the primary button's text and which controller call save() makes.
 * The form base receives validate() as an override and save() as a callback, and the points
 * field's text feeds both. The customer is a copy taken on opening, so the balance shown is the
 * one held at that moment.
 */
#include "customers/ui/loyalty_points_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "customers/customers_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

LoyaltyPointsDialog::LoyaltyPointsDialog(CustomersController* controller, Customer customer, QWidget* parent)
    : FormDialog(trKey(u"customers.loyaltyTitle"_s), parent)
    , m_controller(controller)
    , m_customer(std::move(customer))
{
    QVBoxLayout* column = addForm(kFormWidth, 12);
    m_current = new QLabel(trKey(
        u"customers.currentBalancePoints"_s, {{u"points"_s, QString::number(m_customer.loyaltyPoints)}}));
    m_current->setFont(activeTheme().font(14, QFont::Medium));
    column->addWidget(m_current);
    m_mode = new SegmentedChoice(
        {{trKey(u"customers.add"_s), IconGlyph::add}, {trKey(u"customers.redeem"_s), IconGlyph::badge}});
    column->addWidget(m_mode);
    m_points = registerField(customer_fields::points, new LabeledField(trKey(u"customers.pointsLabel"_s)));
    m_points->setNumeric(true);
    column->addWidget(m_points);
    reserveMessageSpace(1);
    addButtonRow(trKey(u"customers.add"_s), trKey(u"customers.cancel"_s));
    // The primary button is used only after addButtonRow() has set up the row.
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(controller, [this] { return save(); });
    connect(m_mode, &SegmentedChoice::chosen, this, [this] { renderMode(); });
}

LoyaltyPointsDialog* LoyaltyPointsDialog::open(
    CustomersController* controller, Customer customer, QWidget* parent)
{
    auto* dialog = new LoyaltyPointsDialog(controller, std::move(customer), parent);
    present(dialog);
    return dialog;
}

LoyaltyMode LoyaltyPointsDialog::mode() const
{
    // Index 1 is the second entry given to SegmentedChoice in the constructor, so the order there
    // and the numbers here and in setMode() must change together. Any other index counts as
    // adding.
    return m_mode->currentIndex() == 1 ? LoyaltyMode::redeem : LoyaltyMode::add;
}

void LoyaltyPointsDialog::setMode(LoyaltyMode mode)
{
    m_mode->setCurrentIndex(mode == LoyaltyMode::redeem ? 1 : 0);
    // Rendering here updates the button text without relying on the choice widget to signal a
    // change made from code.
    renderMode();
}

void LoyaltyPointsDialog::renderMode()
{
    primaryButton()->setText(
        trKey(mode() == LoyaltyMode::redeem ? u"customers.redeem"_s : u"customers.add"_s));
}

FieldErrors LoyaltyPointsDialog::validate()
{
    return validateLoyaltyForm(m_points->text());
}

QCoro::Task<bool> LoyaltyPointsDialog::save()
{
    // The controller can be gone by the time the user saves; the result is then false and no
    // points are changed.
    QPointer<CustomersController> controller = m_controller;
    if (!controller) {
        co_return false;
    }
    const qint64 points = loyaltyPointsOf(m_points->text());
    if (mode() == LoyaltyMode::redeem) {
        co_return co_await controller->redeemPoints(m_customer, points);
    }
    co_return co_await controller->addPoints(m_customer, points);
}

} // namespace zavod
