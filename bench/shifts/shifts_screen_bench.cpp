// The shifts screen's loads through its controller on the generated database of 10,000 shifts:
// the opening of the screen (`reloadAll` from the route's `open` until the current shift with its
// summary and the first history page with its names are shown), page 100 of the history, an
// operator search and the closed-only filter, each awaited the way the screen awaits it. The
// signed-in manager holds the open shift with 2,000 sales. The baseline runs the very statements
// the controller ran, as SQLite traced them, on a second connection straight on the C API. Prints
// the plan of every traced statement, then one BENCH line per measure.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "data/connection.h"
#include "data/database_service.h"
#include "data/schema.h"
#include "shift_bench_data.h"
#include "shifts/shift_repository.h"
#include "shifts/shifts_controller.h"
#include "sqlite_baseline.h"
#include "statement_trace.h"
#include "temporary_home.h"
#include "users/session_service.h"
#include "users/user_repository.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

const MeasureOptions kTiming{.samples = 15, .warmups = 2, .budgetMs = 2000, .minSamples = 7};
const QString kPassword = u"bench-manager-1"_s;

// Spins the event loop until `done` holds.
void spinUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool shown(const ShiftsController& controller)
{
    return !controller.busy.value() && !controller.historyLoading.value() && controller.currentSummary.value()
        && controller.historyItems.value().size() == ShiftsController::kPageSize;
}

// The plan of each distinct statement of a flow, the values written in as SQLite traced them.
void printPlans(Connection& c, const char* flow, const QStringList& traced)
{
    QStringList seen;
    for (const QString& sql : traced) {
        if (sql.startsWith(u"SELECT"_s) && !seen.contains(sql)) {
            seen << sql;
            printPlan(c, std::string(flow) + "_" + std::to_string(seen.size()), sql);
        }
    }
}

// The statements of a history listing as ours prepares them, each bound below with the values ours
// binds.
const QString kUsersWhere = u"is_active = 1 AND (username LIKE (? || '') ESCAPE '\\' OR full_name LIKE "
                            u"(? || '') ESCAPE '\\')"_s;
const QString kUsersPage
    = u"SELECT * FROM \"users\" WHERE "_s + kUsersWhere + u" ORDER BY username ASC LIMIT ? OFFSET ?"_s;
const QString kShiftsOrder = u" ORDER BY opened_at DESC, rowid DESC"_s;

// The first active user the search text matches, read as UserRepository::firstMatch reads it.
std::optional<User> baselineOperator(Statements& st, const QString& text)
{
    const QString trimmed = text.trimmed();
    QString name = normalizeUsername(trimmed);
    if (name.isEmpty()) {
        name = trimmed;
    }
    sqlite3_stmt* s = st.get(kUsersPage);
    const UserColumns columns(s);
    bindAll(s, {BaseRepository::escapeLike(name) + u'%', BaseRepository::escapeLike(trimmed) + u'%'});
    sqlite3_bind_int64(s, 3, 1);
    sqlite3_bind_int64(s, 4, 0);
    std::optional<User> found;
    if (sqlite3_step(s) == SQLITE_ROW) {
        found = userAt(s, columns);
    }
    sqlite3_reset(s);
    return found;
}

// The full name of one user, from the record UserRepository::findById hands back.
QString baselineUserName(Statements& st, const QString& id)
{
    sqlite3_stmt* s = st.get(u"SELECT * FROM \"users\" WHERE id = ? LIMIT ?"_s);
    const UserColumns columns(s);
    bindText(s, 1, id);
    sqlite3_bind_int64(s, 2, 1);
    QString name;
    if (sqlite3_step(s) == SQLITE_ROW) {
        name = userAt(s, columns).fullName;
    }
    sqlite3_reset(s);
    return name;
}

// A page of the history as records, read as ShiftRepository::listShifts reads it (its times,
// status and amounts through the same parsers), and its total.
PagedResult<Shift> baselineShifts(
    Statements& st, const QString& select, const QString& count, const SqlArgs& args, int page)
{
    PagedResult<Shift> result;
    result.page = page;
    result.pageSize = ShiftRepository::kPageSize;
    sqlite3_stmt* s = st.get(select);
    const ColumnIndex column(s);
    const int cId = column("id"), cUser = column("user_id"), cStatus = column("status"),
              cOpened = column("opened_at"), cClosed = column("closed_at"), cOpening = column("opening_cash"),
              cExpected = column("expected_cash"), cClosing = column("closing_cash"),
              cDifference = column("cash_difference"), cNotes = column("closing_notes"),
              cCreated = column("created_at"), cUpdated = column("updated_at");
    bindAll(s, args);
    sqlite3_bind_int64(s, static_cast<int>(args.size()) + 1, ShiftRepository::kPageSize);
    sqlite3_bind_int64(
        s, static_cast<int>(args.size()) + 2, static_cast<qint64>(page - 1) * ShiftRepository::kPageSize);
    while (sqlite3_step(s) == SQLITE_ROW) {
        Shift shift;
        shift.id = textAt(s, cId);
        shift.userId = textAt(s, cUser);
        const std::optional<ShiftStatus> status = parseShiftStatus(textAt(s, cStatus));
        require(status.has_value(), "a stored shift status");
        shift.status = *status;
        shift.openedAt = timeAt(s, cOpened);
        shift.closedAt = optionalTimeAt(s, cClosed);
        shift.openingCash = sqlite3_column_int64(s, cOpening);
        shift.expectedCash = optionalIntAt(s, cExpected);
        shift.closingCash = optionalIntAt(s, cClosing);
        shift.cashDifference = optionalIntAt(s, cDifference);
        shift.closingNotes = optionalAt(s, cNotes);
        shift.createdAt = timeAt(s, cCreated);
        shift.updatedAt = timeAt(s, cUpdated);
        result.items.append(std::move(shift));
    }
    sqlite3_reset(s);
    sqlite3_stmt* total = st.get(count);
    bindAll(total, args);
    if (sqlite3_step(total) == SQLITE_ROW) {
        result.total = static_cast<int>(sqlite3_column_int64(total, 0));
    }
    sqlite3_reset(total);
    return result;
}

int run()
{
    const ShiftBenchData data = shiftBenchDatabase();
    // The database service keeps pos.db in the application-data folder of this home; a copy of
    // the generated file goes there, so the manager added below leaves the generated one as it is.
    const bench::TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    QDir().mkpath(QFileInfo(db.databasePath()).absolutePath());
    if (!QFile::copy(data.path, db.databasePath())) {
        throw std::runtime_error("cannot copy the generated database");
    }
    {
        // The generator writes the current schema without recording its version; the service
        // would otherwise try to create it again.
        Connection copy(db.databasePath());
        copy.execute(u"PRAGMA user_version = "_s + QString::number(kSchemaVersion));
    }
    awaitBlocking(db.database());

    auto& session = services().registerPermanent(std::make_shared<SessionService>());
    User manager;
    manager.username = u"bench_manager"_s;
    manager.fullName = u"Bench Manager"_s;
    manager.role = UserRole::manager;
    manager = awaitBlocking(UserRepository().create(manager, kPassword, std::nullopt));
    // The manager holds the big open shift, so the panel shows its 2,000 sales.
    awaitBlocking(db.run([&](Connection& c) {
        c.execute(u"UPDATE shifts SET user_id = ? WHERE id = ?"_s, {manager.id, data.bigShiftId});
    }));
    awaitBlocking(session.signInWithPassword(manager.username, kPassword));

    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    Connection plans(db.databasePath());
    {
        Statements statements(handle);

        const auto openScreen = [] {
            ShiftsController controller;
            controller.open();
            spinUntil([&] { return shown(controller); });
            require(controller.historyTotal.value() == ShiftBenchData::kShifts, "every user's shifts");
            controller.close();
        };
        openScreen();
        const QStringList opening = traceOf(db, openScreen);
        const int openingRows = replay(statements, opening);
        std::printf("reloadAll: %d statements, %d rows\n", static_cast<int>(opening.size()), openingRows);
        printPlans(plans, "shifts_screen_reload_all", opening);
        printSlowest(statements, opening, "reloadAll");
        measure(
            "shifts_screen_reload_all", openScreen,
            [&] { require(replay(statements, opening) == openingRows, "the baseline opening"); }, kTiming);

        // One screen for the list changes, its names already known, as after the opening.
        ShiftsController controller;
        controller.open();
        spinUntil([&] { return shown(controller); });

        struct Listing {
            const char* name;
            QString search;
            std::optional<ShiftStatus> status;
            int page;
            int rows;
        };
        const Listing listings[] = {
            {"shifts_screen_history_page100", QString(), std::nullopt, 100, 50},
            {"shifts_screen_operator_search", u"bench_cashier_7"_s, std::nullopt, 1, 50},
            {"shifts_screen_status_filter", QString(), ShiftStatus::closed, 1, 50},
        };
        for (const Listing& l : listings) {
            const auto ours = [&] {
                controller.operatorSearch = l.search;
                controller.statusFilter = l.status;
                awaitBlocking(controller.loadHistory(l.page));
                require(controller.historyItems.value().size() == l.rows
                        && controller.historyPage.value() == l.page,
                    l.name);
            };
            ours();
            const QStringList traced = traceOf(db, ours);
            std::printf("%s: %d of %d shifts on page %d, %d statements\n", l.name,
                static_cast<int>(controller.historyItems.value().size()), controller.historyTotal.value(),
                controller.historyPage.value(), static_cast<int>(traced.size()));
            printPlans(plans, l.name, traced);

            // The baseline reads what the repository hands back the way it does: the operator
            // found by the search, the page as records with its total, and the names of the
            // operators the screen does not know yet.
            const QList<QString> known = controller.operatorNames.value().keys();
            QString where;
            SqlArgs fixed;
            if (l.status) {
                where = u"status = ?"_s;
                fixed << shiftStatusName(*l.status);
            }
            const auto whereOf = [](const QString& w) { return w.isEmpty() ? QString() : u" WHERE "_s + w; };
            const auto selectOf = [&](const QString& w) {
                return u"SELECT * FROM \"shifts\""_s + whereOf(w) + kShiftsOrder + u" LIMIT ? OFFSET ?"_s;
            };
            const QString select = selectOf(l.search.isEmpty() ? where : u"user_id = ?"_s);
            const QString count = u"SELECT COUNT(*) AS cnt FROM \"shifts\""_s
                + whereOf(l.search.isEmpty() ? where : u"user_id = ?"_s);
            const auto baseline = [&] {
                SqlArgs args = fixed;
                std::optional<std::pair<QString, QString>> found;
                if (!l.search.isEmpty()) {
                    const std::optional<User> user = baselineOperator(statements, l.search);
                    require(user.has_value(), "the operator searched for");
                    found = std::pair(user->id, user->fullName);
                    args = {found->first};
                }
                const PagedResult<Shift> page = baselineShifts(statements, select, count, args, l.page);
                require(page.items.size() == l.rows && page.total == controller.historyTotal.value(), l.name);
                QHash<QString, QString> names;
                for (const Shift& shift : page.items) {
                    if (!known.contains(shift.userId) && !(found && found->first == shift.userId)
                        && !names.contains(shift.userId)) {
                        names.insert(shift.userId, baselineUserName(statements, shift.userId));
                    }
                }
            };
            requireSamePrepared(db, statements, ours, baseline, l.name);
            measure(l.name, ours, baseline, kTiming);
        }
        controller.close();
    }
    sqlite3_close(handle);
    awaitBlocking(session.logout());
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    return zavod::bench::runMain(argc, argv, zavod::run);
}
