/*
 * Prepares the accounts, category and controller for the expenses screen tests, and offers helpers
 * that store data without going through that controller. Set-up signs in the owner and adds the
 * category before the controller is created; tear-down closes the controller before the base
 * fixture finishes. Since the controller loads asynchronously, openAndLoad and settle wait on its
 * loading flags before a test reads its fields.
 */
#include "expenses_screen_fixture.h"

#include "core/clock.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "support/test_accounts.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Bypasses the repositories, so the caller must supply every column the table requires.
void insertRow(const QString& table, const QVariantMap& values)
{
    await(DatabaseService::instance().run([table, values](Connection& c) { c.insert(table, values); }));
}

} // namespace

void ExpensesScreenTest::SetUp()
{
    ScreensTest::SetUp();
    mona = createUser(u"mona"_s, UserRole::manager, kPassword);
    admin = signInAsOwner();
    rent = addCategory(u"Rent"_s);
    clearNotifications();
    // Created last, with the owner signed in, the Rent category stored and earlier notifications
    // cleared.
    m_controller = std::make_unique<ExpensesController>();
}

void ExpensesScreenTest::TearDown()
{
    // The pointer is still null if set-up stopped early. Closing comes before the base tear-down,
    // while the services are still there.
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    ScreensTest::TearDown();
}

User ExpensesScreenTest::switchTo(const QString& username)
{
    await(session().logout());
    // Only the owner has the initial password; any other account must have been created with
    // kPassword.
    const QString password = username == u"admin"_s ? initialOwnerPassword() : kPassword;
    return await(signInKnown(session(), username, password));
}

ExpenseCategory ExpensesScreenTest::addCategory(const QString& name)
{
    ExpenseCategory category;
    category.id = newId();
    category.name = name;
    return await(expenses.createExpenseCategory(category));
}

Expense ExpensesScreenTest::addStored(
    const QString& description, qint64 amount, const QDateTime& date, const QString& categoryId)
{
    Expense expense;
    expense.id = newId();
    expense.categoryId = categoryId.isEmpty() ? rent.id : categoryId;
    expense.amount = amount;
    expense.description = description;
    expense.paymentMethod = u"card"_s;
    expense.userId = admin.id;
    expense.expenseDate = date.toUTC();
    return await(expenses.insertExpense(expense));
}

Expense ExpensesScreenTest::stored(const QString& id)
{
    const std::optional<Expense> found = await(expenses.findById<Expense>(u"expenses"_s, id));
    // An unknown id gives a default Expense, so a comparison fails instead of reading an empty
    // optional.
    return found.value_or(Expense{});
}

Shift ExpensesScreenTest::openShift(const QString& userId, qint64 openingCash)
{
    return await(shifts.openShift(openingCash, userId));
}

// Here cash is the amount handed over and change the part given back: 1000 with 250 change makes a
// total of 750, while the paid amount and the payment row both hold 1000.
void ExpensesScreenTest::addCashSale(
    const QString& shiftId, const QString& userId, qint64 cash, qint64 change)
{
    const QString id = newId();
    const QString now = nowIso();
    insertRow(u"sales"_s,
        {
            {u"id"_s, id},
            {u"invoice_no"_s, u"INV-E-%1"_s.arg(++m_invoices, 4, 10, QChar(u'0'))},
            {u"user_id"_s, userId},
            {u"shift_id"_s, shiftId},
            {u"status"_s, u"completed"_s},
            {u"subtotal"_s, cash - change},
            {u"total"_s, cash - change},
            {u"paid_amount"_s, cash},
            {u"change_amount"_s, change},
            {u"created_at"_s, now},
            {u"updated_at"_s, now},
        });
    // Inserted after the sale because it refers to the sale's id.
    insertRow(u"sale_payments"_s,
        {{u"id"_s, newId()}, {u"sale_id"_s, id}, {u"method"_s, u"cash"_s}, {u"amount"_s, cash},
            {u"created_at"_s, now}});
}

// Counts every row, deactivated ones included, as the query has no condition.
qsizetype ExpensesScreenTest::rowCount(const QString& table)
{
    return await(DatabaseService::instance().run([table](Connection& c) {
        return c.rawQuery(u"SELECT id FROM "_s + table);
    })).size();
}

void ExpensesScreenTest::openAndLoad()
{
    controller().open();
    ASSERT_TRUE(waitFor([this] {
        // The flags may still be down before the first load begins, so a filled name map is
        // required as well.
        return !controller().loadingCategories.value() && !controller().loadingExpenses.value()
            && !controller().loadingSummary.value() && !controller().categoryNames.value().isEmpty();
    }));
}

void ExpensesScreenTest::settle()
{
    // Pending events are delivered first so that the reloads they cause can raise their flags;
    // otherwise the wait could end before any had started.
    deliverEvents();
    ASSERT_TRUE(waitFor([this] {
        return !controller().loadingCategories.value() && !controller().loadingExpenses.value()
            && !controller().loadingSummary.value();
    }));
}

} // namespace zavod::test
