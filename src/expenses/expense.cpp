/*
 * Converts expense categories and expenses between their structs and their table rows. A Columns
 * object finds the position of each column by name once, and fromRow then reads rows by those
 * positions, so a long result needs no name lookup for each row. toRow goes the other way and
 * names the columns itself. The names in both places have to agree, or a value written by one
 * would not be found by the other.
 */
#include "expenses/expense.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kCategoriesTable = u"expense_categories"_s;
const QString kExpensesTable = u"expenses"_s;

// Only a stored 0 means inactive.
bool isStoredZero(const Row& row, int column)
{
    // The stored type is looked at first, so nothing is converted: integer 0 and real 0.0 are
    // inactive, while NULL and even the text "0" count as active.
    switch (row.type(column)) {
    case ColumnType::integer:
        return row.int64(column) == 0;
    case ColumnType::real:
        return row.real(column) == 0.0;
    default:
        return false;
    }
}

} // namespace

// The positions fit only rows of the query that the shape came from; another column order needs a
// new object.
ExpenseCategory::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , name(shape.column(u"name"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

QVariantMap ExpenseCategory::toRow() const
{
    // The map sorts its keys, so the order of the lines here has no effect on the columns. The
    // flag is normalized on the way: a stored 5 is read as active and written back as 1.
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

// The two times go through requiredTime and the texts through requiredText, each with the table
// name; the flag alone accepts whatever is stored.
ExpenseCategory ExpenseCategory::fromRow(const Row& row, const Columns& c)
{
    ExpenseCategory category;
    category.id = requiredText(row, c.id, kCategoriesTable);
    category.name = requiredText(row, c.name, kCategoriesTable);
    category.isActive = !isStoredZero(row, c.isActive);
    category.createdAt = requiredTime(row, c.createdAt, kCategoriesTable);
    category.updatedAt = requiredTime(row, c.updatedAt, kCategoriesTable);
    return category;
}

Expense::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , categoryId(shape.column(u"expense_category_id"))
    , amount(shape.column(u"amount"))
    , description(shape.column(u"description"))
    , paymentMethod(shape.column(u"payment_method"))
    , userId(shape.column(u"user_id"))
    , shiftId(shape.column(u"shift_id"))
    , expenseDate(shape.column(u"expense_date"))
    , receiptRef(shape.column(u"receipt_ref"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

// The shift and the receipt reference are the two fields that may be absent, so they alone pass
// through optionalValue. The rule that ties a shift to cash is not checked here; the fields are
// written as they stand.
QVariantMap Expense::toRow() const
{
    return {
        {u"id"_s, id},
        {u"expense_category_id"_s, categoryId},
        {u"amount"_s, amount},
        {u"description"_s, description},
        {u"payment_method"_s, paymentMethod},
        {u"user_id"_s, userId},
        {u"shift_id"_s, optionalValue(shiftId)},
        {u"expense_date"_s, dateParam(expenseDate)},
        {u"receipt_ref"_s, optionalValue(receiptRef)},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

// The columns must come from a row with the same layout as this one, because the values are
// fetched by position.
Expense Expense::fromRow(const Row& row, const Columns& c)
{
    Expense expense;
    expense.id = requiredText(row, c.id, kExpensesTable);
    expense.categoryId = requiredText(row, c.categoryId, kExpensesTable);
    expense.amount = row.int64(c.amount);
    expense.description = requiredText(row, c.description, kExpensesTable);
    expense.paymentMethod = requiredText(row, c.paymentMethod, kExpensesTable);
    expense.userId = requiredText(row, c.userId, kExpensesTable);
    // Read as optional, like the receipt reference below, so an expense without a shift still
    // loads.
    expense.shiftId = row.optionalText(c.shiftId);
    expense.expenseDate = requiredTime(row, c.expenseDate, kExpensesTable);
    expense.receiptRef = row.optionalText(c.receiptRef);
    expense.isActive = !isStoredZero(row, c.isActive);
    expense.createdAt = requiredTime(row, c.createdAt, kExpensesTable);
    expense.updatedAt = requiredTime(row, c.updatedAt, kExpensesTable);
    return expense;
}

} // namespace zavod
