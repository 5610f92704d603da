#include "products/ui/option_value_input.h"

#include <QKeyEvent>
#include <QStyle>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Tighter than the form's own fields: these sit many to a row. The focused border is a pixel
// thicker, so its padding gives that pixel back.
const QString kDenseSheet = u"QLineEdit { padding: 4px 8px; } QLineEdit:focus { padding: 3px 7px; }"_s;

} // namespace

OptionValueInput::OptionValueInput(const QString& hint, QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(hint);
    setStyleSheet(kDenseSheet);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_onChange) {
            m_onChange(text);
        }
    });
}

void OptionValueInput::setNumeric(bool numeric)
{
    m_numeric = numeric;
    setInputMethodHints(numeric ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
}

void OptionValueInput::setError(bool error)
{
    if (m_error == error) {
        return;
    }
    m_error = error;
    setProperty("error", error);
    // The style sheet reads the property only when the widget is polished again.
    style()->unpolish(this);
    style()->polish(this);
}

void OptionValueInput::setTextIfDifferent(const QString& shown)
{
    if (text() != shown) {
        setText(shown);
    }
}

void OptionValueInput::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_onFocus) {
        m_onFocus(true);
    }
}

void OptionValueInput::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_onFocus) {
        m_onFocus(false);
    }
}

void OptionValueInput::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_onSubmit) {
        event->accept();
        m_onSubmit(text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace zavod
