/*
 * Asks for a name and then parks the cart under it, in that order. The dialog itself never touches
 * the controller: it checks and returns a label, and openHoldOrderDialog() starts the hold after
 * an accepted close.
 */
#include "pos/ui/hold_order_dialog.h"

#include "core/clock.h"
#include "core/translations.h"
#include "core/ui/dialog_runner.h"
#include "core/ui/labeled_field.h"
#include "core/ui/outside_click_closer.h"
#include "pos/held_order_label.h"
#include "pos/pos_controller.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kLabel = u"label"_s;

} // namespace

// The field starts with a label made from the current local time, so it can be accepted without
// typing.
HoldOrderDialog::HoldOrderDialog(QWidget* parent)
    : FormDialog(trKey(u"pos.holdOrderTitle"_s), parent)
{
    new OutsideClickCloser(this);
    QVBoxLayout* column = addForm(kContentWidth, 12);
    m_label = registerField(kLabel, new LabeledField(trKey(u"pos.referenceName"_s)));
    m_label->setHint(trKey(u"pos.referenceNameHint"_s));
    m_label->setDirectionFollowsText(true);
    m_label->setText(defaultHeldOrderLabel(Clock::current().now().toLocalTime().time()));
    column->addWidget(m_label);
    reserveMessageSpace(1);
    addButtonRow(trKey(u"pos.hold"_s), trKey(u"pos.cancel"_s));
    // The hold runs once the dialog has closed, so accepting needs nothing more.
    setSave(this, [] { return []() -> QCoro::Task<bool> { co_return true; }(); });
}

// Trimmed on each call: "  Table 4 " gives "Table 4".
QString HoldOrderDialog::label() const
{
    return m_label->text().trimmed();
}

// The check returns a translation key or nothing; the key becomes the message shown at the field.
FieldErrors HoldOrderDialog::validate()
{
    const std::optional<QString> key = heldOrderLabelCheck(m_label->text());
    return FieldErrors{{kLabel, key ? std::optional(trKey(*key)) : std::nullopt}};
}

QCoro::Task<> openHoldOrderDialog(PosController& controller, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<PosController> till(&controller);
    const QPointer<HoldOrderDialog> dialog = new HoldOrderDialog(parent);
    // The label is read while the dialog still exists. Any other way of closing gives no label,
    // and so no hold.
    const std::optional<QString> label = co_await runDialog(dialog, [](HoldOrderDialog& shown, int code) {
        return code == QDialog::Accepted ? std::optional<QString>(shown.label()) : std::nullopt;
    });
    // The controller may have gone while the dialog was open.
    if (label && till) {
        co_await till->holdOrder(*label);
    }
}

} // namespace zavod
