#pragma once

#include "data/base_repository.h"
#include "expenses/expense.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What narrows the expense list; every part left out narrows nothing.
struct ExpenseFilter {
    std::optional<QDateTime> from; // expense_date at or after
    std::optional<QDateTime> to; // expense_date at or before
    std::optional<QString> search; // description, receipt reference or category name contains it
    std::optional<QString> categoryId;
};

// The expenses and expense_categories tables: the paged list, the categories, the month summary
// and the writes, which validate, keep category names unique and deactivate instead of deleting.
// Each write has a core for a caller's transaction (rows only) and an async form that runs it in
// a transaction of its own, then writes its audit entry, then announces "expenses". Permissions
// are the callers' to check. No state; every owner makes its own.
class ExpenseRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // --- cores: database thread ---
    // Active expenses, newest expense_date first. The search is trimmed and folded with
    // `foldArabic`; it matches the folded description or category name (deactivated categories
    // too) and the receipt reference as stored, "%" and "_" literally, ASCII letters in any case.
    static PagedResult<Expense> listExpenses(
        Connection& c, int page, int pageSize, const ExpenseFilter& filter);
    // Every category, active or not, by name.
    static QList<ExpenseCategory> listExpenseCategories(Connection& c);
    // ConflictException naming the stored spelling when a category other than `exceptId`, active
    // or not, holds `name` once both are folded and ASCII letters are compared in any case.
    static void ensureUniqueCategoryName(
        Connection& c, const QString& name, const std::optional<QString>& exceptId);
    // The active expenses from `from` to `to` (both included): their total and their sums per
    // category, named from `categoryNames` ("—" for an id it lacks), larger sum first.
    static ExpenseMonthSummary monthSummary(Connection& c, const QDateTime& from, const QDateTime& to,
        const QHash<QString, QString>& categoryNames);

    // --- write cores: inside the caller's transaction; rows only ---
    // Validates and stores `expense` stamped with `now` (its own times are not stored); returns the
    // stored row. A category, user or shift id without a row fails with the database's error.
    static Expense insertExpense(Connection& tx, const Expense& expense, const Actor& actor, QString now);
    // Validates and writes category, amount, description, payment method, shift, date and receipt
    // reference of the row with `expense.id`; returns the validated expense.
    static Expense updateExpense(Connection& tx, const Expense& expense, const Actor& actor, QString now);
    static void deactivateExpense(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Stores `category` under its normalised name, active, stamped with `now`; returns the stored row.
    static ExpenseCategory createExpenseCategory(
        Connection& tx, const ExpenseCategory& category, const Actor& actor, QString now);
    // Renames the row with `category.id` to the normalised `category.name`; returns that name.
    static QString renameExpenseCategory(
        Connection& tx, const ExpenseCategory& category, const Actor& actor, QString now);
    // The category's expenses stay as they are.
    static void deactivateExpenseCategory(Connection& tx, const QString& id, const Actor& actor, QString now);

    // --- reads ---
    QCoro::Task<PagedResult<Expense>> listExpenses(int page, int pageSize, ExpenseFilter filter = {}) const;
    QCoro::Task<QList<ExpenseCategory>> listExpenseCategories() const;
    // The month of `month` (read in local time), from local midnight of its first day to
    // 23:59:59.999 of its last, in one job.
    QCoro::Task<ExpenseMonthSummary> monthSummary(
        QDateTime month, QHash<QString, QString> categoryNames) const;

    // --- writes, each by itself: the core in one transaction, then the audit entry, then "expenses" ---
    QCoro::Task<Expense> insertExpense(Expense expense) const;
    QCoro::Task<> updateExpense(Expense expense) const;
    QCoro::Task<> deactivateExpense(QString id) const;
    QCoro::Task<ExpenseCategory> createExpenseCategory(ExpenseCategory category) const;
    QCoro::Task<> renameExpenseCategory(ExpenseCategory category) const;
    QCoro::Task<> deactivateExpenseCategory(QString id) const;
};

} // namespace zavod
