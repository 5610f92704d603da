/*
 * Checks the texts the interface shows for numbers, variant names, dates and times. Numbers are
 * compared with tables of exact strings, and dates are built in local time because the formatters
 * show the local clock. The twelve-hour mark depends on a language that is passed in or, without
 * one, on the current interface language, which is shared state that the date fixture resets
 * around each test. Day bounds are returned in UTC but have to match local calendar days.
 */
#include "core/formatting.h"
#include "core/translations.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(FormatNumbers, IntegersAndDecimalsAreGroupedWithAsciiDigits)
{
    // The largest qint64 shows that the value is not passed through a double, which would round
    // its last digits.
    const std::pair<qint64, QString> integers[] = {
        {0, u"0"_s},
        {999, u"999"_s},
        {1000, u"1,000"_s},
        {-1234567, u"-1,234,567"_s},
        {std::numeric_limits<qint64>::max(), u"9,223,372,036,854,775,807"_s},
    };
    test::expectEach(formatInteger, integers);

    // At most three decimals are kept, so 0.12345 becomes 0.123. A value that rounds to zero also
    // loses its sign: -0.0001 gives "0", not "-0".
    const std::pair<double, QString> decimals[] = {
        {1234.5, u"1,234.5"_s},
        {2.0, u"2"_s},
        {0.12345, u"0.123"_s},
        {0.1234, u"0.123"_s},
        {1234567.891, u"1,234,567.891"_s},
        {-0.5, u"-0.5"_s},
        {-0.0001, u"0"_s},
        {0.0, u"0"_s},
    };
    test::expectEach(formatGroupedQty, decimals);
}

TEST(FormatNumbers, QuantitiesDropTrailingZerosAndWholeOnesHaveNoPoint)
{
    // Unlike the grouped form, a million has no commas here. Rounding is to three places: 0.0005
    // goes up to 0.001, while -0.0004 becomes a plain 0.
    const std::pair<double, QString> quantities[] = {
        {3.0, u"3"_s},
        {2.0, u"2"_s},
        {2.5, u"2.5"_s},
        {0.1, u"0.1"_s},
        {1.0 / 3.0, u"0.333"_s},
        {1.0004, u"1"_s},
        {-2.5, u"-2.5"_s},
        {1000000.0, u"1000000"_s},
        {-0.0004, u"0"_s},
        {-0.0, u"0"_s},
        {0.0005, u"0.001"_s},
    };
    test::expectEach(formatQuantity, quantities);
}

TEST(FormatNumbers, QuantityTextKeepsEveryDigitNeededToReadTheNumberBack)
{
    // No rounding to three places here: a third needs sixteen digits, and 1e-7 is written out
    // without an exponent.
    const std::pair<double, QString> texts[] = {
        {3.0, u"3"_s},
        {2.5, u"2.5"_s},
        {0.1, u"0.1"_s},
        {1.0 / 3.0, u"0.3333333333333333"_s},
        {1e-7, u"0.0000001"_s},
        {-1.25, u"-1.25"_s},
    };
    for (const auto& [value, expected] : texts) {
        EXPECT_EQ(plainQtyText(value), expected) << value;
        // Exact equality is meant: the text must give back the very same double.
        EXPECT_EQ(plainQtyText(value).toDouble(), value);
    }
    EXPECT_EQ(twoDigits(7), u"07"_s);
    EXPECT_EQ(twoDigits(0), u"00"_s);
    EXPECT_EQ(twoDigits(12), u"12"_s);
    // Two is the least width, not a limit, so a longer number is not cut.
    EXPECT_EQ(twoDigits(123), u"123"_s);
}

TEST(FormatNumbers, VariantNamesJoinTheNameOnlyWhenTheyHaveText)
{
    struct Case {
        std::optional<QString> variant;
        QString expected;
    };
    // A missing variant and an empty one both give the bare name, without the dash.
    const Case cases[] = {
        {std::nullopt, u"Coffee"_s},
        {u""_s, u"Coffee"_s},
        {u"Large"_s, u"Coffee \u2014 Large"_s},
        // A blank is a name of its own, as typed.
        {u" "_s, u"Coffee \u2014  "_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(joinVariantName(u"Coffee"_s, c.variant), c.expected) << c.expected.toStdString();
    }
}

class DateFormatting : public ::testing::Test {
protected:
    // The language belongs to one shared instance. It is set before each test and again after it,
    // so a test that switches to Arabic cannot change the results of later ones.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
    void TearDown() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }

    // Builds the time in the machine's own zone, so the expected texts can be written as plain
    // clock times.
    static QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
    }
};

TEST_F(DateFormatting, DatesAndTimesUseLocalTimeAndFixedPatterns)
{
    const QDateTime time = local(2026, 3, 4, 9, 5);
    // The day comes before the month: 4 March is 04/03.
    EXPECT_EQ(formatDate(time), u"04/03/2026"_s);
    EXPECT_EQ(formatDateTime(time), u"04/03/2026 09:05"_s);
    EXPECT_EQ(formatDateTime(local(2026, 12, 31, 23, 59)), u"31/12/2026 23:59"_s);
    EXPECT_EQ(formatDateTime12h(time, u"en"_s), u"04/03/2026 09:05 AM"_s);
    // The language changes only the mark; the digits and the order of the parts stay the same.
    EXPECT_EQ(formatDateTime12h(time, u"ar"_s), u"04/03/2026 09:05 ص"_s);

    // A stored UTC time is shown on the local clock.
    const QDateTime utc(QDate(2026, 3, 14), QTime(2, 30), Qt::UTC);
    // The right text depends on the machine's zone, so the same instant in both forms is compared
    // instead of a fixed string.
    EXPECT_EQ(formatDateTime(utc), formatDateTime(utc.toLocalTime()));
    EXPECT_EQ(formatTime12h(utc, u"en"_s), formatTime12h(utc.toLocalTime(), u"en"_s));
}

TEST_F(DateFormatting, TwelveHourClockTurnsAtNoonInBothLanguages)
{
    struct Case {
        int hour;
        int minute;
        QString english;
        QString arabic;
    };
    // Hours 0 and 12 both show as 12, and only the mark tells them apart; 23:05 becomes 11:05.
    const Case cases[] = {
        {0, 0, u"12:00 AM"_s, u"12:00 ص"_s},
        {0, 30, u"12:30 AM"_s, u"12:30 ص"_s},
        {11, 59, u"11:59 AM"_s, u"11:59 ص"_s},
        {12, 0, u"12:00 PM"_s, u"12:00 م"_s},
        {12, 30, u"12:30 PM"_s, u"12:30 م"_s},
        {23, 5, u"11:05 PM"_s, u"11:05 م"_s},
    };
    for (const Case& c : cases) {
        const QDateTime time = local(2026, 6, 1, c.hour, c.minute);
        EXPECT_EQ(formatTime12h(time, u"en"_s), c.english);
        EXPECT_EQ(formatTime12h(time, u"ar"_s), c.arabic);
    }
    // The same letters as in the table above, given by code point.
    EXPECT_EQ(amPmMark(local(2026, 6, 1, 11, 59), u"ar"_s), u"\u0635"_s);
    EXPECT_EQ(amPmMark(local(2026, 6, 1, 12, 0), u"ar"_s), u"\u0645"_s);
}

TEST_F(DateFormatting, WithoutALanguageTheInterfaceLanguageDecides)
{
    const QDateTime evening = local(2026, 6, 1, 18, 0);
    EXPECT_EQ(amPmMark(evening), u"PM"_s);
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    EXPECT_EQ(amPmMark(evening), u"م"_s);
    EXPECT_EQ(formatTime12h(evening), u"06:00 م"_s);
    // An explicit language wins over the interface language.
    EXPECT_EQ(formatTime12h(evening, u"en"_s), u"06:00 PM"_s);
}

TEST_F(DateFormatting, DayBoundsAreLocalMidnightAndLastMillisecondInUtc)
{
    // The two clock changes only shorten or lengthen the day when the tests run in a zone with
    // those rules; elsewhere they are ordinary days. The UTC sample at 02:30 falls on 13 March in
    // zones such as New York's, so its own date cannot be used.
    const QDateTime samples[] = {
        local(2026, 3, 14, 15, 0),
        local(2026, 3, 8, 12, 0), // spring forward in New York: a 23-hour day
        local(2026, 11, 1, 12, 0), // fall back: a 25-hour day
        local(2026, 1, 1, 0, 0),
        local(2026, 12, 31, 23, 59, 59, 999),
        QDateTime(QDate(2026, 3, 14), QTime(2, 30), Qt::UTC),
    };
    for (const QDateTime& sample : samples) {
        // The expected day is read after the change to local time, never from the date of the
        // sample itself.
        const QDate day = sample.toLocalTime().date();
        const QDateTime start = startOfDay(sample);
        const QDateTime end = endOfDay(sample);
        EXPECT_EQ(start.timeSpec(), Qt::UTC);
        EXPECT_EQ(end.timeSpec(), Qt::UTC);
        EXPECT_EQ(start.toLocalTime(), QDateTime(day, QTime(0, 0), Qt::LocalTime));
        EXPECT_EQ(end.toLocalTime(), QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime));
        EXPECT_LE(start, sample);
        EXPECT_GE(end, sample);
        // The next day starts one millisecond after this one ends.
        EXPECT_EQ(end.addMSecs(1), startOfDay(QDateTime(day.addDays(1), QTime(12, 0), Qt::LocalTime)));
    }
}

} // namespace
} // namespace zavod
