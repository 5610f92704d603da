#pragma once

#include "expenses/expense.h"
#include "expenses/expense_repository.h"
#include "expenses/expenses_controller.h"
#include "shifts/shift_repository.h"
#include "users/screens_fixture.h"

#include <QString>

#include <memory>
#include <optional>

namespace zavod::test {

// A fresh database with the start-up services, a recording notification sink, a scripted dialog
// service and an expenses controller; two accounts that manage expenses (the first-run owner
// "admin" and the manager "mona") and one category, "Rent".
class ExpensesScreenTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    ExpensesController& controller() { return *m_controller; }

    // Signs out whoever is signed in, then signs in as `username` (an account of the fixture or
    // one made with `createUser`).
    User switchTo(const QString& username);
    ExpenseCategory addCategory(const QString& name);
    // Stored straight through the repository as `admin`, dated `date` (local).
    Expense addStored(const QString& description, qint64 amount, const QDateTime& date,
        const QString& categoryId = QString());
    // The stored expense of `id`, every field.
    Expense stored(const QString& id);
    Shift openShift(const QString& userId, qint64 openingCash);
    // A completed sale of `shiftId` paid `cash` in cash with `change` given back.
    void addCashSale(const QString& shiftId, const QString& userId, qint64 cash, qint64 change);
    // Rows of `table` as stored: to show that a refused write wrote nothing.
    qsizetype rowCount(const QString& table);

    // Opens the controller and waits for its first load.
    void openAndLoad();
    // Lets the debounced expenses event reach the controller and its reload finish.
    void settle();

    ExpenseRepository expenses;
    ShiftRepository shifts;
    User admin;
    User mona;
    ExpenseCategory rent;

private:
    std::unique_ptr<ExpensesController> m_controller;
    int m_invoices = 0;
};

} // namespace zavod::test
