// Reads through the data layer against the same SQL run straight on the SQLite C API, on one
// generated database: a full scan into records, point look-ups by id, and one list page with
// its count. Then the hand-off of an empty job to the database thread and back against a bare
// queued call to a QThread answered by a queued call. Prints one BENCH line per measure.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "sqlite_baseline.h"
#include "users/audit_repository.h"
#include "users/user.h"
#include "users/user_repository.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// Used for both tables: the scan reads this many users, and the list pages run over this many
// audit rows.
constexpr int kRows = 20'000;
constexpr int kLookups = 2'000;
constexpr int kPagesPerSample = 50;
const MeasureOptions kTiming{.samples = 31, .warmups = 2};
// A fixed seed gives the same draws on each run. The look-ups in run() use kSeed + 1, so they do
// not repeat the sequence that made the rows.
constexpr unsigned kSeed = 20261215;
// Round trips are timed one by one, in blocks that take turns going first.
constexpr int kRoundTrips = 10'000;
// Should divide kRoundTrips evenly, or the remainder is never run. 10,000 / 500 gives 20 blocks,
// an even number, so each side goes first ten times.
constexpr int kRoundTripBlock = 500;

const QString kScanSql = u"SELECT * FROM \"users\" ORDER BY rowid"_s;
// The text the repositories build; the baseline runs the very same statements.
const QString kFindSql = u"SELECT * FROM \"users\" WHERE id = ? LIMIT ?"_s;
// The rowid settles the order of entries with the same created_at; without it the two sides could
// list equal times differently and the page check could fail.
const QString kPageSql
    = u"SELECT * FROM \"audit_logs\" ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"_s;
const QString kCountSql = u"SELECT COUNT(*) AS cnt FROM \"audit_logs\""_s;

QString stamp(std::mt19937& random)
{
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    return dateParam(start.addMSecs(static_cast<qint64>(random() % 31'536'000'000ULL)));
}

QString word(std::mt19937& random, int length)
{
    // Latin and Arabic letters are mixed so that reading the text includes decoding multi-byte
    // UTF-8. Each letter is a single UTF-16 unit, so picking by index never splits one.
    static const QString letters = u"abcdefghijklmnopqrstuvwxyzابتثجحخدذرزسشصضطظعغفقكلمنهوي"_s;
    QString out;
    for (int i = 0; i < length; ++i) {
        out += letters.at(static_cast<int>(random() % letters.size()));
    }
    return out;
}

// 20,000 users and 20,000 audit rows, the same for every run.
QStringList generate(Connection& c)
{
    // All values are drawn from this one generator in turn, so adding or removing a draw changes
    // every value after it.
    std::mt19937 random(kSeed);
    const QString roles[] = {u"owner"_s, u"admin"_s, u"manager"_s, u"cashier"_s};
    QStringList ids;
    // A single transaction covers the 40,000 inserts; committing each by itself would make the
    // set-up far slower.
    c.execute(u"BEGIN"_s);
    for (int i = 0; i < kRows; ++i) {
        // The random hex part scatters the ids, so their order is not the order of insertion, and
        // the row number keeps them unique: a draw of 0x1a2b for row 42 gives "00001a2b-00042".
        const QString id = u"%1-%2"_s.arg(random(), 8, 16, QChar(u'0')).arg(i, 5, 10, QChar(u'0'));
        ids << id;
        const QString created = stamp(random);
        // The optional columns are left NULL for part of the rows, about half of the pin hashes
        // and emails and a third of the phones, so the readers meet both cases. The hashes are
        // filler with the length of a bcrypt hash, 7 + 53 = 60 characters.
        c.insert(u"users"_s,
            {
                {u"id"_s, id},
                {u"username"_s, u"user%1"_s.arg(i, 5, 10, QChar(u'0'))},
                {u"password_hash"_s, u"$2a$10$"_s + word(random, 53)},
                {u"pin_hash"_s, random() % 2 ? QVariant(u"$2a$10$"_s + word(random, 53)) : QVariant()},
                {u"full_name"_s, word(random, 6) + u' ' + word(random, 8)},
                {u"role"_s, roles[random() % 4]},
                {u"phone"_s, random() % 3 ? QVariant(u"01%1"_s.arg(random() % 100'000'000)) : QVariant()},
                {u"email"_s, random() % 2 ? QVariant(word(random, 7) + u"@example.com"_s) : QVariant()},
                {u"last_login_at"_s, random() % 2 ? QVariant(stamp(random)) : QVariant()},
                {u"is_active"_s, random() % 10 ? 1 : 0},
                {u"created_at"_s, created},
                {u"updated_at"_s, created},
            });
        c.insert(u"audit_logs"_s,
            {
                {u"id"_s, u"a-%1"_s.arg(i)},
                {u"user_id"_s, random() % 5 ? QVariant(id) : QVariant()},
                {u"username"_s, u"user%1"_s.arg(i, 5, 10, QChar(u'0'))},
                {u"action"_s, u"user.update"_s},
                {u"entity"_s, u"user"_s},
                {u"entity_id"_s, id},
                {u"details"_s, u"User \""_s + word(random, 10) + u"\" updated"_s},
                {u"created_at"_s, stamp(random)},
            });
    }
    c.execute(u"COMMIT"_s);
    return ids;
}

// --- the baseline: prepared once, stepped, read with column_* ---

AuditLogEntry entryAt(sqlite3_stmt* s)
{
    // SELECT * gives the table's column order.
    AuditLogEntry entry;
    // The positions are fixed numbers, so a column put in the middle of audit_logs would shift
    // them without an error from SQLite. Columns that may be NULL go through optionalAt, which
    // keeps a NULL apart from an empty text.
    entry.id = textAt(s, 0);
    entry.userId = optionalAt(s, 1);
    entry.username = textAt(s, 2);
    entry.action = textAt(s, 3);
    entry.entity = optionalAt(s, 4);
    entry.entityId = optionalAt(s, 5);
    entry.details = optionalAt(s, 6);
    entry.createdAt = parseIso(textAt(s, 7)).toUTC();
    return entry;
}

// Holds its statements prepared for its whole life, so compiling the SQL stays out of the timings.
// The tables must exist before it is built, and each method leaves its statement reset for the
// next call.
class Baseline {
public:
    explicit Baseline(sqlite3* db)
        : m_scan(db, kScanSql)
        , m_find(db, kFindSql)
        , m_page(db, kPageSql)
        , m_count(db, kCountSql)
        , m_scanColumns(m_scan.get())
        , m_findColumns(m_find.get())
    {
    }

    QList<User> scan()
    {
        QList<User> users;
        sqlite3_stmt* s = m_scan.get();
        while (sqlite3_step(s) == SQLITE_ROW) {
            users.append(userAt(s, m_scanColumns));
        }
        sqlite3_reset(s);
        return users;
    }

    // Gives nullopt when no row has the id. The limit is a parameter in the shared text, so it is
    // bound here as 1.
    std::optional<User> find(const QString& id)
    {
        sqlite3_stmt* s = m_find.get();
        bindText(s, 1, id);
        sqlite3_bind_int64(s, 2, 1);
        std::optional<User> user;
        if (sqlite3_step(s) == SQLITE_ROW) {
            user = userAt(s, m_findColumns);
        }
        // At most one step was taken, so the statement is still in progress when a row was found.
        // Binding the next id without this reset would be refused by SQLite.
        sqlite3_reset(s);
        return user;
    }

    // Pages count from 1: page 1 has offset 0 and page 7 skips six pages of rows. The total comes
    // from a second statement over the whole table, so one call costs two reads, as a list page
    // with its count does.
    PagedResult<AuditLogEntry> page(int number)
    {
        PagedResult<AuditLogEntry> result;
        result.page = number;
        result.pageSize = AuditRepository::kPageSize;
        sqlite3_stmt* s = m_page.get();
        sqlite3_bind_int64(s, 1, AuditRepository::kPageSize);
        sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(number - 1) * AuditRepository::kPageSize);
        while (sqlite3_step(s) == SQLITE_ROW) {
            result.items.append(entryAt(s));
        }
        sqlite3_reset(s);
        sqlite3_stmt* c = m_count.get();
        if (sqlite3_step(c) == SQLITE_ROW) {
            result.total = static_cast<int>(sqlite3_column_int64(c, 0));
        }
        sqlite3_reset(c);
        return result;
    }

private:
    Prepared m_scan;
    Prepared m_find;
    Prepared m_page;
    Prepared m_count;
    // Built from the prepared statements in the constructor. Members are initialised in the order
    // they are declared, so these two have to stay below m_scan and m_find.
    UserColumns m_scanColumns;
    UserColumns m_findColumns;
};

// --- the hand-off to the database thread ---

using SteadyClock = std::chrono::steady_clock;

// Keeps fractions of a millisecond, which single round trips need, and uses a clock that changes
// to the system time do not move.
double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The bare hand-off: a worker on a QThread of its own answers a queued call with a queued call.
class QueuedEcho {
public:
    QueuedEcho()
    {
        // Only m_worker moves; m_home stays with the thread that builds this object. That thread
        // must also call time(), since its event loop has to deliver the replies.
        m_worker.moveToThread(&m_thread);
        m_thread.start();
    }
    ~QueuedEcho()
    {
        // The thread must have finished before m_thread is destroyed: Qt does not allow a running
        // QThread to be deleted.
        m_thread.quit();
        m_thread.wait();
    }
    QueuedEcho(const QueuedEcho&) = delete;
    QueuedEcho& operator=(const QueuedEcho&) = delete;

    // Sends `count` calls one after another and appends each round trip's time.
    void time(int count, std::vector<double>& times)
    {
        // The closures below refer to these locals from both threads. That holds because a call is
        // sent only after the previous reply, and exec() returns only after the last one. `count`
        // must be at least 1, as the countdown ends only on reaching 0.
        QEventLoop loop;
        int left = count;
        SteadyClock::time_point start;
        // A named std::function, so that the reply can call it again for the next round trip.
        std::function<void()> send = [&] {
            start = SteadyClock::now();
            QMetaObject::invokeMethod(
                &m_worker,
                [&] {
                    QMetaObject::invokeMethod(
                        &m_home,
                        [&] {
                            // Runs back on the thread that set `start`, so the time covers both
                            // hops: to the worker and home again.
                            times.push_back(msSince(start));
                            if (--left == 0) {
                                loop.quit();
                            } else {
                                send();
                            }
                        },
                        Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        };
        // The first call is posted before the loop runs. Its reply waits in this thread's queue
        // until exec() starts, so quit() cannot come too early.
        send();
        loop.exec();
    }

private:
    QObject m_home;
    QObject m_worker;
    QThread m_thread;
};

// Awaits each job before sending the next, so no two overlap and each time covers the way there
// and back. The caller has to keep `db` and `times` alive until the task ends, which awaitBlocking
// does.
QCoro::Task<> timeEmptyJobs(DatabaseService* db, int count, std::vector<double>* times)
{
    for (int i = 0; i < count; ++i) {
        const SteadyClock::time_point start = SteadyClock::now();
        co_await db->run([](Connection&) {});
        times->push_back(msSince(start));
    }
}

void measureJobRoundTrip(const QTemporaryDir& dir)
{
    DatabaseService db;
    db.setDatabasePathForTests(dir.filePath(u"pos.db"_s));
    // Opens the database up front, so that the first timed job does not pay for it.
    awaitBlocking(db.database());
    QueuedEcho echo;

    // The first block of each side is timed but thrown away, leaving thread start-up and first-use
    // costs out of the medians.
    std::vector<double> warm;
    awaitBlocking(timeEmptyJobs(&db, kRoundTripBlock, &warm));
    echo.time(kRoundTripBlock, warm);

    std::vector<double> ours;
    std::vector<double> baseline;
    for (int block = 0; block < kRoundTrips / kRoundTripBlock; ++block) {
        if (block % 2 == 0) {
            awaitBlocking(timeEmptyJobs(&db, kRoundTripBlock, &ours));
            echo.time(kRoundTripBlock, baseline);
        } else {
            echo.time(kRoundTripBlock, baseline);
            awaitBlocking(timeEmptyJobs(&db, kRoundTripBlock, &ours));
        }
    }
    require(ours.size() == baseline.size(), "the number of round trips");
    printMeasure("data_job_roundtrip", median(ours), median(baseline));
    db.shutdown();
}

// --- timing ---

int run()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    Connection c(dir.filePath(u"bench.db"_s));
    createSchema(c);
    const QStringList ids = generate(c);
    // Ids are drawn with repetition, so some users may be looked up more than once; both sides use
    // the same list in the same order.
    std::mt19937 random(kSeed + 1);
    QStringList lookups;
    for (int i = 0; i < kLookups; ++i) {
        lookups << ids.at(static_cast<int>(random() % ids.size()));
    }
    // Whole pages only: the division leaves out a partly filled last page, which would fail the
    // size check in the list measure.
    const int pages = kRows / AuditRepository::kPageSize;

    Baseline baseline(c.raw().getHandle());
    auto scanOurs
        = [&c] { return c.selectFrom(u"users"_s, {.orderBy = u"rowid"_s}).all<User, RecordReader<User>>(); };
    auto pageOurs = [&c](int number) { return AuditRepository::query(c, AuditQuery{.page = number}); };
    // Both sides must give equal records before anything is timed; otherwise the figures would
    // compare different work.
    require(scanOurs() == baseline.scan(), "the scan");
    require(UserRepository::findById(c, lookups.first()) == baseline.find(lookups.first()), "a look-up");
    const auto ourPage = pageOurs(7);
    const auto basePage = baseline.page(7);
    require(ourPage.items == basePage.items && ourPage.total == basePage.total, "a page");

    measure(
        "data_scan_20k", [&] { require(scanOurs().size() == kRows, "the row count"); },
        [&] { require(baseline.scan().size() == kRows, "the row count"); }, kTiming);
    measure(
        "data_point_lookup_2k",
        [&] {
            for (const QString& id : lookups) {
                require(UserRepository::findById(c, id).has_value(), "a look-up");
            }
        },
        [&] {
            for (const QString& id : lookups) {
                require(baseline.find(id).has_value(), "a look-up");
            }
        },
        kTiming);
    // One sample reads several pages spread over the list; the figure is per page.
    measure(
        "data_list_page",
        [&] {
            for (int i = 0; i < kPagesPerSample; ++i) {
                // Spreads the 50 reads evenly over the list. With 400 pages they would be 1, 9, 17
                // and so on up to 393; the last never goes beyond `pages`, so every page read is
                // full.
                require(pageOurs(1 + i * pages / kPagesPerSample).items.size() == AuditRepository::kPageSize,
                    "a page");
            }
        },
        [&] {
            for (int i = 0; i < kPagesPerSample; ++i) {
                require(
                    baseline.page(1 + i * pages / kPagesPerSample).items.size() == AuditRepository::kPageSize,
                    "a page");
            }
        },
        {.samples = 31, .warmups = 2, .divisor = kPagesPerSample});
    measureJobRoundTrip(dir);
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
