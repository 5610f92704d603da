/*
 * Checks how a till is counted by denomination: the face values offered for each number of
 * decimals, the running total kept from typed counts, and which texts may be typed. The counter
 * tests build their counter through a fixture that wires the report callback to a list, so they
 * can check how often a total was reported as well as its value.
 */
#include "shifts/cash_denominations.h"
#include "shifts/denomination_counter_state.h"

#include <QList>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(CashDenominationsTest, ListsTheFaceValuesInMinorUnitsForEachNumberOfDecimals)
{
    // Values are in minor units, so the same coin differs by row: 25 at two decimals is 0.25, and
    // 2500 at four decimals is the same 0.25. The order of each list is checked too.
    const std::pair<int, QList<qint64>> cases[] = {
        {0, {1, 5, 10, 20, 50, 100, 200}},
        {1, {1, 3, 5, 10, 50, 100, 200, 500, 1000, 2000}},
        {2, {1, 5, 10, 25, 50, 100, 500, 1000, 2000, 5000, 10000, 20000}},
        {3, {10, 50, 100, 250, 500, 1000, 5000, 10000, 20000, 50000, 100000, 200000}},
        {4, {100, 500, 1000, 2500, 5000, 10000, 50000, 100000, 200000, 500000, 1000000, 2000000}},
    };
    for (const auto& [decimals, expected] : cases) {
        EXPECT_EQ(cashDenominations(decimals), expected) << decimals << " decimals";
    }
}

// A counter at two decimals that records every total it reports.
class DenominationCounterStateTest : public ::testing::Test {
protected:
    DenominationCounterState make(int decimals = 2, const DenominationCounterState::Counts& initial = {})
    {
        // The callback holds a pointer to the fixture, so a counter must not outlive it; the tests
        // keep theirs as locals of the test body.
        return DenominationCounterState(
            cashDenominations(decimals), [this](qint64 total) { reported.append(total); }, initial);
    }

    QList<qint64> reported;
};

TEST_F(DenominationCounterStateTest, CountsAddUpAndAClearedFieldDropsItsDenomination)
{
    DenominationCounterState counter = make();
    EXPECT_TRUE(reported.isEmpty()) << "no report at start";
    counter.setText(1000, u"3"_s);
    counter.setText(25, u" 1 "_s);
    EXPECT_EQ(reported.last(), 3025);
    EXPECT_EQ(counter.amountOf(1000), 3000);
    EXPECT_EQ(counter.counts(), (DenominationCounterState::Counts{{25, 1}, {1000, 3}}));

    // Clearing 1000 takes its 3000 off the total of 3025. A typed 0 then removes 25 in the same
    // way, so counts() holds no zero entries.
    counter.setText(1000, QString());
    EXPECT_EQ(reported.last(), 25);
    EXPECT_FALSE(counter.counts().contains(1000));
    counter.setText(25, u"0"_s);
    EXPECT_EQ(reported.last(), 0);
    EXPECT_TRUE(counter.counts().isEmpty());
    EXPECT_EQ(reported, (QList<qint64>{3000, 3025, 25, 0}));
}

TEST_F(DenominationCounterStateTest, ResetEmptiesEveryFieldAndReportsZero)
{
    // 2 x 500 + 1 x 20000 = 21000; 7 is not a face value at two decimals, and 100 has a count of
    // zero.
    DenominationCounterState counter = make(2, {{500, 2}, {20000, 1}, {7, 4}, {100, 0}});
    EXPECT_EQ(counter.total(), 21000) << "unlisted denominations and zero counts are dropped";
    EXPECT_EQ(counter.text(500), u"2"_s);
    EXPECT_EQ(counter.text(100), QString());
    counter.reset();
    // One report for the whole reset, not one per field, and none for the initial counts.
    EXPECT_EQ(reported, QList<qint64>{0});
    for (const qint64 denomination : counter.denominations()) {
        EXPECT_EQ(counter.text(denomination), QString()) << denomination;
    }
    EXPECT_TRUE(counter.counts().isEmpty());
}

TEST_F(DenominationCounterStateTest, SevenDigitCountsOfEveryDenominationSumExactlyAtFourDecimals)
{
    DenominationCounterState counter = make(4);
    for (const qint64 denomination : counter.denominations()) {
        counter.setText(denomination, u"9999999"_s);
    }
    // 3,869,100 minor units of face value, 9,999,999 times.
    EXPECT_EQ(counter.total(), 38'690'996'130'900);
    EXPECT_EQ(reported.last(), 38'690'996'130'900);
}

TEST(DenominationCountTextTest, AcceptsUpToSevenDigitsOnly)
{
    // The last text is an Arabic-Indic digit, which QChar::isDigit would accept; only ASCII digits
    // may pass.
    const std::pair<QString, bool> cases[] = {
        {u""_s, true},
        {u"0"_s, true},
        {u"1234567"_s, true},
        {u"12345678"_s, false},
        {u"12a"_s, false},
        {u"-1"_s, false},
        {u"1.5"_s, false},
        {u"\u0663"_s, false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(DenominationCounterState::isAcceptedText(text), accepted) << text.toStdString();
    }
}

} // namespace
} // namespace zavod
