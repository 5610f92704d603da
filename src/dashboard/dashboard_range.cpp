/*
 * Turns a chosen range into a pair of instants, and into the key, name or label that shows it. The
 * bounds are worked out on local calendar dates first and become instants only at the end, through
 * noon of the day for every date except today's end. Nothing is stored: the caller passes the
 * current time, so the same preset moves on when the day changes.
 */
#include "dashboard/dashboard_range.h"

#include "core/formatting.h"
#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Noon keeps a date away from a clock change when it is turned into an instant.
QDateTime middayOf(const QDate& day)
{
    return QDateTime(day, QTime(12, 0));
}

} // namespace

std::pair<QDateTime, QDateTime> dashboardRangeBounds(
    DashboardRange range, const std::optional<DateRange>& customRange, const QDateTime& now)
{
    // `now` may be given in another time zone; the day that counts is the local one.
    const QDate today = now.toLocalTime().date();
    // Calendar days rather than spans of 24 hours, so that a week with a clock change still
    // starts on the right day.
    QDate start = today;
    switch (range) {
    case DashboardRange::today:
        break;
    case DashboardRange::last7Days:
        // Today is one of the seven days: on 10 March the range starts on 4 March. The 30-day
        // range subtracts 29 for the same reason.
        start = today.addDays(-6);
        break;
    case DashboardRange::thisMonth:
        start = QDate(today.year(), today.month(), 1);
        break;
    case DashboardRange::last30Days:
        start = today.addDays(-29);
        break;
    case DashboardRange::thisYear:
        start = QDate(today.year(), 1, 1);
        break;
    case DashboardRange::custom:
        // With no custom days, or with an invalid date at either end, the range falls through to
        // today.
        if (customRange && customRange->start.isValid() && customRange->end.isValid()) {
            return {startOfDay(middayOf(customRange->start)), endOfDay(middayOf(customRange->end))};
        }
        break;
    }
    return {startOfDay(middayOf(start)), endOfDay(now)};
}

QString dashboardRangeKey(DashboardRange range)
{
    switch (range) {
    case DashboardRange::today:
        return u"dashboard.range.today"_s;
    case DashboardRange::last7Days:
        return u"dashboard.range.last7Days"_s;
    case DashboardRange::thisMonth:
        return u"dashboard.range.thisMonth"_s;
    case DashboardRange::last30Days:
        return u"dashboard.range.last30Days"_s;
    case DashboardRange::thisYear:
        return u"dashboard.range.thisYear"_s;
    case DashboardRange::custom:
        break;
    }
    return u"dashboard.range.custom"_s;
}

QString dashboardRangeName(DashboardRange range)
{
    // The custom range has two texts: the menu entry uses the key from `dashboardRangeKey`, the
    // name uses its own key. The presets use one key for both.
    return trKey(
        range == DashboardRange::custom ? u"dashboard.range.customLabel"_s : dashboardRangeKey(range));
}

QString dashboardRangeLabel(DashboardRange range, const std::optional<DateRange>& customRange)
{
    if (range == DashboardRange::custom && customRange) {
        return formatDate(middayOf(customRange->start)) + u" \u2013 "_s
            + formatDate(middayOf(customRange->end));
    }
    return dashboardRangeName(range);
}

} // namespace zavod
