#include "cafe_fixture.h"
#include "core/errors.h"
#include "data/database_service.h"

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using test::await;

// Joined into SQL text after IN, so the parentheses belong to the value. An order in one of these
// states holds its table.
const QString kOpenStates = u"('open','bill_requested','billed')"_s;

// Who opens orders: the till's user or a waiter's phone.
struct OrderActor {
    QString type;
    QString id;
};

// The order store's steps that matter to tables, as it writes them: an opening checks in its
// transaction that the table is active and free (the partial unique index as the backstop), a
// move checks the target the same way, a cancel or a checkout ends the order.
class CafeInvariantsTest : public test::CafeTest {
protected:
    // Has to run in the same transaction as the write that follows; otherwise another job could
    // take or deactivate the table between the check and the write.
    static void requireFreeActiveTable(Connection& tx, const QString& tableId)
    {
        // An unknown id and a deactivated table both count as 0 and get the same refusal.
        if (count(tx, u"cafe_tables"_s, u"id = ? AND is_active = 1"_s, {tableId}) == 0) {
            throw NotFoundException(u"This table does not exist any more."_s);
        }
        if (count(tx, u"orders"_s, u"table_id = ? AND status IN "_s + kOpenStates, {tableId}) > 0) {
            throw ConflictException(u"This table already has an open order."_s);
        }
    }
    static int count(Connection& c, const QString& table, const QString& where, const SqlArgs& args)
    {
        return BaseRepository::count(c, table, where, args);
    }

    // The parameters are taken by value because the coroutine can outlive the call expression: the
    // race step passes a temporary actor and awaits the task only later.
    QCoro::Task<QString> openOrder(QString tableId, OrderActor actor)
    {
        const QString now = nowIso();
        co_return co_await DatabaseService::instance().transaction([tableId, actor, now](Connection& tx) {
            requireFreeActiveTable(tx, tableId);
            const QString id = newId();
            // Only a waiter fills waiter_id and gets the waiter_app source; created_by_type and
            // created_by_id record the actor in both cases.
            tx.insert(u"orders"_s,
                {{u"id"_s, id}, {u"order_no"_s, u"ORD-I-"_s + id}, {u"order_type"_s, u"dine_in"_s},
                    {u"status"_s, u"open"_s}, {u"table_id"_s, tableId},
                    {u"waiter_id"_s, actor.type == u"waiter"_s ? QVariant(actor.id) : QVariant()},
                    {u"source"_s, actor.type == u"waiter"_s ? u"waiter_app"_s : u"pos"_s},
                    {u"created_by_type"_s, actor.type}, {u"created_by_id"_s, actor.id}, {u"revision"_s, 1},
                    {u"opened_at"_s, now}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
            return id;
        });
    }

    QCoro::Task<> moveOrder(QString orderId, QString tableId)
    {
        const QString now = nowIso();
        co_await DatabaseService::instance().transaction([orderId, tableId, now](Connection& tx) {
            // The order being moved counts too, so a move to the table it already holds is refused
            // as a conflict.
            requireFreeActiveTable(tx, tableId);
            // The status condition turns the move of an ended order into an update of no rows,
            // without an exception.
            tx.execute(
                u"UPDATE orders SET table_id = ?, revision = revision + 1, updated_at = ? WHERE id = ? "
                u"AND status IN "_s
                    + kOpenStates,
                {tableId, now, orderId});
        });
    }

    // Checks neither the old status nor the table. The walk passes only orders that are open and
    // so already hold their table; reopening an ended order this way could put two open orders on
    // one table.
    QCoro::Task<> setStatus(QString orderId, QString status)
    {
        const QString now = nowIso();
        co_await DatabaseService::instance().transaction([orderId, status, now](Connection& tx) {
            tx.execute(
                u"UPDATE orders SET status = ?, revision = revision + 1, updated_at = ? WHERE id = ?"_s,
                {status, now, orderId});
        });
    }

    // As a checkout leaves an order: closed, paid by a sale, with the sale's totals.
    QCoro::Task<> closeOrder(QString orderId, QString userId)
    {
        const QString now = nowIso();
        co_await DatabaseService::instance().transaction([orderId, userId, now](Connection& tx) {
            const QString saleId = newId();
            // The sale goes in first so that the order's sale_id points to an existing row. Both
            // carry the same total of 500.
            tx.insert(u"sales"_s,
                {{u"id"_s, saleId}, {u"invoice_no"_s, u"INV-"_s + saleId}, {u"user_id"_s, userId},
                    {u"subtotal"_s, 500}, {u"total"_s, 500}, {u"paid_amount"_s, 500}, {u"created_at"_s, now},
                    {u"updated_at"_s, now}, {u"order_type"_s, u"dine_in"_s}});
            tx.execute(u"UPDATE orders SET status = 'closed', sale_id = ?, closed_at = ?, subtotal = 500, "
                       u"total = 500, revision = revision + 1, updated_at = ? WHERE id = ?"_s,
                {saleId, now, now, orderId});
        });
    }

    QStringList ids(const QString& sql)
    {
        QStringList out;
        for (const ValueRow& row : rows(sql)) {
            out << row.value(u"id"_s).toString();
        }
        return out;
    }

    // Runs after refused steps as well as successful ones. The raw SQL checks come first, because
    // the floor comparison further down relies on there being one open order per table.
    void checkInvariants(int step)
    {
        // Adds the step number to each failure message raised in this method.
        SCOPED_TRACE(step);
        EXPECT_TRUE(rows(u"SELECT o.id FROM orders o JOIN cafe_tables t ON t.id = o.table_id "
                         u"WHERE t.is_active = 0 AND o.status IN "_s
            + kOpenStates)
                        .isEmpty());
        EXPECT_TRUE(rows(u"SELECT table_id FROM orders WHERE table_id IS NOT NULL AND status IN "_s
            + kOpenStates + u" GROUP BY table_id HAVING COUNT(*) > 1"_s)
                        .isEmpty());
        // Names must differ by more than case, so T1 and t1 clash. Deactivated tables are
        // included, which means they keep their names reserved.
        EXPECT_TRUE(rows(u"SELECT lower(name) FROM cafe_tables GROUP BY lower(name) HAVING COUNT(*) > 1"_s)
                        .isEmpty());

        // Maps each occupied table to the status of its open order, read without the repository,
        // as the reference for the floor list.
        QHash<QString, QString> openStatus;
        for (const ValueRow& row :
            rows(u"SELECT table_id, status FROM orders WHERE table_id IS NOT NULL AND status IN "_s
                + kOpenStates)) {
            openStatus.insert(row.value(u"table_id"_s).toString(), row.value(u"status"_s).toString());
        }
        const QList<TableWithOrder> floor = await(tables.listTablesWithOrders());
        QStringList floorIds;
        for (const TableWithOrder& t : floor) {
            floorIds << t.table.id;
            // Only the status is filled in, since that is what the table status is derived from
            // here. An empty optional stands for a table without an open order.
            std::optional<Order> expected;
            if (openStatus.contains(t.table.id)) {
                expected.emplace();
                expected->status = openStatus.value(t.table.id);
            }
            EXPECT_EQ(t.status(), tableStatusOfOrder(expected)) << t.table.name.toStdString();
            EXPECT_EQ(t.order.has_value(), expected.has_value());
        }
        QStringList active = ids(u"SELECT id FROM cafe_tables WHERE is_active = 1"_s);
        // Sorting both lists compares them as sets with duplicates: a missing, extra or repeated
        // table fails, while the order of the floor plan does not matter.
        floorIds.sort();
        active.sort();
        EXPECT_EQ(floorIds, active);

        // Null hashes are left out because GROUP BY would put them all in one group, and several
        // waiters may be without a PIN.
        EXPECT_TRUE(rows(u"SELECT pin_hash FROM waiters WHERE pin_hash IS NOT NULL GROUP BY pin_hash "
                         u"HAVING COUNT(*) > 1"_s)
                        .isEmpty());
        EXPECT_TRUE(rows(u"SELECT id FROM waiters WHERE is_active = 0 AND pin_hash IS NOT NULL"_s).isEmpty());
        // Disabling a waiter has to end the phone sessions too, so none may be left unrevoked.
        EXPECT_TRUE(rows(u"SELECT s.id FROM lan_sessions s JOIN waiters w ON w.id = s.waiter_id "
                         u"WHERE w.is_active = 0 AND s.revoked_at IS NULL"_s)
                        .isEmpty());
        const std::optional<QString> key = storedPinKey();
        // The first key seen is remembered, and from then on it may neither change nor disappear.
        // Until a key exists there is nothing to compare.
        if (m_key) {
            EXPECT_EQ(key, m_key);
        } else if (key) {
            m_key = key;
        }
    }

    std::optional<QString> m_key;
};

TEST_F(CafeInvariantsTest, RandomWritesKeepTablesOrdersAndWaitersConsistent)
{
    // The fixed seed lets a failing step be reached again by running the same build.
    std::mt19937 rng(20261216);
    // Gives 0 to n - 1, so n must be at least 1. That is why the order steps first check that the
    // list of open orders is not empty.
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const QString userId = owner().id;
    // Pairs that differ only in case make name clashes frequent.
    const QStringList names
        = {u"T1"_s, u"t1"_s, u"Patio"_s, u"patio"_s, u"Bar"_s, u"BAR"_s, u"T7"_s, u"Roof"_s};
    // So few PINs among several waiters make them collide. The third is written in Arabic-Indic
    // digits.
    const QStringList pins = {u"1111"_s, u"2222"_s, u"٣٣٣٣"_s, u"4444"_s, QString()};

    // Tables are only ever deactivated, not deleted, so after this allTables is never empty and
    // can be picked from without a check.
    await(tables.createMany(u"T"_s, 6, u"Hall"_s, 4, 1));
    QList<Waiter> staff;
    for (const QString& name : {u"sara"_s, u"omar"_s, u"nadia"_s}) {
        staff << addWaiter(name);
    }
    int bcryptWrites = 0;
    int refusals = 0;
    int races = 0;

    for (int step = 0; step < 300; ++step) {
        // In insertion order: the walk depends on the seed only, not on the random ids.
        const QStringList allTables = ids(u"SELECT id FROM cafe_tables ORDER BY rowid"_s);
        const QStringList open
            = ids(u"SELECT id FROM orders WHERE status IN "_s + kOpenStates + u" ORDER BY rowid"_s);
        // A reference into staff, which case 15 may extend; do not use it after that append, since
        // the list may have moved its elements.
        const Waiter& waiter = staff[pick(staff.size())];
        const OrderActor actor
            = pick(2) == 0 ? OrderActor{u"user"_s, userId} : OrderActor{u"waiter"_s, waiter.id};
        try {
            // Repeated labels act as weights: the race has three of 18 numbers, so about 50 of 300
            // steps draw it, while deactivating and opening have two each.
            switch (pick(18)) {
            case 0: {
                CafeTable draft;
                draft.name = names[pick(names.size())];
                draft.area = pick(2) == 0 ? std::optional<QString>(u"Terrace"_s) : std::nullopt;
                await(tables.create(draft));
                break;
            }
            case 1: {
                const std::optional<CafeTable> table
                    = await(tables.getById(allTables[pick(allTables.size())]));
                await(tables.update(table->copyWith(names[pick(names.size())], std::nullopt, pick(10))));
                break;
            }
            case 2:
                await(tables.createMany(
                    pick(2) == 0 ? u"T"_s : u"t"_s, 1 + pick(4), std::nullopt, 4, 1 + pick(10)));
                break;
            case 3:
            case 4:
                await(tables.deactivate(allTables[pick(allTables.size())]));
                break;
            case 5:
                await(tables.reactivate(allTables[pick(allTables.size())]));
                break;
            case 6:
            case 7:
                await(openOrder(allTables[pick(allTables.size())], actor));
                break;
            case 8:
                if (!open.isEmpty()) {
                    await(moveOrder(open[pick(open.size())], allTables[pick(allTables.size())]));
                }
                break;
            case 9:
                if (!open.isEmpty()) {
                    const QStringList states = {u"bill_requested"_s, u"billed"_s, u"cancelled"_s, u"open"_s};
                    await(setStatus(open[pick(open.size())], states[pick(states.size())]));
                }
                break;
            case 10:
                if (!open.isEmpty()) {
                    await(closeOrder(open[pick(open.size())], userId));
                }
                break;
            case 11:
            case 16:
            case 17: {
                // A deactivation and a phone's opening of the same table, started together.
                const QString tableId = allTables[pick(allTables.size())];
                const std::optional<TableWithOrder> table = await(tables.getTableWithOrder(tableId));
                // Both actions must be able to succeed alone, or the count of refusals would prove
                // nothing. The break leaves only the switch, so the invariants are still checked.
                if (!table->table.isActive || table->order) {
                    break;
                }
                // Jobs run in the order they were submitted, so the walk varies which one starts first.
                const bool deactivateFirst = pick(2) == 0;
                // A QCoro task starts running when it is called, not when it is awaited. The
                // optionals let the two calls happen in either order and still be awaited in one
                // place below.
                std::optional<QCoro::Task<>> deactivation;
                std::optional<QCoro::Task<QString>> opening;
                if (deactivateFirst) {
                    deactivation.emplace(tables.deactivate(tableId));
                }
                opening.emplace(openOrder(tableId, {u"waiter"_s, waiter.id}));
                if (!deactivateFirst) {
                    deactivation.emplace(tables.deactivate(tableId));
                }
                int refused = 0;
                // Each task has its own try block, so a refusal of the first cannot skip waiting
                // for the second and leave it running into the checks.
                try {
                    await(std::move(*deactivation));
                } catch (const AppException&) {
                    ++refused;
                }
                try {
                    await(std::move(*opening));
                } catch (const AppException&) {
                    ++refused;
                }
                // If the deactivation wins, the opening finds no active table; if the opening
                // wins, the deactivation meets an open order. A count of 0 would mean an open
                // order on an inactive table, and 2 that neither went through.
                EXPECT_EQ(refused, 1) << "step " << step;
                ++races;
                break;
            }
            case 12:
                await(waiters.setPin(waiter.id, pins[pick(pins.size())]));
                break;
            case 13:
                if (pick(2) == 0) {
                    await(waiters.disable(waiter.id));
                } else {
                    await(waiters.enable(waiter.id));
                }
                break;
            case 14:
                // A phone signs in: only an enabled waiter gets a session.
                if (await(waiters.getById(waiter.id))->isActive) {
                    // insertSession() writes the row directly and checks nothing, so the condition
                    // above is what keeps disabled waiters without a session.
                    insertSession(waiter.id);
                } else {
                    await(waiters.signOutDevices(waiter.id));
                }
                break;
            case 15:
                // bcrypt is slow by design, so at most six steps hash a password. The count goes
                // up before the attempt, so a refused creation uses up its share too.
                if (bcryptWrites < 6) {
                    ++bcryptWrites;
                    if (pick(2) == 0) {
                        await(waiters.resetPassword(waiter.id, u"pass"_s + QString::number(step)));
                    } else {
                        Waiter fresh;
                        // The step number makes the username new each time, so it does not clash
                        // with an earlier one.
                        fresh.username = u"w"_s + QString::number(step);
                        fresh.fullName = u"Waiter "_s + QString::number(step);
                        staff << await(waiters.create(fresh, u"secret"_s, pins[pick(pins.size())]));
                    }
                }
                break;
            }
        } catch (const AppException&) {
            ++refusals; // refusals are part of the walk; the invariants must hold after them too
        }
        checkInvariants(step);
        // Stops at the first broken step, since the later ones would mostly report the same damage
        // again.
        if (HasFailure()) {
            break;
        }
    }
    // Keeps the walk meaningful: it fails if hardly any step was refused or raced. Refusals inside
    // a race are caught there and do not count towards the first number.
    EXPECT_GT(refusals, 10);
    EXPECT_GT(races, 5);
}

} // namespace
} // namespace zavod
