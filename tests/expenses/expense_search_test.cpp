/*
 * Checks the text search over expenses and the filters of the paged list. SetUp stores 17 expenses
 * one minute apart and deactivates the last, and the tests rely on those minutes for order, counts
 * and page contents. A search looks at the description, the receipt reference and the category
 * name.
 */
#include "expenses_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ExpenseSearchTest : public test::ExpensesTest {
protected:
    void SetUp() override
    {
        // Has to run first, since the lines below already use repo.
        ExpensesTest::SetUp();
        const QDateTime day(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
        const QString school = addCategory(u"مدرسة"_s).id;
        const QString gone = addCategory(u"Old stuff"_s).id;
        test::await(repo.deactivateExpenseCategory(gone));
        int minute = 0;
        // Raises the minute before using it, so the first expense is at 12:01 and newest first is
        // the reverse of this order.
        auto at = [&] { return day.addSecs(60 * ++minute); };
        for (const QString& name : {u"أحمد"_s, u"إحمد"_s, u"آحمد"_s, u"ٱحمد"_s, u"أَحْمَد"_s, u"احـمد"_s,
                 u"على"_s, u"Office 50% off"_s, u"a_b"_s, u"Taxi"_s}) {
            add(name, 100, at());
        }
        add(u"Books"_s, 100, at(), school);
        add(u"Chairs"_s, 100, at(), gone);
        // With the next line, a decoy for SQL wildcards: an unescaped "50%" would also find
        // "5000", and "a_b" would find "axb".
        add(u"Office 5000"_s, 100, at());
        add(u"axb"_s, 100, at());
        Expense withReceipt = draft(u"Fuel"_s, 100, at());
        withReceipt.receiptRef = u"INV-أ9"_s;
        test::await(repo.insertExpense(withReceipt));
        Expense upper = draft(u"Parking"_s, 100, at());
        upper.receiptRef = u"PK-77"_s;
        test::await(repo.insertExpense(upper));
        // Matches the first search below by its text, so it would turn up there if inactive
        // expenses were not left out.
        const Expense hidden = add(u"أحمد hidden"_s, 100, at());
        test::await(repo.deactivateExpense(hidden.id));
    }
};

TEST_F(ExpenseSearchTest, FindsOverDescriptionsReceiptsAndCategoryNames)
{
    struct Case {
        QString search;
        QStringList found; // newest first
    };
    // The deactivated category still leads to its expense, Chairs.
    const Case cases[] = {
        {u"احمد"_s, {u"احـمد"_s, u"أَحْمَد"_s, u"ٱحمد"_s, u"آحمد"_s, u"إحمد"_s, u"أحمد"_s}},
        {u"  أحمد "_s, {u"احـمد"_s, u"أَحْمَد"_s, u"ٱحمد"_s, u"آحمد"_s, u"إحمد"_s, u"أحمد"_s}},
        {u"علي"_s, {u"على"_s}},
        {u"مدرسه"_s, {u"Books"_s}},
        {u"old STUFF"_s, {u"Chairs"_s}},
        {u"50%"_s, {u"Office 50% off"_s}},
        {u"a_b"_s, {u"a_b"_s}},
        {u"TAXI"_s, {u"Taxi"_s}},
        {u"pk-7"_s, {u"Parking"_s}},
        // The receipt reference is compared as stored, so a folded search misses its hamza.
        {u"INV-أ"_s, {}},
        {u"INV-"_s, {u"Fuel"_s}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(descriptionsFound({.search = c.search}), c.found) << c.search.toStdString();
    }
}

TEST_F(ExpenseSearchTest, BlankSearchListsEveryActiveExpense)
{
    const int all = test::await(repo.listExpenses(1, 50)).total;
    // Ten from the loop and six added singly; the deactivated one is not counted.
    EXPECT_EQ(all, 16);
    for (const QString& blank : {u""_s, u"   "_s, u"\t \n"_s}) {
        EXPECT_EQ(test::await(repo.listExpenses(1, 50, {.search = blank})).total, all);
    }
}

TEST_F(ExpenseSearchTest, CategoryAndDatesNarrowTheListAndPagesCountTheMatches)
{
    const QDateTime day(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    // Both ends count: 12:03 to 12:09 holds seven expenses. Newest first, page one has minutes 9,
    // 8 and 7, so page two starts at 6.
    const PagedResult<Expense> page = test::await(repo.listExpenses(
        2, 3, {.from = day.addSecs(60 * 3), .to = day.addSecs(60 * 9), .categoryId = categoryId}));
    EXPECT_EQ(page.total, 7);
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.items.first().expenseDate, day.addSecs(60 * 6));
}

} // namespace
} // namespace zavod
