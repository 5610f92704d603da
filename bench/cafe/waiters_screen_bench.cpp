// The waiters screen's load through its controller: `WaitersController::load` of page 1, of the
// last page and of a name search, each with its total and the order counts of the listed waiters,
// awaited the way the screen awaits it, on a generated café of 500 waiters, 2,000 open orders and
// 100,000 past orders. The baseline runs the very statements the controller ran, as SQLite traced
// them, on a second connection straight on the C API. Prints the plans of the counting
// statements, then one BENCH line per measure.
#include "bench_harness.h"
#include "cafe/waiter_repository.h"
#include "cafe/waiters_controller.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/text_normalize.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"

#include <QHash>

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 15, .budgetMs = 1500, .minSamples = 7};

// The generated day's "now", so that the orders the generator opened today count as today's.
class CafeDayClock final : public Clock {
public:
    // Takes the dataset's own time, which stands still for the whole run, so every sample counts
    // from the same start of day.
    explicit CafeDayClock(QDateTime now)
        : m_now(std::move(now))
    {
    }
    QDateTime now() const override { return m_now; }
    // Elapsed time still comes from the system clock; only the calendar time is frozen.
    qint64 monotonicMs() const override { return m_system.monotonicMs(); }

private:
    QDateTime m_now;
    SystemClock m_system;
};

// Takes three patterns, in the order username, full name, phone. Joining an empty text leaves a
// pattern's value as it is but makes the operand an expression, which SQLite's LIKE optimisation
// does not turn into an index range. The doubled backslash reaches SQLite as a single one.
const QString kSearchWhere = u"is_active = 1 AND (username LIKE (? || '') ESCAPE '\\' OR full_name LIKE (? "
                             u"|| '') ESCAPE '\\' OR phone "
                             u"LIKE (? || '') ESCAPE '\\')"_s;
// The rowid settles ties between equal full names, so that a waiter cannot appear on two pages or
// on none. LIMIT and OFFSET are the last two parameters of each statement built on this.
const QString kOrder = u" ORDER BY full_name ASC, rowid ASC LIMIT ? OFFSET ?"_s;
const QString kPage = u"SELECT * FROM \"waiters\" WHERE is_active = 1"_s + kOrder;
const QString kCount = u"SELECT COUNT(*) AS cnt FROM \"waiters\" WHERE is_active = 1"_s;
const QString kSearchPage = u"SELECT * FROM \"waiters\" WHERE "_s + kSearchWhere + kOrder;
const QString kSearchCount = u"SELECT COUNT(*) AS cnt FROM \"waiters\" WHERE "_s + kSearchWhere;

// What the screen gets back from WaiterRepository::searchWithCounts, read the way it reads it:
// the page of waiters as records (times, flags and permissions through the same parsers), its
// total, and the two order counts of the listed waiters.
struct BaselinePage {
    PagedResult<Waiter> found;
    // Keyed by waiter id, with an entry for every listed waiter, also for one without orders.
    QHash<QString, WaiterOrderCounts> counts;
};

// Expects a statement already bound and not yet stepped. The columns are looked up by name once,
// before the rows, because SELECT * fixes no order that this code could rely on.
void readWaiters(sqlite3_stmt* s, QList<Waiter>& out)
{
    const ColumnIndex column(s);
    const int cId = column("id"), cUsername = column("username"), cName = column("full_name"),
              cPhone = column("phone"), cPassword = column("password_hash"),
              cPermissions = column("permissions"), cPin = column("pin_hash"),
              cLastLogin = column("last_login_at"), cActive = column("is_active"),
              cCreated = column("created_at"), cUpdated = column("updated_at");
    // The rows nearly all share one permissions text; like the record's reader, the set parsed
    // last is kept while the text repeats.
    std::optional<std::optional<QString>> parsedText;
    WaiterPermissions parsed;
    while (sqlite3_step(s) == SQLITE_ROW) {
        Waiter waiter;
        waiter.id = textAt(s, cId);
        waiter.username = textAt(s, cUsername);
        waiter.fullName = textAt(s, cName);
        waiter.phone = optionalAt(s, cPhone);
        waiter.passwordHash = textAt(s, cPassword);
        std::optional<QString> permissions = optionalAt(s, cPermissions);
        // The outer optional is empty until a row has been parsed, so a first row with NULL
        // permissions is parsed too. Texts A, A, NULL, A cost three parses: the second row reuses
        // the first, and the last parses again because only the latest text is kept.
        if (!parsedText || *parsedText != permissions) {
            parsed = parseWaiterPermissions(permissions);
            parsedText = std::move(permissions);
        }
        waiter.permissions = parsed;
        // NULL and an empty value both mean no PIN; only its presence is kept, not the hash.
        waiter.hasPin = sqlite3_column_type(s, cPin) != SQLITE_NULL && sqlite3_column_bytes(s, cPin) > 0;
        waiter.lastLoginAt = optionalTimeAt(s, cLastLogin);
        // Decides by the type stored in the row: 0 and 0.0 read as inactive, while NULL, text and
        // blobs read as active. Both page statements already ask for is_active = 1, so the rows
        // read here come out active.
        switch (sqlite3_column_type(s, cActive)) {
        case SQLITE_INTEGER:
            waiter.isActive = sqlite3_column_int64(s, cActive) != 0;
            break;
        case SQLITE_FLOAT:
            waiter.isActive = sqlite3_column_double(s, cActive) != 0.0;
            break;
        default:
            waiter.isActive = true;
            break;
        }
        waiter.createdAt = timeAt(s, cCreated);
        waiter.updatedAt = timeAt(s, cUpdated);
        out.append(std::move(waiter));
    }
    sqlite3_reset(s);
}

// Adds one kind of count to the listed waiters; the member pointer selects which. The statement
// must return the waiter id first and the count second. GROUP BY yields no row for a waiter
// without orders, whose count stays at the zero it was inserted with.
void addCounts(Statements& st, const QString& sql, const SqlArgs& args,
    QHash<QString, WaiterOrderCounts>& out, int WaiterOrderCounts::*field)
{
    sqlite3_stmt* s = st.get(sql);
    bindAll(s, args);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const QString id = textAt(s, 0);
        // Indexing a QHash with an unknown id would insert it, and the number of entries is later
        // compared with the controller's.
        if (out.contains(id)) {
            out[id].*field = static_cast<int>(sqlite3_column_int64(s, 1));
        }
    }
    sqlite3_reset(s);
}

BaselinePage baselinePage(Statements& st, const QString& search, int page)
{
    const QString dayStart = dateParam(WaiterRepository::localDayStart(Clock::current().now()));
    BaselinePage result;
    result.found.page = page;
    result.found.pageSize = WaiterRepository::kSearchPageSize;
    SqlArgs args;
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty()) {
        QString name = normalizeUsername(trimmed);
        // Without the typed text to fall back on, the pattern would be a bare % and match every
        // username that is not NULL.
        if (name.isEmpty()) {
            name = trimmed;
        }
        const QString typed = BaseRepository::escapeLike(trimmed) + u'%';
        // The % is added after escaping, so it is a wildcard while a typed % or _ stays literal.
        // "Sara" becomes "Sara%" for full name and phone; the username is matched against the
        // normalised form.
        args << BaseRepository::escapeLike(name) + u'%' << typed << typed;
    }
    sqlite3_stmt* s = st.get(trimmed.isEmpty() ? kPage : kSearchPage);
    bindAll(s, args);
    // SQLite numbers parameters from 1. Without a search LIMIT is 1 and OFFSET 2; with the three
    // patterns they are 4 and 5.
    sqlite3_bind_int64(s, static_cast<int>(args.size()) + 1, WaiterRepository::kSearchPageSize);
    // Pages count from 1, so page 1 skips nothing. The cast comes before the multiplication to
    // keep the product in 64 bits.
    sqlite3_bind_int64(s, static_cast<int>(args.size()) + 2,
        static_cast<qint64>(page - 1) * WaiterRepository::kSearchPageSize);
    readWaiters(s, result.found.items);
    sqlite3_stmt* count = st.get(trimmed.isEmpty() ? kCount : kSearchCount);
    bindAll(count, args);
    if (sqlite3_step(count) == SQLITE_ROW) {
        result.found.total = static_cast<int>(sqlite3_column_int64(count, 0));
    }
    // Only one row was stepped, so the statement is still running; the reset ends its read and
    // lets it be bound again.
    sqlite3_reset(count);

    // With no waiters there are no ids to count for; the total is already set.
    if (result.found.items.isEmpty()) {
        return result;
    }
    QStringList marks;
    SqlArgs ids;
    for (const Waiter& waiter : std::as_const(result.found.items)) {
        result.counts.insert(waiter.id, {});
        ids << waiter.id;
        marks << u"?"_s;
    }
    const QString list = marks.join(u',');
    // The unary plus keeps SQLite from using an index on waiter_id for the filter or the grouping,
    // which leaves the status condition to drive the search. Three waiters give the list "?,?,?".
    addCounts(st,
        u"SELECT waiter_id, COUNT(*) AS n FROM orders WHERE status IN ('open','bill_requested','billed') AND "
        u"+waiter_id IN ("_s
            + list + u") GROUP BY +waiter_id"_s,
        ids, result.counts, &WaiterOrderCounts::tablesNow);
    // Appended only after the first count has run, since that statement has no parameter for it;
    // here it binds to the last one, opened_at.
    ids << dayStart;
    addCounts(st,
        u"SELECT created_by_id, COUNT(*) AS n FROM orders WHERE created_by_type = 'waiter' AND created_by_id IN ("_s
            + list + u") AND opened_at >= ? GROUP BY created_by_id"_s,
        ids, result.counts, &WaiterOrderCounts::ordersToday);
    return result;
}

int run()
{
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    const CachedCafe cafe = cachedCafeDataset({.waiters = 500});
    const CafeDataset& data = cafe.data;
    useAsServiceDatabase(cafe.path);
    awaitBlocking(db.database());
    awaitBlocking(db.run([](Connection& c) { refreshPlannerStatistics(c); }));
    std::printf("the café: %d waiters and %d past orders in %s\n", static_cast<int>(data.waiterIds.size()),
        data.pastOrders, qPrintable(db.databasePath()));

    const CafeDayClock clock(data.now);
    // Set before the first load, and cleared at the end because the clock is local to this
    // function.
    Clock::setCurrent(&clock);
    WaitersController controller;
    const auto loadAt = [&controller](const QString& search, int page) {
        controller.waiterSearch = search;
        awaitBlocking(controller.load(page));
    };
    loadAt(QString(), 1);
    // Rounds up: were a page 20 long, 500 waiters would give 25 pages and 501 would give 26. It
    // needs the total from the load above.
    const int lastPage
        = (controller.waiterTotal.value() + WaitersController::kPageSize - 1) / WaitersController::kPageSize;

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    {
        // The inner scope destroys this before sqlite3_close, which returns SQLITE_BUSY while
        // prepared statements remain.
        Statements statements(handle);
        struct Listing {
            const char* name;
            QString search;
            int page;
        };
        const Listing listings[] = {
            {"waiters_screen_load_page1", QString(), 1},
            {"waiters_screen_load_last_page", QString(), lastPage},
            {"waiters_screen_load_search", u"Sara"_s, 1},
        };
        for (const Listing& l : listings) {
            const auto ours = [&] { loadAt(l.search, l.page); };
            // Tracing runs the load, so the controller holds this listing's results for the sums
            // and checks below.
            const QStringList traced = traceOf(db, ours);
            int tablesNow = 0;
            int ordersToday = 0;
            for (const WaiterOrderCounts& counts : controller.orderCounts.value()) {
                tablesNow += counts.tablesNow;
                ordersToday += counts.ordersToday;
            }
            // Stops the run if the listing is empty, landed on another page or lacks counts for a
            // waiter, as its timing would then describe other work.
            require(!controller.waiterList.value().isEmpty() && controller.waiterPage.value() == l.page
                    && controller.orderCounts.value().size() == controller.waiterList.value().size(),
                l.name);
            std::printf("%s: %d of %d waiters on page %d, %d open now, %d opened today, %d statements\n",
                l.name, static_cast<int>(controller.waiterList.value().size()),
                controller.waiterTotal.value(), controller.waiterPage.value(), tablesNow, ordersToday,
                static_cast<int>(traced.size()));
            int counting = 0;
            for (const QString& sql : traced) {
                if (sql.contains(u"COUNT("_s)) {
                    awaitBlocking(db.run([name = std::string(l.name) + "_count" + std::to_string(++counting),
                                             sql](Connection& c) { printPlan(c, name, sql); }));
                }
            }
            printSlowest(statements, traced, l.name);
            const auto baseline = [&] {
                const BaselinePage page = baselinePage(statements, l.search, l.page);
                // Compares sizes and the total with what the controller last loaded, not the
                // records themselves.
                require(page.found.items.size() == controller.waiterList.value().size()
                        && page.found.total == controller.waiterTotal.value()
                        && page.counts.size() == controller.orderCounts.value().size(),
                    l.name);
            };
            requireSamePrepared(db, statements, ours, baseline, l.name);
            measure(l.name, ours, baseline, kTiming);
        }
    }
    sqlite3_close(handle);
    controller.close();
    awaitBlocking(db.close());
    Clock::setCurrent(nullptr);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
