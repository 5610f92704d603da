/*
 * Stacks a label, an input, a helper line and an error line in one column and keeps the two notes
 * in step. Each change to the helper, the error or the reserved room ends in updateNotes(), which
 * decides whether the helper shows and which note holds the spare height. Edits by the user clear
 * the error through signal connections, and a change of text re-evaluates the input's direction
 * when that is switched on.
 */
#include "core/ui/labeled_field.h"

#include "core/text_direction.h"
#include "core/ui/field_error_text.h"
#include "core/ui/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

LabeledField::LabeledField(const QString& label, QWidget* parent)
    : LabeledField(label, new QLineEdit, parent)
{
}

LabeledField::LabeledField(const QString& label, QWidget* input, QWidget* parent)
    : QWidget(parent)
    , m_input(input)
    , m_edit(qobject_cast<QLineEdit*>(input))
{
    const AppTheme& theme = activeTheme();
    m_label = new QLabel(label);
    m_label->setFont(theme.font(theme.textField.labelTextSize, QFont::Medium));
    m_input->setFont(theme.font(14));
    m_helper = new QLabel;
    m_helper->setWordWrap(true);
    m_helper->setFont(theme.font(12));
    setStyleRole(m_helper, u"muted"_s);
    m_helper->hide();
    m_error = new FieldErrorText(m_input);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Adding a widget makes this field its parent, so Qt deletes the label, the input and both
    // notes with the field.
    column->addWidget(m_label);
    column->addWidget(m_input);
    column->addWidget(m_helper);
    column->addWidget(m_error);

    // A message about the old value is wrong once the user has changed it.
    const auto clearError = [this] {
        if (error()) {
            setError(std::nullopt);
        }
    };
    if (m_edit) {
        // Cleared first, so a form that checks as the user types can show its new message.
        connect(m_edit, &QLineEdit::textEdited, this, clearError);
        connect(m_edit, &QLineEdit::textEdited, this, &LabeledField::textEdited);
        // Unlike textEdited, textChanged also fires for setText(), so a value set by the program
        // turns the input too.
        connect(m_edit, &QLineEdit::textChanged, this, [this] { updateDirection(); });
    } else if (auto* combo = qobject_cast<QComboBox*>(m_input)) {
        // QComboBox sends activated for the user's choice only; selecting an entry in code leaves
        // the error in place.
        connect(combo, &QComboBox::activated, this, clearError);
    }
}

QString LabeledField::text() const
{
    return m_edit ? m_edit->text() : QString();
}

void LabeledField::setText(const QString& text)
{
    if (m_edit) {
        m_edit->setText(text);
    }
}

void LabeledField::setLabel(const QString& label)
{
    m_label->setText(label);
}

void LabeledField::setHint(const QString& hint)
{
    if (m_edit) {
        m_edit->setPlaceholderText(hint);
    }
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

void LabeledField::setHelperAboveInput()
{
    // The cast holds because the constructor installs a QVBoxLayout. Index 1 is the slot between
    // the label and the input, and a second call puts the helper back in the same place.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->removeWidget(m_helper);
    column->insertWidget(1, m_helper);
    m_helperAbove = true;
    updateNotes();
}

void LabeledField::setError(const std::optional<QString>& error)
{
    m_error->setError(error);
    updateNotes();
}

std::optional<QString> LabeledField::error() const
{
    return m_error->error();
}

void LabeledField::setSecret(bool secret)
{
    if (m_edit) {
        m_edit->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    }
}

void LabeledField::setNumeric(bool numeric)
{
    m_input->setInputMethodHints(numeric ? Qt::ImhDigitsOnly : Qt::ImhNone);
}

void LabeledField::setDirectionFollowsText(bool follow)
{
    m_followText = follow;
    updateDirection();
}

void LabeledField::updateDirection()
{
    if (!m_followText || !m_edit) {
        return;
    }
    m_edit->setLayoutDirection(textDirectionOf(m_edit->text()).value_or(layoutDirection()));
}

void LabeledField::setReservedNoteLines(int lines)
{
    m_reservedLines = qMax(0, lines);
    // Room is counted in the helper's own font: 2 lines at a spacing of 15 px give 30 px.
    m_helper->setMinimumHeight(m_reservedLines * m_helper->fontMetrics().lineSpacing());
    updateNotes();
}

void LabeledField::updateNotes()
{
    const bool helper = (m_helperAbove || !m_error->error()) && !m_helper->text().isEmpty();
    // A helper below the input gives way to an error; above the input it stays. An empty helper is
    // hidden in both cases.
    m_helper->setVisible(helper);
    // The error line holds the reserved room while no helper sits below the input.
    m_error->setReservedLines(helper && !m_helperAbove ? 0 : m_reservedLines);
}

} // namespace zavod
