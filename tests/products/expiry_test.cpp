/*
 * Checks expiry dates from storage to display: a day is stored as the UTC instant of its local
 * midnight, read back as a day, counted against the current day, turned into a status or an SQL
 * condition, and worded for the user. The storage tests come first because the later ones build on
 * them: query bounds and stored dates must have the same text form to be compared. Many cases sit
 * on daylight saving changes, month ends and window edges, where counting in hours goes wrong.
 */
#include "core/clock.h"
#include "core/translations.h"
#include "products/expiry.h"
#include "products/product.h"
#include "support/table_cases.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

// Registered under UTC and under a zone west of UTC with daylight saving: every expectation here
// must hold in both, so the cases are written in local days and checked through their stored form.
// Days written in another zone read back as written while the two zones are less than 12 hours
// apart, which holds for the writers of the cases below and both zones of the run.

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QDateTime localTime(int year, int month, int day, int hour = 9, int minute = 30)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// The local day whose midnight a stored text names; fails the test when it is not a local midnight.
QDate localMidnightDay(const QString& stored)
{
    // The form is fixed, such as 2026-03-10T00:00:00.000Z with 24 characters. Equal width makes
    // text order the same as time order, which the comparisons in matches() and in SQL depend on.
    EXPECT_TRUE(stored.endsWith(u".000Z"_s)) << stored.toStdString();
    EXPECT_EQ(stored.size(), 24) << stored.toStdString();
    const QDateTime local = parseIso(stored).toLocalTime();
    EXPECT_EQ(local.time(), QTime(0, 0)) << stored.toStdString();
    return local.date();
}

TEST(ExpiryStorage, StoresTheLocalMidnightAndReadsTheSameDayBack)
{
    const QDate days[] = {
        QDate(2026, 3, 10),
        QDate(2026, 3, 8), // spring forward west of UTC
        QDate(2026, 11, 1), // fall back west of UTC
        QDate(2026, 12, 31),
        QDate(2000, 1, 1),
        QDate(2100, 12, 31),
        QDate(2028, 2, 29),
    };
    for (const QDate& day : days) {
        const QString stored = expiryDateText(day);
        // Checks the stored instant itself before parsing it. The parser also accepts days written
        // in other zones, so a round trip alone would not show that the local midnight was stored.
        EXPECT_EQ(localMidnightDay(stored), day) << stored.toStdString();
        EXPECT_EQ(parseExpiryDate(stored), day) << stored.toStdString();
    }
}

TEST(ExpiryStorage, ReadsDaysWrittenInOtherZonesAsTheDayTheyNamed)
{
    // The zoned texts lie between 9 hours before and 10 hours after midnight UTC on 10 March, and
    // all must give that day. Plain conversion to a local day would fail: under UTC the first one
    // falls on 9 March. Without a zone nothing is shifted, so 23:30 stays on its day. Blank text,
    // an impossible date and another date format give none.
    const std::pair<QString, std::optional<QDate>> cases[] = {
        // 10 March written at UTC+3: the instant 9 March 21:00 UTC.
        {u"2026-03-09T21:00:00.000Z"_s, QDate(2026, 3, 10)},
        // Written at UTC+9 and at UTC-10: read at New York or Auckland, still 10 March.
        {u"2026-03-09T15:00:00.000Z"_s, QDate(2026, 3, 10)},
        {u"2026-03-10T10:00:00.000Z"_s, QDate(2026, 3, 10)},
        // Written at UTC: read west of UTC it is the evening before, and still 10 March.
        {u"2026-03-10T00:00:00.000Z"_s, QDate(2026, 3, 10)},
        {u"2026-03-10T04:00:00.000Z"_s, QDate(2026, 3, 10)},
        {u"2026-03-10T05:00:00.000Z"_s, QDate(2026, 3, 10)},
        {u"2026-03-10T00:00:00+03:00"_s, QDate(2026, 3, 10)},
        {u"  2026-03-10T00:00:00.000Z \n"_s, QDate(2026, 3, 10)},
        // Without a zone the text gives its own calendar day.
        {u"2026-03-10"_s, QDate(2026, 3, 10)},
        {u"2026-03-10T23:30:00"_s, QDate(2026, 3, 10)},
        {u"2026-03-10T00:00:00.000"_s, QDate(2026, 3, 10)},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"soon"_s, std::nullopt},
        {u"2026-13-40"_s, std::nullopt},
        {u"10/03/2026"_s, std::nullopt},
    };
    test::expectEach([](const QString& text) { return parseExpiryDate(text); }, cases);
}

TEST(ExpiryDays, DayStartIsTheLocalMidnightSomeDaysOn)
{
    // The last case goes back over the change of 8 March west of UTC. Subtracting 14 * 24 hours
    // from midnight on 14 March would land at 23:00 on 27 February, so days have to be added to
    // the calendar date.
    const struct {
        QDateTime time;
        qint64 days;
        QDate expected;
    } cases[] = {
        {localTime(2026, 3, 14), 0, QDate(2026, 3, 14)},
        {localTime(2026, 3, 14, 23, 59), 0, QDate(2026, 3, 14)},
        {localTime(2026, 3, 14, 0, 0), 1, QDate(2026, 3, 15)},
        {localTime(2026, 1, 31), 1, QDate(2026, 2, 1)},
        {localTime(2026, 12, 31), 1, QDate(2027, 1, 1)},
        {localTime(2026, 3, 7, 12, 0), 1, QDate(2026, 3, 8)},
        {localTime(2026, 3, 14), 31, QDate(2026, 4, 14)},
        {localTime(2026, 3, 14), -14, QDate(2026, 2, 28)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localMidnightDay(dayStartIso(c.time, c.days)), c.expected)
            << c.time.toString(Qt::ISODate).toStdString() << " + " << c.days;
    }
    // A UTC time counts by its local day.
    const QDateTime utc = QDateTime(QDate(2026, 3, 14), QTime(2, 0), Qt::UTC);
    // 02:00 UTC can still be the evening of 13 March west of UTC. The expected day is converted
    // from the same time, so the check holds in both zones.
    EXPECT_EQ(localMidnightDay(dayStartIso(utc)), utc.toLocalTime().date());
    // A query bound for a day must equal the stored text of a product expiring that day, or the >=
    // and < conditions would misplace it.
    EXPECT_EQ(dayStartIso(localTime(2026, 3, 10)), expiryDateText(QDate(2026, 3, 10)));
}

TEST(ExpiryDays, DaysBetweenCountsCalendarDaysAcrossDaylightSaving)
{
    // Only the dates count, not the elapsed time: 23:59 to 00:01 is two minutes but one day, and
    // noon on 8 March to the next midnight is one day too. West of UTC, 23:30 on 7 March to 23:30
    // on 8 March lasts 23 hours, which division by 24 would turn into 0. The result is negative
    // when the second time is on an earlier day.
    const struct {
        QDateTime from;
        QDateTime to;
        qint64 expected;
    } cases[] = {
        {localTime(2026, 3, 14), localTime(2026, 3, 14, 23, 59), 0},
        {localTime(2026, 3, 14, 23, 59), localTime(2026, 3, 15, 0, 1), 1},
        {localTime(2026, 3, 15), localTime(2026, 3, 14), -1},
        {localTime(2026, 3, 8, 12, 0), localTime(2026, 3, 9, 0, 0), 1}, // a 23-hour day west of UTC
        {localTime(2026, 3, 7, 23, 30), localTime(2026, 3, 8, 23, 30), 1},
        {localTime(2026, 11, 1, 0, 30), localTime(2026, 11, 2, 0, 10), 1}, // a 25-hour day
        {localTime(2026, 3, 1), localTime(2026, 4, 1), 31},
        {localTime(2026, 12, 31), localTime(2027, 1, 1), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(daysBetween(c.from, c.to), c.expected)
            << c.from.toString(Qt::ISODate).toStdString() << " -> "
            << c.to.toString(Qt::ISODate).toStdString();
    }
}

TEST(ExpiryDays, StatusAgainstAWindowOfThirtyDays)
{
    const QDateTime now = localTime(2026, 3, 14, 18, 0);
    const QDate today(2026, 3, 14);
    // The first value is the number of days from today to expiry. A product is still usable on its
    // expiry day, so 0 is soon and -1 is expired. The window includes its last day: 30 is soon, 31
    // is ok.
    const std::pair<std::optional<qint64>, ExpiryStatus> cases[] = {
        {std::nullopt, ExpiryStatus::none},
        {-400, ExpiryStatus::expired},
        {-1, ExpiryStatus::expired},
        {0, ExpiryStatus::soon},
        {1, ExpiryStatus::soon},
        {30, ExpiryStatus::soon},
        {31, ExpiryStatus::ok},
    };
    for (const auto& [offset, status] : cases) {
        Product product;
        // Without an offset the date stays unset, and daysUntilExpiry() must then return none as
        // well, not 0.
        if (offset) {
            product.expiryDate = today.addDays(*offset);
        }
        // The 9999 only labels the case without a date in a failure message.
        EXPECT_EQ(product.expiryStatus(30, now), status) << offset.value_or(9999);
        EXPECT_EQ(product.daysUntilExpiry(now), offset);
        EXPECT_EQ(product.isExpiredOn(now), status == ExpiryStatus::expired);
    }
}

TEST(ExpiryDays, TheDayAfterADaylightSavingChangeIsOneDayAway)
{
    Product product;
    product.expiryDate = QDate(2026, 3, 9);
    // At 00:30 on 8 March the next midnight is 22.5 hours away west of UTC, and at 23:30 half an
    // hour, yet the answer is one day each time. That puts the product outside a window of 0 and
    // inside a window of 1.
    for (const QDateTime& now :
        {localTime(2026, 3, 8, 0, 30), localTime(2026, 3, 8, 12, 0), localTime(2026, 3, 8, 23, 30)}) {
        EXPECT_EQ(product.daysUntilExpiry(now), 1) << now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(product.expiryStatus(0, now), ExpiryStatus::ok);
        EXPECT_EQ(product.expiryStatus(1, now), ExpiryStatus::soon);
    }
}

TEST(ExpiryDays, ExpiredNowFollowsTheClock)
{
    // expiryStatusNow() takes no time argument, so the test steers it through the replaced clock,
    // which lasts until the end of this scope.
    test::ScopedFakeClock clock(localTime(2026, 3, 14, 0, 5));
    Product product;
    EXPECT_FALSE(expiryStatusNow(product));
    product.expiryDate = QDate(2026, 3, 14);
    EXPECT_FALSE(expiryStatusNow(product));
    product.expiryDate = QDate(2026, 3, 13);
    EXPECT_TRUE(expiryStatusNow(product));
    // Going back to 12 March makes the product dated 13 March unexpired again: the result is
    // worked out on each call and not kept.
    clock->set(localTime(2026, 3, 12, 23, 59));
    EXPECT_FALSE(expiryStatusNow(product));
}

// Whether a product expiring `offset` days from today matches the condition, compared the way
// SQLite compares the stored text with the bound values.
bool matches(const SqlCondition& condition, const QDate& day)
{
    const QString stored = expiryDateText(day);
    // The condition's text decides how its bounds are applied. Any text other than the two known
    // ones fails the expectation below, so a changed query cannot pass unnoticed.
    if (condition.sql == u"expiry_date IS NOT NULL AND expiry_date < ?"_s) {
        return stored < condition.args.at(0);
    }
    EXPECT_EQ(condition.sql, u"expiry_date >= ? AND expiry_date < ?"_s);
    return stored >= condition.args.at(0) && stored < condition.args.at(1);
}

TEST(ExpiryFilters, ConditionsAndTheirBounds)
{
    const QDateTime now = localTime(2026, 3, 14, 15, 45);
    // No filter means no condition at all, so callers must handle the empty optional.
    EXPECT_EQ(expiryWhereClause(ExpiryFilter::all, 30, now), std::nullopt);
    EXPECT_EQ(expiryWhereClause(ExpiryFilter::expired, 30, now),
        (SqlCondition{u"expiry_date IS NOT NULL AND expiry_date < ?"_s, {dayStartIso(now)}}));
    // The upper bound is exclusive, hence 31 for a window of 30: from 14 March up to but not
    // including 14 April, which makes 13 April the last day that matches.
    EXPECT_EQ(expiryWhereClause(ExpiryFilter::expiringSoon, 30, now),
        (SqlCondition{u"expiry_date >= ? AND expiry_date < ?"_s, {dayStartIso(now), dayStartIso(now, 31)}}));
    // A negative window counts as 0: today only.
    EXPECT_EQ(expiryWhereClause(ExpiryFilter::expiringSoon, -5, now),
        expiryWhereClause(ExpiryFilter::expiringSoon, 0, now));

    // The edges are those of the status test: -1 is expired, 0 to 30 is soon, 31 is neither.
    // Filter and status must agree, or a product would be listed under one state and shown with
    // another.
    const struct {
        ExpiryFilter filter;
        int window;
        qint64 offset;
        bool expected;
    } cases[] = {
        {ExpiryFilter::expired, 30, -1, true},
        {ExpiryFilter::expired, 30, -365, true},
        {ExpiryFilter::expired, 30, 0, false},
        {ExpiryFilter::expiringSoon, 30, -1, false},
        {ExpiryFilter::expiringSoon, 30, 0, true},
        {ExpiryFilter::expiringSoon, 30, 30, true},
        {ExpiryFilter::expiringSoon, 30, 31, false},
        {ExpiryFilter::expiringSoon, 0, 0, true},
        {ExpiryFilter::expiringSoon, 0, 1, false},
        {ExpiryFilter::expiringSoon, -3, 0, true},
        {ExpiryFilter::expiringSoon, -3, 1, false},
        {ExpiryFilter::expiringSoon, -3, -1, false},
    };
    for (const auto& c : cases) {
        const std::optional<SqlCondition> condition = expiryWhereClause(c.filter, c.window, now);
        // Stops here when there is no condition, because the next line dereferences it.
        ASSERT_TRUE(condition);
        EXPECT_EQ(matches(*condition, now.date().addDays(c.offset)), c.expected)
            << "filter " << static_cast<int>(c.filter) << " window " << c.window << " offset " << c.offset;
    }
}

TEST(ExpiryFilters, WarningDaysSetting)
{
    // Whole numbers are clamped to 1 to 365, with outer spaces and a sign accepted, so 0 gives 1
    // and 400 gives 365. Anything that is not a whole number, or a missing setting, falls back to
    // 30. A number too large to store must still be clamped by its sign and not taken for invalid
    // text.
    const std::pair<std::optional<QString>, int> cases[] = {
        {u" 45 "_s, 45},
        {u"30"_s, 30},
        {u"1"_s, 1},
        {u"365"_s, 365},
        {u"0"_s, 1},
        {u"-7"_s, 1},
        {u"400"_s, 365},
        {u"99999999999"_s, 365},
        {u"99999999999999999999"_s, 365}, // past 64 bits: still a whole number, clamped
        {u"-99999999999999999999"_s, 1},
        {u"+400"_s, 365},
        {u"abc"_s, 30},
        {u"12.5"_s, 30},
        {u""_s, 30},
        {std::nullopt, 30},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseExpiryWarningDays(text), expected) << text.value_or(u"<missing>"_s).toStdString();
    }
}

class ExpiryTextsTest : public ::testing::Test {
protected:
    // The language belongs to a shared instance, so leaving Arabic set would change the texts seen
    // by later tests in the same process.
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

TEST_F(ExpiryTextsTest, RelativeTextsAndDayLabelsInBothLanguages)
{
    // Today and the days next to it have wording of their own; other distances are counted. Arabic
    // needs more forms than English: one day and two days are written without a digit, and 3 and
    // 11 take different forms of the noun. A null label marks past days, for which only the
    // relative text is checked.
    const struct {
        const char16_t* language;
        qint64 days;
        const char16_t* relative;
        const char16_t* label;
    } cases[] = {
        {u"en", 0, u"Expires today", u"0 days"},
        {u"en", 1, u"Expires tomorrow", u"1 day"},
        {u"en", -1, u"Expired yesterday", nullptr},
        {u"en", -2, u"Expired 2 days ago", nullptr},
        {u"en", 2, u"Expires in 2 days", u"2 days"},
        {u"en", 45, u"Expires in 45 days", u"45 days"},
        {u"ar", 0, u"ينتهي اليوم", u"0 يوم"},
        {u"ar", 1, u"ينتهي غدًا", u"يوم واحد"},
        {u"ar", -1, u"انتهى أمس", nullptr},
        {u"ar", -2, u"انتهى منذ يومين", nullptr},
        {u"ar", 3, u"ينتهي بعد 3 أيام", u"3 أيام"},
        {u"ar", 11, u"ينتهي بعد 11 يومًا", u"11 يومًا"},
    };
    for (const auto& c : cases) {
        AppTranslations::instance().setCurrentLanguage(QString::fromUtf16(c.language));
        EXPECT_EQ(expiryRelativeText(c.days), QString::fromUtf16(c.relative)) << c.days;
        if (c.label) {
            EXPECT_EQ(expiryDaysLabel(c.days), QString::fromUtf16(c.label)) << c.days;
        }
    }
}

} // namespace
} // namespace zavod
