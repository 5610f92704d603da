#pragma once

#include "expenses/expense.h"
#include "expenses/expense_repository.h"
#include "support/users_fixture.h"

#include <QDateTime>
#include <QString>

namespace zavod::test {

// A fresh database with the bus, session and audit services, an `ExpenseRepository` and one
// category to file expenses under.
class ExpensesTest : public UsersTest {
public:
    void SetUp() override;

    // An expense of the first-run owner in `categoryId` (the fixture's category when empty).
    Expense draft(const QString& description, qint64 amount, const QDateTime& date,
        const QString& categoryId = QString()) const;
    // Stored through the repository, as the screen stores it.
    Expense add(const QString& description, qint64 amount, const QDateTime& date,
        const QString& categoryId = QString());
    ExpenseCategory addCategory(const QString& name);
    // One stored row of `table` by id, every column.
    ValueRow row(const QString& table, const QString& id);
    // Descriptions of every active expense the filter finds, in list order.
    QStringList descriptionsFound(const ExpenseFilter& filter);

    ExpenseRepository repo;
    QString userId;
    QString categoryId;
};

} // namespace zavod::test
