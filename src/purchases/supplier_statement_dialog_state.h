#pragma once

#include "core/dialog_service.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>

namespace zavod {

// The period and the busy flag of the supplier statement dialog. The period starts as the first
// day of the current month at local midnight up to the present moment; a picked range stands for
// the local midnights of its days. `changed` runs after every change. UI thread.
class SupplierStatementDialogState {
public:
    explicit SupplierStatementDialogState(const QDateTime& now);

    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    // The range picker's request: the current period, days from 1 January ten years before the
    // year of `today` to 1 January of the year after it.
    DateRangeRequest rangeRequest(const QDate& today) const;
    // A chosen range replaces the period; nothing (a cancelled picker) or an invalid range keeps it.
    void pickRange(const std::optional<DateRange>& range);

    std::function<void()> changed;

private:
    void notify() const;

    QDateTime m_from;
    QDateTime m_to;
    bool m_busy = false;
};

} // namespace zavod
