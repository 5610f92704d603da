#include "core/ui/character_filter.h"

#include <QLineEdit>

#include <algorithm>

namespace zavod {

CharacterFilter::CharacterFilter(const QString& allowed, QLineEdit* edit)
    : QValidator(edit)
    , m_edit(edit)
    , m_allowed(QRegularExpression::anchoredPattern(allowed))
    , m_accepted(edit->text())
{
    edit->setValidator(this);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
}

void CharacterFilter::setText(const QString& text)
{
    m_accepted = text;
    if (m_edit) {
        m_edit->setText(text);
    }
}

QValidator::State CharacterFilter::validate(QString& input, int& pos) const
{
    // What changed is what lies between the parts the old and new texts share at both ends.
    const qsizetype shorter = std::min(input.size(), m_accepted.size());
    qsizetype head = 0;
    while (head < shorter && input[head] == m_accepted[head]) {
        ++head;
    }
    qsizetype tail = 0;
    while (
        tail < shorter - head && input[input.size() - 1 - tail] == m_accepted[m_accepted.size() - 1 - tail]) {
        ++tail;
    }
    const QString inserted = input.mid(head, input.size() - head - tail);
    QString kept;
    for (const QChar c : inserted) {
        if (m_allowed.match(QString(c)).hasMatch()) {
            kept.append(c);
        }
    }
    if (kept.size() == inserted.size()) {
        return Acceptable;
    }
    const qsizetype dropped = inserted.size() - kept.size();
    input = input.left(head) + kept + input.right(tail);
    if (pos > head) {
        pos = int(std::max<qsizetype>(head, pos - dropped));
    }
    return Acceptable;
}

} // namespace zavod
