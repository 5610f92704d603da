/*
 * Pins down the EAN-13 functions: computing the check digit, validating whole codes, appending the
 * digit to a prefix and generating random in-store codes. Known codes run through tables, and the
 * generator is then judged by the same validator the earlier tests have checked.
 */
#include "products/barcodes.h"
#include "support/table_cases.h"
#include "support/test_environment.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(Ean13, CheckDigitWeighsOddPositionsThreeTimes)
{
    // Weights alternate 1, 3, 1, 3 from the left. For 590123412345 the sums are 17 and 22, so 17 +
    // 3 * 22 = 83 and the digit is 7.
    const std::pair<QString, int> cases[] = {
        {u"200000000000"_s, 8}, // the leading 2 weighs 2: (10 - 2) mod 10
        {u"000000000000"_s, 0},
        {u"500000000005"_s, 0}, // 5 + 3 * 5 = 20: a sum ending in 0 gives 0, not 10
        {u"590123412345"_s, 7},
        {u"400638133393"_s, 1},
        {u"012345678901"_s, 2},
    };
    test::expectEach([](const QString& digits) { return ean13CheckDigit(digits); }, cases);
}

TEST(Ean13, OnlyThirteenDigitsWithTheRightCheckDigitAreValid)
{
    // Tries all ten endings, so a validator that ignored the last digit would fail nine times.
    for (int last = 0; last <= 9; ++last) {
        const QString code = u"200000000000"_s + QString::number(last);
        EXPECT_EQ(isValidEan13(code), last == 8) << code.toStdString();
    }
    // The letter and inner-space cases are 13 characters long, so length alone cannot reject them;
    // the leading space shows that input is not trimmed.
    const std::pair<QString, bool> cases[] = {
        {u"5901234123457"_s, true}, {u"4006381333931"_s, true}, {u"0000000000000"_s, true},
        {u"590123412345"_s, false}, // 12 digits
        {u"59012341234570"_s, false}, // 14 digits
        {u"590123412345a"_s, false}, {u"5901234 23457"_s, false}, {u" 5901234123457"_s, false},
        {u""_s, false}, {u"٥٩٠١٢٣٤١٢٣٤٥٧"_s, false}, // Arabic-Indic digits are not barcode digits
    };
    test::expectEach([](const QString& text) { return isValidEan13(text); }, cases);
}

TEST(Ean13, AllDigitsMeansAsciiDigitsOnly)
{
    // The empty text passes here but fails as a barcode, so callers need their own length check.
    const std::pair<QString, bool> cases[] = {
        {u""_s, true},
        {u"0123456789"_s, true},
        {u"12a"_s, false},
        {u"12 3"_s, false},
        {u"-1"_s, false},
        {u"١٢"_s, false},
    };
    test::expectEach([](const QString& text) { return isAllDigits(text); }, cases);
}

TEST(Ean13, AppendingRefusesAnythingButTwelveDigits)
{
    EXPECT_EQ(appendEan13CheckDigit(u"200000000000"_s), u"2000000000008"_s);
    EXPECT_EQ(appendEan13CheckDigit(u"590123412345"_s), u"5901234123457"_s);
    for (const QString& prefix : {u"20000000000"_s, u"2000000000000"_s, u"59012341234a"_s, u""_s}) {
        try {
            appendEan13CheckDigit(prefix);
            ADD_FAILURE() << "accepted " << prefix.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "prefix12: must be exactly 12 digits");
        }
    }
}

TEST(Ean13, GeneratedInStoreCodesAreValidAndStartWith20)
{
    // The fixed seed repeats the same codes on every run, which keeps the distinctness and
    // frequency checks below from failing at random.
    QRandomGenerator random(20260314);
    QSet<QString> codes;
    int digitCounts[10] = {};
    for (int i = 0; i < 1000; ++i) {
        const QString code = generateInStoreEan13(random);
        ASSERT_EQ(code.size(), 13) << code.toStdString();
        EXPECT_TRUE(code.startsWith(u"20"_s)) << code.toStdString();
        EXPECT_TRUE(isValidEan13(code)) << code.toStdString();
        codes.insert(code);
        // Skips the fixed "20" and the check digit at index 12, which is computed, not drawn.
        for (int position = 2; position < 12; ++position) {
            ++digitCounts[code.at(position).unicode() - u'0'];
        }
    }
    EXPECT_EQ(codes.size(), 1000);
    // 10,000 drawn digits: every digit turns up close to a thousand times.
    for (int digit = 0; digit <= 9; ++digit) {
        // For uniform digits the standard deviation is about 30, so the bounds lie five deviations
        // from 1000.
        EXPECT_GT(digitCounts[digit], 850) << digit;
        EXPECT_LT(digitCounts[digit], 1150) << digit;
    }
}

} // namespace
} // namespace zavod
