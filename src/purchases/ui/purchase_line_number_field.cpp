/*
 * Builds the number input of one purchase line: a line edit that takes the free width, with an
 * optional muted suffix label after it. The character filter is given the first text, and what the
 * user types later goes out through `edited`.
 */
#include "purchases/ui/purchase_line_number_field.h"

#include "core/ui/character_filter.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace zavod {

using namespace Qt::StringLiterals;

PurchaseLineNumberField::PurchaseLineNumberField(
    const QString& initialText, const QString& allowed, const QString& suffix, QWidget* parent)
    : QWidget(parent)
{
    m_edit = new QLineEdit;
    m_edit->setObjectName(u"purchaseLineNumber"_s);
    m_edit->setFont(activeTheme().font(13));
    m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Numbers read left to right in either language.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setMinimumWidth(48);
    auto* filter = new CharacterFilter(allowed, m_edit);
    filter->setText(initialText);
    // `textEdited` stays silent when code sets the text, so only the user's own typing is reported
    // to the line.
    connect(m_edit, &QLineEdit::textEdited, this, &PurchaseLineNumberField::edited);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(m_edit, 1);
    if (!suffix.isEmpty()) {
        m_suffix = new QLabel(suffix);
        m_suffix->setFont(activeTheme().font(12));
        setStyleRole(m_suffix, u"muted"_s);
        row->addWidget(m_suffix);
    }
}

QString PurchaseLineNumberField::text() const
{
    return m_edit->text();
}

QString PurchaseLineNumberField::suffix() const
{
    // The label is made only for a non-empty suffix, so its pointer may be null.
    return m_suffix ? m_suffix->text() : QString();
}

} // namespace zavod
