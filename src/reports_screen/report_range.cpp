/*
 * Turns a chosen range preset into local instants, picks the bucket size for a pair of instants
 * and supplies the translated texts that name ranges, tabs and nameless rows. The current time
 * comes in as an argument, so nothing here reads the clock. Bounds are worked out on calendar
 * dates first and become instants only at the end; reportBucketFor() goes back to calendar dates
 * before it compares.
 */
#include "reports_screen/report_range.h"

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

// Both limits are compared with daysTo(), which is 0 within one day, so 1 admits two calendar days
// and 92 admits 93.
constexpr qint64 kMaxHourDays = 1;
constexpr qint64 kMaxDayDays = 92;

} // namespace

const QList<ReportRangePreset>& reportRangePresets()
{
    // Built on the first call and shared by reference afterwards. The list is separate from the
    // enum, so a new preset shows up in reportPresetMenu() only once it is added here too.
    static const QList<ReportRangePreset> presets{ReportRangePreset::today, ReportRangePreset::yesterday,
        ReportRangePreset::thisWeek, ReportRangePreset::thisMonth, ReportRangePreset::last7Days,
        ReportRangePreset::last30Days, ReportRangePreset::thisYear, ReportRangePreset::custom};
    return presets;
}

std::pair<QDateTime, QDateTime> reportRangeBounds(
    ReportRangePreset preset, const std::optional<DateRange>& customRange, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    QDate first = today;
    QDate last = today;
    switch (preset) {
    case ReportRangePreset::today:
        break;
    case ReportRangePreset::yesterday:
        first = last = today.addDays(-1);
        break;
    case ReportRangePreset::thisWeek:
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so weeks start on Monday: a
        // Wednesday (3) goes back two days, a Monday none.
        first = today.addDays(1 - today.dayOfWeek());
        break;
    case ReportRangePreset::thisMonth:
        first = QDate(today.year(), today.month(), 1);
        break;
    case ReportRangePreset::last7Days:
        // Today is one of the seven days, hence six back; the 30-day range goes back 29 for the
        // same reason.
        first = today.addDays(-6);
        break;
    case ReportRangePreset::last30Days:
        first = today.addDays(-29);
        break;
    case ReportRangePreset::thisYear:
        first = QDate(today.year(), 1, 1);
        break;
    case ReportRangePreset::custom:
        // Missing or invalid custom days leave both dates on today.
        if (customRange && customRange->start.isValid() && customRange->end.isValid()) {
            first = customRange->start;
            last = customRange->end;
        }
        break;
    }
    // For the presets that run up to the present, `last` is still today, so the upper bound is the
    // end of today and not the moment of `now`.
    return {startOfDay(middayOf(first)), endOfDay(middayOf(last))};
}

ReportBucket reportBucketFor(const QDateTime& from, const QDateTime& to)
{
    // The time of day drops out here. Two neighbouring days give 1 and hours, the whole of March
    // gives 30 and days, a full year gives at least 364 and months.
    const qint64 days = from.toLocalTime().date().daysTo(to.toLocalTime().date());
    if (days <= kMaxHourDays) {
        return ReportBucket::hour;
    }
    return days <= kMaxDayDays ? ReportBucket::day : ReportBucket::month;
}

QString rangePresetLabel(ReportRangePreset preset)
{
    switch (preset) {
    case ReportRangePreset::today:
        return trKey(u"reports.rangeToday"_s);
    case ReportRangePreset::yesterday:
        return trKey(u"reports.rangeYesterday"_s);
    case ReportRangePreset::thisWeek:
        return trKey(u"reports.rangeThisWeek"_s);
    case ReportRangePreset::thisMonth:
        return trKey(u"reports.rangeThisMonth"_s);
    case ReportRangePreset::last7Days:
        return trKey(u"reports.rangeLast7Days"_s);
    case ReportRangePreset::last30Days:
        return trKey(u"reports.rangeLast30Days"_s);
    case ReportRangePreset::thisYear:
        return trKey(u"reports.rangeThisYear"_s);
    case ReportRangePreset::custom:
        break;
    }
    // `custom` breaks out of the switch to this return, which also gives the function a result for
    // a value outside the enum.
    return trKey(u"reports.rangeCustom"_s);
}

QString reportRangeLabel(ReportRangePreset preset, const std::optional<DateRange>& customRange)
{
    if (preset == ReportRangePreset::custom && customRange) {
        return formatDate(middayOf(customRange->start)) + u" \u2013 "_s
            + formatDate(middayOf(customRange->end));
    }
    return rangePresetLabel(preset);
}

QString categoryDisplayName(const std::optional<QString>& name)
{
    if (!name || name->isEmpty()) {
        return trKey(u"reports.uncategorized"_s);
    }
    return *name;
}

QString cashierDisplayName(const std::optional<QString>& name)
{
    if (!name || name->isEmpty()) {
        return trKey(u"reports.unknownName"_s);
    }
    return *name;
}

QString reportTabLabel(ReportTab tab)
{
    switch (tab) {
    case ReportTab::sales:
        return trKey(u"reports.tabSales"_s);
    case ReportTab::profit:
        return trKey(u"reports.tabProfit"_s);
    case ReportTab::inventory:
        return trKey(u"reports.tabInventory"_s);
    case ReportTab::expenses:
        return trKey(u"reports.tabExpenses"_s);
    case ReportTab::customers:
        return trKey(u"reports.tabCustomers"_s);
    case ReportTab::suppliers:
        break;
    }
    return trKey(u"reports.tabSuppliers"_s);
}

QList<ReportPresetMenuEntry> reportPresetMenu(ReportRangePreset current)
{
    QList<ReportPresetMenuEntry> entries;
    for (const ReportRangePreset preset : reportRangePresets()) {
        entries.append({preset, rangePresetLabel(preset), preset == current});
    }
    return entries;
}

DateRangeRequest customRangeRequest(const std::optional<DateRange>& customRange, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    DateRangeRequest request;
    // In 2025 the picker spans 1 January 2020 to 31 December 2026.
    request.first = QDate(today.year() - 5, 1, 1);
    request.last = QDate(today.year() + 1, 12, 31);
    // The fallback covers the same days as the last7Days preset: today and the six before it.
    request.initial = customRange.value_or(DateRange{today.addDays(-6), today});
    request.helpText = trKey(u"reports.selectDateRange"_s);
    return request;
}

} // namespace zavod
