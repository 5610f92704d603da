/*
 * Checks the plain rules for expenses, without a database: validation, category name clean-up,
 * Arabic folding in C++ and in SQL, month bounds and the order of category totals. Most tests are
 * tables of input and wanted result. Two small helpers turn a thrown ValidationException into
 * text, so that accepted and refused inputs fit in the same table.
 */
#include "core/errors.h"
#include "expenses/arabic_folding.h"
#include "expenses/expense_rules.h"
#include "support/table_cases.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// "𝐀" (U+1D400) is one code point written as two UTF-16 units.
QString outsideBmp(int count)
{
    // count is in code points, so the size() of the result is twice as large.
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QString::fromUcs4(U"\U0001D400", 1);
    }
    return text;
}

// An empty string means the expense was accepted. Another type of exception is not caught and
// fails the test.
QString failureOf(const Expense& expense)
{
    try {
        validateExpense(expense);
    } catch (const ValidationException& e) {
        return e.message();
    }
    return {};
}

TEST(ValidateExpenseTest, RefusesInOrder)
{
    struct Case {
        qint64 amount;
        QString description;
        QString message;
    };
    // The first row breaks two rules, and the amount is reported first. Trimming comes before
    // counting, so 240 characters with four blanks around them pass. The largest amount allowed is
    // 9,999,999,999,999; one more is refused.
    const Case cases[] = {
        {0, u"   "_s, u"Amount must be greater than zero"_s},
        {-5, u"Taxi"_s, u"Amount must be greater than zero"_s},
        {1, u" \t "_s, u"Description is required"_s},
        {1, outsideBmp(240), QString()},
        {1, outsideBmp(241), u"Description must be at most 240 characters"_s},
        {1, u"  "_s + QString(240, u'x') + u"  "_s, QString()},
        // Two of 5·10^18 used to overflow the month's and the shift's sums.
        {5'000'000'000'000'000'000, u"Rent"_s, u"The amount is outside the supported range of amounts"_s},
        {10'000'000'000'000, u"Rent"_s, u"The amount is outside the supported range of amounts"_s},
        {9'999'999'999'999, u"Rent"_s, QString()},
    };
    for (const Case& c : cases) {
        Expense expense;
        expense.amount = c.amount;
        expense.description = c.description;
        EXPECT_EQ(failureOf(expense), c.message) << c.amount << " " << c.description.size();
    }
}

TEST(ValidateExpenseTest, AReceiptReferenceIsACodeOfAtMostFortyCharacters)
{
    Expense expense;
    expense.amount = 1500;
    expense.description = u"Taxi"_s;
    // 44 characters as typed but 40 once trimmed, which is exactly the limit.
    expense.receiptRef = u"  "_s + QString(40, u'7') + u"  "_s;
    EXPECT_EQ(validateExpense(expense).receiptRef, QString(40, u'7'));
    // 1 << 20 is 1,048,576 characters, far past the limit.
    expense.receiptRef = QString(1 << 20, u'7');
    EXPECT_EQ(failureOf(expense), u"Must be at most 40 characters"_s);
}

TEST(ValidateExpenseTest, TrimsTextsAndBlankReceiptBecomesNone)
{
    // A missing reference and a blank one both end up as none, so there is only one way to store
    // its absence.
    const std::pair<std::optional<QString>, std::optional<QString>> refs[] = {
        {std::nullopt, std::nullopt},
        {u"    "_s, std::nullopt},
        {u"  R-17 "_s, u"R-17"_s},
    };
    for (const auto& [given, stored] : refs) {
        Expense expense;
        expense.amount = 1500;
        expense.description = u"  Taxi \n"_s;
        expense.receiptRef = given;
        // The cleaned texts are in the returned expense, so callers must store that one and not
        // their input.
        const Expense valid = validateExpense(expense);
        EXPECT_EQ(valid.description, u"Taxi"_s);
        EXPECT_EQ(valid.receiptRef, stored) << given.value_or(u"(none)"_s).toStdString();
    }
}

QString normalizedOrMessage(const QString& name)
{
    try {
        return normalizeCategoryName(name);
    } catch (const ValidationException& e) {
        // The mark keeps a refusal apart from a cleaned name, since both come back as a string.
        return u"! "_s + e.message();
    }
}

TEST(NormalizeCategoryNameTest, CleansOrRefuses)
{
    // A run of wide spaces becomes one plain space, while an invisible character goes without
    // leaving a gap: "Ta", U+200B, "xi" gives "Taxi". The limit of 60 counts code points, so 60
    // characters of two units each pass.
    const std::pair<QString, QString> cases[] = {
        {u"  Office \u00A0 supplies "_s, u"Office supplies"_s},
        {u"Rent\u3000\u2003Hall"_s, u"Rent Hall"_s},
        {u"\u200B\u200F\u2066\uFEFF"_s, u"! Category name is required"_s},
        {u"Ta\u200Bxi\u061C"_s, u"Taxi"_s},
        {QString(60, u'a'), QString(60, u'a')},
        {QString(61, u'a'), u"! Category name must be at most 60 characters"_s},
        {outsideBmp(60), outsideBmp(60)},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(normalizedOrMessage(input), expected) << input.toStdString();
    }
}

TEST(ArabicFoldingTest, FoldsAlefsYaaTaaMarbutaAndRemovesMarks)
{
    // Text made of the eight marks alone folds to nothing, and text without Arabic letters passes
    // through unchanged.
    const std::pair<QString, QString> cases[] = {
        {u"أحمد"_s, u"احمد"_s},
        {u"إحمد"_s, u"احمد"_s},
        {u"آحمد"_s, u"احمد"_s},
        {u"ٱحمد"_s, u"احمد"_s},
        {u"أَحْمَد"_s, u"احمد"_s},
        {u"احـمد"_s, u"احمد"_s},
        {u"على"_s, u"علي"_s},
        {u"مدرسة"_s, u"مدرسه"_s},
        {u"\u064B\u064C\u064D\u064E\u064F\u0650\u0651\u0652"_s, QString()},
        {u"Office 50%"_s, u"Office 50%"_s},
    };
    test::expectEach([](const QString& text) { return foldArabic(text); }, cases);
}

TEST(ArabicFoldingTest, SqlIsFifteenNestedReplacesFirstPairInnermost)
{
    const QString sql = foldArabicSql(u"description"_s);
    // The folding cases above add up to the same number: four alef forms, alef maqsura, taa
    // marbuta, the stretching stroke and eight marks.
    EXPECT_EQ(sql.count(u"replace("_s), 15);
    EXPECT_TRUE(sql.startsWith(u"replace(replace("_s));
    // The innermost call is the one that holds the column, and SQL evaluates it first.
    EXPECT_TRUE(sql.contains(u"replace(description, '\u0623', '\u0627')"_s)) << sql.toStdString();
    // The outermost call closes the expression, so the last pair has to stand at its end.
    EXPECT_TRUE(sql.endsWith(u", '\u0652', '')"_s)) << sql.toStdString();
    EXPECT_TRUE(sql.contains(u"'\u0640', '')"_s));
}

TEST(MonthBoundsTest, FirstAndLastDayAtLocalMidnight)
{
    struct Case {
        QDate day;
        QDate first;
        QDate last;
    };
    // Covers the end of a year, a leap February with 29 days, and days that are themselves the
    // first or last of their month.
    const Case cases[] = {
        {QDate(2026, 3, 17), QDate(2026, 3, 1), QDate(2026, 3, 31)},
        {QDate(2026, 12, 31), QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {QDate(2028, 2, 1), QDate(2028, 2, 1), QDate(2028, 2, 29)},
        {QDate(2026, 11, 1), QDate(2026, 11, 1), QDate(2026, 11, 30)},
    };
    for (const Case& c : cases) {
        const QDateTime noon(c.day, QTime(12, 0), Qt::LocalTime);
        EXPECT_EQ(monthStart(noon), QDateTime(c.first, QTime(0, 0), Qt::LocalTime))
            << c.day.toString().toStdString();
        // This is the midnight that begins the last day, not the one that ends it; a range
        // stopping here would lose that day's expenses.
        EXPECT_EQ(monthEnd(noon), QDateTime(c.last, QTime(0, 0), Qt::LocalTime))
            << c.day.toString().toStdString();
    }
}

TEST(MonthBoundsTest, LargerTotalFirstThenName)
{
    QList<ExpenseCategoryTotal> totals{{u"b"_s, 5}, {u"c"_s, 9}, {u"a"_s, 5}};
    // std::sort does not keep the order of equal elements, so the comparison itself must settle
    // the two totals of 5 by name.
    std::sort(totals.begin(), totals.end(), compareAmountDesc);
    EXPECT_EQ(totals, (QList<ExpenseCategoryTotal>{{u"c"_s, 9}, {u"a"_s, 5}, {u"b"_s, 5}}));
}

} // namespace
} // namespace zavod
