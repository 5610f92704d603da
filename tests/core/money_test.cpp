/*
 * Checks how money amounts, held as 64-bit counts of minor units, are written as text, read back,
 * rounded from doubles and added. Nearly every test is a table of inputs and expected results
 * walked by one loop, so a new case is one more row. Formatting and parsing take their settings as
 * an argument or, when it is left out, from process-wide current settings, which the fixture below
 * resets. Refusals are exceptions, and where the wording reaches the user the message is compared
 * as well.
 */
#include "core/errors.h"
#include "core/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The fields are the symbol, the number of decimals and whether the symbol follows the number.
// With these three, an amount of 7 is written "$0.07", "7 $" and "$7".
const MoneySettings kDollarBefore{u"$"_s, 2, false};
const MoneySettings kDollarAfterNoDecimals{u"$"_s, 0, true};
const MoneySettings kNoDecimalsBefore{u"$"_s, 0, false};

// The amount is in minor units of its own settings, so the same 5 means 0.05 with two decimals and
// 0.0005 with four.
struct FormatCase {
    qint64 amount;
    MoneySettings settings;
    bool withSymbol;
    QString expected;
};

TEST(FormatMoney, WritesGroupedWholePartFixedDecimalsAndTheSymbol)
{
    // The minus goes before a leading symbol, and a space separates a trailing one. Small amounts
    // are padded with zeros: -1 becomes "-$0.01". The smallest qint64 has no positive counterpart
    // in qint64, so its row fails if the formatter simply negates the amount before writing the
    // digits. Without the symbol the separating space goes too: "-1,234".
    const FormatCase cases[] = {
        {5, kDollarBefore, true, u"$0.05"_s},
        {150, kDollarBefore, true, u"$1.50"_s},
        {-1234, kDollarBefore, true, u"-$12.34"_s},
        {0, kDollarBefore, true, u"$0.00"_s},
        {-1, kDollarBefore, true, u"-$0.01"_s},
        {123456789, kDollarBefore, true, u"$1,234,567.89"_s},
        {100000, kDollarBefore, true, u"$1,000.00"_s},
        {7, kNoDecimalsBefore, true, u"$7"_s},
        {25, kDollarAfterNoDecimals, true, u"25 $"_s},
        {1000, kDollarAfterNoDecimals, true, u"1,000 $"_s},
        {-150, {u"$"_s, 2, true}, true, u"-1.50 $"_s},
        {1234567, {u"ر.س"_s, 3, true}, true, u"1,234.567 ر.س"_s},
        {5, {u"€"_s, 4, false}, true, u"€0.0005"_s},
        {1234, {QString(), 2, false}, true, u"12.34"_s},
        {-1234, kDollarBefore, false, u"-12.34"_s},
        {-1234, kDollarAfterNoDecimals, false, u"-1,234"_s},
        {std::numeric_limits<qint64>::min(), kDollarBefore, true, u"-$92,233,720,368,547,758.08"_s},
        {std::numeric_limits<qint64>::max(), kNoDecimalsBefore, true, u"$9,223,372,036,854,775,807"_s},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatMoney(c.amount, c.settings, c.withSymbol), c.expected) << c.amount;
    }
}

// The current settings outlive a single test, so TearDown puts the defaults back, also after a
// failed assertion. Without it, a test that expects the starting settings would depend on which
// test ran before it.
class CurrentMoneySettings : public ::testing::Test {
protected:
    void TearDown() override { setCurrentMoneySettings(MoneySettings{}); }
};

TEST_F(CurrentMoneySettings, ADeductionHasItsMinusOnlyWhenThereIsSomethingTakenOff)
{
    // The argument is the amount taken off, so 1 is shown as "-$0.01", while 0 gets no minus. A
    // negative amount keeps a single minus: -250 gives "-$2.50", which a plain change of sign
    // would turn into "$2.50".
    const std::pair<qint64, QString> cases[]
        = {{0, u"$0.00"_s}, {1, u"-$0.01"_s}, {1000, u"-$10.00"_s}, {-250, u"-$2.50"_s}};
    for (const auto& [amount, expected] : cases) {
        EXPECT_EQ(formatDeduction(amount), expected) << amount;
    }
    // The function has no settings argument here, so the new layout can reach it only through the
    // current settings.
    setCurrentMoneySettings(kDollarAfterNoDecimals);
    EXPECT_EQ(formatDeduction(0), u"0 $"_s);
    EXPECT_EQ(formatDeduction(7), u"-7 $"_s);
}

TEST_F(CurrentMoneySettings, StartAsDollarBeforeWithTwoDecimalsAndAreUsedByDefault)
{
    // Must come before the first change in this test, because it looks at the settings nobody has
    // set yet.
    EXPECT_EQ(currentMoneySettings(), kDollarBefore);
    EXPECT_EQ(formatMoney(150), u"$1.50"_s);
    EXPECT_EQ(parseMoney(u"1.5"_s), 150);

    // Parsing follows the same change: the trailing symbol is dropped, and 12.5 with no decimals
    // rounds to 13.
    setCurrentMoneySettings(kDollarAfterNoDecimals);
    EXPECT_EQ(formatMoney(1000), u"1,000 $"_s);
    EXPECT_EQ(formatMoney(1000, false), u"1,000"_s);
    EXPECT_EQ(parseMoney(u"12.5 $"_s), 13);
}

TEST_F(CurrentMoneySettings, DecimalsOutsideTheSupportedRangeAreClamped)
{
    // The clamp happens when the settings are stored, since reading them back already gives 4.
    // With four decimals 12345 is "$1.2345"; the -1 below becomes 0, which leaves the whole number
    // "$12,345".
    setCurrentMoneySettings({u"$"_s, 9, false});
    EXPECT_EQ(currentMoneySettings().decimals, 4);
    EXPECT_EQ(formatMoney(12345), u"$1.2345"_s);
    setCurrentMoneySettings({u"$"_s, -1, false});
    EXPECT_EQ(formatMoney(12345), u"$12,345"_s);
}

// The expected value is in minor units of the settings in the same row: "12.5" is 1250 with two
// decimals but 13 with none.
struct ParseCase {
    QString text;
    MoneySettings settings;
    qint64 expected;
};

TEST(ParseMoney, ReadsArabicDigitsSeparatorsAndRoundsHalfAwayFromZero)
{
    const MoneySettings riyalAfter{u"ر.س"_s, 2, true};
    // Rounding has to work on the typed digits: 1.005 has no exact double, and 1.005 * 100 falls
    // just below 100.5, which would give 100 instead of 101. Spaces and commas are dropped
    // wherever they stand, so "  1 2,34 $ " is 1234 whole units, or 123400. In the last rows
    // kMoneyLimit - 1 is 9,999,999,999,999 minor units whatever the decimals, and -99999999999.994
    // still fits because it rounds towards zero.
    const ParseCase cases[] = {
        {u"١٢٫٥"_s, kDollarBefore, 1250},
        {u"۱۲"_s, kDollarBefore, 1200},
        {u"١٬٢٣٤٫٥٠"_s, kDollarBefore, 123450},
        {u"12.5"_s, kDollarBefore, 1250},
        {u".5"_s, kDollarBefore, 50},
        {u"1.005"_s, kDollarBefore, 101},
        {u"1.004"_s, kDollarBefore, 100},
        {u"1.995"_s, kDollarBefore, 200},
        {u"-1.005"_s, kDollarBefore, -101},
        {u"-5"_s, kDollarBefore, -500},
        {u"0"_s, kDollarBefore, 0},
        {u"007"_s, kDollarBefore, 700},
        {u"$1,234.50"_s, kDollarBefore, 123450},
        {u"  1 2,34 $ "_s, kDollarBefore, 123400},
        {u"-$3"_s, kDollarBefore, -300},
        {u"12.50 ر.س"_s, riyalAfter, 1250},
        {u"12.5"_s, kNoDecimalsBefore, 13},
        {u"12.4"_s, kNoDecimalsBefore, 12},
        {u"-12.5"_s, kNoDecimalsBefore, -13},
        {u".5"_s, kNoDecimalsBefore, 1},
        {u"1.23456"_s, {u"$"_s, 4, false}, 12346},
        // The edges of the money range.
        {u"99,999,999,999.99"_s, kDollarBefore, kMoneyLimit - 1},
        {u"-99999999999.994"_s, kDollarBefore, -(kMoneyLimit - 1)},
        {u"9999999999999"_s, kNoDecimalsBefore, kMoneyLimit - 1},
        {u"999999999.9999"_s, {u"$"_s, 4, false}, kMoneyLimit - 1},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parseMoney(c.text, c.settings), c.expected) << c.text.toStdString();
    }
}

TEST(ParseMoney, RefusesWhatIsNotAnAmountWithTheUserFacingMessage)
{
    // The message quotes the text trimmed but otherwise as typed, group commas included. The limit
    // applies after scaling and rounding: 100000000000 becomes 10,000,000,000,000 minor units, one
    // more than the largest amount. 92233720368547758.07 would still fit a qint64, so it is the
    // money range that refuses it, while the rows with more digits would overflow. A point needs a
    // digit after it, though not before it.
    const std::pair<QString, QString> cases[] = {
        {u""_s, u"Amount is required"_s},
        {u"   "_s, u"Amount is required"_s},
        {u"-"_s, u"Invalid amount: -"_s},
        {u" - "_s, u"Invalid amount: -"_s},
        {u"."_s, u"Invalid amount: ."_s},
        {u"12abc"_s, u"Invalid amount: 12abc"_s},
        {u" 1.2.3 "_s, u"Invalid amount: 1.2.3"_s},
        {u"5."_s, u"Invalid amount: 5."_s},
        {u"--5"_s, u"Invalid amount: --5"_s},
        {u"5-"_s, u"Invalid amount: 5-"_s},
        {u"\u0967\u0968"_s, u"Invalid amount: \u0967\u0968"_s}, // Devanagari digits are not ours
        {u"92233720368547758.07"_s, u"Invalid amount: 92233720368547758.07"_s},
        {u"92233720368547758.08"_s, u"Invalid amount: 92233720368547758.08"_s},
        {u"100000000000"_s, u"Invalid amount: 100000000000"_s},
        {u"-100,000,000,000.00"_s, u"Invalid amount: -100,000,000,000.00"_s},
        {u"99999999999.995"_s, u"Invalid amount: 99999999999.995"_s}, // rounds onto the limit
        {u"99999999999999999999"_s, u"Invalid amount: 99999999999999999999"_s},
        {u"92233720368547758.075"_s, u"Invalid amount: 92233720368547758.075"_s},
    };
    for (const auto& [text, message] : cases) {
        try {
            parseMoney(text, kDollarBefore);
            // Reached only if the call did not throw. It records the failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(ParseMoney, ReadsBackWhatFormatMoneyWrote)
{
    // The last symbol contains a point itself. In "1,234.567 د.إ" it has to be removed before the
    // decimal point is looked for, or the text would have two points and be refused like 1.2.3.
    const MoneySettings settings[] = {kDollarBefore, kDollarAfterNoDecimals, {u"د.إ"_s, 3, true}};
    for (const MoneySettings& s : settings) {
        for (const qint64 amount : {qint64(0), qint64(-1), qint64(7), qint64(1234567), qint64(-98765432)}) {
            EXPECT_EQ(parseMoney(formatMoney(amount, s), s), amount) << formatMoney(amount, s).toStdString();
        }
    }
}

TEST(RoundMinorUnits, RoundsHalvesAwayFromZero)
{
    // Halves go away from zero on both sides: 166.5 gives 167 and -166.5 gives -167. In the row
    // past 2^52, adding 0.5 and cutting off would fail, as 4503599627370497 + 0.5 is itself
    // rounded to 4503599627370498. The last row is the double next to -2^63, so it is near the end
    // of what a qint64 can hold.
    const std::pair<double, qint64> cases[] = {
        {0.0, 0},
        {166.5, 167},
        {-166.5, -167},
        {2.4999, 2},
        {2.5001, 3},
        {-2.4999, -2},
        {999.5, 1000},
        {0.49, 0},
        {-0.5, -1},
        {33.3 * 15, 500}, // 499.49999999999994 as a double: the half that was meant
        {1.005 * 1000, 1005}, // 1004.9999999999999
        {4503599627370497.0, 4503599627370497}, // past 2^52 every double is whole
        {-9223372036854774784.0, -9223372036854774784},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(roundMinorUnits(value), expected) << value;
    }
}

// No tolerance that grows with the value: 100000000000000.45 used to round up.
TEST(RoundMinorUnits, RoundsExactlyOnTheDecimalDigitsAtAnySize)
{
    // Distance from the half cannot decide this. Both 9999999999999.498 and 0.49999999999999994
    // are one double below a half, yet the first rounds down and the second up.
    const std::pair<double, qint64> cases[] = {
        {100000000000000.45, 100000000000000}, {-100000000000000.45, -100000000000000},
        {9999999999999.498, 9999999999999}, // one step below the half, but typed so
        {9999999999998.5, 9999999999999}, {-9999999999998.5, -9999999999999},
        {9999999999999.25, 9999999999999}, {4503599627370495.5, 4503599627370496}, {0.4999999999, 0},
        {0.49999999999999994, 1}, // the last double below a half: a half the arithmetic missed
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(roundMinorUnits(value), expected) << value;
    }
}

TEST(AddMoney, AddsWithinTheMoneyRangeAndRefusesWhatLeavesIt)
{
    // The largest amount allowed; the limit itself is already outside, in both directions.
    constexpr qint64 kTop = kMoneyLimit - 1;
    EXPECT_EQ(addMoney(kTop - 5, 5, u"Total"_s), kTop);
    EXPECT_EQ(addMoney(-kTop, kTop, u"Total"_s), 0);
    // Each operand has to be checked before the addition: the sum of two maximum values overflows
    // a qint64, which is undefined for signed integers, and a check of the sum alone would accept
    // the last row, whose sum is exactly kTop.
    const std::pair<qint64, qint64> refused[] = {
        {kTop, 1}, {-kTop, -1}, {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {std::numeric_limits<qint64>::min(), 0},
        {kMoneyLimit, -1}, // an operand outside the range, although the sum is not
    };
    for (const auto& [a, b] : refused) {
        try {
            addMoney(a, b, u"Total"_s);
            ADD_FAILURE() << "added " << a << " + " << b;
        } catch (const ValidationException& e) {
            // The third argument is the subject of the message, so the user reads which figure
            // left the range.
            EXPECT_EQ(e.message(), u"Total is outside the supported range of amounts"_s);
        }
    }
}

TEST(RoundMinorUnits, RefusesWhatIsNoAmount)
{
    // 9223372036854775808.0 is 2^63, the first double too large for a qint64, and converting it
    // would be undefined. NaN compares false with everything, so a test that only asks whether the
    // value is too large or too small lets it through.
    const double cases[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 9223372036854775808.0, -1e19, 1e300};
    for (const double value : cases) {
        EXPECT_THROW(roundMinorUnits(value), ValidationException) << value;
    }
}

} // namespace
} // namespace zavod
