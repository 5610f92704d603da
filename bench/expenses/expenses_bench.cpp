// The expense list and the month summary on 100,000 generated expenses, against the same SQL run
// straight on the SQLite C API: list pages near the start and deep in the list, narrowed by a
// category, a month and a search, and the month summary of the busiest month; then the expenses
// screen's own loads through its controller and the database thread (everything the screen reads
// when it opens or reloads, and a search). Prints the query plans, then one BENCH line per measure.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/formatting.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "expense_generator.h"
#include "expenses/arabic_folding.h"
#include "expenses/expense_repository.h"
#include "expenses/expense_rules.h"
#include "expenses/expenses_controller.h"
#include "sqlite_baseline.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// The deep page, the month, the search and the summary each walk a large part of the 100,000
// expenses (a quarter of a second or more) and hold their medians on seven samples, so they take
// that many instead of twenty-one. The screen's loads keep every sample: awaited through the event
// loop, they vary too much for seven.
const MeasureOptions kTiming{.samples = 21, .budgetMs = 2000, .minSamples = 3};

constexpr int kPageSize = 50;

// SELECT * gives the table's column order.
Expense expenseAt(sqlite3_stmt* s)
{
    Expense e;
    e.id = textAt(s, 0);
    e.categoryId = textAt(s, 1);
    e.amount = sqlite3_column_int64(s, 2);
    e.description = textAt(s, 3);
    e.paymentMethod = textAt(s, 4);
    e.userId = textAt(s, 5);
    e.shiftId = optionalAt(s, 6);
    e.expenseDate = parseIso(textAt(s, 7)).toUTC();
    e.receiptRef = optionalAt(s, 8);
    e.isActive = sqlite3_column_int64(s, 9) != 0;
    e.createdAt = parseIso(textAt(s, 10)).toUTC();
    e.updatedAt = parseIso(textAt(s, 11)).toUTC();
    return e;
}

void bindAll(sqlite3_stmt* s, const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        bindText(s, i + 1, args.at(i));
    }
}

// The list query written out by hand: the same WHERE text and arguments the repository builds.
struct ListQuery {
    QString where;
    QStringList args;
};

ListQuery listQuery(const ExpenseFilter& filter)
{
    ListQuery q{u"is_active = 1"_s, {}};
    if (filter.categoryId) {
        q.where += u" AND expense_category_id = ?"_s;
        q.args << *filter.categoryId;
    }
    if (filter.from) {
        q.where += u" AND expense_date >= ?"_s;
        q.args << dateParam(*filter.from);
    }
    if (filter.to) {
        q.where += u" AND expense_date <= ?"_s;
        q.args << dateParam(*filter.to);
    }
    if (filter.search) {
        const QString pattern
            = u'%' + BaseRepository::escapeLike(foldArabic(filter.search->trimmed())) + u'%';
        q.where += u" AND ("_s + foldArabicSql(u"description"_s)
            + u" LIKE ? ESCAPE '\\' OR receipt_ref LIKE ? ESCAPE '\\' OR expense_category_id IN (SELECT id "
              u"FROM "
              u"expense_categories WHERE "_s
            + foldArabicSql(u"name"_s) + u" LIKE ? ESCAPE '\\'))"_s;
        q.args << pattern << pattern << pattern;
    }
    return q;
}

class Baseline {
public:
    explicit Baseline(sqlite3* db)
        : m_db(db)
    {
    }

    PagedResult<Expense> list(const ListQuery& q, int page)
    {
        PagedResult<Expense> result;
        result.page = page;
        result.pageSize = kPageSize;
        Prepared& rows = prepared(u"SELECT * FROM \"expenses\" WHERE "_s + q.where
            + u" ORDER BY expense_date DESC LIMIT ? OFFSET ?"_s);
        sqlite3_stmt* s = rows.get();
        bindAll(s, q.args);
        sqlite3_bind_int64(s, static_cast<int>(q.args.size()) + 1, kPageSize);
        sqlite3_bind_int64(
            s, static_cast<int>(q.args.size()) + 2, static_cast<sqlite3_int64>(page - 1) * kPageSize);
        while (sqlite3_step(s) == SQLITE_ROW) {
            result.items.append(expenseAt(s));
        }
        sqlite3_reset(s);
        Prepared& count = prepared(u"SELECT COUNT(*) AS cnt FROM \"expenses\" WHERE "_s + q.where);
        bindAll(count.get(), q.args);
        if (sqlite3_step(count.get()) == SQLITE_ROW) {
            result.total = static_cast<int>(sqlite3_column_int64(count.get(), 0));
        }
        sqlite3_reset(count.get());
        return result;
    }

    // Every category, active or not, by name, as the screen reads them.
    QList<ExpenseCategory> categories()
    {
        QList<ExpenseCategory> out;
        Prepared& rows = prepared(u"SELECT * FROM \"expense_categories\" ORDER BY name ASC"_s);
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            ExpenseCategory category;
            category.id = textAt(rows.get(), 0);
            category.name = textAt(rows.get(), 1);
            category.isActive = sqlite3_column_int64(rows.get(), 2) != 0;
            category.createdAt = parseIso(textAt(rows.get(), 3)).toUTC();
            category.updatedAt = parseIso(textAt(rows.get(), 4)).toUTC();
            out.append(category);
        }
        sqlite3_reset(rows.get());
        return out;
    }

    ExpenseMonthSummary summary(
        const QDateTime& from, const QDateTime& to, const QHash<QString, QString>& names)
    {
        const QStringList bounds{dateParam(from), dateParam(to)};
        ExpenseMonthSummary out;
        Prepared& total = prepared(u"SELECT COALESCE(SUM(amount), 0) AS total FROM expenses "
                                   u"WHERE is_active = 1 AND expense_date >= ? AND expense_date <= ?"_s);
        bindAll(total.get(), bounds);
        if (sqlite3_step(total.get()) == SQLITE_ROW) {
            out.total = sqlite3_column_int64(total.get(), 0);
        }
        sqlite3_reset(total.get());
        Prepared& sums = prepared(u"SELECT expense_category_id, SUM(amount) AS total FROM expenses "
                                  u"WHERE is_active = 1 AND expense_date >= ? AND expense_date <= ? "
                                  u"GROUP BY expense_category_id"_s);
        bindAll(sums.get(), bounds);
        while (sqlite3_step(sums.get()) == SQLITE_ROW) {
            out.categories.append(
                {names.value(textAt(sums.get(), 0), u"\u2014"_s), sqlite3_column_int64(sums.get(), 1)});
        }
        sqlite3_reset(sums.get());
        std::stable_sort(out.categories.begin(), out.categories.end(), compareAmountDesc);
        return out;
    }

    void printPlan(const char* name, const QString& sql)
    {
        Prepared plan(m_db, u"EXPLAIN QUERY PLAN "_s + sql);
        std::string steps;
        // Placeholders stay unbound: the plan does not depend on the values here.
        while (sqlite3_step(plan.get()) == SQLITE_ROW) {
            steps += (steps.empty() ? "" : " | ") + textAt(plan.get(), 3).toStdString();
        }
        std::printf("PLAN %s: %s\n", name, steps.c_str());
    }

private:
    Prepared& prepared(const QString& sql)
    {
        for (auto& [text, statement] : m_cache) {
            if (text == sql) {
                return *statement;
            }
        }
        m_cache.emplace_back(sql, std::make_unique<Prepared>(m_db, sql));
        return *m_cache.back().second;
    }

    sqlite3* m_db;
    std::vector<std::pair<QString, std::unique_ptr<Prepared>>> m_cache;
};

// The screen's loads through `ExpensesController` on the program's database service, against the
// same statements on the C API: categories, page 1 and the current month's summary, then a search.
void measureScreen(Baseline& baseline, const QDate& busiestMonth)
{
    ExpensesController controller;
    // The generated months end before the clock's: the summary shows the busiest one.
    controller.summaryMonth = busiestMonth;
    const QDateTime month(controller.summaryMonth.value(), QTime(12, 0), Qt::LocalTime);
    const QDateTime from = startOfDay(monthStart(month));
    const QDateTime to = endOfDay(monthEnd(month));
    auto loadAll = [&] {
        QCoro::Task<> load = controller.loadAll();
        awaitBlocking(std::move(load));
    };
    auto baselineAll = [&] {
        QHash<QString, QString> names;
        for (const ExpenseCategory& category : baseline.categories()) {
            names.insert(category.id, category.name);
        }
        return std::make_pair(baseline.list(listQuery({}), 1), baseline.summary(from, to, names));
    };
    loadAll();
    const auto [page, summary] = baselineAll();
    require(controller.expenses.value() == page.items && controller.total.value() == page.total
            && controller.categoryTotals.value() == summary.categories
            && controller.monthTotal.value() == summary.total && summary.total > 0
            && controller.categoryNames.value().size() == baseline.categories().size(),
        "the screen's first load");
    measure(
        "expenses_screen_load_all", loadAll, [&] { baselineAll(); }, kTiming);

    const QString text = u"احمد"_s;
    auto search = [&] {
        QCoro::Task<> searching = controller.search(text);
        awaitBlocking(std::move(searching));
    };
    const ListQuery q = listQuery({.search = text});
    search();
    const PagedResult<Expense> found = baseline.list(q, 1);
    require(controller.expenses.value() == found.items && controller.total.value() == found.total
            && !found.items.isEmpty(),
        "the screen's search");
    measure(
        "expenses_screen_search", search, [&] { baseline.list(q, 1); }, kTiming);
    DatabaseService::instance().shutdown();
}

int run()
{
    // The generated file is the one the program's database service opens for the screen.
    const bench::TemporaryHome home;
    const QString path = DatabaseService::instance().databasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    Connection c(path);
    createSchema(c);
    const GeneratedExpenses data = generateExpenses(c);
    c.execute(u"ANALYZE"_s);
    // Recorded as a file of the current schema, so that the database service opens it as it is.
    c.execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
    Baseline baseline(c.raw().getHandle());

    const QDateTime month(data.busiestMonth, QTime(12, 0), Qt::LocalTime);
    const QDateTime from = startOfDay(monthStart(month));
    const QDateTime to = endOfDay(monthEnd(month));
    QHash<QString, QString> names;
    for (const QString& id : data.categoryIds) {
        names.insert(id, id);
    }

    struct ListCase {
        const char* name;
        ExpenseFilter filter;
        int page;
    };
    const ListCase lists[] = {
        {"expenses_list_page1", {}, 1},
        {"expenses_list_deep_page", {}, 1500},
        {"expenses_list_category", {.categoryId = data.categoryIds.at(7)}, 1},
        {"expenses_list_month", {.from = from, .to = to}, 1},
        {"expenses_list_search", {.search = u"احمد"_s}, 1},
    };
    for (const ListCase& l : lists) {
        const ListQuery q = listQuery(l.filter);
        baseline.printPlan(l.name,
            u"SELECT * FROM \"expenses\" WHERE "_s + q.where
                + u" ORDER BY expense_date DESC LIMIT ? OFFSET ?"_s);
        baseline.printPlan((std::string(l.name) + "_count").c_str(),
            u"SELECT COUNT(*) AS cnt FROM \"expenses\" WHERE "_s + q.where);
    }
    baseline.printPlan("expenses_month_summary",
        u"SELECT expense_category_id, SUM(amount) AS total FROM expenses WHERE is_active = 1 AND "
        u"expense_date >= ? AND expense_date <= ? GROUP BY expense_category_id"_s);
    baseline.printPlan("expenses_month_summary_total",
        u"SELECT COALESCE(SUM(amount), 0) AS total FROM expenses WHERE is_active = 1 AND expense_date >= ? "
        u"AND "
        u"expense_date <= ?"_s);

    for (const ListCase& l : lists) {
        const ListQuery q = listQuery(l.filter);
        const PagedResult<Expense> ours = ExpenseRepository::listExpenses(c, l.page, kPageSize, l.filter);
        const PagedResult<Expense> base = baseline.list(q, l.page);
        require(ours.items == base.items && ours.total == base.total && !ours.items.isEmpty(), l.name);
        measure(
            l.name, [&] { ExpenseRepository::listExpenses(c, l.page, kPageSize, l.filter); },
            [&] { baseline.list(q, l.page); }, kTiming);
    }
    const ExpenseMonthSummary summary = ExpenseRepository::monthSummary(c, from, to, names);
    require(summary == baseline.summary(from, to, names) && summary.total > 0, "the month summary");
    measure(
        "expenses_month_summary", [&] { ExpenseRepository::monthSummary(c, from, to, names); },
        [&] { baseline.summary(from, to, names); }, kTiming);
    measureScreen(baseline, data.busiestMonth);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
