/*
 * Keeps the texts of the count fields, the counts they give and the total in step. Each edit or
 * reset updates the maps, recomputes the total from scratch and only then calls the owner, who
 * therefore sees finished state.
 */
#include "shifts/denomination_counter_state.h"

#include <algorithm>
#include <utility>

namespace zavod {

DenominationCounterState::DenominationCounterState(
    QList<qint64> denominations, TotalChanged onTotal, const Counts& initialCounts)
    : m_denominations(std::move(denominations))
    , m_onTotal(std::move(onTotal))
{
    // Walking the listed denominations, not the given counts, is what drops unknown ones; a
    // missing count reads as 0 and is skipped too.
    for (const qint64 denomination : std::as_const(m_denominations)) {
        const qint64 count = initialCounts.value(denomination);
        if (count > 0) {
            m_counts.insert(denomination, count);
            m_texts.insert(denomination, QString::number(count));
        }
    }
    recount();
}

void DenominationCounterState::setText(qint64 denomination, const QString& text)
{
    if (!m_denominations.contains(denomination)) {
        return;
    }
    // The text is kept even when it gives no count, so the field can show what was typed while its
    // amount is 0.
    m_texts.insert(denomination, text);
    bool isNumber = false;
    const qint64 count = text.trimmed().toLongLong(&isNumber);
    if (isNumber && count > 0) {
        m_counts.insert(denomination, count);
    } else {
        m_counts.remove(denomination);
    }
    recount();
    if (m_onTotal) {
        m_onTotal(m_total);
    }
}

void DenominationCounterState::reset()
{
    m_counts.clear();
    m_texts.clear();
    recount();
    if (m_onTotal) {
        m_onTotal(0);
    }
}

bool DenominationCounterState::isAcceptedText(const QString& text)
{
    if (text.size() > kMaxCountDigits) {
        return false;
    }
    // Compares with ASCII digits because QChar::isDigit would also accept digits of other scripts.
    // Empty text passes, so a field can be cleared.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void DenominationCounterState::recount()
{
    m_total = 0;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it) {
        // Three of 500 and two of 1000 give 1500 + 2000 = 3500.
        m_total += it.key() * it.value();
    }
}

} // namespace zavod
