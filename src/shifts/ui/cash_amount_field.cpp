/*
 * Builds a line edit with a money prefix and a character filter and hands it back inside a
 * labelled field.
 */
#include "shifts/ui/cash_amount_field.h"

#include "core/money.h"
#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "shifts/ui/prefixed_line_edit.h"

#include <QRegularExpressionValidator>

namespace zavod {

using namespace Qt::StringLiterals;

LabeledField* makeCashAmountField(const QString& label)
{
    auto* edit = new PrefixedLineEdit;
    edit->setPrefix(currentMoneySettings().symbol + u' ');
    edit->setPlaceholderText(trKey(u"shifts.amountHint"_s));
    // Checks characters only, so empty text and "1,2.3" both pass. The edit is its parent because
    // setValidator takes no ownership.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return new LabeledField(label, edit, nullptr);
}

} // namespace zavod
