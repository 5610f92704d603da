/*
 * Joins two buttons and a text field around a single quantity, m_qty. Button steps, typing, Return
 * and leaving the field go through change(), which stores what the callback gives back and updates
 * the buttons. Rewriting the text is a separate step, showQty(), left out during typing so that a
 * half-typed number is not replaced under the cursor.
 */
#include "sales/ui/return_qty_stepper.h"

#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "sales/return_dialog_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

ReturnQtyStepper::ReturnQtyStepper(double qty, double remaining, OnChanged onChanged, QWidget* parent)
    : QWidget(parent)
    , m_qty(qty)
    , m_remaining(remaining)
    , m_onChanged(std::move(onChanged))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_minus = new AppButton(u"\u2212"_s, AppButtonVariant::secondary);
    m_minus->setObjectName(u"returnQtyMinus"_s);
    m_plus = new AppButton(u"+"_s, AppButtonVariant::secondary);
    m_plus->setObjectName(u"returnQtyPlus"_s);
    m_field = new QLineEdit;
    m_field->setObjectName(u"returnQtyField"_s);
    m_field->setFixedWidth(kFieldWidth);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The pattern limits the characters, not the form: "1.2.3" passes, so parseReturnQty() still
    // has to judge the text.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.]*"_s), m_field));
    m_field->installEventFilter(this);
    row->addWidget(m_minus);
    row->addWidget(m_field);
    row->addWidget(m_plus);

    // textEdited is emitted for user input but not for setText(), so showQty() does not come back
    // through here. Text that gives no number counts as 0 meanwhile.
    connect(m_field, &QLineEdit::textEdited, this,
        [this](const QString& text) { change(parseReturnQty(text).value_or(0.0)); });
    updateButtons();
    showQty();
}

void ReturnQtyStepper::step(double delta)
{
    change(m_qty + delta);
    showQty();
}

void ReturnQtyStepper::change(double value)
{
    // Without a callback the value is clamped here: with 3 remaining, 5 becomes 3 and -0.5 becomes
    // 0.
    m_qty = m_onChanged ? m_onChanged(value) : std::clamp(value, 0.0, m_remaining);
    updateButtons();
}

void ReturnQtyStepper::showQty()
{
    m_field->setText(returnQtyText(m_qty));
    m_field->setCursorPosition(int(m_field->text().size()));
}

void ReturnQtyStepper::updateButtons()
{
    // A button without an action is disabled.
    m_minus->setOnPressed(m_qty > 0.0 ? std::function<void()>([this] { step(-1.0); }) : nullptr);
    // Plus stays active for a last part step: at 2.5 of 3 it asks for 3.5 and leaves the limiting
    // to change().
    m_plus->setOnPressed(m_qty < m_remaining ? std::function<void()>([this] { step(1.0); }) : nullptr);
}

bool ReturnQtyStepper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Return settles this quantity only; it must not submit the whole return.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                change(parseReturnQty(m_field->text()).value_or(0.0));
                showQty();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Text that gives no number leaves m_qty as it is here, whereas Return takes it as 0.
            // The event itself still reaches the field.
            if (const std::optional<double> typed = parseReturnQty(m_field->text())) {
                change(*typed);
            }
            showQty();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zavod
