/*
 * Narrows a labelled line edit to digits and dots and passes typing and Enter on to two callbacks,
 * either of which may be left unset.
 */
#include "inventory/ui/quantity_field.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace zavod {

using namespace Qt::StringLiterals;

QuantityField::QuantityField(const QString& label, bool focusOnShow, QWidget* parent)
    : LabeledField(label, parent)
    , m_focusOnShow(focusOnShow)
{
    QLineEdit* edit = lineEdit();
    // The pattern also accepts the empty text and repeated dots such as "1.2.3", so whoever reads
    // the field must still parse it and handle a failure.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.]*"_s), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Digits read left to right in either language.
    edit->setLayoutDirection(Qt::LeftToRight);
    connect(this, &LabeledField::textEdited, this, [this](const QString& text) {
        if (m_changed) {
            m_changed(text);
        }
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (m_submitted) {
            m_submitted();
        }
    });
}

void QuantityField::showEvent(QShowEvent* event)
{
    LabeledField::showEvent(event);
    if (m_focusOnShow) {
        // Cleared at the first show, so that later shows leave the focus where it is.
        m_focusOnShow = false;
        // After the page has taken the focus for itself on opening.
        QTimer::singleShot(0, lineEdit(), [edit = lineEdit()] { edit->setFocus(Qt::OtherFocusReason); });
    }
}

} // namespace zavod
