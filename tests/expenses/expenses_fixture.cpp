/*
 * Gives the repository tests an owner and a category, and helpers to build, store and read back
 * expenses. A draft exists only in memory, while add sends the same draft through the repository.
 */
#include "expenses_fixture.h"

#include "data/database_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void ExpensesTest::SetUp()
{
    // The base set-up has to run first, since the owner lookup and the category write depend on
    // it.
    UsersTest::SetUp();
    userId = owner().id;
    categoryId = addCategory(u"Travel"_s).id;
}

Expense ExpensesTest::draft(
    const QString& description, qint64 amount, const QDateTime& date, const QString& category) const
{
    Expense expense;
    // A new id on each call, so a draft that is never inserted also serves as a missing record.
    expense.id = newId();
    expense.categoryId = category.isEmpty() ? categoryId : category;
    expense.amount = amount;
    expense.description = description;
    expense.userId = userId;
    expense.expenseDate = date;
    return expense;
}

Expense ExpensesTest::add(
    const QString& description, qint64 amount, const QDateTime& date, const QString& category)
{
    return await(repo.insertExpense(draft(description, amount, date, category)));
}

ExpenseCategory ExpensesTest::addCategory(const QString& name)
{
    ExpenseCategory category;
    category.id = newId();
    category.name = name;
    return await(repo.createExpenseCategory(category));
}

ValueRow ExpensesTest::row(const QString& table, const QString& id)
{
    const ValueRows rows = await(DatabaseService::instance().run(
        [table, id](Connection& c) { return c.query(table, {.where = u"id = ?"_s, .args = {id}}); }));
    // Gives an empty row when no record has the id.
    return rows.value(0);
}

QStringList ExpensesTest::descriptionsFound(const ExpenseFilter& filter)
{
    QStringList found;
    // Reads a single page of up to 200, which is enough for the few rows a test stores.
    for (const Expense& expense : await(repo.listExpenses(1, 200, filter)).items) {
        found << expense.description;
    }
    return found;
}

} // namespace zavod::test
