/*
 * Keeps the two ends of a statement period in order by moving the end that was not picked.
 */
#include "customers/customer_statement_dialog_state.h"

namespace zavod {

CustomerStatementDialogState::CustomerStatementDialogState(const QDateTime& now)
    : m_to(now)
{
    const QDate today = now.toLocalTime().date();
    m_from = QDate(today.year(), today.month(), 1).startOfDay(Qt::LocalTime);
}

void CustomerStatementDialogState::pickFrom(const QDate& day)
{
    if (m_busy || !day.isValid()) {
        return;
    }
    m_from = day.startOfDay(Qt::LocalTime);
    // With the end on 15 March, picking 20 March sets both ends to 20 March at midnight.
    if (m_to < m_from) {
        m_to = m_from;
    }
}

void CustomerStatementDialogState::pickTo(const QDate& day)
{
    if (m_busy || !day.isValid()) {
        return;
    }
    m_to = day.startOfDay(Qt::LocalTime);
    if (m_from > m_to) {
        m_from = m_to;
    }
}

} // namespace zavod
