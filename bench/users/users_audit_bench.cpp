// The audit screen's two narrowing filters on a trail of 1,000,000 entries: the entity filter and
// the entity-id search, first page with its count, through the repository against the very same
// statements run straight on the SQLite C API. Prints each statement's query plan, then one BENCH
// line per measure.
#include "audit_trail_dataset.h"
#include "bench_harness.h"
#include "core/clock.h"
#include "data/connection.h"
#include "data/schema.h"
#include "sqlite_baseline.h"
#include "users/audit_repository.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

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

// What the repository builds for the two queries; the run checks that it prepares exactly these.
const QString kEntities = uR"sql(entity IN (WITH RECURSIVE known(entity) AS (
    SELECT MIN(entity) FROM audit_logs
    UNION ALL
    SELECT (SELECT MIN(entity) FROM audit_logs WHERE entity > known.entity) FROM known
    WHERE known.entity IS NOT NULL)
SELECT entity FROM known))sql"_s;
// Rows can share a created_at, so rowid settles their order; without it the two sides could return
// equal rows in a different order. The constants below are built from this one at start-up, so it
// has to stay above them.
const QString kOrder = u" ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?"_s;
const QString kFilterCount = u"SELECT COUNT(*) AS cnt FROM \"audit_logs\" WHERE entity = ?"_s;
const QString kRowEstimate = u"SELECT MAX(rowid) AS n FROM audit_logs"_s;
// The unary plus keeps SQLite from using an index on entity for this condition, which leaves the
// planner to look for a path that suits the ORDER BY.
const QString kFilterPage = u"SELECT * FROM \"audit_logs\" WHERE +entity = ?"_s + kOrder;
// The part in brackets holds for every row, since the recursive query steps through each distinct
// entity by taking the next larger MIN, and NULL has its own test. It therefore changes no result;
// it only gives the planner values of entity to search by.
const QString kIdWhere = u"entity_id = ? AND (entity IS NULL OR "_s + kEntities + u')';
const QString kIdCount = u"SELECT COUNT(*) AS cnt FROM \"audit_logs\" WHERE "_s + kIdWhere;
const QString kIdPage = u"SELECT * FROM \"audit_logs\" WHERE "_s + kIdWhere + kOrder;

// --- the baseline: prepared once, stepped, read with column_* ---

AuditLogEntry entryAt(sqlite3_stmt* s)
{
    // SELECT * gives the table's column order.
    AuditLogEntry entry;
    // The indexes follow the table's columns, so a column added before the last one or moved there
    // must be followed here.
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

// `firstArgs` is how many parameters the caller has already bound; the limit and the offset come
// right after them. With 1 they are parameters 2 and 3, and the offset of 0 asks for the first
// page.
QList<AuditLogEntry> readPage(Prepared& page, int firstArgs)
{
    sqlite3_stmt* s = page.get();
    sqlite3_bind_int64(s, firstArgs + 1, AuditRepository::kPageSize);
    sqlite3_bind_int64(s, firstArgs + 2, 0);
    QList<AuditLogEntry> items;
    while (sqlite3_step(s) == SQLITE_ROW) {
        items.append(entryAt(s));
    }
    // SQLite refuses new values on a statement that was stepped and not reset, so the next call's
    // binding depends on this.
    sqlite3_reset(s);
    return items;
}

// Holds its statements for the whole run, so the timed calls only bind, step and read. They belong
// to the connection passed in, which must outlive this object.
class Baseline {
public:
    explicit Baseline(sqlite3* db)
        : m_filterCount(db, kFilterCount)
        , m_rowEstimate(db, kRowEstimate)
        , m_filterPage(db, kFilterPage)
        , m_idCount(db, kIdCount)
        , m_idPage(db, kIdPage)
    {
    }

    // Runs count, row estimate and page in the order that run() demands of the repository, so both
    // sides do the same work in SQLite.
    PagedResult<AuditLogEntry> entityFilter(const QString& entity)
    {
        PagedResult<AuditLogEntry> result;
        result.pageSize = AuditRepository::kPageSize;
        m_filterCount.text(1, entity);
        result.total = static_cast<int>(m_filterCount.firstInt());
        // The value is dropped on purpose: the repository runs this statement too, and the
        // baseline has to pay for it as well.
        m_rowEstimate.firstInt();
        m_filterPage.text(1, entity);
        result.items = readPage(m_filterPage, 1);
        return result;
    }

    // Two statements only; the row estimate belongs to the entity filter.
    PagedResult<AuditLogEntry> entityId(const QString& id)
    {
        PagedResult<AuditLogEntry> result;
        result.pageSize = AuditRepository::kPageSize;
        m_idCount.text(1, id);
        result.total = static_cast<int>(m_idCount.firstInt());
        m_idPage.text(1, id);
        result.items = readPage(m_idPage, 1);
        return result;
    }

private:
    Prepared m_filterCount;
    Prepared m_rowEstimate;
    Prepared m_filterPage;
    Prepared m_idCount;
    Prepared m_idPage;
};

// --- the statements the repository prepares, seen through SQLite's trace ---

int recordStatement(unsigned /*type*/, void* context, void* statement, void* /*sql*/)
{
    // sqlite3_sql gives the text as it was prepared, with its "?" marks, so it can equal the
    // constants above whatever values are bound.
    static_cast<QStringList*>(context)->append(
        QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

// The callback writes into the local list, so the trace is switched off before the list is
// returned. A connection has one trace callback, so this replaces any set earlier.
QStringList statementsRun(sqlite3* db, const std::function<void()>& work)
{
    QStringList statements;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, &statements);
    work();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return statements;
}

void printPlan(sqlite3* db, const char* name, const QString& sql)
{
    std::printf("PLAN %s: %s\n", name, qPrintable(QString(sql).replace(u'\n', u' ').simplified()));
    // The parameters stay unbound, as the plan is only described and the query itself is not run.
    // Column 3 of each row is the readable detail.
    Prepared plan(db, u"EXPLAIN QUERY PLAN "_s + sql);
    while (sqlite3_step(plan.get()) == SQLITE_ROW) {
        std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3)));
    }
}

// --- timing ---

int run()
{
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder is removed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    Connection c(dir.filePath(u"bench.db"_s));
    createSchema(c);
    // Both sides work on this one handle, and so on the same page cache and the same data.
    sqlite3* db = c.raw().getHandle();
    generateAuditTrail(db);

    printPlan(db, "entity_filter_count", kFilterCount);
    printPlan(db, "entity_filter_page", kFilterPage);
    printPlan(db, "entity_id_count", kIdCount);
    printPlan(db, "entity_id_page", kIdPage);
    std::fflush(stdout);

    // Every entity the screen offers, and entity ids of several of them (the rare and the common).
    QStringList entities;
    for (const AuditTrailKind& kind : kAuditTrailKinds) {
        if (kind.entity) {
            entities << QString::fromLatin1(kind.entity);
        }
    }
    // 17 lies in the id range of every kind that has an entity, 199999 only in that of sale, and
    // "none" matches no row, which covers the empty page.
    const QStringList ids = {u"17"_s, u"4242"_s, u"199999"_s, u"3"_s, u"250"_s, u"2999"_s, u"none"_s};

    Baseline baseline(db);
    auto filterOurs
        = [&c](const QString& entity) { return AuditRepository::query(c, AuditQuery{.entity = entity}); };
    auto idOurs = [&c](const QString& id) { return AuditRepository::query(c, AuditQuery{.entityId = id}); };

    // The comparison covers order and number too, so a changed, extra or missing statement in the
    // repository stops the run before anything is timed.
    require(statementsRun(db, [&] { filterOurs(u"sale"_s); })
            == QStringList{kFilterCount, kRowEstimate, kFilterPage},
        "the entity filter's statements");
    require(statementsRun(db, [&] { idOurs(u"17"_s); }) == QStringList{kIdCount, kIdPage},
        "the entity-id statements");
    for (const QString& entity : entities) {
        const auto ours = filterOurs(entity);
        const auto base = baseline.entityFilter(entity);
        // A full page is required as well: even backup, one row in a hundred, has about 10,000
        // entries, so two equally empty answers do not pass.
        require(ours.items == base.items && ours.total == base.total
                && ours.items.size() == AuditRepository::kPageSize,
            "the page of " + entity.toStdString());
    }
    // No page size is required here, since an id may have few rows or none.
    for (const QString& id : ids) {
        const auto ours = idOurs(id);
        const auto base = baseline.entityId(id);
        require(ours.items == base.items && ours.total == base.total, "the page of id " + id.toStdString());
    }

    // One call runs all seven entities, and the divisor is that same number, so that the figure is
    // for one query.
    measure(
        "users_audit_entity_filter",
        [&] {
            for (const QString& entity : entities) {
                filterOurs(entity);
            }
        },
        [&] {
            for (const QString& entity : entities) {
                baseline.entityFilter(entity);
            }
        },
        {.divisor = static_cast<double>(entities.size())});
    // The divisor again follows the list, here the seven ids, so ids can be added without touching
    // it.
    measure(
        "users_audit_entity_id",
        [&] {
            for (const QString& id : ids) {
                idOurs(id);
            }
        },
        [&] {
            for (const QString& id : ids) {
                baseline.entityId(id);
            }
        },
        {.divisor = static_cast<double>(ids.size())});
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
