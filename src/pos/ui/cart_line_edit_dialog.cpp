/*
 * Builds the form for one cart line and writes the result back through the controller. The
 * constructor fills the fields from a LineEditForm made of the line; form() reads them back into
 * the same type, which then supplies both the checks for validate() and the parsed values for
 * save(). The dialog works on its own copy of the line and remembers the line's index, which is
 * what updateLine() gets. The right to discount and café mode are read once, at opening, and hold
 * for the dialog's life.
 */
#include "pos/ui/cart_line_edit_dialog.h"

#include "core/errors.h"
#include "core/guard.h"
#include "core/money.h"
#include "core/notify.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/character_filter.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "core/ui/outside_click_closer.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "products/product_units.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// These keys tie a registered field to its entry in the errors that validate() returns, so both
// places must use the same one.
const QString kQuantity = u"quantity"_s;
const QString kPrice = u"price"_s;
const QString kDiscount = u"discount"_s;
const QString kNote = u"note"_s;

// Without a session service nobody is known to hold the permission, so the answer is no.
bool userMayDiscount()
{
    const SessionService* session = findSessionService();
    return session && session->hasPermission(Permission::applyDiscount);
}

// The line's name on one line of the dialog's width.
QString elidedTitle(const QString& name, int width)
{
    // Measured in the dialog title's size and weight; another font would cut the name too early or
    // too late.
    const AppTheme& theme = activeTheme();
    const QFontMetrics metrics(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    return metrics.elidedText(name, Qt::ElideRight, width);
}

// A field for a decimal: digits and the point only, with a numeric keyboard.
LabeledField* numberField(const QString& label, const QString& text)
{
    auto* field = new LabeledField(label);
    QLineEdit* edit = field->lineEdit();
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* filter = new CharacterFilter(u"[0-9.]"_s, edit);
    filter->setText(text);
    return field;
}

// The form's checks return translation keys, and no key means no error; the empty result is passed
// on as it is.
std::optional<QString> translated(const std::optional<QString>& key)
{
    return key ? std::optional(trKey(*key)) : std::nullopt;
}

} // namespace

// The base class is initialised first, so the title is read from the line before the line is moved
// into m_line. The body must use m_line, as the parameter has been moved from by then.
CartLineEditDialog::CartLineEditDialog(PosController& controller, int index, CartLine line, QWidget* parent)
    : FormDialog(elidedTitle(line.displayName(), kContentWidth), parent)
    , m_controller(&controller)
    , m_index(index)
    , m_line(std::move(line))
    , m_canDiscount(userMayDiscount())
    , m_cafe(controller.isCafeMode())
{
    new OutsideClickCloser(this);
    const LineEditForm start = LineEditForm::of(m_line, m_canDiscount, m_cafe);
    QVBoxLayout* column = addForm(kContentWidth, 12);

    m_quantity = registerField(kQuantity,
        numberField(trKey(u"pos.quantityWithUnit"_s, {{u"unit"_s, unitLabel(m_line.unit)}}), start.quantity));
    column->addWidget(m_quantity);

    // With add-ons the field holds the base price only, so it gets another label and, further
    // down, a helper text about what the add-ons cost per unit.
    const bool withAddons = !m_line.addons.isEmpty();
    m_price = registerField(
        kPrice, numberField(trKey(withAddons ? u"pos.basePrice"_s : u"pos.unitPrice"_s), start.unitPrice));
    column->addWidget(m_price);

    m_discount = registerField(kDiscount, numberField(trKey(u"pos.lineDiscount"_s), start.discount));
    // Without the permission the field stays visible but cannot be edited, and its helper says
    // why.
    m_discount->setEnabled(m_canDiscount);
    m_discount->setHelper(trKey(m_canDiscount ? u"pos.lineDiscountHelper"_s : u"pos.noDiscountPermission"_s));
    column->addWidget(m_discount);
    if (m_cafe) {
        m_note = registerField(kNote, new LabeledField(trKey(u"pos.cafe.itemNote"_s)));
        m_note->setHint(trKey(u"pos.cafe.itemNoteHint"_s));
        m_note->lineEdit()->setMaxLength(LineEditForm::kMaxNoteLength);
        m_note->setText(start.note);
        m_note->setDirectionFollowsText(true);
        column->addWidget(m_note);
    }
    reserveMessageSpace(1);
    if (withAddons) {
        m_price->setHelper(addonsPerUnitNote(m_line.addons));
    }

    m_cost = new QLabel(trKey(u"pos.costSummary"_s, {{u"cost"_s, formatMoney(m_line.costPrice)}}));
    m_cost->setFont(activeTheme().font(12, QFont::Normal));
    setStyleRole(m_cost, u"muted"_s);
    column->addWidget(m_cost);

    addButtonRow(trKey(u"pos.apply"_s), trKey(u"pos.cancel"_s));
    primaryButton()->setGlyph(IconGlyph::check);
    setSave(&controller, [this] { return save(); });
}

// m_note exists in café mode only, so its presence decides whether the form carries a note and is
// marked as a café form.
LineEditForm CartLineEditDialog::form() const
{
    LineEditForm form;
    form.quantity = m_quantity->text();
    form.unitPrice = m_price->text();
    form.discount = m_discount->text();
    form.canDiscount = m_canDiscount;
    if (m_note) {
        form.note = m_note->text();
        form.cafe = true;
    }
    return form;
}

// The note has no check here; its length is already limited by the field's maximum.
FieldErrors CartLineEditDialog::validate()
{
    const LineEditForm typed = form();
    return FieldErrors{{kQuantity, translated(typed.quantityCheck())},
        {kPrice, translated(typed.unitPriceCheck())}, {kDiscount, translated(typed.discountCheck())}};
}

QCoro::Task<bool> CartLineEditDialog::save()
{
    // Reading the values sits inside the try as well, so an AppException from it is reported the
    // same way as a refusal by the controller.
    try {
        const LineEditValues values = form().values();
        if (!m_controller) {
            co_return false;
        }
        m_controller->updateLine(m_index, values.discount, values.notes, values.unitPrice, values.qty);
    } catch (const AppException& refused) {
        // Under the field it is about as well, while the form is still open.
        notifyRefusal(trKey(u"pos.notify.editLineTitle"_s), refused.message(), refused.field());
        // False means the line was not saved, and the dialog stays open with what was typed.
        co_return false;
    }
    co_return true;
}

QCoro::Task<> openCartLineEditor(PosController& controller, int index, QWidget* parent)
{
    // The list is a copy, so the line taken from it does not depend on later changes to the cart.
    const QList<CartLine> lines = controller.cart.value();
    if (index < 0 || index >= lines.size()) {
        co_return;
    }
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    // Held weakly because the dialog may be deleted while the coroutine is suspended.
    const QPointer<CartLineEditDialog> dialog
        = new CartLineEditDialog(controller, index, lines.at(index), parent);
    co_await runDialog(QPointer<QDialog>(dialog.get()));
}

} // namespace zavod
