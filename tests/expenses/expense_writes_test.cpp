/*
 * Runs expense and category writes through the repository against the test database and compares
 * what each one leaves: the stored row, the audit entries and the data-change events. The fixture
 * has already written one category, "Travel", before a test body starts, so the audit and event
 * history is not empty at that point. Tests that expect no trace therefore take their counts first
 * and compare them afterwards. The last test follows a deactivated expense into the list, the
 * sales statistics and the month summary, which must all leave it out.
 */
#include "core/errors.h"
#include "expenses_fixture.h"
#include "reports/sales_stats_repository.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using ExpenseWritesTest = test::ExpensesTest;

// The 250 ms are there to show that the stored text keeps milliseconds, as in
// 2026-05-04T08:15:30.250Z.
const QDateTime kPaid(QDate(2026, 5, 4), QTime(8, 15, 30, 250), Qt::UTC);

// Every write leaves one audit entry and then one "expenses" event for its row.
TEST_F(ExpenseWritesTest, EachWriteIsAuditedThenAnnounced)
{
    const ExpenseCategory rent = addCategory(u"Rent"_s);
    const Expense taxi = add(u"Taxi"_s, 1500, kPaid);
    Expense edited = taxi;
    edited.amount = 1700;
    test::await(repo.updateExpense(edited));
    test::await(repo.deactivateExpense(taxi.id));
    // The name stays the same, so this also requires that a category does not clash with itself
    // and that the write is still audited.
    test::await(repo.renameExpenseCategory({.id = rent.id, .name = u"Rent"_s}));
    test::await(repo.deactivateExpenseCategory(rent.id));

    struct Case {
        QString action;
        QString details;
        QString entity;
        QString id;
    };
    // Kept in the order of the writes above, because the same array builds the expected event
    // sequence.
    const Case cases[] = {
        {u"expense_category.create"_s, u"Expense category \"Rent\" created"_s, u"expense_category"_s,
            rent.id},
        {u"expense.create"_s, u"Expense \"Taxi\" of 1500"_s, u"expense"_s, taxi.id},
        {u"expense.update"_s, u"Expense \"Taxi\" updated"_s, u"expense"_s, taxi.id},
        {u"expense.deactivate"_s, u"Expense deactivated"_s, u"expense"_s, taxi.id},
        {u"expense_category.update"_s, u"Expense category \"Rent\" updated"_s, u"expense_category"_s,
            rent.id},
        {u"expense_category.deactivate"_s, u"Expense category deactivated"_s, u"expense_category"_s, rent.id},
    };
    for (const Case& c : cases) {
        const QList<AuditLogEntry> audit = auditRows(c.action);
        // last() needs a non-empty list, so a missing entry has to end the test here.
        ASSERT_FALSE(audit.isEmpty()) << c.action.toStdString();
        EXPECT_EQ(audit.last().details, c.details);
        EXPECT_EQ(audit.last().entity, c.entity);
        EXPECT_EQ(audit.last().entityId, c.id);
    }
    QList<DataChangeEvent> expected;
    // The fixture's "Travel" category was announced during SetUp, so seven events are expected:
    // this one and the six cases.
    expected << DataChangeEvent{DataDomain::expenses, u"expense_category.create"_s, categoryId};
    for (const Case& c : cases) {
        expected << DataChangeEvent{DataDomain::expenses, c.action, c.id};
    }
    EXPECT_EQ(eventsOf(DataDomain::expenses), expected);
}

TEST_F(ExpenseWritesTest, InsertReturnsTheStoredRow)
{
    Expense expense = draft(u"  Taxi  "_s, 1500, kPaid);
    expense.receiptRef = u"   "_s;
    expense.paymentMethod = u"card"_s;
    // A creation time supplied by the caller must be replaced, which the inequality below checks.
    expense.createdAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const Expense stored = test::await(repo.insertExpense(expense));
    EXPECT_EQ(stored.description, u"Taxi"_s);
    EXPECT_FALSE(stored.receiptRef.has_value());
    EXPECT_EQ(stored.expenseDate, kPaid);
    EXPECT_EQ(stored.createdAt, stored.updatedAt);
    EXPECT_NE(stored.createdAt, expense.createdAt);
    // The local variable hides the fixture method of the same name, so the call needs this->.
    const ValueRow row = this->row(u"expenses"_s, expense.id);
    EXPECT_TRUE(row.value(u"receipt_ref"_s).isNull());
    EXPECT_EQ(row.value(u"expense_date"_s).toString(), u"2026-05-04T08:15:30.250Z"_s);
    EXPECT_EQ(row.value(u"payment_method"_s).toString(), u"card"_s);
    EXPECT_EQ(stored, test::await(repo.listExpenses(1, 10)).items.value(0));
}

TEST_F(ExpenseWritesTest, UpdateWritesItsSevenColumnsAndTheTimeOnly)
{
    const Expense stored = add(u"Taxi"_s, 1500, kPaid);
    const ValueRow before = row(u"expenses"_s, stored.id);
    Expense edited = stored;
    edited.categoryId = addCategory(u"Fuel"_s).id;
    edited.amount = 900;
    edited.description = u" Bus "_s;
    edited.paymentMethod = u"other"_s;
    edited.expenseDate = kPaid.addDays(-1);
    edited.receiptRef = u"R-1"_s;
    // The user, active flag and creation time are changed here but left out of the expected row:
    // an update must not write them.
    edited.userId = u"someone-else"_s;
    edited.isActive = false;
    edited.createdAt = kPaid;
    test::await(repo.updateExpense(edited));

    // Starting from the whole earlier row makes a change to any unlisted column fail the final
    // comparison.
    ValueRow expected = before;
    expected[u"expense_category_id"_s] = edited.categoryId;
    expected[u"amount"_s] = qint64(900);
    expected[u"description"_s] = u"Bus"_s;
    expected[u"payment_method"_s] = u"other"_s;
    expected[u"expense_date"_s] = u"2026-05-03T08:15:30.250Z"_s;
    expected[u"receipt_ref"_s] = u"R-1"_s;
    const ValueRow after = row(u"expenses"_s, stored.id);
    EXPECT_NE(after.value(u"updated_at"_s), before.value(u"updated_at"_s));
    // The new time cannot be predicted, so it is checked to differ and then copied into the
    // expectation.
    expected[u"updated_at"_s] = after.value(u"updated_at"_s);
    EXPECT_EQ(after, expected);
}

TEST_F(ExpenseWritesTest, RefusedOrMissingWritesLeaveNothing)
{
    const Expense stored = add(u"Taxi"_s, 1500, kPaid);
    const int audits = auditCount();
    const qsizetype eventCount = events.size();
    Expense zero = stored;
    zero.amount = 0;
    EXPECT_THROW(test::await(repo.updateExpense(zero)), ValidationException);
    EXPECT_THROW(test::await(repo.insertExpense(draft(u" "_s, 5, kPaid))), ValidationException);
    // The amount fits in qint64, whose maximum is about 9.22e18, so validation has to refuse it;
    // the literal itself does not overflow.
    EXPECT_THROW(test::await(repo.insertExpense(draft(u"Rent"_s, 5'000'000'000'000'000'000, kPaid))),
        ValidationException);
    // The draft has a fresh id but is never inserted, so no row matches it.
    Expense missing = draft(u"Ghost"_s, 5, kPaid);
    try {
        test::await(repo.updateExpense(missing));
        FAIL() << "updated a missing expense";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.message(), u"Record "_s + missing.id + u" not found in expenses"_s);
    }
    EXPECT_THROW(test::await(repo.deactivateExpense(missing.id)), NotFoundException);
    // A category without a row is the database's refusal.
    EXPECT_THROW(test::await(repo.insertExpense(draft(u"Orphan"_s, 5, kPaid, u"no-such"_s))), std::exception);
    EXPECT_EQ(row(u"expenses"_s, stored.id).value(u"amount"_s).toLongLong(), 1500);
    EXPECT_EQ(auditCount(), audits);
    EXPECT_EQ(events.size(), eventCount);
}

TEST_F(ExpenseWritesTest, DeactivatedExpenseLeavesListsAndTotals)
{
    const QString rent = addCategory(u"Rent"_s).id;
    add(u"Taxi"_s, 1500, kPaid);
    const Expense gone = add(u"Office"_s, 4000, kPaid.addSecs(60), rent);
    test::await(repo.deactivateExpense(gone.id));
    test::await(repo.deactivateExpenseCategory(rent));

    EXPECT_EQ(descriptionsFound({}), QStringList{u"Taxi"_s});
    EXPECT_TRUE(descriptionsFound({.categoryId = rent}).isEmpty());
    // The window holds both expenses, so only the active flag can keep the 4000 out; counting both
    // would give 5500.
    const QDateTime from = kPaid.addDays(-1);
    const QDateTime to = kPaid.addDays(1);
    EXPECT_EQ(test::await(repo.db().run(
                  [from, to](Connection& c) { return SalesStatsRepository::expensesTotal(c, from, to); })),
        1500);
    const ExpenseMonthSummary summary = test::await(repo.monthSummary(kPaid, {{categoryId, u"Travel"_s}}));
    EXPECT_EQ(summary, (ExpenseMonthSummary{1500, {{u"Travel"_s, 1500}}}));
}

} // namespace
} // namespace zavod
