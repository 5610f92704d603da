// The floor (every table with its open order), one table with its order, the table and waiter
// searches, the order counts of a page of waiters and the PIN sign-in look-up, through the
// repositories against the same SQL run straight on the SQLite C API, on one generated café of 500
// tables, 40 waiters, 2,000 open orders and 100,000 past orders. Prints the query plans, then one
// BENCH line per measure. The café is generated once and kept (see dataset_cache.h).
#include "bench_harness.h"
#include "cafe/cafe_table_repository.h"
#include "cafe/waiter_repository.h"
#include "cafe_dataset.h"
#include "core/clock.h"
#include "data/connection.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// The statements the repositories build; the baseline runs the very same text.
const QString kTablesWithOrders = uR"sql(SELECT t.id AS t_id, t.name AS t_name, t.area AS t_area,
    t.seats AS t_seats, t.position AS t_position, t.is_active AS t_active, t.created_at AS t_created,
    t.updated_at AS t_updated, o.*, w.full_name AS waiter_name, t.name AS table_name,
    (SELECT COUNT(*) FROM order_items i WHERE i.order_id = o.id) AS item_count,
    (SELECT COALESCE(SUM(i.qty), 0) FROM order_items i WHERE i.order_id = o.id) AS unit_count
FROM cafe_tables t
LEFT JOIN orders o ON o.table_id = t.id AND o.status IN ('open','bill_requested','billed')
LEFT JOIN waiters w ON w.id = o.waiter_id
)sql"_s;
const QString kFloor
    = kTablesWithOrders + u"WHERE t.is_active = 1 ORDER BY t.position ASC, t.name ASC LIMIT ?"_s;
const QString kOneTable = kTablesWithOrders + u"WHERE t.id = ? LIMIT 1"_s;
// `%1` takes a condition such as `is_active = 1`. Its placeholders come before those of LIMIT and
// OFFSET, so its arguments are bound first.
const QString kTablePage
    = u"SELECT * FROM \"cafe_tables\" WHERE %1 ORDER BY position ASC, name ASC LIMIT ? OFFSET ?"_s;
const QString kTableCount = u"SELECT COUNT(*) AS cnt FROM \"cafe_tables\" WHERE %1"_s;
const QString kWaiterPage
    = u"SELECT * FROM \"waiters\" WHERE %1 ORDER BY full_name ASC, rowid ASC LIMIT ? OFFSET ?"_s;
const QString kWaiterCount = u"SELECT COUNT(*) AS cnt FROM \"waiters\" WHERE %1"_s;
// The unary plus keeps SQLite from using an index on waiter_id for that term, which leaves the
// status condition to choose the rows: a few open orders instead of every past order of the
// waiters.
const QString kTablesNow = u"SELECT waiter_id, COUNT(*) AS n FROM orders WHERE status IN "
                           u"('open','bill_requested','billed') AND +waiter_id IN (%1) GROUP BY +waiter_id"_s;
// The same count through the waiter index, which also walks every past order of those waiters.
const QString kTablesNowByWaiter = u"SELECT waiter_id, COUNT(*) AS n FROM orders WHERE waiter_id IN (%1) AND "
                                   u"status IN ('open','bill_requested','billed') GROUP BY waiter_id"_s;
// The IN list comes before `opened_at >= ?`, so the start of the day is bound after the waiter
// ids.
const QString kOrdersToday
    = u"SELECT created_by_id, COUNT(*) AS n FROM orders WHERE created_by_type = 'waiter' "
      u"AND created_by_id IN (%1) AND opened_at >= ? GROUP BY created_by_id"_s;
const QString kPinLookup = u"SELECT * FROM \"waiters\" WHERE pin_hash = ? LIMIT ?"_s;
const QString kPinKey = u"SELECT value FROM \"app_settings\" WHERE key = ? LIMIT ?"_s;

// Every column of every row read as its stored type, as a reader without records would; gives the
// first column of each row.
QStringList readAll(Statements& statements, const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(sql);
    bindAll(s, args);
    QStringList first;
    const int columns = sqlite3_column_count(s);
    // The sum gives each value read a use, so that the reading stays part of the measured work.
    qint64 sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(s, i);
                break;
            case SQLITE_FLOAT:
                sink += static_cast<qint64>(sqlite3_column_double(s, i));
                break;
            case SQLITE_TEXT: {
                const QString text = textAt(s, i);
                // The first column is kept only where it is stored as text. A row whose first
                // column is null or a number adds nothing, so the list can be shorter than the
                // result.
                if (i == 0) {
                    first << text;
                }
                sink += text.size();
                break;
            }
            default:
                break;
            }
        }
    }
    // Ends the run, so that the same statement can be bound and stepped again in the next sample.
    sqlite3_reset(s);
    // The compiler cannot know the sign of the sum beforehand, so the test keeps the sum and the
    // reads behind it alive.
    if (sink < 0) {
        std::puts("");
    }
    return first;
}

// Takes the first column of the first row, and gives 0 when there is no row. Only that one row is
// stepped, so the statement has not run to its end when it is reset.
qint64 countOf(Statements& statements, const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* s = statements.get(sql);
    bindAll(s, args);
    qint64 n = 0;
    if (sqlite3_step(s) == SQLITE_ROW) {
        n = sqlite3_column_int64(s, 0);
    }
    // The statement still stands on its row here. Without the reset its read would stay open on
    // the connection.
    sqlite3_reset(s);
    return n;
}

// Keeps the order of the items, so a comparison with the ids from `readAll` checks the sorting as
// well as the contents.
template <typename T> QStringList idsOf(const QList<T>& items)
{
    QStringList ids;
    for (const T& item : items) {
        ids << item.id;
    }
    return ids;
}

// One case of a paged search, written down twice: `where` and `args` for the plain SQL, `text` and
// `page` for the repository. Both must describe the same search, or the check before the
// measurement fails. `args` holds the values of the condition alone; the limit and offset are
// added where a page is read.
struct Search {
    std::string name;
    QString where;
    SqlArgs args;
    std::optional<QString> text;
    int page;
};

// Each section prints its plan, requires that the repository and the plain SQL agree, and only
// then measures them, so no time is reported for two sides that read different rows. A failed
// check stops the sections after it too.
int run()
{
    // Declared before the connection and therefore destroyed after it: the database file is closed
    // by the time its folder is removed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const CachedCafe cafe = cachedCafeDataset();
    const CafeDataset& data = cafe.data;
    const QString path = dir.filePath(u"bench.db"_s);
    // The journal mode set below is written into the database file. Working on a copy leaves the
    // kept café as it was generated.
    copyDataset(cafe.path, path);
    Connection c(path);
    c.execute(u"PRAGMA journal_mode = WAL"_s);
    std::printf("the café: %d tables, %d waiters, %d past orders with %d lines and %d sales\n",
        static_cast<int>(data.tableIds.size()), static_cast<int>(data.waiterIds.size()), data.pastOrders,
        data.pastLines, data.sales);
    // The baseline runs on the repository's own connection, so both sides share one page cache and
    // the same settings.
    sqlite3* db = c.raw().getHandle();
    Statements statements(db);

    // The floor and one busy table.
    printPlan(c, "cafe_list_tables_with_orders", kFloor, {500});
    printPlan(c, "cafe_get_table_with_order", kOneTable, {data.busyTableId});
    {
        // One row per table is expected. The join would repeat a table with two open orders, but
        // the generator puts its open dine-in orders on distinct tables. Of 500 tables 5 are
        // deactivated, so 495 come back and the limit of 500 cuts nothing off.
        const QList<TableWithOrder> floor = CafeTableRepository::listTablesWithOrders(c);
        QStringList ours;
        int withOrder = 0;
        for (const TableWithOrder& t : floor) {
            ours << t.table.id;
            withOrder += t.order ? 1 : 0;
        }
        // Three lists must agree in content and order: the repository's, the plain SQL's and the
        // one the generator worked out without SQL.
        require(ours == data.tableIds && readAll(statements, kFloor, {500}) == ours,
            "cafe_list_tables_with_orders");
        std::printf("floor: %d tables, %d with an open order\n", static_cast<int>(floor.size()), withOrder);
        measure(
            "cafe_list_tables_with_orders", [&] { CafeTableRepository::listTablesWithOrders(c); },
            [&] { readAll(statements, kFloor, {500}); });
    }
    {
        const std::optional<TableWithOrder> busy
            = CafeTableRepository::getTableWithOrder(c, data.busyTableId);
        // `value(0)` gives an empty string when the SQL finds no row, so a missing table fails the
        // check instead of reading past the end.
        require(busy && busy->order
                && readAll(statements, kOneTable, {data.busyTableId}).value(0) == busy->table.id,
            "cafe_get_table_with_order");
        measure(
            "cafe_get_table_with_order", [&] { CafeTableRepository::getTableWithOrder(c, data.busyTableId); },
            [&] { readAll(statements, kOneTable, {data.busyTableId}); });
    }

    // The setup list's search of tables.
    const QString tablePrefix = u"T1"_s;
    // The text is escaped first and the wildcard added after it, so that only the last `%` acts as
    // one. The conditions below name the same escape character.
    const QString tableLike = BaseRepository::escapeLike(tablePrefix) + u'%';
    // The generator lists only active tables, so this equals the total of an unfiltered search.
    // 495 tables make (495 + 49) / 50 = 10 pages, the last with 45 rows.
    const int activeTables = static_cast<int>(data.tableIds.size());
    // The prefix T1 matches T1, T10 to T19 and T100 to T199, which is 111 names. T194 is
    // deactivated, so 110 remain and the first page is full.
    const Search tableSearches[] = {
        {"cafe_tables_search_page1", u"is_active = 1"_s, {}, std::nullopt, 1},
        {"cafe_tables_search_last_page", u"is_active = 1"_s, {}, std::nullopt, (activeTables + 49) / 50},
        {"cafe_tables_search_prefix",
            u"is_active = 1 AND (name LIKE ? ESCAPE '\\' OR area LIKE ? ESCAPE '\\')"_s,
            {tableLike, tableLike}, tablePrefix, 1},
    };
    for (const Search& s : tableSearches) {
        // A copy of the condition's arguments, followed by the page size and the offset: page 10
        // starts at (10 - 1) * 50 = 450. `s.args` stays without them, because the count has no
        // LIMIT.
        const SqlArgs pageArgs = SqlArgs(s.args) << 50 << (s.page - 1) * 50;
        printPlan(c, s.name, kTablePage.arg(s.where), pageArgs);
        printPlan(c, s.name + "_count", kTableCount.arg(s.where), s.args);
        const PagedResult<CafeTable> ours = CafeTableRepository::search(c, false, s.page, s.text);
        // Two empty results would agree with each other, so an empty page is refused first. The
        // comparison also fails if the repository's page size is not the 50 used here.
        require(!ours.items.isEmpty()
                && idsOf(ours.items) == readAll(statements, kTablePage.arg(s.where), pageArgs)
                && ours.total == countOf(statements, kTableCount.arg(s.where), s.args),
            s.name);
        std::printf("%s: %d of %d tables\n", s.name.c_str(), static_cast<int>(ours.items.size()), ours.total);
        // One call of the repository gives both the page and the total, so the baseline has to run
        // both statements.
        measure(
            s.name, [&] { CafeTableRepository::search(c, false, s.page, s.text); },
            [&] {
                readAll(statements, kTablePage.arg(s.where), pageArgs);
                countOf(statements, kTableCount.arg(s.where), s.args);
            });
    }

    // The waiters screen's search: user name, full name or phone.
    const QString waiterPrefix = u"Sara"_s;
    const QString waiterLike = BaseRepository::escapeLike(waiterPrefix) + u'%';
    // Asked of the repository, because the generator's list of waiters also holds the deactivated
    // ones. Of 40 waiters 2 are deactivated, so the total is 38 and the last page is (38 + 49) /
    // 50 = 1.
    const int activeWaiters = WaiterRepository::search(c, false, 1, std::nullopt).total;
    // Three LIKE terms, so the pattern is passed three times. Sara is the first name of every
    // tenth waiter: 4 of 40, all active.
    const QString waiterWhere
        = u"is_active = 1 AND (username LIKE ? ESCAPE '\\' OR full_name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\')"_s;
    const Search waiterSearches[] = {
        {"cafe_waiters_search_page1", u"is_active = 1"_s, {}, std::nullopt, 1},
        {"cafe_waiters_search_last_page", u"is_active = 1"_s, {}, std::nullopt, (activeWaiters + 49) / 50},
        {"cafe_waiters_search_prefix", waiterWhere, {waiterLike, waiterLike, waiterLike}, waiterPrefix, 1},
    };
    for (const Search& s : waiterSearches) {
        const SqlArgs pageArgs = SqlArgs(s.args) << 50 << (s.page - 1) * 50;
        printPlan(c, s.name, kWaiterPage.arg(s.where), pageArgs);
        printPlan(c, s.name + "_count", kWaiterCount.arg(s.where), s.args);
        const PagedResult<Waiter> ours = WaiterRepository::search(c, false, s.page, s.text);
        require(!ours.items.isEmpty()
                && idsOf(ours.items) == readAll(statements, kWaiterPage.arg(s.where), pageArgs)
                && ours.total == countOf(statements, kWaiterCount.arg(s.where), s.args),
            s.name);
        std::printf(
            "%s: %d of %d waiters\n", s.name.c_str(), static_cast<int>(ours.items.size()), ours.total);
        measure(
            s.name, [&] { WaiterRepository::search(c, false, s.page, s.text); },
            [&] {
                readAll(statements, kWaiterPage.arg(s.where), pageArgs);
                countOf(statements, kWaiterCount.arg(s.where), s.args);
            });
    }

    // The order counts of one page of waiters: two grouped queries.
    {
        const QStringList page = data.waiterIds.mid(0, 50);
        // One question mark for each waiter, joined by commas. The number of marks must equal the
        // number of ids bound, so both are made from `page`.
        const QString marks = QStringList(QList<QString>(page.size(), u"?"_s)).join(u',');
        SqlArgs ids;
        for (const QString& id : page) {
            ids << id;
        }
        // The day's start goes last, after the ids, as its placeholder does in the statement.
        const SqlArgs todayArgs = SqlArgs(ids) << data.dayStart;
        printPlan(c, "cafe_open_order_counts_tables_now", kTablesNow.arg(marks), ids);
        printPlan(c, "cafe_open_order_counts_orders_today", kOrdersToday.arg(marks), todayArgs);
        printPlan(c, "cafe_open_order_counts_tables_now_by_waiter_index", kTablesNowByWaiter.arg(marks), ids);
        const QHash<QString, WaiterOrderCounts> counts
            = WaiterRepository::openOrderCounts(c, page, data.dayStart);
        int now = 0;
        int today = 0;
        for (const WaiterOrderCounts& n : counts) {
            now += n.tablesNow;
            today += n.ordersToday;
        }
        // The repository must give an entry for each waiter asked about, while a grouped query
        // returns no row for a waiter without orders. The sums must be above zero so that neither
        // query is measured on an empty result.
        require(counts.size() == page.size() && now > 0 && today > 0, "cafe_open_order_counts");
        std::printf("counts of %d waiters: %d open now, %d opened today\n", static_cast<int>(page.size()),
            now, today);
        measure(
            "cafe_open_order_counts", [&] { WaiterRepository::openOrderCounts(c, page, data.dayStart); },
            [&] {
                readAll(statements, kTablesNow.arg(marks), ids);
                readAll(statements, kOrdersToday.arg(marks), todayArgs);
            });
        // Both statements must give the same waiters in the same order before their times are
        // compared.
        require(readAll(statements, kTablesNow.arg(marks), ids)
                == readAll(statements, kTablesNowByWaiter.arg(marks), ids),
            "cafe_open_order_counts_tables_now_by_waiter_index");
        // The waiter index against the status index the repository uses: two plans of ours. The
        // waiter index walks every past order, seconds a run, and is a hundred times slower, so a
        // few samples tell it.
        compareOurs(
            "cafe_open_order_counts_tables_now_by_waiter_index",
            [&] { readAll(statements, kTablesNowByWaiter.arg(marks), ids); },
            [&] { readAll(statements, kTablesNow.arg(marks), ids); }, {.samples = 5});
    }

    // PIN sign-in: the key, one HMAC, one indexed look-up.
    {
        const QString waiterId = data.waiterIds.first();
        // The first waiter by name may be one without a PIN; then the first PIN in the map is
        // used. That fallback is evaluated in either case, so the map must not be empty.
        const QString pin = data.pinOf.value(waiterId, data.pinOf.cbegin().value());
        // Serves the plan and the check. The repository is given the plain PIN.
        const QString hash = WaiterRepository::hashPin(data.pinKey, pin);
        printPlan(c, "cafe_find_by_pin", kPinLookup, {hash, 1});
        const std::optional<Waiter> found = WaiterRepository::findByPin(c, pin);
        require(found && found->hasPin && readAll(statements, kPinLookup, {hash, 1}).value(0) == found->id,
            "cafe_find_by_pin");
        // The baseline also reads the stored key and computes the hash inside the timed part, so
        // that it pays for the whole sign-in and not for the look-up alone.
        measure(
            "cafe_find_by_pin", [&] { WaiterRepository::findByPin(c, pin); },
            [&] {
                const QString stored
                    = readAll(statements, kPinKey, {QString(WaiterRepository::kPinKeySetting), 1}).value(0);
                // The setting holds the key as base64 text. The hash is made with the raw bytes,
                // so it must be decoded first.
                const QByteArray key = QByteArray::fromBase64(stored.toLatin1());
                readAll(statements, kPinLookup, {WaiterRepository::hashPin(key, pin), 1});
            });
    }
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
