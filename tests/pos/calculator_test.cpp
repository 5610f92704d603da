/*
 * These tests drive the calculator the way a cashier does, by pressing keys and reading the
 * display text after each press. Two further tests call the number formatter and the placing of
 * the floating panel directly, since both work on plain values without any key state. The key
 * sequences are table cases, each run on its own Calculator, because the display depends on
 * everything pressed before.
 */
#include "core/translations.h"
#include "pos/calculator.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Made into QString so that these keys can stand in a QStringList beside the plain literals for
// digits, the point, equals and percent.
const QString kMinus(Calculator::kMinus);
const QString kTimes(Calculator::kTimes);
const QString kDivide(Calculator::kDivide);
const QString kBack(Calculator::kBackspace);

class CalculatorTest : public ::testing::Test {
protected:
    // The expected displays hold the English word Error, so the language is set before each test
    // rather than left as an earlier test had it.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

// Presses the keys in order and gives the display after each one.
QStringList displaysAfter(Calculator& calculator, const QStringList& keys)
{
    // The calculator comes by reference and keeps its state after the return; the list holds one
    // display for each key.
    QStringList shown;
    for (const QString& key : keys) {
        calculator.press(key);
        shown << calculator.displayText();
    }
    return shown;
}

TEST_F(CalculatorTest, KeySequencesShowWhatACashierExpects)
{
    // Both lists need the same length: displays[i] is what stands after keys[i], and a missing
    // entry fails the comparison.
    struct Case {
        const char* name;
        QStringList keys;
        QStringList displays; // after each key
    };
    // Percent divides the current entry by 100 and does not relate it to the first operand: 200 +
    // 10 % shows 200 + 0.1 and gives 200.1, not 220. In the error state operators, equals and
    // percent change nothing, while C, backspace, a digit or a point leave it.
    const QList<Case> cases{
        {"a sum, continued from its result, then a new entry",
            {u"7"_s, u"+"_s, u"8"_s, u"="_s, kTimes, u"2"_s, u"="_s, u"5"_s},
            {u"7"_s, u"7 +"_s, u"7 + 8"_s, u"15"_s, u"15 \u00d7"_s, u"15 \u00d7 2"_s, u"30"_s, u"5"_s}},
        {"division by zero and the keys that leave the error",
            {u"9"_s, kDivide, u"0"_s, u"="_s, kDivide, u"="_s, u"%"_s, u"C"_s},
            {u"9"_s, u"9 \u00f7"_s, u"9 \u00f7 0"_s, u"Error"_s, u"Error"_s, u"Error"_s, u"Error"_s, u"0"_s}},
        {"backspace leaves the error", {u"1"_s, kDivide, u"0"_s, u"="_s, kBack},
            {u"1"_s, u"1 \u00f7"_s, u"1 \u00f7 0"_s, u"Error"_s, u"0"_s}},
        {"a digit leaves the error", {u"1"_s, kDivide, u"0"_s, u"="_s, u"4"_s},
            {u"1"_s, u"1 \u00f7"_s, u"1 \u00f7 0"_s, u"Error"_s, u"4"_s}},
        {"a point leaves the error", {u"1"_s, kDivide, u"0"_s, u"="_s, u"."_s},
            {u"1"_s, u"1 \u00f7"_s, u"1 \u00f7 0"_s, u"Error"_s, u"0."_s}},
        {"a second operator computes, a third replaces",
            {u"1"_s, u"+"_s, u"2"_s, u"+"_s, kTimes, u"4"_s, u"="_s},
            {u"1"_s, u"1 +"_s, u"1 + 2"_s, u"3 +"_s, u"3 \u00d7"_s, u"3 \u00d7 4"_s, u"12"_s}},
        {"a lone zero is replaced", {u"0"_s, u"0"_s, u"5"_s}, {u"0"_s, u"0"_s, u"5"_s}},
        {"a point first", {u"."_s, u"5"_s, u"."_s}, {u"0."_s, u"0.5"_s, u"0.5"_s}},
        {"equals without an operator, and again after a result",
            {u"5"_s, u"="_s, u"+"_s, u"1"_s, u"="_s, u"="_s},
            {u"5"_s, u"5"_s, u"5 +"_s, u"5 + 1"_s, u"6"_s, u"6"_s}},
        {"percent", {u"%"_s, u"5"_s, u"0"_s, u"%"_s}, {u"0"_s, u"5"_s, u"50"_s, u"0.5"_s}},
        {"percent keeps the pending sum", {u"2"_s, u"0"_s, u"0"_s, u"+"_s, u"1"_s, u"0"_s, u"%"_s, u"="_s},
            {u"2"_s, u"20"_s, u"200"_s, u"200 +"_s, u"200 + 1"_s, u"200 + 10"_s, u"200 + 0.1"_s, u"200.1"_s}},
        {"backspace on an entry, and after a result", {u"1"_s, u"2"_s, kBack, u"+"_s, u"1"_s, u"="_s, kBack},
            {u"1"_s, u"12"_s, u"1"_s, u"1 +"_s, u"1 + 1"_s, u"2"_s, u"0"_s}},
        {"binary fractions read as decimals", {u"."_s, u"1"_s, u"+"_s, u"."_s, u"2"_s, u"="_s},
            {u"0."_s, u"0.1"_s, u"0.1 +"_s, u"0.1 + 0."_s, u"0.1 + 0.2"_s, u"0.3"_s}},
        {"ten decimals", {u"1"_s, kDivide, u"3"_s, u"="_s},
            {u"1"_s, u"1 \u00f7"_s, u"1 \u00f7 3"_s, u"0.3333333333"_s}},
        {"an operator first starts from 0", {kMinus, u"4"_s, u"="_s},
            {u"0 \u2212"_s, u"0 \u2212 4"_s, u"-4"_s}},
        {"minus zero", {u"0"_s, kMinus, u"5"_s, u"="_s, kTimes, u"0"_s, u"="_s},
            {u"0"_s, u"0 \u2212"_s, u"0 \u2212 5"_s, u"-5"_s, u"-5 \u00d7"_s, u"-5 \u00d7 0"_s, u"0"_s}},
    };
    // A fresh calculator for each case keeps a pending operator or an error from reaching the next
    // one.
    for (const Case& c : cases) {
        Calculator calculator;
        EXPECT_EQ(displaysAfter(calculator, c.keys), c.displays) << c.name;
    }
}

TEST_F(CalculatorTest, LargeResultsAndNegativeZeroAreWrittenPlainly)
{
    // Ten decimals are kept, so -0.00000000001 rounds to zero and must lose its sign as well.
    const QList<std::pair<double, QString>> cases{
        {0.1 + 0.2, u"0.3"_s},
        {1.0 / 3, u"0.3333333333"_s},
        {-0.0, u"0"_s},
        {-0.00000000001, u"0"_s},
        {2.5, u"2.5"_s},
        {-12, u"-12"_s},
        {1e21, u"1e+21"_s},
        {-2.5e22, u"-2.5e+22"_s},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(formatCalculatorNumber(value), text) << value;
    }

    Calculator calculator;
    // Eleven nines times twelve nines is just under 1e23, above the 1e21 that the table expects
    // with an exponent. Only the exponent mark is checked, not the digits.
    for (const QString& key :
        {u"9"_s, u"9"_s, u"9"_s, u"9"_s, u"9"_s, u"9"_s, u"9"_s, u"9"_s, u"9"_s, u"9"_s, u"9"_s, kTimes}) {
        calculator.press(key);
    }
    for (int i = 0; i < 12; ++i) {
        calculator.press(u"9"_s);
    }
    calculator.press(u"="_s);
    EXPECT_TRUE(calculator.displayText().contains(u"e+"_s)) << calculator.displayText().toStdString();
}

TEST_F(CalculatorTest, ThePanelStaysInsideThePageArea)
{
    // An area of 1280 by 800 allows positions up to 1028, 408, which leaves 252 by 392 for the
    // panel. An area smaller than that gives 0, 0 and never a negative position.
    const struct {
        QSize area;
        QPoint wanted;
        QPoint kept;
    } cases[] = {
        {{1280, 800}, {-40, 900}, {0, 408}},
        {{1280, 800}, {500, 100}, {500, 100}},
        {{1280, 800}, {2000, -5}, {1028, 0}},
        {{200, 300}, {30, 30}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calculator::clampPanelPosition(c.wanted, c.area), c.kept);
    }
    // The default is 12 from the top and right: 1028 - 12 = 1016. In 260 by 398 the room is only 8
    // by 6, so x would be -4 and becomes 0, and y drops from 12 to 6.
    EXPECT_EQ(Calculator::defaultPanelPosition({1280, 800}), QPoint(1016, 12));
    EXPECT_EQ(Calculator::defaultPanelPosition({260, 398}), QPoint(0, 6));
}

} // namespace
} // namespace zavod
