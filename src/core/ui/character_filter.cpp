/*
 * Compares each text proposed for a line edit with the last one recorded, finds the span that was
 * inserted and strips the refused characters from it. The edit's signals run `remember`, which
 * records text, cursor and selection; `insertedPart` works from that record and `validate`
 * rewrites the proposal in place. The record must therefore describe the edit as it stood before
 * the change being validated.
 */
#include "core/ui/character_filter.h"

#include <QLineEdit>

#include <algorithm>

namespace zavod {

CharacterFilter::CharacterFilter(const QString& allowed, QLineEdit* edit)
    : QValidator(edit)
    , m_edit(edit)
    , m_allowed(QRegularExpression::anchoredPattern(allowed))
{
    edit->setValidator(this);
    remember();
    connect(edit, &QLineEdit::textChanged, this, &CharacterFilter::remember);
    connect(edit, &QLineEdit::cursorPositionChanged, this, &CharacterFilter::remember);
    connect(edit, &QLineEdit::selectionChanged, this, &CharacterFilter::remember);
}

void CharacterFilter::setText(const QString& text)
{
    // Recorded before the edit is touched: setting the text runs the validator, which passes a
    // text equal to `m_accepted` unfiltered.
    m_accepted = text;
    m_selectionStart = -1;
    m_cursor = int(text.size());
    if (m_edit) {
        m_edit->setText(text);
    }
}

void CharacterFilter::remember()
{
    if (!m_edit) {
        return;
    }
    m_accepted = m_edit->text();
    m_cursor = m_edit->cursorPosition();
    m_selectionStart = m_edit->hasSelectedText() ? m_edit->selectionStart() : -1;
    m_selectionLength = m_edit->hasSelectedText() ? m_edit->selectedText().size() : 0;
}

std::optional<std::pair<qsizetype, qsizetype>> CharacterFilter::insertedPart(const QString& input) const
{
    // Typing and pasting replace the selection, or insert at the cursor.
    const qsizetype head = m_selectionStart >= 0 ? m_selectionStart : m_cursor;
    const qsizetype replaced = m_selectionStart >= 0 ? m_selectionLength : 0;
    // With "1234" and the cursor at 2, typing "x" gives "12x34": head 2, tail 2, length 1.
    const qsizetype tail = m_accepted.size() - head - replaced;
    const qsizetype length = input.size() - head - tail;
    if (head >= 0 && tail >= 0 && length >= 0 && input.left(head) == m_accepted.left(head)
        && input.right(tail) == m_accepted.right(tail)) {
        return std::pair{head, length};
    }
    // Any other change (a deletion, an undo): what lies between the parts both texts share.
    const qsizetype shorter = std::min(input.size(), m_accepted.size());
    qsizetype same = 0;
    while (same < shorter && input[same] == m_accepted[same]) {
        ++same;
    }
    qsizetype sameTail = 0;
    // The bound keeps the shared end from overlapping the shared start: "11" grown to "111" gives
    // same 2, sameTail 0, inserted 1.
    while (sameTail < shorter - same
        && input[input.size() - 1 - sameTail] == m_accepted[m_accepted.size() - 1 - sameTail]) {
        ++sameTail;
    }
    const qsizetype inserted = input.size() - same - sameTail;
    if (inserted <= 0) {
        return std::nullopt;
    }
    return std::pair{same, inserted};
}

QValidator::State CharacterFilter::validate(QString& input, int& pos) const
{
    if (input == m_accepted) {
        return Acceptable;
    }
    const std::optional<std::pair<qsizetype, qsizetype>> part = insertedPart(input);
    if (!part) {
        return Acceptable;
    }
    const auto [head, length] = *part;
    QString kept;
    for (const QChar c : input.mid(head, length)) {
        if (m_allowed.match(QString(c)).hasMatch()) {
            kept.append(c);
        }
    }
    if (kept.size() == length) {
        return Acceptable;
    }
    const qsizetype dropped = length - kept.size();
    input = input.left(head) + kept + input.mid(head + length);
    if (pos > head) {
        // Pasting "a5b" after the "1" of "12" where only digits are allowed drops 2 characters, so
        // the cursor moves from 4 to 2, just behind the "5".
        pos = int(std::max<qsizetype>(head, pos - dropped));
    }
    return Acceptable;
}

} // namespace zavod
