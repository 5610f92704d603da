// The shift look-ups, history pages, summary and closing through the repository against the
// same SQL run straight on the SQLite C API, on the generated shifts database. Prints the query
// plans, then one BENCH line per measure.
#include "bench_harness.h"
#include "core/actor.h"
#include "core/clock.h"
#include "data/connection.h"
#include "shift_bench_data.h"
#include "shifts/shift_repository.h"
#include "sqlite_baseline.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// The open-shift measure repeats these numbers in its own options because it also sets a divisor.
const MeasureOptions kTiming{.samples = 31, .warmups = 2};
// Both sides must close with the same amount, since it ends up in closingCash and, less the
// expected cash, in cashDifference.
constexpr qint64 kCounted = 123'456;

// The texts the repository and the connection build; the baseline prepares the very same ones.
const QString kOrder = u" ORDER BY opened_at DESC, rowid DESC"_s;
// Namespace-scope constants in one file are initialised in order, so kOrder has to stay defined
// above this one. The rowid breaks ties between shifts opened at the same moment.
const QString kFindOpenSql
    = u"SELECT * FROM \"shifts\" WHERE user_id = ? AND status = ?"_s + kOrder + u" LIMIT ?"_s;
const QString kFindByIdSql = u"SELECT * FROM \"shifts\" WHERE id = ? LIMIT ?"_s;
// A payment reaches its shift only through its sale, hence the join. The unary plus keeps SQLite
// from using an index for the method test, and COALESCE turns the NULL sum of no rows into 0.
const QString kCashPaymentsSql = u"SELECT COALESCE(SUM(sp.amount), 0) AS amount FROM sale_payments sp "
                                 "JOIN sales s ON s.id = sp.sale_id "
                                 "WHERE s.shift_id = ? AND s.status != ? AND +sp.method = ?"_s;
const QString kChangeGivenSql
    = u"SELECT COALESCE(SUM(change_amount), 0) AS amount FROM sales WHERE shift_id = ? AND status != ?"_s;
const QString kCashRefundsSql
    = u"SELECT COALESCE(SUM(total), 0) AS amount FROM returns WHERE shift_id = ? AND refund_method = ?"_s;
// Unlike kExpensesSql this counts one payment method only, as expected cash concerns the drawer
// while the summary total covers all methods.
const QString kCashExpensesSql = u"SELECT COALESCE(SUM(amount), 0) AS amount FROM expenses "
                                 "WHERE shift_id = ? AND payment_method = ? AND is_active = 1"_s;
const QString kSalesSql = u"SELECT COUNT(*) AS cnt, COALESCE(SUM(total), 0) AS total FROM sales "
                          "WHERE shift_id = ? AND status != ?"_s;
const QString kReturnsSql = u"SELECT COALESCE(SUM(total), 0) AS amount FROM returns WHERE shift_id = ?"_s;
const QString kExpensesSql
    = u"SELECT COALESCE(SUM(amount), 0) AS amount FROM expenses WHERE shift_id = ? AND is_active = 1"_s;
// A method without payments gives no row at all, so a reader cannot count on finding a cash entry.
const QString kPaymentsSql = u"SELECT sp.method AS method, COALESCE(SUM(sp.amount), 0) AS amount "
                             "FROM sale_payments sp JOIN sales s ON s.id = sp.sale_id "
                             "WHERE s.shift_id = ? AND s.status != ? GROUP BY sp.method"_s;
// The parameter numbers follow this column order: 1 difference, 2 closing time, 3 counted cash, 4
// notes, 5 expected cash, 6 status, 7 update time, 8 id. closeAndRollBack binds by these numbers,
// so change both together.
const QString kCloseSql = u"UPDATE \"shifts\" SET \"cash_difference\" = ?, \"closed_at\" = ?, "
                          "\"closing_cash\" = ?, \"closing_notes\" = ?, \"expected_cash\" = ?, "
                          "\"status\" = ?, \"updated_at\" = ? WHERE id = ?"_s;

// Only the presence of a filter matters here; its value is bound later. The user comes before the
// status, and listShifts binds in that order. Both filters give " WHERE user_id = ? AND status =
// ?", none gives an empty string.
QString whereOf(const std::optional<QString>& user, const std::optional<ShiftStatus>& status)
{
    QStringList conditions;
    if (user) {
        conditions << u"user_id = ?"_s;
    }
    if (status) {
        conditions << u"status = ?"_s;
    }
    return conditions.isEmpty() ? QString() : u" WHERE "_s + conditions.join(u" AND "_s);
}

// LIMIT and OFFSET follow the filters, so they are parameters 1 and 2 without a filter, 2 and 3
// with one, 3 and 4 with both.
QString pageSql(const std::optional<QString>& user, const std::optional<ShiftStatus>& status)
{
    return u"SELECT * FROM \"shifts\""_s + whereOf(user, status) + kOrder + u" LIMIT ? OFFSET ?"_s;
}

QString countSql(const std::optional<QString>& user, const std::optional<ShiftStatus>& status)
{
    return u"SELECT COUNT(*) AS cnt FROM \"shifts\""_s + whereOf(user, status);
}

// --- the baseline: prepared once, bound, stepped, read with column_* ---

std::optional<qint64> amountAt(sqlite3_stmt* s, int i)
{
    // sqlite3_column_int64 reads NULL as 0, so without this test an amount not yet recorded would
    // look like a real zero.
    if (sqlite3_column_type(s, i) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_int64(s, i);
}

// SELECT * gives the table's column order.
Shift shiftAt(sqlite3_stmt* s)
{
    // The indexes 0 to 11 are fixed positions, so adding a column in the middle of the table or
    // reordering it means renumbering them here.
    Shift shift;
    shift.id = textAt(s, 0);
    shift.userId = textAt(s, 1);
    // Any text other than "open" is read as closed, with no error for an unknown status.
    shift.status = textAt(s, 2) == u"open"_s ? ShiftStatus::open : ShiftStatus::closed;
    shift.openedAt = parseIso(textAt(s, 3)).toUTC();
    if (sqlite3_column_type(s, 4) != SQLITE_NULL) {
        shift.closedAt = parseIso(textAt(s, 4)).toUTC();
    }
    shift.openingCash = sqlite3_column_int64(s, 5);
    shift.expectedCash = amountAt(s, 6);
    shift.closingCash = amountAt(s, 7);
    shift.cashDifference = amountAt(s, 8);
    if (sqlite3_column_type(s, 9) != SQLITE_NULL) {
        shift.closingNotes = textAt(s, 9);
    }
    shift.createdAt = parseIso(textAt(s, 10)).toUTC();
    shift.updatedAt = parseIso(textAt(s, 11)).toUTC();
    return shift;
}

// The comparison side of each measure. The fixed queries are prepared in the constructor and the
// list queries on first use. Statements keep their bindings and position between calls, so a
// method that steps one resets it before the next use.
class Baseline {
public:
    explicit Baseline(sqlite3* db)
        : m_db(db)
        , m_findOpen(db, kFindOpenSql)
        , m_findById(db, kFindByIdSql)
        , m_cashPayments(db, kCashPaymentsSql)
        , m_changeGiven(db, kChangeGivenSql)
        , m_cashRefunds(db, kCashRefundsSql)
        , m_cashExpenses(db, kCashExpensesSql)
        , m_sales(db, kSalesSql)
        , m_returns(db, kReturnsSql)
        , m_expenses(db, kExpensesSql)
        , m_payments(db, kPaymentsSql)
        , m_close(db, kCloseSql)
        , m_begin(db, u"BEGIN IMMEDIATE"_s)
        , m_rollback(db, u"ROLLBACK"_s)
    {
    }

    std::optional<Shift> findOpenShift(const QString& userId)
    {
        m_findOpen.text(1, userId).text(2, u"open"_s).integer(3, 1);
        std::optional<Shift> shift;
        // The row is copied into a Shift before the reset, because SQLite's column pointers are no
        // longer valid afterwards.
        if (m_findOpen.step()) {
            shift = shiftAt(m_findOpen.get());
        }
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next look-up depends on this.
        m_findOpen.reset();
        return shift;
    }

    PagedResult<Shift> listShifts(
        int page, const std::optional<ShiftStatus>& status, const std::optional<QString>& userId)
    {
        // The second call may grow m_lists while the first reference is still held. That works
        // because the vector stores pointers, so the statements themselves do not move.
        Prepared& list = prepared(pageSql(userId, status));
        Prepared& count = prepared(countSql(userId, status));
        // Both statements share their filter numbers, so the index advances once per filter, on
        // the count's binding. With user and status it ends at 3, leaving 3 for the limit and 4
        // for the offset.
        int index = 1;
        if (userId) {
            list.text(index, *userId);
            count.text(index++, *userId);
        }
        if (status) {
            list.text(index, shiftStatusName(*status));
            count.text(index++, shiftStatusName(*status));
        }
        PagedResult<Shift> result;
        result.page = page;
        result.pageSize = ShiftRepository::kPageSize;
        // Pages start at 1: with 50 rows a page, page 200 skips 9,950 rows.
        list.integer(index, ShiftRepository::kPageSize)
            .integer(index + 1, (page - 1) * ShiftRepository::kPageSize);
        while (list.step()) {
            result.items.append(shiftAt(list.get()));
        }
        list.reset();
        // The total ignores the page, so a page past the end has no items but still the full
        // total.
        result.total = static_cast<int>(count.firstInt());
        return result;
    }

    std::optional<Shift> findById(const QString& id)
    {
        m_findById.text(1, id).integer(2, 1);
        std::optional<Shift> shift;
        if (m_findById.step()) {
            shift = shiftAt(m_findById.get());
        }
        m_findById.reset();
        return shift;
    }

    qint64 expectedMovement(const QString& id)
    {
        // The net cash movement without the opening cash; it can be negative. Payments of 1,000,
        // change of 100, refunds of 50 and expenses of 30 give 820.
        return m_cashPayments.text(1, id).text(2, u"cancelled"_s).text(3, u"cash"_s).firstInt()
            - m_changeGiven.text(1, id).text(2, u"cancelled"_s).firstInt()
            - m_cashRefunds.text(1, id).text(2, u"cash"_s).firstInt()
            - m_cashExpenses.text(1, id).text(2, u"cash"_s).firstInt();
    }

    ShiftSummary loadSummary(const QString& id)
    {
        // An unknown id makes value() throw std::bad_optional_access.
        const Shift shift = findById(id).value();
        ShiftSummary summary;
        summary.openingCash = shift.openingCash;
        m_sales.text(1, id).text(2, u"cancelled"_s);
        // An aggregate without GROUP BY gives one row even for a shift with no sales, so both
        // fields then become 0.
        if (m_sales.step()) {
            summary.salesCount = static_cast<int>(sqlite3_column_int64(m_sales.get(), 0));
            summary.salesTotal = sqlite3_column_int64(m_sales.get(), 1);
        }
        m_sales.reset();
        summary.returnsTotal = m_returns.text(1, id).firstInt();
        summary.expensesTotal = m_expenses.text(1, id).firstInt();
        m_payments.text(1, id).text(2, u"cancelled"_s);
        while (m_payments.step()) {
            summary.paymentsByMethod.append(
                {textAt(m_payments.get(), 0), sqlite3_column_int64(m_payments.get(), 1)});
        }
        m_payments.reset();
        // The change handed back is netted out of the cash taken, as the repository does.
        if (const qint64 change = m_changeGiven.text(1, id).text(2, u"cancelled"_s).firstInt(); change != 0) {
            auto cash = std::find_if(summary.paymentsByMethod.begin(), summary.paymentsByMethod.end(),
                [](const std::pair<QString, qint64>& entry) { return entry.first == u"cash"_s; });
            // With change but no cash payments a negative entry is added: change of 500 gives cash
            // -500. Otherwise cash of 10,000 and change of 1,500 become 8,500.
            if (cash == summary.paymentsByMethod.end()) {
                summary.paymentsByMethod.append({u"cash"_s, -change});
            } else {
                cash->second -= change;
            }
        }
        // A stored expectation wins, so a closed shift keeps the figure from its closing; only a
        // shift without one is computed from its current rows.
        summary.expectedCash
            = shift.expectedCash ? *shift.expectedCash : shift.openingCash + expectedMovement(id);
        return summary;
    }

    // Closes and rolls back, so the shift stays open for the next sample.
    Shift closeAndRollBack(const QString& id, qint64 counted, const QString& now)
    {
        // IMMEDIATE takes the write lock at once, so the reads below and the update belong to one
        // write transaction. The connection must not already be in a transaction.
        m_begin.step();
        m_begin.reset();
        Shift shift = findById(id).value();
        if (!shift.isOpen()) {
            throw std::runtime_error("the benchmark shift is not open");
        }
        const qint64 expected = shift.openingCash + expectedMovement(id);
        // The difference is negative when cash is short: 123,456 counted against 130,000 expected
        // gives -6,544. Parameter 4, the notes, is bound separately below.
        m_close.integer(1, counted - expected)
            .text(2, now)
            .integer(3, counted)
            .integer(5, expected)
            .text(6, u"closed"_s)
            .text(7, now)
            .text(8, id);
        // NULL matches the std::nullopt notes that run() passes to the repository.
        sqlite3_bind_null(m_close.get(), 4);
        m_close.step();
        m_close.reset();
        m_rollback.step();
        m_rollback.reset();
        // After the rollback the row is open again, so the closed shift is built in memory from
        // the values just written instead of being read back.
        shift.status = ShiftStatus::closed;
        shift.closedAt = parseIso(now).toUTC();
        shift.expectedCash = expected;
        shift.closingCash = counted;
        shift.cashDifference = counted - expected;
        shift.updatedAt = *shift.closedAt;
        return shift;
    }

private:
    // The page number is bound, not written into the text, so all pages of one filter combination
    // share a statement.
    Prepared& prepared(const QString& sql)
    {
        for (auto& [text, statement] : m_lists) {
            if (text == sql) {
                return *statement;
            }
        }
        m_lists.emplace_back(sql, std::make_unique<Prepared>(m_db, sql));
        return *m_lists.back().second;
    }

    sqlite3* m_db;
    Prepared m_findOpen;
    Prepared m_findById;
    Prepared m_cashPayments;
    Prepared m_changeGiven;
    Prepared m_cashRefunds;
    Prepared m_cashExpenses;
    Prepared m_sales;
    Prepared m_returns;
    Prepared m_expenses;
    Prepared m_payments;
    Prepared m_close;
    Prepared m_begin;
    Prepared m_rollback;
    // Four filter combinations, each with a page and a count query, make at most eight entries, so
    // a linear search is enough.
    std::vector<std::pair<QString, std::unique_ptr<Prepared>>> m_lists;
};

// --- timing ---

void printPlan(Connection& c, const char* name, const QString& sql)
{
    QStringList steps;
    // The plan does not depend on the values, so every parameter is bound as NULL.
    const SqlArgs nulls(sql.count(u'?'), QVariant());
    // EXPLAIN QUERY PLAN describes the steps without running the statement, so even the closing
    // update can be passed here and changes nothing.
    for (const ValueRow& row : c.rawQuery(u"EXPLAIN QUERY PLAN "_s + sql, nulls)) {
        steps << row.value(u"detail"_s).toString();
    }
    std::printf("PLAN %s: %s\n", name, qPrintable(steps.join(u"; "_s)));
}

int run()
{
    QElapsedTimer made;
    made.start();
    const bench::ShiftBenchData data = bench::shiftBenchDatabase();
    std::printf("DATA %s ready in %lld ms\n", qPrintable(data.path), static_cast<long long>(made.elapsed()));

    Connection c(data.path);
    // SQLite leaves foreign key enforcement off by default, and the setting belongs to the
    // connection.
    c.execute(u"PRAGMA foreign_keys = ON"_s);
    // Both sides use one connection, and so the same settings and page cache. Declared after it,
    // the baseline is destroyed first, while the handle is still open.
    Baseline baseline(c.raw().getHandle());
    const QString user = data.userIds.at(7);

    printPlan(c, "find_open_shift", kFindOpenSql);
    printPlan(c, "list", pageSql(std::nullopt, std::nullopt));
    printPlan(c, "list_count", countSql(std::nullopt, std::nullopt));
    printPlan(c, "list_user", pageSql(user, std::nullopt));
    printPlan(c, "list_user_count", countSql(user, std::nullopt));
    printPlan(c, "list_status", pageSql(std::nullopt, ShiftStatus::closed));
    printPlan(c, "list_status_count", countSql(std::nullopt, ShiftStatus::closed));
    printPlan(c, "list_user_status", pageSql(user, ShiftStatus::open));
    printPlan(c, "summary_shift", kFindByIdSql);
    printPlan(c, "summary_sales", kSalesSql);
    printPlan(c, "summary_returns", kReturnsSql);
    printPlan(c, "summary_expenses", kExpensesSql);
    printPlan(c, "summary_payments", kPaymentsSql);
    printPlan(c, "expected_cash_payments", kCashPaymentsSql);
    printPlan(c, "expected_change", kChangeGivenSql);
    printPlan(c, "expected_refunds", kCashRefundsSql);
    printPlan(c, "expected_expenses", kCashExpensesSql);
    printPlan(c, "close_update", kCloseSql);

    // Both sides must read the same rows before their speed means anything.
    for (const QString& id : data.userIds) {
        require(ShiftRepository::findOpenShift(c, id) == baseline.findOpenShift(id), "an open shift");
    }
    const ShiftSummary summary = ShiftRepository::loadSummary(c, data.bigShiftId);
    require(summary == baseline.loadSummary(data.bigShiftId), "the summary");
    // Cancelled sales are left out, so the count may fall below 2,000. The lower bound catches a
    // case equality cannot: both sides agreeing on too few rows.
    require(summary.salesCount > 1'800, "the sales of the big shift");
    // One timestamp serves both closings; separate ones would make the closed shifts differ.
    const QString now = nowIso();
    auto closeOurs = [&] {
        c.execute(u"BEGIN IMMEDIATE"_s);
        Shift closed;
        try {
            closed = ShiftRepository::closeShift(c, data.bigShiftId, kCounted, std::nullopt, Actor{}, now);
        } catch (...) {
            // Without this a failed closing would leave the shared connection inside a
            // transaction, and the next BEGIN would fail.
            c.execute(u"ROLLBACK"_s);
            throw;
        }
        c.execute(u"ROLLBACK"_s);
        return closed;
    };
    require(closeOurs() == baseline.closeAndRollBack(data.bigShiftId, kCounted, now), "the closed shift");
    // Every later closing sample needs the shift open again, so the rollback is checked before
    // timing starts.
    require(ShiftRepository::findOpenShift(c, data.bigShiftUserId).has_value(), "the rolled-back close");

    measure(
        "shifts_find_open_shift",
        [&] {
            for (const QString& id : data.userIds) {
                require(ShiftRepository::findOpenShift(c, id).has_value(), "an open shift");
            }
        },
        [&] {
            for (const QString& id : data.userIds) {
                require(baseline.findOpenShift(id).has_value(), "an open shift");
            }
        },
        {.samples = 31, .warmups = 2, .divisor = static_cast<double>(data.userIds.size())});

    // The row counts follow from the data: 20 of the 10,000 shifts are open, leaving 9,980 closed,
    // so closed page 200 skips 9,950 and holds 30.
    const struct {
        const char* name;
        int page;
        std::optional<ShiftStatus> status;
        std::optional<QString> user;
        int rows;
    } lists[] = {
        {"shifts_list_page1", 1, std::nullopt, std::nullopt, 50},
        {"shifts_list_page200", 200, std::nullopt, std::nullopt, 50},
        {"shifts_list_status_page1", 1, ShiftStatus::closed, std::nullopt, 50},
        {"shifts_list_status_page200", 200, ShiftStatus::closed, std::nullopt, 30},
        {"shifts_list_user_page1", 1, std::nullopt, user, 50},
        // One user has 500 shifts: page 10 is the last one there is.
        {"shifts_list_user_page10", 10, std::nullopt, user, 50},
        {"shifts_list_user_page200", 200, std::nullopt, user, 0},
        {"shifts_list_user_status_page1", 1, ShiftStatus::closed, user, 50},
        {"shifts_list_user_open", 1, ShiftStatus::open, user, 1},
    };
    // Comparing first also prepares the baseline's list statements, so their preparation stays out
    // of the timings.
    for (const auto& l : lists) {
        const PagedResult<Shift> ours = ShiftRepository::listShifts(c, l.page, l.status, l.user);
        const PagedResult<Shift> theirs = baseline.listShifts(l.page, l.status, l.user);
        require(ours.items == theirs.items && ours.total == theirs.total, l.name);
        // Equal results could both be wrong or empty, so the size is also checked against the
        // known count.
        require(ours.items.size() == l.rows, l.name);
        measure(
            l.name,
            [&] {
                require(ShiftRepository::listShifts(c, l.page, l.status, l.user).items.size() == l.rows,
                    "a page");
            },
            [&] { require(baseline.listShifts(l.page, l.status, l.user).items.size() == l.rows, "a page"); },
            kTiming);
    }

    measure(
        "shifts_load_summary_2000",
        [&] {
            require(ShiftRepository::loadSummary(c, data.bigShiftId).salesCount == summary.salesCount,
                "a summary");
        },
        [&] { require(baseline.loadSummary(data.bigShiftId).salesCount == summary.salesCount, "a summary"); },
        kTiming);
    // Both sides time the whole cycle of begin, reads, update and rollback; nothing is committed.
    measure(
        "shifts_close_shift_2000", [&] { closeOurs(); },
        [&] { baseline.closeAndRollBack(data.bigShiftId, kCounted, now); }, kTiming);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
