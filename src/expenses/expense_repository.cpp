/*
 * Reads and writes expenses and their categories in two layers. The static methods take a
 * Connection and do the row work; the coroutine methods copy their arguments into lambdas and hand
 * the static ones to db().run for reads or to write for changes. Each write also passes a function
 * that builds the notice for its audit entry and change event. Rules on content come from
 * validateExpense and normalizeCategoryName, which run before a row is touched, so what is stored
 * is their cleaned result and not the caller's input.
 */
#include "expenses/expense_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/formatting.h"
#include "core/translations.h"
#include "expenses/arabic_folding.h"
#include "expenses/expense_rules.h"
#include "reports/sales_stats_repository.h"
#include "users/current_actor.h"

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kExpenses = u"expenses"_s;
const QString kCategories = u"expense_categories"_s;

QString categoryExistsMessage(const QString& name)
{
    return trWithFallback(
        u"expenses.categoryExists"_s, u"Expense category \"@name\" already exists"_s, {{u"name"_s, name}});
}

// The check before a write and the write are separate steps; the unique index decides a race.
template <typename F> void writeMappingUnique(F&& write, const QString& name)
{
    try {
        write();
    } catch (const AppException&) {
        // This handler stands first so that an AppException, which already has its meaning for the
        // caller, is not examined as a database failure.
        throw;
    } catch (const std::exception& e) {
        // Only a broken unique constraint means that the name is taken; another failure is
        // rethrown as it came.
        if (isUniqueConstraintFailure(e)) {
            throw ConflictException(categoryExistsMessage(name));
        }
        throw;
    }
}

WriteNotice expensesNotice(
    const QString& action, const QString& details, const QString& entity, const QString& id)
{
    // The inner braces make one change event with the same action and id. Category writes use the
    // expenses domain too, so a follower of that domain hears of both tables.
    return {action, details, entity, id, {{DataDomain::expenses, action, id}}};
}

} // namespace

PagedResult<Expense> ExpenseRepository::listExpenses(
    Connection& c, int page, int pageSize, const ExpenseFilter& filter)
{
    // Conditions and arguments grow in step: the values are bound by position, so each "?" added
    // to the text needs its value appended at the same point.
    QStringList conditions{u"is_active = 1"_s};
    SqlArgs args;
    if (filter.categoryId) {
        conditions << u"expense_category_id = ?"_s;
        args << *filter.categoryId;
    }
    addDateRange(conditions, args, filter.from, filter.to, u"expense_date"_s);
    // A missing search becomes an empty string and a search of spaces is trimmed to one, so
    // neither adds a condition.
    const QString folded = foldArabic(filter.search.value_or(QString()).trimmed());
    if (!folded.isEmpty()) {
        // The typed text is escaped before the outer percent signs are added, so those two stay
        // wildcards while the sign in a typed "50%" is matched as itself.
        const QString pattern = u'%' + escapeLike(folded) + u'%';
        // The parentheses keep the three alternatives together. Without them an AND in front would
        // bind only to the first LIKE, and a match by receipt reference or category could bring
        // deactivated expenses into the list. The pattern is then bound three times, once for each
        // "?".
        conditions << u"("_s + foldArabicSql(u"description"_s)
                + u" LIKE ? ESCAPE '\\' OR receipt_ref LIKE ? ESCAPE '\\' OR expense_category_id IN "
                  u"(SELECT id FROM "_s
                + kCategories + u" WHERE "_s + foldArabicSql(u"name"_s) + u" LIKE ? ESCAPE '\\'))"_s;
        args << pattern << pattern << pattern;
    }
    return listPage<Expense>(
        c, kExpenses, joinConditions(conditions), args, u"expense_date DESC"_s, page, pageSize);
}

QList<ExpenseCategory> ExpenseRepository::listExpenseCategories(Connection& c)
{
    return c.selectFrom(kCategories, {.orderBy = u"name ASC"_s})
        .all<ExpenseCategory, RecordReader<ExpenseCategory>>();
}

void ExpenseRepository::ensureUniqueCategoryName(
    Connection& c, const QString& name, const std::optional<QString>& exceptId)
{
    // The stored names are folded in SQL and the new one in C++. The two foldings must agree, or a
    // duplicate would pass this check unseen.
    Result result = c.select(u"SELECT id, name FROM expense_categories WHERE "_s + foldArabicSql(u"name"_s)
            + u" = ? COLLATE NOCASE"_s,
        {foldArabic(name)});
    const int id = result.column(u"id");
    const int stored = result.column(u"name");
    while (result.next()) {
        // The category being renamed does not clash with itself, so changing only the case of its
        // name is allowed. Without `exceptId` the first match throws.
        if (!exceptId || result.row().text(id) != *exceptId) {
            throw ConflictException(categoryExistsMessage(result.row().text(stored)));
        }
    }
}

ExpenseMonthSummary ExpenseRepository::monthSummary(
    Connection& c, const QDateTime& from, const QDateTime& to, const QHash<QString, QString>& categoryNames)
{
    ExpenseMonthSummary summary;
    summary.total = SalesStatsRepository::expensesTotal(c, from, to);
    // The same rows as the total, so that the tiles add up to the figure beside them.
    Result sums = c.select(u"SELECT expense_category_id, SUM(amount) AS total FROM expenses "
                           u"WHERE is_active = 1 AND expense_date >= ? AND expense_date <= ? "
                           u"GROUP BY expense_category_id"_s,
        {dateParam(from), dateParam(to)});
    const int category = sums.column(u"expense_category_id");
    const int total = sums.column(u"total");
    while (sums.next()) {
        const QString id = sums.row().text(category);
        // A sum whose category has no known name is kept under a dash rather than dropped, since
        // leaving it out would make the tiles fall short of the total.
        summary.categories.append({categoryNames.value(id, u"\u2014"_s), sums.row().int64(total)});
    }
    // Rows equal in both amount and name, such as two dashes, keep the order of the query because
    // the sort is stable.
    std::stable_sort(summary.categories.begin(), summary.categories.end(), compareAmountDesc);
    return summary;
}

Expense ExpenseRepository::insertExpense(
    Connection& tx, const Expense& expense, const Actor& /*actor*/, QString now)
{
    const Expense valid = validateExpense(expense);
    QVariantMap values = valid.toRow();
    // An id chosen by the caller is kept. A new one goes only into `values`, which is why the read
    // below takes the id from there and not from `valid`.
    if (valid.id.isEmpty()) {
        values.insert(u"id"_s, newId());
    }
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    insert(tx, kExpenses, values);
    // Read back on the same connection, so the caller gets the row as the database holds it. The
    // dereference relies on the insert above having stored this id.
    return *findById<Expense>(tx, kExpenses, values.value(u"id"_s).toString());
}

Expense ExpenseRepository::updateExpense(
    Connection& tx, const Expense& expense, const Actor& /*actor*/, QString now)
{
    Expense valid = validateExpense(expense);
    const QVariantMap row = valid.toRow();
    QVariantMap values;
    // These are the columns an edit may change. The recorder, the active flag and the creation
    // time are absent, so whatever the incoming expense says about them is not written.
    for (const QString& column : {u"expense_category_id"_s, u"amount"_s, u"description"_s,
             u"payment_method"_s, u"shift_id"_s, u"expense_date"_s, u"receipt_ref"_s}) {
        values.insert(column, row.value(column));
    }
    values.insert(u"updated_at"_s, now);
    updateById(tx, kExpenses, valid.id, values);
    // This is the validated input and not a row read back, so its updatedAt is still the caller's
    // value rather than `now`.
    return valid;
}

void ExpenseRepository::deactivateExpense(
    Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    // The row stays in the table; listExpenses and the category sums leave it out because they ask
    // for is_active = 1.
    updateById(tx, kExpenses, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
}

ExpenseCategory ExpenseRepository::createExpenseCategory(
    Connection& tx, const ExpenseCategory& category, const Actor& /*actor*/, QString now)
{
    // Normalised before the check, so that the name compared and the name stored are the same
    // text.
    const QString name = normalizeCategoryName(category.name);
    ensureUniqueCategoryName(tx, name, std::nullopt);
    ExpenseCategory stored = category;
    if (stored.id.isEmpty()) {
        stored.id = newId();
    }
    stored.name = name;
    stored.isActive = true;
    QVariantMap values = stored.toRow();
    values.insert(u"created_at"_s, now);
    values.insert(u"updated_at"_s, now);
    // The check above names the clash by its stored spelling; a conflict found only here can name
    // just the new spelling.
    writeMappingUnique([&] { insert(tx, kCategories, values); }, name);
    return *findById<ExpenseCategory>(tx, kCategories, stored.id);
}

QString ExpenseRepository::renameExpenseCategory(
    Connection& tx, const ExpenseCategory& category, const Actor& /*actor*/, QString now)
{
    QString name = normalizeCategoryName(category.name);
    ensureUniqueCategoryName(tx, name, category.id);
    // The lambda captures by reference, which holds because writeMappingUnique runs it before
    // returning.
    writeMappingUnique(
        [&] {
            updateById(tx, kCategories, category.id, {{u"name"_s, name}, {u"updated_at"_s, now}});
        },
        name);
    return name;
}

void ExpenseRepository::deactivateExpenseCategory(
    Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    // The name stays taken: ensureUniqueCategoryName does not look at is_active, so a new category
    // cannot reuse it.
    updateById(tx, kCategories, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
}

QCoro::Task<PagedResult<Expense>> ExpenseRepository::listExpenses(
    int page, int pageSize, ExpenseFilter filter) const
{
    // The arguments are copied into the job, so it does not refer back to this coroutine's
    // parameters. The Connection argument selects the static overload.
    co_return co_await db().run(
        [page, pageSize, filter](Connection& c) { return listExpenses(c, page, pageSize, filter); });
}

QCoro::Task<QList<ExpenseCategory>> ExpenseRepository::listExpenseCategories() const
{
    co_return co_await db().run([](Connection& c) { return listExpenseCategories(c); });
}

QCoro::Task<ExpenseMonthSummary> ExpenseRepository::monthSummary(
    QDateTime month, QHash<QString, QString> categoryNames) const
{
    // The bounds follow the local time zone, which is read here rather than on the database thread.
    const QDateTime from = startOfDay(monthStart(month));
    // For a moment in February 2024 the bounds are 1 February 00:00 and 29 February 23:59:59.999.
    const QDateTime to = endOfDay(monthEnd(month));
    co_return co_await db().run(
        [from, to, categoryNames](Connection& c) { return monthSummary(c, from, to, categoryNames); });
}

QCoro::Task<Expense> ExpenseRepository::insertExpense(Expense expense) const
{
    co_return co_await write(
        currentActor(),
        [expense](Connection& tx, const Actor& actor, const QString& now) {
            return insertExpense(tx, expense, actor, now);
        },
        [](const Expense& stored) {
            // Built from the stored row, so the id is right even where the core made it. The
            // amount is written as the plain integer of the row, without currency formatting.
            return expensesNotice(u"expense.create"_s,
                u"Expense \""_s + stored.description + u"\" of "_s + QString::number(stored.amount),
                u"expense"_s, stored.id);
        });
}

QCoro::Task<> ExpenseRepository::updateExpense(Expense expense) const
{
    co_await write(
        currentActor(),
        [expense](Connection& tx, const Actor& actor, const QString& now) {
            return updateExpense(tx, expense, actor, now);
        },
        [](const Expense& valid) {
            return expensesNotice(u"expense.update"_s, u"Expense \""_s + valid.description + u"\" updated"_s,
                u"expense"_s, valid.id);
        });
}

QCoro::Task<> ExpenseRepository::deactivateExpense(QString id) const
{
    // The work returns nothing, so the notice function takes no argument and relies on its own
    // copy of the id.
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            deactivateExpense(tx, id, actor, now);
        },
        [id] { return expensesNotice(u"expense.deactivate"_s, u"Expense deactivated"_s, u"expense"_s, id); });
}

QCoro::Task<ExpenseCategory> ExpenseRepository::createExpenseCategory(ExpenseCategory category) const
{
    co_return co_await write(
        currentActor(),
        [category](Connection& tx, const Actor& actor, const QString& now) {
            return createExpenseCategory(tx, category, actor, now);
        },
        [](const ExpenseCategory& stored) {
            return expensesNotice(u"expense_category.create"_s,
                u"Expense category \""_s + stored.name + u"\" created"_s, u"expense_category"_s, stored.id);
        });
}

QCoro::Task<> ExpenseRepository::renameExpenseCategory(ExpenseCategory category) const
{
    // The notice needs only the id from here; it takes the name from the work's result, so the
    // audit text shows the normalised spelling.
    const QString id = category.id;
    co_await write(
        currentActor(),
        [category](Connection& tx, const Actor& actor, const QString& now) {
            return renameExpenseCategory(tx, category, actor, now);
        },
        [id](const QString& name) {
            return expensesNotice(u"expense_category.update"_s,
                u"Expense category \""_s + name + u"\" updated"_s, u"expense_category"_s, id);
        });
}

QCoro::Task<> ExpenseRepository::deactivateExpenseCategory(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            deactivateExpenseCategory(tx, id, actor, now);
        },
        [id] {
            return expensesNotice(u"expense_category.deactivate"_s, u"Expense category deactivated"_s,
                u"expense_category"_s, id);
        });
}

} // namespace zavod
