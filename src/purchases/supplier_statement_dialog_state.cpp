/*
 * Holds the dialog's period and busy flag and runs `changed` when a new busy value or an accepted
 * range is stored; a refused range leaves both the period and the listener alone.
 */
#include "purchases/supplier_statement_dialog_state.h"

#include <algorithm>

namespace zavod {

SupplierStatementDialogState::SupplierStatementDialogState(const QDateTime& now)
    : m_to(now)
{
    const QDate today = now.toLocalTime().date();
    m_from = QDate(today.year(), today.month(), 1).startOfDay(Qt::LocalTime);
}

void SupplierStatementDialogState::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        notify();
    }
}

DateRangeRequest SupplierStatementDialogState::rangeRequest(const QDate& today) const
{
    DateRangeRequest request;
    request.first = QDate(today.year() - 10, 1, 1);
    request.last = QDate(today.year() + 1, 1, 1);
    const QDate start = std::clamp(m_from.toLocalTime().date(), request.first, request.last);
    // With `start` as the lower bound the pair stays in order inside the picker's limits: for a
    // today in 2025, a start in 2012 becomes 1 January 2015, and an end in 2013 becomes that day
    // too.
    const QDate end = std::clamp(m_to.toLocalTime().date(), start, request.last);
    request.initial = DateRange{start, end};
    return request;
}

void SupplierStatementDialogState::pickRange(const std::optional<DateRange>& range)
{
    if (!range || !range->start.isValid() || !range->end.isValid() || range->end < range->start) {
        return;
    }
    m_from = range->start.startOfDay(Qt::LocalTime);
    m_to = range->end.startOfDay(Qt::LocalTime);
    notify();
}

void SupplierStatementDialogState::notify() const
{
    if (changed) {
        changed();
    }
}

} // namespace zavod
