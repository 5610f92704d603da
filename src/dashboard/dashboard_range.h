#pragma once

#include "core/dialog_service.h"

#include <QDateTime>

#include <optional>
#include <utility>

namespace zavod {

// The period the dashboard's range figures cover.
enum class DashboardRange { today, last7Days, thisMonth, last30Days, thisYear, custom };

// (start of the first local day, end of the last local day) of `range` at `now`: a preset ends
// today; `custom` covers `customRange`, or today without one.
std::pair<QDateTime, QDateTime> dashboardRangeBounds(
    DashboardRange range, const std::optional<DateRange>& customRange, const QDateTime& now);
// "Today", "Last 7 days", … in the interface language; "Custom range" for `custom`.
QString dashboardRangeName(DashboardRange range);
// The custom days as "dd/MM/yyyy – dd/MM/yyyy" when the range is custom and set, else its name.
QString dashboardRangeLabel(DashboardRange range, const std::optional<DateRange>& customRange);
// The translation key of a range's menu entry.
QString dashboardRangeKey(DashboardRange range);

} // namespace zavod
