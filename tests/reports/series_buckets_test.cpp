/*
 * Checks which bucket keys fillSeriesBuckets returns for a range of hours, days or months, and
 * when it stops filling the range and returns the keys found in the data instead. A table of
 * ranges covers both sides of each limit, and a second test compares a whole list of days. Two
 * helpers turn plain dates into the start and end of a local day.
 */
#include "core/formatting.h"
#include "reports/series_buckets.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

namespace zavod::test {
namespace {

using namespace Qt::StringLiterals;

// Starts from noon, a local time that clock changes leave alone, whereas midnight itself can be
// missing on some days.
QDateTime from(const QDate& day)
{
    return startOfDay(QDateTime(day, QTime(12, 0)));
}

QDateTime to(const QDate& day)
{
    return endOfDay(QDateTime(day, QTime(12, 0)));
}

TEST(SeriesBuckets, FillsTheRangeOrFallsBackToTheDataKeys)
{
    // Newest first, so the fallback rows also show that data keys come back sorted.
    const QStringList seen{u"2024-03-15"_s, u"2024-03-02"_s};
    // The limits count both ends of the range. 2024 has 366 days, so 1 January 2024 to 1 January
    // 2025 gives 367 keys, and one more day falls back to `seen`. January 2014 to January 2024 is
    // 10 * 12 + 1 = 121 months, and February makes 122. That last row repeats 2020-05, so three
    // data keys must give two.
    const struct {
        const char* name;
        ReportBucket bucket;
        QDateTime from;
        QDateTime to;
        QStringList seen;
        qsizetype size;
        QString first;
        QString last;
    } cases[] = {
        {"31 March days", ReportBucket::day, from(QDate(2024, 3, 1)), to(QDate(2024, 3, 31)),
            {u"2024-03-15"_s}, 31, u"2024-03-01"_s, u"2024-03-31"_s},
        {"one day", ReportBucket::day, from(QDate(2024, 3, 10)), to(QDate(2024, 3, 10)), {}, 1,
            u"2024-03-10"_s, u"2024-03-10"_s},
        {"over a clock change", ReportBucket::day, from(QDate(2024, 3, 9)), to(QDate(2024, 3, 11)), {}, 3,
            u"2024-03-09"_s, u"2024-03-11"_s},
        {"24 hours whatever the data", ReportBucket::hour, from(QDate(2024, 3, 1)), to(QDate(2024, 3, 3)),
            {u"07"_s}, 24, u"00"_s, u"23"_s},
        {"367 calendar days are filled", ReportBucket::day, from(QDate(2024, 1, 1)), to(QDate(2025, 1, 1)),
            {}, 367, u"2024-01-01"_s, u"2025-01-01"_s},
        {"368 calendar days give the data keys", ReportBucket::day, from(QDate(2024, 1, 1)),
            to(QDate(2025, 1, 2)), seen, 2, u"2024-03-02"_s, u"2024-03-15"_s},
        {"reversed days give the data keys", ReportBucket::day, from(QDate(2024, 3, 20)),
            to(QDate(2024, 3, 1)), seen, 2, u"2024-03-02"_s, u"2024-03-15"_s},
        {"twelve months", ReportBucket::month, from(QDate(2023, 6, 1)), to(QDate(2024, 5, 17)), {}, 12,
            u"2023-06"_s, u"2024-05"_s},
        {"121 months are filled", ReportBucket::month, from(QDate(2014, 1, 1)), to(QDate(2024, 1, 31)), {},
            121, u"2014-01"_s, u"2024-01"_s},
        {"122 months give the data keys", ReportBucket::month, from(QDate(2014, 1, 1)), to(QDate(2024, 2, 1)),
            {u"2020-05"_s, u"2016-01"_s, u"2020-05"_s}, 2, u"2016-01"_s, u"2020-05"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList keys = fillSeriesBuckets(c.bucket, c.from, c.to, c.seen);
        // Stops the test on a wrong size, because first() and last() below must not be called on
        // an empty list.
        ASSERT_EQ(keys.size(), c.size);
        EXPECT_EQ(keys.first(), c.first);
        EXPECT_EQ(keys.last(), c.last);
        EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << "no key twice";
    }
}

// Days step by the calendar: month ends and leap days are neither skipped nor repeated.
TEST(SeriesBuckets, DaysFollowTheCalendar)
{
    const QStringList keys
        = fillSeriesBuckets(ReportBucket::day, from(QDate(2024, 2, 27)), to(QDate(2024, 3, 2)), {});
    EXPECT_EQ(keys,
        (QStringList{u"2024-02-27"_s, u"2024-02-28"_s, u"2024-02-29"_s, u"2024-03-01"_s, u"2024-03-02"_s}));
    // These strftime patterns give text of the same shape as the keys above, such as 07,
    // 2024-03-15 and 2024-03.
    EXPECT_EQ(bucketFormat(ReportBucket::hour), u"%H"_s);
    EXPECT_EQ(bucketFormat(ReportBucket::day), u"%Y-%m-%d"_s);
    EXPECT_EQ(bucketFormat(ReportBucket::month), u"%Y-%m"_s);
}

} // namespace
} // namespace zavod::test
