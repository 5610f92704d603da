/*
 * Checks the rules behind the expense form: the messages for each field, the date picker's range,
 * the payment method labels and the month heading. The validators take the raw text and return
 * either nothing, meaning accepted, or the message to show. They depend on the current interface
 * language, which is shared state, so the fixture sets it before each test.
 */
#include "core/formatting.h"
#include "core/text_direction.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "expenses/expense_form_rules.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The messages are those of the English interface.
class ExpenseFormRulesTest : public ::testing::Test {
protected:
    // Repeated for each test because the language is global and the month name test changes it.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

struct AmountCase {
    QString text;
    // Empty when the text is accepted.
    std::optional<QString> error;
};

TEST_F(ExpenseFormRulesTest, AmountAcceptsArabicAndGroupedAmountsAndNamesWhatIsWrongWithTheRest)
{
    // Zero and -3 can be read as numbers but are not positive, while "12a" cannot be read at all;
    // the two get different messages. Blanks alone count as no input.
    const QList<AmountCase> cases{
        {u"\u0661\u0662\u066B\u0665"_s, std::nullopt}, // Arabic-Indic "12.5"
        {u"1,500.00"_s, std::nullopt},
        {u"\u0661\u066C\u0665\u0660\u0660"_s, std::nullopt}, // "1,500" with the Arabic separator
        {u"0"_s, u"Amount must be greater than zero"_s},
        {u"-3"_s, u"Amount must be greater than zero"_s},
        {u"12a"_s, u"Enter a valid amount"_s},
        {u""_s, u"Amount is required"_s},
        {u"   "_s, u"Amount is required"_s},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(validateExpenseAmount(c.text), c.error);
    }
    // The Arabic-Indic digits become 1, 2 and 5, and U+066B becomes the decimal point.
    EXPECT_EQ(normalizeAmountText(u"\u0661\u0662\u066B\u0665"_s), u"12.5"_s);
}

TEST_F(ExpenseFormRulesTest, DescriptionAndReceiptReferenceHaveTheirLimitsInCodePoints)
{
    // One code point but two UTF-16 units, so 240 of them have a size() of 480 and must still
    // pass.
    const QString outsideBmp = QString::fromUcs4(U"\U0001F600");
    const QString max = u"Description must be at most 240 characters"_s;
    struct Case {
        QString text;
        // Chooses the validator: true for the receipt reference, which may be empty, false for the
        // description, which may not.
        bool receipt;
        std::optional<QString> error;
    };
    const QList<Case> cases{
        {QString(240, u'a'), false, std::nullopt},
        {outsideBmp.repeated(240), false, std::nullopt},
        {QString(241, u'a'), false, max},
        {u"  "_s, false, u"Description is required"_s},
        {QString(80, u'7'), true, std::nullopt},
        {QString(81, u'7'), true, u"Receipt reference must be at most 80 characters"_s},
        {QString(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(
            c.receipt ? validateReceiptRefField(c.text) : validateExpenseDescriptionField(c.text), c.error);
    }
}

TEST_F(ExpenseFormRulesTest, ACategoryMustBeChosen)
{
    EXPECT_EQ(validateExpenseCategoryChoice(std::nullopt), u"Choose a category"_s);
    // A null string counts as no choice, just like an empty optional.
    EXPECT_EQ(validateExpenseCategoryChoice(QString()), u"Choose a category"_s);
    EXPECT_EQ(validateExpenseCategoryChoice(u"c1"_s), std::nullopt);
}

TEST_F(ExpenseFormRulesTest, APickedDayKeepsHourAndMinuteAndThePickerEndsTomorrow)
{
    const QDateTime date(QDate(2026, 3, 9), QTime(14, 37, 52, 120));
    // The 52 seconds and 120 milliseconds are dropped; only 14:37 moves to the new day.
    EXPECT_EQ(withPickedDay(date, QDate(2025, 12, 31)), QDateTime(QDate(2025, 12, 31), QTime(14, 37)));

    // The last day of the year, so that adding one day has to carry into 2027.
    const QDateTime lateEvening(QDate(2026, 12, 31), QTime(23, 30));
    const DateRequest request = expenseDateRequest(lateEvening);
    EXPECT_EQ(request.first, QDate(2000, 1, 1));
    EXPECT_EQ(request.initial, QDate(2026, 12, 31));
    EXPECT_EQ(request.last, QDate(2027, 1, 1));
}

TEST_F(ExpenseFormRulesTest, PaymentMethodsAreOfferedInOrderAndAnUnknownOneIsShownAsStored)
{
    QStringList methods;
    for (const PaymentMethodOption& option : expensePaymentMethodOptions()) {
        methods << option.method;
    }
    EXPECT_EQ(methods, (QStringList{u"cash"_s, u"card"_s, u"credit"_s, u"other"_s}));
    EXPECT_EQ(expensePaymentMethodLabel(u"credit"_s), u"Credit"_s);
    // A method without a label comes back unchanged, so such a record can still be shown.
    EXPECT_EQ(expensePaymentMethodLabel(u"cheque"_s), u"cheque"_s);
}

TEST_F(ExpenseFormRulesTest, TheSummaryMonthWritesArabicMonthNamesWithAsciiDigits)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    const QString arabic = localizedDateFormat(u"MMMM yyyy"_s, QDate(2026, 5, 1));
    // Switched back before the checks, because the last one expects the English month name.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    EXPECT_TRUE(arabic.endsWith(u"2026"_s)) << arabic.toStdString();
    // Shows that the month name is in Arabic without tying the test to its spelling.
    EXPECT_EQ(textDirectionOf(arabic), Qt::RightToLeft);
    EXPECT_EQ(localizedDateFormat(u"MMMM yyyy"_s, QDate(2026, 5, 1)), u"May 2026"_s);
}

TEST_F(ExpenseFormRulesTest, TrimToNullGivesTheTrimmedTextOrNothing)
{
    EXPECT_EQ(trimToNull(u"  R-1 "_s), u"R-1"_s);
    // A tab counts as blank, and a null string gives the same result as a blank one.
    EXPECT_EQ(trimToNull(u" \t "_s), std::nullopt);
    EXPECT_EQ(trimToNull(QString()), std::nullopt);
}

} // namespace
} // namespace zavod
