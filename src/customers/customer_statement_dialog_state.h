#pragma once

#include <QDate>
#include <QDateTime>

namespace zavod {

// The period of the statement dialog, kept in order: a picked start after the end moves the end
// to it, a picked end before the start moves the start to it. Picked days stand for their local
// midnight. No state beyond the two ends and the busy flag; UI thread.
class CustomerStatementDialogState {
public:
    // The range the date pickers offer: 1 January 2000 to 1 January 2100.
    static QDate firstDay() { return QDate(2000, 1, 1); }
    static QDate lastDay() { return QDate(2100, 1, 1); }

    // From the first day of `now`'s month at local midnight to `now`.
    explicit CustomerStatementDialogState(const QDateTime& now);

    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

    // Both ignored while busy.
    void pickFrom(const QDate& day);
    void pickTo(const QDate& day);

private:
    QDateTime m_from;
    QDateTime m_to;
    bool m_busy = false;
};

} // namespace zavod
