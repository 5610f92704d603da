#pragma once

#include "core/dialog_service.h"
#include "reports/sales_stats.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace zavod {

// The six report tabs, in the order of the tab strip.
enum class ReportTab { sales, profit, inventory, expenses, customers, suppliers };

// The ranges the range chip offers, in the order of its menu.
enum class ReportRangePreset {
    today,
    yesterday,
    thisWeek,
    thisMonth,
    last7Days,
    last30Days,
    thisYear,
    custom
};

// Every preset, in menu order.
const QList<ReportRangePreset>& reportRangePresets();

// (start of the first local day, end of the last local day) of `preset` at `now`. Days are
// counted back by calendar date, so a clock change never moves a range onto the wrong day;
// `custom` covers `customRange`, or today without one.
std::pair<QDateTime, QDateTime> reportRangeBounds(
    ReportRangePreset preset, const std::optional<DateRange>& customRange, const QDateTime& now);
// By the calendar days from the local day of `from` to that of `to`: one or two days by hour,
// 3 to 93 by day, more by month.
ReportBucket reportBucketFor(const QDateTime& from, const QDateTime& to);

// The translated label of a preset's menu entry.
QString rangePresetLabel(ReportRangePreset preset);
// The custom days as "dd/MM/yyyy – dd/MM/yyyy" when the preset is custom and days are set, else
// the preset's label.
QString reportRangeLabel(ReportRangePreset preset, const std::optional<DateRange>& customRange);
// The name, or the translated "reports.uncategorized" when there is none or it is empty.
QString categoryDisplayName(const std::optional<QString>& name);
// The name, or the translated "reports.unknownName" when there is none or it is empty.
QString cashierDisplayName(const std::optional<QString>& name);
// The translated name of a tab.
QString reportTabLabel(ReportTab tab);

// One entry of the range chip's menu.
struct ReportPresetMenuEntry {
    ReportRangePreset preset = ReportRangePreset::today;
    QString label;
    bool current = false; // drawn with a check mark; the others keep its indent
};
// The eight presets in menu order, `current` marked.
QList<ReportPresetMenuEntry> reportPresetMenu(ReportRangePreset current);

// The date-range picker for a custom range at `now`: from 1 January five years back to 31
// December of next year, starting on `customRange` or, without one, on the last seven days.
DateRangeRequest customRangeRequest(const std::optional<DateRange>& customRange, const QDateTime& now);

} // namespace zavod
