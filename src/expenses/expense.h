#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One name under which expenses are filed (a row of expense_categories). The name is kept in its
// `normalizeCategoryName` form; a deactivated category still names its expenses.
struct ExpenseCategory {
    QString id;
    QString name;
    bool isActive = true;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const ExpenseCategory&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, name, isActive, createdAt, updatedAt;
    };

    // id, name, is_active as 1 or 0, the times as stored UTC text.
    QVariantMap toRow() const;
    // is_active: any stored value other than 0 is active.
    static ExpenseCategory fromRow(const Row& row, const Columns& columns);
};

// Money paid out of the business (a row of expenses). Amounts are minor units. Only "cash"
// expenses carry the shift they were paid from.
struct Expense {
    QString id;
    QString categoryId;
    qint64 amount = 0;
    QString description;
    QString paymentMethod = QStringLiteral("cash"); // "cash", "card", "credit" or "other"
    QString userId; // who recorded it; never changed by an edit
    std::optional<QString> shiftId;
    QDateTime expenseDate; // when the money was paid
    std::optional<QString> receiptRef;
    bool isActive = true;
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const Expense&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, categoryId, amount, description, paymentMethod, userId, shiftId, expenseDate, receiptRef,
            isActive, createdAt, updatedAt;
    };

    // The twelve columns under their names; times as stored UTC text, is_active as 1 or 0.
    QVariantMap toRow() const;
    // A real amount is truncated; is_active: any stored value other than 0 is active.
    static Expense fromRow(const Row& row, const Columns& columns);
};

// One tile of the month summary: a category's name ("—" when the caller's names lack its id)
// and the sum of its active expenses in the month.
struct ExpenseCategoryTotal {
    QString name;
    qint64 total = 0;

    bool operator==(const ExpenseCategoryTotal&) const = default;
};

// A month's total and its per-category sums, read from the same rows so that they add up.
struct ExpenseMonthSummary {
    qint64 total = 0;
    QList<ExpenseCategoryTotal> categories; // larger total first, equal totals by name

    bool operator==(const ExpenseMonthSummary&) const = default;
};

} // namespace zavod
