/*
 * Builds the form for a discount on the whole sale and turns what was typed into a call on the
 * controller. The mode switch decides only the label, the icon and how the typed text is read.
 * form() pairs that mode with the text, and validate() and save() both work from it, so they judge
 * the same input. The subtotal line follows the controller's cart while the dialog is open. The
 * controller is held weakly, so each step that uses it first checks that it still exists.
 */
#include "pos/ui/sale_discount_dialog.h"

#include "core/errors.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/character_filter.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/icons.h"
#include "core/ui/labeled_field.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "pos/cart_totals.h"
#include "pos/pos_controller.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// The field is registered under this key and validate() reports under the same key, which is how
// an error finds its way to the right field.
const QString kValue = u"value"_s;

IconGlyph modeGlyph(SaleDiscountMode mode)
{
    return mode == SaleDiscountMode::percent ? IconGlyph::chart : IconGlyph::wallet;
}

} // namespace

SaleDiscountDialog::SaleDiscountDialog(PosController& controller, QWidget* parent)
    : FormDialog(trKey(u"pos.saleDiscountTitle"_s), parent)
    , m_controller(&controller)
{
    new OutsideClickCloser(this);
    QVBoxLayout* column = addForm(kContentWidth, 14);
    m_mode = new SegmentedChoice({{trKey(u"pos.modeAmount"_s), modeGlyph(SaleDiscountMode::amount)},
        {trKey(u"pos.modePercent"_s), modeGlyph(SaleDiscountMode::percent)}});
    connect(m_mode, &SegmentedChoice::chosen, this, [this] { showMode(); });
    column->addWidget(m_mode);

    m_value = registerField(kValue, new LabeledField(QString()));
    QLineEdit* edit = m_value->lineEdit();
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    new CharacterFilter(u"[0-9.]"_s, edit);
    // Created with an empty icon; showMode(), called at the end of the constructor, gives it its
    // first glyph.
    m_icon = edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    column->addWidget(m_value);
    reserveMessageSpace(1);

    m_subtotal = new QLabel;
    m_subtotal->setFont(activeTheme().font(13, QFont::Medium));
    setStyleRole(m_subtotal, u"muted"_s);
    column->addWidget(m_subtotal);

    addButtonRow(trKey(u"pos.apply"_s), trKey(u"pos.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    m_remove = new AppButton(trKey(u"pos.removeAction"_s), AppButtonVariant::text);
    m_remove->setOnPressed([this] { removeDiscount(); });
    // The closing row is the last item of the content: "Remove" goes at its start, away from
    // "Apply".
    if (auto* row = qobject_cast<QBoxLayout*>(content()->itemAt(content()->count() - 1)->layout())) {
        row->insertWidget(0, m_remove);
    }
    setSave(&controller, [this] { return save(); });

    // A notifier runs only on later changes of the cart, so the first subtotal needs the explicit
    // call below. Keeping it in a member keeps the subscription alive as long as the dialog.
    m_cartWatch = controller.cart.addNotifier([this] { updateSubtotal(); });
    showMode();
    updateSubtotal();
}

SaleDiscountMode SaleDiscountDialog::mode() const
{
    // Index 1 must stay the percent segment, in step with the order of the segments in the
    // constructor and with setMode(). Any other index reads as an amount.
    return m_mode->currentIndex() == 1 ? SaleDiscountMode::percent : SaleDiscountMode::amount;
}

void SaleDiscountDialog::setMode(SaleDiscountMode mode)
{
    m_mode->setCurrentIndex(mode == SaleDiscountMode::percent ? 1 : 0);
    // Called directly so that the label and icon are right whether or not setting the index in
    // code emits chosen.
    showMode();
}

void SaleDiscountDialog::showMode()
{
    const SaleDiscountMode shown = mode();
    m_value->setLabel(trKey(
        shown == SaleDiscountMode::percent ? u"pos.discountPercentLabel"_s : u"pos.discountAmountLabel"_s));
    m_icon->setIcon(glyphIcon(modeGlyph(shown), activeTheme().scheme.onSurfaceVariant));
}

void SaleDiscountDialog::updateSubtotal()
{
    // With the controller gone the line shows the total of an empty cart.
    const QList<CartLine> lines = m_controller ? m_controller->cart.value() : QList<CartLine>();
    m_subtotal->setText(
        trKey(u"pos.cartSubtotal"_s, {{u"amount"_s, formatMoney(cart::totalAfterLineDiscounts(lines))}}));
}

SaleDiscountForm SaleDiscountDialog::form() const
{
    return SaleDiscountForm{mode(), m_value->text()};
}

FieldErrors SaleDiscountDialog::validate()
{
    const std::optional<QString> key = form().valueCheck();
    // valueCheck() gives a translation key or nothing. The entry for the field is returned either
    // way, holding no text when the value is fine.
    return FieldErrors{{kValue, key ? std::optional(trKey(*key)) : std::nullopt}};
}

void SaleDiscountDialog::removeDiscount()
{
    if (isSaving()) {
        return;
    }
    if (m_controller) {
        m_controller->saleDiscount = 0;
    }
    // Closes even when the controller is gone, as there is then no discount left to clear.
    accept();
}

QCoro::Task<bool> SaleDiscountDialog::save()
{
    try {
        const SaleDiscountForm typed = form();
        // Inside the try block, so an AppException from reading the value is reported the same way
        // as one from the controller.
        const double value = typed.discountValue();
        if (!m_controller) {
            co_return false;
        }
        m_controller->applySaleDiscount(typed.mode, value);
    } catch (const AppException& refused) {
        // Under the field it is about as well, while the form is still open.
        notifyRefusal(trKey(u"pos.notify.discountTitle"_s), refused.message(), refused.field());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> openSaleDiscountDialog(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<SaleDiscountDialog> dialog = new SaleDiscountDialog(controller, parent);
    co_await runDialog(QPointer<QDialog>(dialog.get()));
}

} // namespace zavod
