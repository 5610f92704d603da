// A fixed-seed run of the tables screen's card actions and setup toggles, interleaved with a
// waiter's phone opening, adding to and moving tables and the till paying them: after every
// reload the floor must show what the database holds.
#include "cafe/table_card_content.h"
#include "core/change_event_bus.h"
#include "core/clock.h"
#include "data/database_service.h"
#include "tables_screen_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;

// Each step is checked by comparing two readings of the same state: the controller's loaded floor
// list and fresh SQL queries. The queries go past the controller, so a stale or wrongly merged
// floor can't agree with itself.
class TablesInvariantTest : public test::TablesScreenTest {
protected:
    // Gives 0 to n - 1, so n must be at least 1; callers check for an empty list first or pick
    // from one that can't be empty. Each call advances the shared generator, so one added draw
    // changes the steps that follow.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    // The open order of every table that has one, by table id: id and status.
    std::map<QString, std::pair<QString, QString>> openOrders()
    {
        std::map<QString, std::pair<QString, QString>> open;
        // Closed and cancelled orders fall outside this status list, so a table whose order was
        // just paid is missing from the map and counts as free in checkFloor.
        for (const ValueRow& row :
            rows(u"SELECT id, table_id, status FROM orders WHERE table_id IS NOT NULL AND "
                 u"status IN ('open','bill_requested','billed')"_s)) {
            open[row.value(u"table_id"_s).toString()]
                = {row.value(u"id"_s).toString(), row.value(u"status"_s).toString()};
        }
        return open;
    }

    QStringList activeTableIds()
    {
        QStringList ids;
        for (const ValueRow& row :
            rows(u"SELECT id FROM cafe_tables WHERE is_active = 1 ORDER BY position ASC, name ASC"_s)) {
            ids << row.value(u"id"_s).toString();
        }
        return ids;
    }

    // The ASSERT lines leave only this function, not the test, so the caller has to look at
    // HasFatalFailure afterwards.
    void checkFloor(const std::string& where)
    {
        SCOPED_TRACE(where);
        const QList<TableWithOrder> floor = controller().floorTables.value();
        QStringList shown;
        for (const TableWithOrder& table : floor) {
            shown << table.table.id;
        }
        // Compares the ids as lists, so the floor must also keep the query's order: position
        // first, then name.
        ASSERT_EQ(shown, activeTableIds());
        const auto open = openOrders();
        for (const TableWithOrder& table : floor) {
            const auto found = open.find(table.table.id);
            const bool hasOrder = found != open.end();
            // Fatal on a mismatch, because the checks below read through both table.order and
            // found, which are valid only when the two sides agree.
            ASSERT_EQ(table.order.has_value(), hasOrder) << table.table.name.toStdString();
            const TableCardContent card = tableCardContent(table, controller().clock.value());
            EXPECT_EQ(card.hasOrder, hasOrder);
            EXPECT_EQ(card.status == TableStatus::available, !hasOrder);
            if (hasOrder) {
                EXPECT_EQ(table.order->id, found->second.first);
                EXPECT_EQ(card.status, tableStatusOfOrder(Order{.status = found->second.second}));
            }
        }
        int counted = 0;
        // Adds up the per-status counts. A table counted under two statuses or under none shifts
        // the sum: nine counted with ten shown fails.
        for (TableStatus status : floorStatusOrder()) {
            counted += controller().countOf(status);
        }
        EXPECT_EQ(counted, floor.size());
    }

    // The seed is constant and GoogleTest builds a new fixture for each test, so the draws start
    // from the same point in every run.
    std::mt19937 random{35};
};

TEST_F(TablesInvariantTest, TheFloorShowsTheDatabaseAfterEveryReload)
{
    QList<CafeTable> all;
    // T1 to T5 are placed in "Hall" and T6 to T10 have no such value, so tables of both kinds take
    // part. Positions run from 1 to 10.
    for (int i = 0; i < 10; ++i) {
        all.append(addTable(u"T%1"_s.arg(i + 1), i < 5 ? std::optional(u"Hall"_s) : std::nullopt, 4, i + 1));
    }
    const Waiter waiter = addWaiter(u"sam"_s, std::nullopt, u"Sam"_s);
    const Actor phone = waiterActor(waiter);
    controller().showInactive = true;
    openAndLoad();
    reasonToGive = u"Left"_s;

    // Mostly a table with an order, on which every card action acts.
    const auto anyCard = [this] {
        QList<TableWithOrder> floor = controller().floorTables.value();
        // pick(4) gives 1, 2 or 3 in three of four draws, and then tables without an order are
        // dropped from this local copy. The remaining draw leaves them in, so actions also meet
        // free tables.
        if (pick(4) > 0) {
            floor.removeIf([](const TableWithOrder& t) { return !t.order; });
        }
        // With nothing to pick from, the action is still called, with a default entry that has no
        // order, and pick never gets 0.
        return floor.isEmpty() ? TableWithOrder{} : floor.at(pick(static_cast<int>(floor.size())));
    };
    const auto anyOpenOrder = [this]() -> std::optional<QString> {
        const auto open = openOrders();
        if (open.empty()) {
            return std::nullopt;
        }
        auto it = open.begin();
        std::advance(it, pick(static_cast<int>(open.size())));
        return it->second.first;
    };
    // Swallows AppException alone; any other exception escapes and fails the test.
    const auto refused = [](QCoro::Task<Order>&& task) {
        try {
            await(std::move(task));
        } catch (const AppException&) {
            // A table taken meanwhile or an order gone: the store refuses, nothing changes.
        }
    };

    bool removedSeen = false;
    for (int step = 0; step < 120; ++step) {
        std::string what;
        // Eleven draws for nine actions: opening (5 and 9) and paying (8 and 10) have two numbers
        // each. Each of them comes up in about 2 of 11 steps, roughly 22 of the 120.
        switch (pick(11)) {
        case 0:
            what = "request bill";
            await(controller().onCardAction(anyCard(), TableCardAction::requestBill));
            break;
        case 1: {
            what = "move";
            const QList<CafeTable> free = controller().freeTables();
            // Must be set before the action starts, since the fixture's chooser reads this field
            // when it is asked. With no free table the answer is nullopt, as if nothing was
            // chosen.
            tableToChoose
                = free.isEmpty() ? std::nullopt : std::optional(free.at(pick(static_cast<int>(free.size()))));
            await(controller().onCardAction(anyCard(), TableCardAction::move));
            break;
        }
        case 2:
            what = "assign waiter";
            // Both outcomes are an answer: the optional holds either the waiter's id or an empty
            // string, and is not nullopt.
            waiterToChoose = pick(2) == 0 ? waiter.id : QString();
            await(controller().onCardAction(anyCard(), TableCardAction::waiter));
            break;
        case 3:
            what = "cancel";
            await(controller().onCardAction(anyCard(), TableCardAction::cancel));
            break;
        case 4: {
            what = "setup toggle";
            const QList<CafeTable> setup = controller().setupTables.value();
            const CafeTable table = setup.at(pick(static_cast<int>(setup.size())));
            await(controller().setTableActive(table, !table.isActive));
            break;
        }
        case 5:
        case 9: {
            what = "phone opens a table";
            // Drawn from all ten tables, whether free, taken or switched off, so some openings are
            // expected to be refused.
            const CafeTable table = all.at(pick(10));
            refused(orders.openTableOrder(phone, table.id, {line(tea, 1 + pick(3))}, waiter.id));
            break;
        }
        case 6:
            what = "phone adds to an order";
            if (const std::optional<QString> id = anyOpenOrder()) {
                refused(orders.addItems(*id, {line(cola, 1)}, phone));
            }
            break;
        case 7:
            what = "phone moves an order";
            if (const std::optional<QString> id = anyOpenOrder()) {
                refused(orders.transferOrder(*id, all.at(pick(10)).id, phone));
            }
            break;
        case 8:
        case 10:
            what = "till pays";
            if (const std::optional<QString> id = anyOpenOrder()) {
                // What a checkout leaves on the order, announced as the till's payment does.
                const QString now = nowIso();
                // The change is announced only after the transaction has been awaited, so a reload
                // it sets off reads the closed row.
                await(DatabaseService::instance().transaction([id = *id, now](Connection& tx) {
                    OrderRepository::updateOrderRow(
                        tx, id, {{u"status"_s, u"closed"_s}, {u"closed_at"_s, now}}, now);
                }));
                emitDataChange(DataDomain::orders, u"order.checkout"_s, *id);
            }
            break;
        }
        // The reload must have finished before the comparison, or the floor would still show the
        // state before this step.
        settle();
        checkFloor("step " + std::to_string(step) + ": " + what);
        if (HasFatalFailure()) {
            return;
        }
        // Stays true once set, because later toggles may bring the tables back before the run
        // ends.
        removedSeen = removedSeen || activeTableIds().size() < all.size();
    }
    // The run went through the states it is meant to cover.
    const auto count = [this](const QString& sql) { return rows(sql).value(0).value(u"n"_s).toInt(); };
    // Without these minimums the run would also pass if the actions were refused throughout and
    // the floor hardly changed.
    EXPECT_GT(count(u"SELECT COUNT(*) AS n FROM orders WHERE status = 'closed'"_s), 3);
    EXPECT_GT(count(u"SELECT COUNT(*) AS n FROM orders WHERE status = 'cancelled'"_s), 3);
    EXPECT_GT(count(u"SELECT COUNT(*) AS n FROM audit_logs WHERE action = 'order.transfer'"_s), 0);
    EXPECT_TRUE(removedSeen);
}

} // namespace
} // namespace zavod
