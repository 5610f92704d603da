/*
 * Checks the two cash forms of a shift, the one that opens it and the one that closes it. Both
 * take cash either as a typed amount or as a count, and submit gives a result or a CashRefusal;
 * the helpers flatten both kinds of outcome into one comparable Submitted, so that tables can hold
 * the expected values. The closing form is also checked for its notes, its live comparison with
 * the expected cash, and its summary lines. Money settings and language are shared by the whole
 * process, so the fixture saves them before each test and puts them back after.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "shifts/close_shift_form.h"
#include "shifts/opening_cash_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Amounts at two decimals with "$", the interface untranslated (texts are their keys) unless a
// test chooses English.
class CashFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_money = currentMoneySettings();
        setCurrentMoneySettings(MoneySettings());
        m_language = AppTranslations::instance().currentLanguage();
        AppTranslations::instance().setCurrentLanguage(QString());
    }
    void TearDown() override
    {
        setCurrentMoneySettings(m_money);
        AppTranslations::instance().setCurrentLanguage(m_language);
    }

    // The expected cash is passed in and not worked out from the other figures, which would give
    // 2000 + 8000 - 500 - 250 = 9250. Tests must not count on the two agreeing.
    static ShiftSummary summary(qint64 expectedCash)
    {
        ShiftSummary s;
        s.salesCount = 4;
        s.salesTotal = 12000;
        s.returnsTotal = 500;
        s.expensesTotal = 250;
        s.paymentsByMethod = {{u"card"_s, 4000}, {u"cash"_s, 8000}};
        s.openingCash = 2000;
        s.expectedCash = expectedCash;
        return s;
    }

    MoneySettings m_money;
    QString m_language;
};

// What a submit gave, written so that a table can hold it: an amount, or the refusal's title,
// key and message.
struct Submitted {
    // One of the two is set in each value the helpers build; the defaulted equality compares both.
    std::optional<qint64> amount;
    std::optional<CashRefusal> refusal;

    bool operator==(const Submitted&) const = default;
};

// A refusal is looked for first, since std::get on an alternative that is not held throws.
Submitted opened(const OpeningCashForm::Outcome& outcome)
{
    if (const auto* refusal = std::get_if<CashRefusal>(&outcome)) {
        return {std::nullopt, *refusal};
    }
    return {std::get<qint64>(outcome), std::nullopt};
}

// Keeps the counted cash only; the notes in the result are dropped here and have a test of their
// own.
Submitted closed(const CloseShiftForm::Outcome& outcome)
{
    if (const auto* refusal = std::get_if<CashRefusal>(&outcome)) {
        return {std::nullopt, *refusal};
    }
    return {std::get<CloseShiftResult>(outcome).countedCash, std::nullopt};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Submitted. Without it a failed comparison would not show the amount or the refusal in readable
// form.
void PrintTo(const Submitted& s, std::ostream* os)
{
    if (s.amount) {
        *os << "amount " << *s.amount;
    } else if (s.refusal) {
        *os << "refused " << s.refusal->titleKey.toStdString() << " / " << s.refusal->messageKey.toStdString()
            << " / " << s.refusal->message.toStdString();
    }
}

Submitted amount(qint64 value)
{
    return {value, std::nullopt};
}

// A refusal carries either a key to translate or, for text that does not parse, a ready message
// with an empty key.
Submitted refusedOpen(const QString& key, const QString& message = {})
{
    return {std::nullopt, CashRefusal{u"shifts.openingCashTitle"_s, key, message}};
}

Submitted refusedClose(const QString& key, const QString& message = {})
{
    return {std::nullopt, CashRefusal{u"shifts.closingCashTitle"_s, key, message}};
}

TEST_F(CashFormsTest, OpeningCashIsTheTypedAmountOrTheCount)
{
    struct Case {
        CashEntryMode mode;
        QString typed;
        qint64 counted;
        Submitted expected;
    };
    // The comma groups digits and is no decimal sign, so "12,50" is 1250 whole units, or 125000
    // minor units. A blank field means an opening cash of 0.
    const Case cases[] = {
        {CashEntryMode::amount, u""_s, 0, amount(0)},
        {CashEntryMode::amount, u"   "_s, 900, amount(0)},
        {CashEntryMode::amount, u"12,50"_s, 0, amount(125000)},
        {CashEntryMode::amount, u"1.5"_s, 0, amount(150)},
        {CashEntryMode::amount, u"abc"_s, 0, refusedOpen({}, u"Invalid amount: abc"_s)},
        {CashEntryMode::amount, u"-5"_s, 0, refusedOpen(u"shifts.openingCashNegative"_s)},
        {CashEntryMode::count, u"abc"_s, 3025, amount(3025)},
        {CashEntryMode::count, u""_s, 0, amount(0)},
    };
    for (const Case& c : cases) {
        OpeningCashForm form;
        EXPECT_EQ(form.cash().mode(), CashEntryMode::amount) << "typing is the start";
        // Both the typed text and the count are set in every case, so the mode alone decides which
        // is used: 900 counted is ignored in amount mode, and "abc" is ignored in count mode.
        form.cash().setMode(c.mode);
        form.cash().setAmountText(c.typed);
        form.cash().setCounted(c.counted, {});
        EXPECT_EQ(opened(form.submit()), c.expected) << c.typed.toStdString() << " / " << c.counted;
    }
}

TEST_F(CashFormsTest, CountedCashMustBeEnteredAndNotNegative)
{
    struct Case {
        CashEntryMode mode;
        QString typed;
        qint64 counted;
        Submitted expected;
    };
    // Unlike opening cash, a blank amount is refused here, while a typed 0 is accepted. A count of
    // 0 in count mode is accepted as well.
    const Case cases[] = {
        {CashEntryMode::amount, u""_s, 5000, refusedClose(u"shifts.enterCountedAmount"_s)},
        {CashEntryMode::amount, u"  "_s, 0, refusedClose(u"shifts.enterCountedAmount"_s)},
        {CashEntryMode::amount, u"1..2"_s, 0, refusedClose({}, u"Invalid amount: 1..2"_s)},
        {CashEntryMode::amount, u"-0.01"_s, 0, refusedClose(u"shifts.countedCashNegative"_s)},
        {CashEntryMode::amount, u"0"_s, 0, amount(0)},
        {CashEntryMode::amount, u"95.5"_s, 0, amount(9550)},
        {CashEntryMode::count, u""_s, 0, amount(0)},
        {CashEntryMode::count, u"abc"_s, 7025, amount(7025)},
    };
    for (const Case& c : cases) {
        CloseShiftForm form(summary(10000));
        EXPECT_EQ(form.cash().mode(), CashEntryMode::count) << "counting is the start";
        form.cash().setMode(c.mode);
        // Goes through the form and not through cash(), because the form must learn that the
        // amount was edited before it compares.
        form.editAmount(c.typed);
        form.cash().setCounted(c.counted, {});
        EXPECT_EQ(closed(form.submit()), c.expected) << c.typed.toStdString() << " / " << c.counted;
    }
}

TEST_F(CashFormsTest, ClosingNotesAreTrimmedAndBlankNotesAreNone)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u""_s, std::nullopt},
        {u"   \n  "_s, std::nullopt},
        {u"  Till short after rush \n"_s, u"Till short after rush"_s},
    };
    for (const auto& [notes, expected] : cases) {
        // Nothing is entered: the form starts in count mode, where an untouched count submits as
        // 0, so only the notes vary.
        CloseShiftForm form(summary(0));
        form.setNotes(notes);
        const auto outcome = form.submit();
        // Must stop the test on a refusal, as the std::get below would throw.
        ASSERT_TRUE(std::holds_alternative<CloseShiftResult>(outcome));
        EXPECT_EQ(std::get<CloseShiftResult>(outcome), (CloseShiftResult{0, expected}))
            << notes.toStdString();
    }
}

TEST_F(CashFormsTest, TheComparisonWaitsForTheFirstEditInAmountMode)
{
    CloseShiftForm form(summary(10000));
    form.cash().setMode(CashEntryMode::amount);
    EXPECT_FALSE(form.comparison());
    // Typing and then clearing leaves the text as it was at the start, so only the memory of an
    // edit can make the comparison appear. It then reads 0 against 10000, a variance of -10000.
    form.editAmount(u"1"_s);
    form.editAmount(QString());
    ASSERT_TRUE(form.comparison()) << "an emptied field still compares, as 0";
    EXPECT_EQ(form.comparison()->counted, 0);
    EXPECT_EQ(form.comparison()->variance, -10000);

    CloseShiftForm counting(summary(10000));
    ASSERT_TRUE(counting.comparison()) << "count mode compares from the start";
    EXPECT_EQ(counting.comparison()->counted, 0);
}

TEST_F(CashFormsTest, TheComparisonColoursAndWordsTheVariance)
{
    // Has to come before the table, whose expected texts are translated while it is being built.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    struct Case {
        QString typed;
        qint64 variance;
        QString background;
        QString foreground;
        QString statusKey;
        QString status;
    };
    // The variance is counted less expected: 95 gives 9500 - 10000 = -500, worded as short by
    // $5.00 without a sign. Text that does not parse compares as 0, so "abc" is short by the full
    // $100.00.
    const Case cases[] = {
        {u"100"_s, 0, u"#E8F5E9"_s, u"#1B5E20"_s, u"shifts.drawerBalanced"_s,
            trKey(u"shifts.drawerBalanced"_s)},
        {u"95"_s, -500, u"#FFEBEE"_s, u"#B71C1C"_s, u"shifts.shortBy"_s,
            trKey(u"shifts.shortBy"_s, {{u"amount"_s, u"$5.00"_s}})},
        {u"100.25"_s, 25, u"#FFF3E0"_s, u"#9A5B00"_s, u"shifts.overBy"_s,
            trKey(u"shifts.overBy"_s, {{u"amount"_s, u"$0.25"_s}})},
        {u"abc"_s, -10000, u"#FFEBEE"_s, u"#B71C1C"_s, u"shifts.shortBy"_s,
            trKey(u"shifts.shortBy"_s, {{u"amount"_s, u"$100.00"_s}})},
    };
    for (const Case& c : cases) {
        CloseShiftForm form(summary(10000));
        form.cash().setMode(CashEntryMode::amount);
        form.editAmount(c.typed);
        const std::optional<DrawerComparison> shown = form.comparison();
        ASSERT_TRUE(shown) << c.typed.toStdString();
        EXPECT_EQ(shown->variance, c.variance) << c.typed.toStdString();
        EXPECT_EQ(shown->background, c.background);
        EXPECT_EQ(shown->foreground, c.foreground);
        EXPECT_EQ(shown->statusKey, c.statusKey);
        EXPECT_EQ(shown->statusText(), c.status);
        EXPECT_EQ(shown->countsText(),
            trKey(u"shifts.countedVsExpected"_s,
                {{u"counted"_s, formatMoney(shown->counted)}, {u"expected"_s, u"$100.00"_s}}));
    }
    // Pins the English wording itself. The cases above call trKey for the expected text too, so
    // they would still pass if the translation were missing.
    EXPECT_EQ(trKey(u"shifts.shortBy"_s, {{u"amount"_s, u"$5.00"_s}}), u"Short by $5.00"_s);
}

TEST_F(CashFormsTest, TheSummaryBoxShowsTheShiftFigures)
{
    // With no cash entry among the payments, the cash line must still appear, as $0.00.
    ShiftSummary withoutCash = summary(2000);
    withoutCash.paymentsByMethod = {{u"card"_s, 12000}};
    const QList<CloseSummaryLine> lines = CloseShiftForm(withoutCash).summaryLines();
    // The order of the lines is part of the check. The negative amounts are isolated as
    // left-to-right text, which keeps the minus sign in place inside right-to-left text.
    const QList<CloseSummaryLine> expected{
        {u"shifts.statTransactions"_s, u"4"_s},
        {u"shifts.statGrossSales"_s, u"$120.00"_s},
        {u"shifts.statReturns"_s, ltrIsolate(u"-$5.00"_s)},
        {u"shifts.statCashExpenses"_s, ltrIsolate(u"-$2.50"_s)},
        {{}, {}, false, true},
        {u"shifts.openingFloat"_s, u"$20.00"_s},
        {u"shifts.cashPayments"_s, u"$0.00"_s},
        {u"shifts.expectedCash"_s, u"$20.00"_s, true},
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace zavod
