/*
 * Checks how a named report range becomes a first and a last instant, which bucket size follows
 * from them, and what the range menu and the date picker show. Each calculation gets a fixed "now"
 * as an argument, so the results do not depend on the day the tests run. The cases write that
 * moment in local time, since calendar days are local days, and convert it to UTC for the call.
 */
#include "core/formatting.h"
#include "core/translations.h"
#include "reports_screen/report_range.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QDateTime localAt(const QDate& day, const QTime& time)
{
    return QDateTime(day, time);
}

// Noon lies well inside the day, away from midnight and from the night hours in which clocks
// usually change, so startOfDay and endOfDay get a moment that is clearly on that date.
QDateTime noon(const QDate& day)
{
    return QDateTime(day, QTime(12, 0));
}

// The clock on the days where a range goes wrong first: a Sunday, a Monday, the 1st, 1 January
// and the two days of the clock changes (and the mornings after them), in local time.
TEST(ReportRangeBounds, EveryPresetCoversItsCalendarDays)
{
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    // Weeks start on Monday: for Sunday 15 March the week began on the 9th. The rolling ranges
    // count today as one of their days, so last7Start is 6 days back (also the 9th) and
    // last30Start is 29 days back, 14 February.
    struct Case {
        const char* what;
        QDateTime now;
        QDate yesterday, weekStart, monthStart, last7Start, last30Start, yearStart;
    };
    const Case cases[] = {
        {"a Sunday", localAt(QDate(2026, 3, 15), QTime(12, 0)), QDate(2026, 3, 14), QDate(2026, 3, 9),
            QDate(2026, 3, 1), QDate(2026, 3, 9), QDate(2026, 2, 14), QDate(2026, 1, 1)},
        {"a Monday", localAt(QDate(2026, 3, 16), QTime(9, 0)), QDate(2026, 3, 15), QDate(2026, 3, 16),
            QDate(2026, 3, 1), QDate(2026, 3, 10), QDate(2026, 2, 15), QDate(2026, 1, 1)},
        {"the 1st", localAt(QDate(2026, 4, 1), QTime(8, 0)), QDate(2026, 3, 31), QDate(2026, 3, 30),
            QDate(2026, 4, 1), QDate(2026, 3, 26), QDate(2026, 3, 3), QDate(2026, 1, 1)},
        {"1 January", localAt(QDate(2026, 1, 1), QTime(10, 0)), QDate(2025, 12, 31), QDate(2025, 12, 29),
            QDate(2026, 1, 1), QDate(2025, 12, 26), QDate(2025, 12, 3), QDate(2026, 1, 1)},
        {"the spring change", localAt(QDate(2026, 3, 8), QTime(12, 0)), QDate(2026, 3, 7), QDate(2026, 3, 2),
            QDate(2026, 3, 1), QDate(2026, 3, 2), QDate(2026, 2, 7), QDate(2026, 1, 1)},
        {"just after the spring change's day", localAt(QDate(2026, 3, 9), QTime(0, 30)), QDate(2026, 3, 8),
            QDate(2026, 3, 9), QDate(2026, 3, 1), QDate(2026, 3, 3), QDate(2026, 2, 8), QDate(2026, 1, 1)},
        {"late on the autumn change", localAt(QDate(2026, 11, 1), QTime(23, 30)), QDate(2026, 10, 31),
            QDate(2026, 10, 26), QDate(2026, 11, 1), QDate(2026, 10, 26), QDate(2026, 10, 3),
            QDate(2026, 1, 1)},
        {"just after the autumn change's day", localAt(QDate(2026, 11, 2), QTime(0, 30)), QDate(2026, 11, 1),
            QDate(2026, 11, 2), QDate(2026, 11, 1), QDate(2026, 10, 27), QDate(2026, 10, 4),
            QDate(2026, 1, 1)},
    };
    for (const Case& c : cases) {
        const QDate today = c.now.date();
        // Only yesterday ends before today; this week, month and year stop at the end of today,
        // not at the end of the period. Custom without dates falls back to today.
        const struct {
            ReportRangePreset preset;
            QDate first;
            QDate last;
        } expected[] = {
            {ReportRangePreset::today, today, today},
            {ReportRangePreset::yesterday, c.yesterday, c.yesterday},
            {ReportRangePreset::thisWeek, c.weekStart, today},
            {ReportRangePreset::thisMonth, c.monthStart, today},
            {ReportRangePreset::last7Days, c.last7Start, today},
            {ReportRangePreset::last30Days, c.last30Start, today},
            {ReportRangePreset::thisYear, c.yearStart, today},
            {ReportRangePreset::custom, today, today},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(std::string(c.what) + ", " + rangePresetLabel(e.preset).toStdString());
            // The moment goes in as UTC, so the function has to find the local date itself. In a
            // zone behind UTC, 23:30 on 1 November is already 2 November in UTC, and using that
            // date would shift the range by a day.
            const auto [from, to] = reportRangeBounds(e.preset, std::nullopt, c.now.toUTC());
            EXPECT_EQ(from.toLocalTime().date(), e.first);
            EXPECT_EQ(from.toLocalTime().time(), QTime(0, 0));
            EXPECT_EQ(from, startOfDay(noon(e.first)));
            EXPECT_EQ(to, endOfDay(noon(e.last)));
            EXPECT_EQ(to.toLocalTime().date(), e.last);
        }
    }
    const DateRange custom{QDate(2025, 3, 1), QDate(2025, 3, 15)};
    // Given dates win over the clock: March 2025 comes back unchanged although now is a year
    // later.
    const auto [from, to] = reportRangeBounds(ReportRangePreset::custom, custom, cases[0].now.toUTC());
    EXPECT_EQ(from, startOfDay(noon(custom.start)));
    EXPECT_EQ(to, endOfDay(noon(custom.end)));
}

// Calendar days, not spans of 24 hours: a range over a clock change buckets as one elsewhere.
TEST(ReportRangeBounds, BucketsFollowTheCalendarDaysOfTheRange)
{
    const QDateTime now = localAt(QDate(2026, 11, 20), QTime(12, 0)).toUTC();
    // 4 May to 4 August is 28 + 30 + 31 + 4 = 93 days, the longest range still split by day; one
    // day more gives months. Two days over the autumn change last 49 hours and must stay hourly,
    // which a limit of 48 hours would break.
    const struct {
        const char* what;
        DateRange days;
        ReportBucket bucket;
    } cases[] = {
        {"1 day", {QDate(2026, 5, 4), QDate(2026, 5, 4)}, ReportBucket::hour},
        {"2 days", {QDate(2026, 5, 4), QDate(2026, 5, 5)}, ReportBucket::hour},
        {"3 days", {QDate(2026, 5, 4), QDate(2026, 5, 6)}, ReportBucket::day},
        {"93 days", {QDate(2026, 5, 4), QDate(2026, 8, 4)}, ReportBucket::day},
        {"94 days", {QDate(2026, 5, 4), QDate(2026, 8, 5)}, ReportBucket::month},
        {"2 days over the autumn change", {QDate(2026, 10, 31), QDate(2026, 11, 1)}, ReportBucket::hour},
        {"3 days over the spring change", {QDate(2026, 3, 7), QDate(2026, 3, 9)}, ReportBucket::day},
        {"93 days over the autumn change", {QDate(2026, 8, 2), QDate(2026, 11, 2)}, ReportBucket::day},
        {"94 days over the autumn change", {QDate(2026, 8, 1), QDate(2026, 11, 2)}, ReportBucket::month},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [from, to] = reportRangeBounds(ReportRangePreset::custom, c.days, now);
        EXPECT_EQ(reportBucketFor(from, to), c.bucket);
    }
    const auto today = reportRangeBounds(ReportRangePreset::today, std::nullopt, now);
    EXPECT_EQ(reportBucketFor(today.first, today.second), ReportBucket::hour);
    const auto yesterday = reportRangeBounds(ReportRangePreset::yesterday, std::nullopt, now);
    EXPECT_EQ(reportBucketFor(yesterday.first, yesterday.second), ReportBucket::hour);
    // 1 January to 20 November is 324 days, far beyond 93, so here the year is split by month.
    const auto year = reportRangeBounds(ReportRangePreset::thisYear, std::nullopt, now);
    EXPECT_EQ(reportBucketFor(year.first, year.second), ReportBucket::month);
}

TEST(ReportRangeTexts, LabelsMenuAndPicker)
{
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    const DateRange march{QDate(2025, 3, 1), QDate(2025, 3, 15)};
    EXPECT_EQ(reportRangeLabel(ReportRangePreset::custom, march), u"01/03/2025 \u2013 15/03/2025"_s);
    EXPECT_EQ(reportRangeLabel(ReportRangePreset::custom, std::nullopt), trKey(u"reports.rangeCustom"_s));
    // The dates count for the custom preset alone, so a range left over from it cannot change the
    // label of this week.
    EXPECT_EQ(reportRangeLabel(ReportRangePreset::thisWeek, march), trKey(u"reports.rangeThisWeek"_s));
    EXPECT_EQ(categoryDisplayName(std::nullopt), u"Uncategorized"_s);
    EXPECT_EQ(categoryDisplayName(QString()), u"Uncategorized"_s);
    EXPECT_EQ(categoryDisplayName(u"Drinks"_s), u"Drinks"_s);
    EXPECT_EQ(cashierDisplayName(QString()), u"Unknown"_s);

    const QList<ReportPresetMenuEntry> menu = reportPresetMenu(ReportRangePreset::last7Days);
    ASSERT_EQ(menu.size(), 8);
    for (int i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].preset, reportRangePresets()[i]);
        EXPECT_EQ(menu[i].label, rangePresetLabel(menu[i].preset));
        EXPECT_EQ(menu[i].current, menu[i].preset == ReportRangePreset::last7Days);
    }
    EXPECT_EQ(menu.first().preset, ReportRangePreset::today);
    EXPECT_EQ(menu.last().preset, ReportRangePreset::custom);

    // Half past midnight on 3 January covers two edges: in a zone ahead of UTC the UTC date is
    // still the 2nd, and the seven days offered first, 28 December to 3 January, cross the year.
    const QDateTime now = localAt(QDate(2026, 1, 3), QTime(0, 30)).toUTC();
    const DateRangeRequest fresh = customRangeRequest(std::nullopt, now);
    // The picker reaches from 1 January five years back to 31 December of next year: 2026 gives
    // 2021 and 2027.
    EXPECT_EQ(fresh.first, QDate(2021, 1, 1));
    EXPECT_EQ(fresh.last, QDate(2027, 12, 31));
    EXPECT_EQ(fresh.initial, (DateRange{QDate(2025, 12, 28), QDate(2026, 1, 3)}));
    EXPECT_EQ(fresh.helpText, trKey(u"reports.selectDateRange"_s));
    // A range already chosen is offered again as it stands, in place of the last seven days.
    EXPECT_EQ(customRangeRequest(march, now).initial, march);
}

} // namespace
} // namespace zavod
