#include "core/ui/field_error_text.h"

#include "core/ui/theme.h"

#include <QEvent>
#include <QStyle>
#include <QVariant>

namespace zavod {

using namespace Qt::StringLiterals;

FieldErrorText::FieldErrorText(QWidget* input, QWidget* parent)
    : QLabel(parent)
    , m_input(input)
{
    setObjectName(u"fieldError"_s);
    setWordWrap(true);
    setFont(activeTheme().font(12));
    hide();
}

void FieldErrorText::setInput(QWidget* input)
{
    m_input = input;
    markInput();
}

void FieldErrorText::setError(const std::optional<QString>& error)
{
    m_error = error;
    setText(error.value_or(QString()));
    // Read at each change, so that a message shown after a theme switch takes the new colour.
    setStyleSheet(u"color: %1;"_s.arg(cssColor(activeTheme().scheme.error)));
    updateShown();
    markInput();
}

void FieldErrorText::setReservedLines(int lines)
{
    m_reservedLines = qMax(0, lines);
    setMinimumHeight(m_reservedLines * fontMetrics().lineSpacing());
    updateShown();
}

void FieldErrorText::updateShown()
{
    const bool shown = m_error.has_value() || m_reservedLines > 0;
    // Shown before it sits in a form, the line would open as a window of its own.
    if (shown && !parentWidget()) {
        return;
    }
    setVisible(shown);
}

void FieldErrorText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        updateShown();
    }
}

void FieldErrorText::markInput()
{
    if (!m_input || m_input->property("error").toBool() == m_error.has_value()) {
        return;
    }
    m_input->setProperty("error", m_error.has_value());
    // The style sheet reads the property only when the widget is polished again.
    m_input->style()->unpolish(m_input);
    m_input->style()->polish(m_input);
}

} // namespace zavod
