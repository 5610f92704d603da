/*
 * Wraps a line edit with a label and two notes beneath it, a helper and an error, of which at most
 * one is shown. Setters store their text and then go through one routine that decides which note
 * is visible. A second routine, run on each text change, can turn the edit to match the direction
 * of its content.
 */
#include "users/ui/labeled_field.h"

#include "core/text_direction.h"
#include "core/ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

LabeledField::LabeledField(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = activeTheme();
    m_label = new QLabel(label);
    m_label->setFont(theme.font(theme.textField.labelTextSize, QFont::Medium));
    m_edit = new QLineEdit;
    m_edit->setFont(theme.font(14));
    m_helper = new QLabel;
    m_helper->setWordWrap(true);
    m_helper->setFont(theme.font(12));
    setStyleRole(m_helper, u"muted"_s);
    m_helper->hide();
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(u"fieldError"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(theme.font(12));
    m_errorLabel->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_label);
    column->addWidget(m_edit);
    column->addWidget(m_helper);
    column->addWidget(m_errorLabel);

    // textEdited fires for typing only, so listeners are not told of setText(). The direction
    // listens to textChanged instead, which covers both.
    connect(m_edit, &QLineEdit::textEdited, this, &LabeledField::textEdited);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { updateDirection(); });
}

QString LabeledField::text() const
{
    return m_edit->text();
}

void LabeledField::setText(const QString& text)
{
    m_edit->setText(text);
}

void LabeledField::setHint(const QString& hint)
{
    m_edit->setPlaceholderText(hint);
}

void LabeledField::setHelper(const QString& helper)
{
    m_helper->setText(helper);
    updateNotes();
}

QString LabeledField::helper() const
{
    return m_helper->text();
}

// Passing nullopt removes the error. An empty string still counts as one: the edit is marked and
// the helper stays hidden.
void LabeledField::setError(const std::optional<QString>& error)
{
    m_error = error;
    m_errorLabel->setText(error.value_or(QString()));
    m_errorLabel->setStyleSheet(u"color: %1;"_s.arg(cssColor(activeTheme().scheme.error)));
    m_edit->setProperty("error", error.has_value());
    // The style sheet reads the property only when the widget is polished again.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    updateNotes();
}

void LabeledField::setSecret(bool secret)
{
    m_edit->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
}

void LabeledField::setNumeric(bool numeric)
{
    m_edit->setInputMethodHints(numeric ? Qt::ImhDigitsOnly : Qt::ImhNone);
}

// Switching this on applies to the present text at once; switching it off stops further updates
// and leaves the edit in its last direction.
void LabeledField::setDirectionFollowsText(bool follow)
{
    m_followText = follow;
    updateDirection();
}

void LabeledField::updateDirection()
{
    if (!m_followText) {
        return;
    }
    // The fallback is this widget's own direction, not the edit's, so clearing the text does not
    // keep the direction of what was there before.
    m_edit->setLayoutDirection(textDirectionOf(m_edit->text()).value_or(layoutDirection()));
}

void LabeledField::updateNotes()
{
    m_errorLabel->setVisible(m_error.has_value());
    // The helper keeps its text while an error covers it, so it comes back once the error is
    // removed.
    m_helper->setVisible(!m_error && !m_helper->text().isEmpty());
}

} // namespace zavod
