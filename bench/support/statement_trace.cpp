/*
 * Records which SQL a piece of work sends through the service's connection, and uses the record to
 * compare or time statements. traceRun installs a SQLite trace callback on that connection, runs
 * the work and takes the callback off again. Texts with their values written in can be replayed
 * without binding; texts as prepared can be compared with what Statements logged for the baseline.
 */
#include "statement_trace.h"

#include "bench_harness.h"
#include "core/await_blocking.h"
#include "data/database_service.h"
#include "sqlite_baseline.h"

#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// The statements one connection ran while it was traced, as prepared or with their values written
// in.
struct TracedStatements {
    // Set before the callback is installed and not changed afterwards, so it is read without the
    // lock.
    bool expand = true;
    std::mutex lock;
    QStringList sql;
};

int onStatement(unsigned type, void* context, void* statement, void* unexpanded)
{
    // For this event SQLite passes the statement handle third and its unexpanded text fourth.
    if (type != SQLITE_TRACE_STMT) {
        return 0;
    }
    auto* traced = static_cast<TracedStatements*>(context);
    auto* prepared = static_cast<sqlite3_stmt*>(statement);
    QString text;
    if (traced->expand) {
        char* expanded = sqlite3_expanded_sql(prepared);
        // SQLite returns null when it cannot build the expanded text, for instance when memory
        // runs out; that statement is then missing from the trace.
        if (!expanded) {
            return 0;
        }
        text = QString::fromUtf8(expanded);
        sqlite3_free(expanded);
    } else {
        text = QString::fromUtf8(static_cast<const char*>(unexpanded));
    }
    // Trigger programs report themselves as comments; only the statements themselves count.
    if (!text.startsWith(u"--"_s)) {
        const std::lock_guard<std::mutex> hold(traced->lock);
        traced->sql << text;
    }
    return 0;
}

// The callback holds the address of the local `traced`, so it has to be removed before this
// function returns. Both changes go through db.run, which supplies the connection to trace.
QStringList traceRun(DatabaseService& db, const std::function<void()>& work, bool expand)
{
    TracedStatements traced;
    traced.expand = expand;
    awaitBlocking(db.run([&traced](Connection& c) {
        sqlite3_trace_v2(c.raw().getHandle(), SQLITE_TRACE_STMT, &onStatement, &traced);
    }));
    work();
    awaitBlocking(db.run([](Connection& c) { sqlite3_trace_v2(c.raw().getHandle(), 0, nullptr, nullptr); }));
    const std::lock_guard<std::mutex> hold(traced.lock);
    return traced.sql;
}

} // namespace

QStringList traceOf(DatabaseService& db, const std::function<void()>& work)
{
    return traceRun(db, work, true);
}

QStringList preparedTextsOf(DatabaseService& db, const std::function<void()>& work)
{
    return traceRun(db, work, false);
}

// Runs each side once for real, so any writes they make do take place. The lists must match in
// order and in repeats, not just in content.
void requireSamePrepared(DatabaseService& db, Statements& statements, const std::function<void()>& ours,
    const std::function<void()>& baseline, const std::string& what)
{
    QStringList prepared;
    statements.logInto(&prepared);
    baseline();
    // The log points at a local list, so it is detached as soon as the baseline is done.
    statements.logInto(nullptr);
    const QStringList oursPrepared = preparedTextsOf(db, ours);
    // Both lists are printed first because the exception from require names only the measure.
    if (prepared != oursPrepared) {
        std::printf("ours prepared:\n  %s\nthe baseline:\n  %s\n", qPrintable(oursPrepared.join(u"\n  "_s)),
            qPrintable(prepared.join(u"\n  "_s)));
    }
    require(prepared == oursPrepared, what + ": the statements ours prepares");
}

// Reads every number and text of each row, so that the cost of fetching values is part of the
// time. Statements run again in full, so a traced write is carried out once more.
int replay(Statements& statements, const QStringList& sql)
{
    int rows = 0;
    qint64 sink = 0;
    for (const QString& text : sql) {
        sqlite3_stmt* s = statements.get(text);
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            const int columns = sqlite3_column_count(s);
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER:
                    sink += sqlite3_column_int64(s, i);
                    break;
                case SQLITE_FLOAT:
                    sink += static_cast<qint64>(sqlite3_column_double(s, i));
                    break;
                case SQLITE_TEXT:
                    sink += QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i))
                                .size();
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_reset(s);
    }
    // Puts the sum of what was read to use; it is expected to be zero or more.
    require(sink >= 0, "replay");
    return rows;
}

void printSlowest(Statements& statements, const QStringList& sql, const char* what)
{
    std::vector<std::pair<double, QString>> timed;
    for (const QString& text : sql) {
        // Each statement is timed once, and the figure includes preparing it when `statements`
        // does not hold it yet.
        timed.emplace_back(elapsedMs([&] { replay(statements, {text}); }), text);
    }
    std::sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The bound covers lists of fewer than three statements.
    for (size_t i = 0; i < std::min<size_t>(3, timed.size()); ++i) {
        std::printf("SLOWEST %s %.2f ms: %s\n", what, timed[i].first, qPrintable(timed[i].second.left(160)));
    }
}

} // namespace zavod::bench
