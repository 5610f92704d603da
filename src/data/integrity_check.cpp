/*
 * Looks for damage in a SQLite database file and raises a warning when it finds some. The blocking
 * check gathers problem lines in a list and lets errors other than damage escape as exceptions;
 * the coroutine awaits that list from a worker and turns it into a log entry and a warning. An
 * empty list ends it silently, and a check that could not run is logged but not reported as
 * damage.
 */
#include "data/integrity_check.h"

#include "core/async.h"
#include "core/notify.h"

#include <QDebug>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Another copy of the program or a backup may hold the file for a moment.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

QStringList quickCheckProblems(const QString& path)
{
    QStringList problems;
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(kBusyTimeoutMs);
        SQLite::Statement check(db, "PRAGMA quick_check");
        while (check.executeStep()) {
            const QString line = QString::fromStdString(check.getColumn(0).getString());
            // A sound file gives the single row "ok", which must not count as a problem.
            if (line != u"ok"_s) {
                problems << line;
            }
        }
    } catch (const SQLite::Exception& e) {
        // The low byte is SQLite's primary result code, so extended codes match too:
        // SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff = 11, which is SQLITE_CORRUPT.
        const int code = e.getErrorCode() & 0xff;
        if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) {
            throw;
        }
        // Lines gathered before the error stay in the list, and the error is added after them.
        problems << QString::fromUtf8(e.what());
    }
    return problems;
}

QCoro::Task<> warnWhenDatabaseDamaged(QString path)
{
    QStringList problems;
    try {
        problems = co_await runOnWorker([path] { return quickCheckProblems(path); });
    } catch (const std::exception& e) {
        qWarning().noquote() << u"The database check could not run: "_s + QString::fromUtf8(e.what());
        co_return;
    }
    if (problems.isEmpty()) {
        co_return;
    }
    qWarning().noquote() << u"The database check found damage in "_s + path + u":\n  "_s
            + problems.join(u"\n  "_s);
    notifyWarning(u"Database damaged"_s,
        u"The database file is damaged: some records may be missing or fail to open. Close ZAVOD POS and "
        u"restore the latest backup."_s);
}

} // namespace zavod
