/*
 * Tests the controller of the tables screen against a real database: loading the floor and setup
 * lists, filters, paging, card actions and the permission checks behind them. Changes made through
 * the repositories reach the controller by events, so a test calls settle before it reads the
 * reloaded lists. Choices a user would make in a dialog are set beforehand in fixture fields such
 * as waiterToChoose, tableToChoose, reasonToGive and cartAnswer, and the fixture records what was
 * asked. One separate test covers tableCardContent, which turns a table, its order and a clock
 * time into the texts and menu of a card.
 */
#include "cafe/pos_hand_off.h"
#include "cafe/pos_session_state.h"
#include "cafe/table_card_content.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "support/wait_for.h"
#include "tables_screen_fixture.h"
#include "users/permission.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;
using namespace std::chrono_literals;

// Builds the expected notification from the exception's own message, so the tests follow its
// wording and check only which permission was refused.
QString refusalOf(Permission permission)
{
    return u"Tables|"_s + PermissionDeniedException(permissionName(permission)).message();
}

class TablesControllerTest : public test::TablesScreenTest {
protected:
    // Statements the database runs while `work` and what it starts have their turn.
    int statementsDuring(const std::function<void()>& work)
    {
        // SQLite takes a plain function pointer, so the callback cannot capture anything; a static
        // can be used without a capture. It is atomic because the callback runs on whichever
        // thread executes the statement, and it is reset on each call because a static keeps its
        // value.
        static std::atomic<int> count{0};
        count = 0;
        auto trace = [](bool on) {
            return [on](Connection& c) {
                // The trace is set on the connection itself. A zero mask with a null callback
                // turns it off again.
                sqlite3_trace_v2(
                    c.raw().getHandle(), on ? SQLITE_TRACE_STMT : 0,
                    on ? [](unsigned, void*, void*, void*) {
                        ++count;
                        return 0;
                    }
                       : nullptr,
                    nullptr);
            };
        };
        test::await(DatabaseService::instance().run(trace(true)));
        work();
        // Work may only queue events whose handlers run queries later. Both deliveries must come
        // before the trace is switched off, or such queries would be missed.
        test::drainEvents();
        deliverEvents();
        test::await(DatabaseService::instance().run(trace(false)));
        return count.load();
    }

    // The cart the till kept when it was last closed.
    void cartOfLines(int count)
    {
        // The state is registered once and reused by later calls in the same test, so a loop over
        // several cart sizes changes one object.
        PosSessionState* kept = services().find<PosSessionState>();
        if (!kept) {
            kept = &services().registerPermanent(std::make_shared<PosSessionState>());
        }
        kept->lines = QList<CartLine>(count, line(cola, 1));
    }
};

TEST_F(TablesControllerTest, TheFirstLoadShowsTheOverlayAndChangesOfTablesOrdersAndWaitersReloadWithoutIt)
{
    const CafeTable t1 = addTable(u"T1"_s);
    int overlays = 0;
    // Counts only the changes to true, so one load that turns the overlay on and off adds 1. The
    // notifier must be kept in a variable, since destroying it ends the watch.
    const QPropertyNotifier watch = controller().loading.addNotifier(
        [this, &overlays] { overlays += controller().loading.value() ? 1 : 0; });
    openAndLoad();
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(floorNames(), QStringList{u"T1"_s});
    EXPECT_EQ(clockTimer().periods, QList<std::chrono::milliseconds>{15s});

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> seen;
    };
    // The cases run in order on one floor and build on each other: T2 from the first is still
    // there when T1 gets its order. Each change goes through the database, never through the
    // controller.
    const QList<Case> cases{
        {"tables", [&] { addTable(u"T2"_s, u"Patio"_s); },
            [&] {
                return floorNames() == QStringList{u"T1"_s, u"T2"_s};
            }},
        {"orders", [&] { openOrderOn(t1); },
            [&] { return floorTable(u"T1"_s).status() == TableStatus::occupied; }},
        {"waiters", [&] { addWaiter(u"sam"_s, std::nullopt, u"Sam"_s); },
            [&] { return controller().activeWaiters.value().size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        settle();
        EXPECT_TRUE(c.seen());
    }
    EXPECT_EQ(controller().areas.value(), QStringList{u"Patio"_s});
    // Still 1 after three reloads, so only the first load raised the overlay.
    EXPECT_EQ(overlays, 1);
}

TEST_F(TablesControllerTest, AClockTickRunsNoQueryAndRenewsOnlyTheClock)
{
    const CafeTable t1 = addTable(u"T1"_s, u"Hall"_s);
    addTable(u"T2"_s);
    openOrderOn(t1);
    openAndLoad();
    // Copies taken before the tick, to be compared by value afterwards. The notifier below also
    // catches a list that is set again to something else and back.
    const QList<TableWithOrder> floor = controller().floorTables.value();
    const QList<CafeTable> setup = controller().setupTables.value();
    const QDateTime before = controller().clock.value();
    int floorChanges = 0;
    const QPropertyNotifier watch = controller().floorTables.addNotifier([&floorChanges] { ++floorChanges; });

    // The order on T1 gives the floor a time that depends on the clock, yet the tick must not read
    // the database to bring it up to date.
    EXPECT_EQ(statementsDuring([this] { clockTimer().fire(); }), 0);
    EXPECT_GT(controller().clock.value(), before);
    EXPECT_EQ(floorChanges, 0);
    EXPECT_EQ(controller().floorTables.value(), floor);
    EXPECT_EQ(controller().setupTables.value(), setup);

    // Closing stops the clock.
    controller().close();
    EXPECT_FALSE(clockTimer().isActive());
}

TEST_F(TablesControllerTest, StatusChipsCountEveryFloorTableInTheFixedOrderWhateverTheFilters)
{
    QList<CafeTable> t;
    for (const auto& [name, area] :
        {std::pair(u"A1"_s, u"Hall"_s), std::pair(u"A2"_s, u"Hall"_s), std::pair(u"A3"_s, u"Patio"_s),
            std::pair(u"A4"_s, u"Patio"_s), std::pair(u"A5"_s, u"Patio"_s)}) {
        t.append(addTable(name, area));
    }
    // One table is brought to each state with an order: A2 is occupied, A3 has asked for the bill
    // and A4 has had it printed. A1 and A5 stay free, which gives the counts 2, 1, 1, 1 in the
    // fixed order.
    openOrderOn(t[1]);
    const Order asked = openOrderOn(t[2]);
    await(orders.requestBill(asked.id, user()));
    const Order billed = openOrderOn(t[3]);
    await(orders.requestBill(billed.id, user()));
    await(orders.markBillPrinted(billed.id, user()));
    openAndLoad();

    const auto counts = [this] {
        QList<int> n;
        for (TableStatus status : floorStatusOrder()) {
            n << controller().countOf(status);
        }
        return n;
    };
    EXPECT_EQ(floorStatusOrder(),
        (QList<TableStatus>{TableStatus::available, TableStatus::occupied, TableStatus::billRequested,
            TableStatus::waitingBill}));
    struct Case {
        const char* what;
        std::optional<TableStatus> status;
        std::optional<QString> area;
        QStringList shown;
    };
    // The two filters combine: Patio holds A3, A4 and A5, and of these only A5 is free. The only
    // occupied table, A2, is in Hall, so the last case shows nothing.
    const QList<Case> cases{
        {"no filter", std::nullopt, std::nullopt, {u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s}},
        {"available", TableStatus::available, std::nullopt, {u"A1"_s, u"A5"_s}},
        {"waiting for payment", TableStatus::waitingBill, std::nullopt, {u"A4"_s}},
        {"patio", std::nullopt, u"Patio"_s, {u"A3"_s, u"A4"_s, u"A5"_s}},
        {"free on the patio", TableStatus::available, u"Patio"_s, {u"A5"_s}},
        {"occupied on the patio", TableStatus::occupied, u"Patio"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned rather than toggled, so that a case does not depend on the filter left by the
        // one before.
        controller().statusFilter = c.status;
        controller().setAreaFilter(c.area);
        QStringList shown;
        for (const TableWithOrder& table : controller().visibleTables()) {
            shown << table.table.name;
        }
        EXPECT_EQ(shown, c.shown);
        // The counts stay the same while the visible list shrinks, so a chip still tells how many
        // tables its filter would find on the whole floor.
        EXPECT_EQ(counts(), (QList<int>{2, 1, 1, 1}));
    }

    // A chip tapped twice clears its filter; another chip replaces it.
    controller().statusFilter = std::nullopt;
    controller().toggleStatusFilter(TableStatus::occupied);
    EXPECT_EQ(controller().statusFilter.value(), TableStatus::occupied);
    controller().toggleStatusFilter(TableStatus::available);
    EXPECT_EQ(controller().statusFilter.value(), TableStatus::available);
    controller().toggleStatusFilter(TableStatus::available);
    EXPECT_EQ(controller().statusFilter.value(), std::nullopt);
}

TEST_F(TablesControllerTest, AChosenAreaThatDisappearsIsClearedOnTheNextLoadAndOneThatStaysIsKept)
{
    const CafeTable patio = addTable(u"P1"_s, u"Patio"_s);
    addTable(u"H1"_s, u"Hall"_s);
    openAndLoad();
    EXPECT_EQ(controller().areas.value(), (QStringList{u"Hall"_s, u"Patio"_s}));

    controller().setAreaFilter(u"Hall"_s);
    // A new table in the chosen area causes a reload in which Hall is still listed, so the filter
    // must survive it.
    addTable(u"H2"_s, u"Hall"_s);
    settle();
    EXPECT_EQ(controller().areaFilter.value(), u"Hall"_s);

    controller().setAreaFilter(u"Patio"_s);
    // P1 is the only table in Patio, so deactivating it takes the area off the list. A filter left
    // on Patio would then show an empty floor with no area to match it.
    await(tables.deactivate(patio.id));
    settle();
    EXPECT_EQ(controller().areas.value(), QStringList{u"Hall"_s});
    EXPECT_EQ(controller().areaFilter.value(), std::nullopt);
    EXPECT_EQ(controller().visibleTables().size(), 2);
}

TEST(TableCardContentTest, TimesAreMeasuredAgainstTheClockAndTheMenuFollowsTheStatus)
{
    // Run alone, no screen fixture has chosen the language the expected texts are in.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    // A fixed time makes each age exact, whenever the test runs.
    const QDateTime clock(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    CafeTable table;
    table.id = u"t5"_s;
    table.name = u"T5"_s;
    table.seats = 6;
    // Times are given as minutes before the clock, so a negative number opens the order in the
    // future. Without a value for the bill, the order keeps its status but has no time of asking.
    const auto withOrder
        = [&](const QString& status, int openedMinutesAgo, std::optional<int> askedMinutesAgo) {
              Order order;
              order.id = u"o1"_s;
              order.orderNo = u"ORD-20260314-0042"_s;
              order.status = status;
              order.total = 4550;
              order.unitCount = 3;
              order.openedAt = clock.addSecs(-60 * openedMinutesAgo);
              if (askedMinutesAgo) {
                  order.billRequestedAt = clock.addSecs(-60 * *askedMinutesAgo);
              }
              return TableWithOrder{table, order};
          };
    using A = TableCardAction;
    struct Case {
        const char* what;
        TableWithOrder table;
        QString time;
        bool bold;
        QList<A> menu;
    };
    // An order opened 75 minutes ago reads 1 h 15 min. Only the bill_requested status with a known
    // time switches to the bold time since asking: opened 40 and asked 5 minutes ago gives 5. A
    // billed order goes back to its opening time, 50 and not 10, and a future opening is held at 0
    // min. Asking for the bill is offered only while the order is open.
    const QList<Case> cases{
        {"free", TableWithOrder{table, std::nullopt}, QString(), false, {A::open}},
        {"occupied", withOrder(u"open"_s, 75, std::nullopt), u"1 h 15 min"_s, false,
            {A::open, A::requestBill, A::move, A::waiter, A::cancel}},
        {"bill asked without its time: since opening", withOrder(u"bill_requested"_s, 20, std::nullopt),
            u"20 min"_s, false, {A::open, A::move, A::waiter, A::cancel}},
        {"bill asked", withOrder(u"bill_requested"_s, 40, 5), u"Asked 5 min ago"_s, true,
            {A::open, A::move, A::waiter, A::cancel}},
        {"billed", withOrder(u"billed"_s, 50, 10), u"50 min"_s, false,
            {A::open, A::move, A::waiter, A::cancel}},
        {"opened in the future", withOrder(u"open"_s, -30, std::nullopt), u"0 min"_s, false,
            {A::open, A::requestBill, A::move, A::waiter, A::cancel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TableCardContent content = tableCardContent(c.table, clock);
        EXPECT_EQ(content.times.time, c.time);
        EXPECT_EQ(content.times.timeBold, c.bold);
        QList<A> menu;
        for (const TableCardMenuEntry& entry : content.menu) {
            menu << entry.action;
            // Cancelling is the only entry marked as destructive, whatever the status.
            EXPECT_EQ(entry.destructive, entry.action == A::cancel);
        }
        EXPECT_EQ(menu, c.menu);
        EXPECT_EQ(content.menu.first().label, c.table.order ? u"Open the order"_s : u"Open the table"_s);
        EXPECT_EQ(content.people, u"6 seats"_s);
        // A free table has no total text at all, rather than a zero amount.
        EXPECT_EQ(content.total.isEmpty(), !c.table.order);
    }

    // The tooltip of an order: status, waiter (or none), opening time and age, number and
    // units, and when the bill was asked for.
    TableWithOrder asked = withOrder(u"bill_requested"_s, 40, 5);
    asked.order->guests = 3;
    asked.order->waiterName = u"  Sam  "_s;
    const TableCardContent content = tableCardContent(asked, clock);
    // The lines are checked by position, so their order is part of the test. For the lines with a
    // time of day only the fixed start or end is compared, which leaves the way that time is
    // written open.
    const QStringList lines = content.times.tooltip.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], u"Bill requested"_s);
    EXPECT_EQ(lines[1], u"Sam"_s);
    EXPECT_TRUE(lines[2].endsWith(u" · 40 min"_s)) << lines[2].toStdString();
    EXPECT_EQ(lines[3], shortOrderNumber(u"ORD-20260314-0042"_s) + u" · 3 items"_s);
    EXPECT_TRUE(lines[4].startsWith(u"Bill requested at "_s));
    // The guests on the order replace the seats of the table, 6, which the cases above show when
    // no guests are set.
    EXPECT_EQ(content.people, u"3 guests"_s);
    EXPECT_EQ(
        tableCardContent(withOrder(u"open"_s, 1, std::nullopt), clock).times.tooltip.split(u'\n').value(1),
        u"No waiter"_s);
    EXPECT_TRUE(tableCardContent(TableWithOrder{table, std::nullopt}, clock).times.tooltip.isEmpty());
}

TEST_F(TablesControllerTest, ABillIsAskedForOnlyWithItemsAndTheScreenSaysNothingOfItsOwn)
{
    const CafeTable empty = addTable(u"T1"_s);
    const CafeTable withItems = addTable(u"T2"_s);
    addTable(u"T3"_s);
    // Opened straight through the repository with an empty list of items, to get an order whose
    // bill cannot be asked for yet.
    const Order emptyOrder = await(orders.openTableOrder(user(), empty.id, {}));
    const Order order = openOrderOn(withItems);
    openAndLoad();

    await(controller().onCardAction(floorTable(u"T1"_s), TableCardAction::requestBill));
    EXPECT_EQ(shown(NotificationKind::error), QStringList{u"Tables|The order has no items yet."_s});
    EXPECT_EQ(orderStatus(emptyOrder.id), u"open"_s);

    clearNotifications();
    // T3 has no order, so asking for its bill must end without a write. The unchanged number of
    // events shows that nothing was announced.
    const qsizetype eventsBefore = events.size();
    await(controller().onCardAction(floorTable(u"T3"_s), TableCardAction::requestBill));
    EXPECT_EQ(events.size(), eventsBefore);
    await(controller().onCardAction(floorTable(u"T2"_s), TableCardAction::requestBill));
    // Neither the request on T3 nor the successful one on T2 raises a notification; the new status
    // on the floor is the only answer.
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(orderStatus(order.id), u"bill_requested"_s);
    settle();
    EXPECT_EQ(floorTable(u"T2"_s).status(), TableStatus::billRequested);
    // An action must release the busy flag on each way out, including the refused request and the
    // one without an order.
    EXPECT_FALSE(controller().busy.value());
}

TEST_F(TablesControllerTest, TheWaiterChooserSetsClearsOrLeavesTheWaiter)
{
    const Waiter sam = addWaiter(u"sam"_s, std::nullopt, u"Sam"_s);
    const Waiter lina = addWaiter(u"lina"_s, std::nullopt, u"Lina"_s);
    const CafeTable t1 = addTable(u"T1"_s);
    const Order order = openOrderOn(t1);
    await(orders.assignWaiter(order.id, sam.id, user()));
    openAndLoad();
    const auto waiterOnOrder = [&] {
        return rows(u"SELECT waiter_id FROM orders WHERE id = ?"_s, {order.id})
            .value(0)
            .value(u"waiter_id"_s);
    };

    struct Case {
        const char* what;
        // Three answers have to be told apart: no value means the chooser was closed, an empty
        // string removes the waiter, and an id assigns that one.
        std::optional<QString> choice;
        QVariant stored;
    };
    // The cases run on one order that starts with Sam: it keeps Sam, changes to Lina and ends with
    // none. The empty QVariant stands for NULL in the column.
    const QList<Case> cases{
        {"a tap outside changes nothing", std::nullopt, sam.id},
        {"another waiter", lina.id, lina.id},
        {"no waiter", QString(), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        waiterToChoose = c.choice;
        // Read before the action, because the chooser must be given the waiter the order had at
        // that moment, not the one chosen in it.
        const std::optional<QString> current = floorTable(u"T1"_s).order->waiterId;
        await(controller().onCardAction(floorTable(u"T1"_s), TableCardAction::waiter));
        settle();
        EXPECT_EQ(waiterChoices.last(), current);
        EXPECT_EQ(waiterOnOrder(), c.stored);
    }
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(TablesControllerTest, MoveAndCancelTellWhatTheyDidAndAChoiceNotMadeChangesNothing)
{
    const CafeTable t5 = addTable(u"T5"_s, std::nullopt, 4, 1);
    const CafeTable t6 = addTable(u"T6"_s, std::nullopt, 4, 2);
    const CafeTable t7 = addTable(u"T7"_s, std::nullopt, 4, 3);
    const Order order = openOrderOn(t5);
    openOrderOn(t6);
    openAndLoad();

    tableToChoose = std::nullopt;
    await(controller().onCardAction(floorTable(u"T5"_s), TableCardAction::move));
    ASSERT_EQ(tableChoices.size(), 1);
    // T5 is the order's own table and T6 is occupied, so T7 is the only place offered.
    EXPECT_EQ(tableChoices[0], QList<CafeTable>{t7});
    EXPECT_EQ(
        rows(u"SELECT table_id FROM orders WHERE id = ?"_s, {order.id}).value(0).value(u"table_id"_s), t5.id);

    tableToChoose = t7;
    await(controller().onCardAction(floorTable(u"T5"_s), TableCardAction::move));
    EXPECT_EQ(shown(NotificationKind::success), QStringList{u"Tables|Order moved from T5 to T7."_s});
    // The floor is reloaded by events after the move. Without this wait, floorTable could still
    // return T7 without its order, and the cancel below would have nothing to act on.
    settle();
    EXPECT_EQ(floorTable(u"T5"_s).status(), TableStatus::available);
    EXPECT_EQ(floorTable(u"T7"_s).order->id, order.id);

    clearNotifications();
    reasonToGive = std::nullopt;
    await(controller().onCardAction(floorTable(u"T7"_s), TableCardAction::cancel));
    // The reason was asked for once and not given, which leaves the order open and tells the user
    // nothing.
    EXPECT_EQ(reasonsAsked, 1);
    EXPECT_EQ(orderStatus(order.id), u"open"_s);
    EXPECT_TRUE(notifications().isEmpty());

    reasonToGive = u"Left"_s;
    await(controller().onCardAction(floorTable(u"T7"_s), TableCardAction::cancel));
    EXPECT_EQ(orderStatus(order.id), u"cancelled"_s);
    EXPECT_EQ(shown(NotificationKind::success), QStringList{u"Tables|The order of T7 was cancelled."_s});

    // Without an order neither asks.
    settle();
    await(controller().onCardAction(floorTable(u"T5"_s), TableCardAction::move));
    await(controller().onCardAction(floorTable(u"T5"_s), TableCardAction::cancel));
    // Two moves and two cancels were asked about above. The numbers stay at 2, so a table without
    // an order opens no dialog.
    EXPECT_EQ(tableChoices.size(), 2);
    EXPECT_EQ(reasonsAsked, 2);
}

TEST_F(TablesControllerTest, ActionsCheckTheSessionsPermissionWhenTheyRun)
{
    const CafeTable t5 = addTable(u"T5"_s);
    const CafeTable t7 = addTable(u"T7"_s);
    const Order order = openOrderOn(t5);
    openAndLoad();
    // The card is taken while the first user is signed in and used again after the session
    // changes. What it showed then must not decide what is allowed now.
    const TableWithOrder card = floorTable(u"T5"_s);
    // Both answers are prepared, so an action that got past its check would go through and be
    // caught by the database checks at the end.
    tableToChoose = t7;
    reasonToGive = u"Left"_s;

    signInAsCashier();
    await(controller().onCardAction(card, TableCardAction::cancel));
    EXPECT_EQ(shown(NotificationKind::error), QStringList{refusalOf(Permission::voidSale)});
    await(controller().setTableActive(t7, false));
    await(controller().quickAdd(u"T"_s, 3, QString(), 4, 1));
    // The list still holds the refused cancel from above, so the first entry is skipped.
    EXPECT_EQ(shown(NotificationKind::error).mid(1),
        (QStringList{refusalOf(Permission::manageTables), refusalOf(Permission::manageTables)}));

    clearNotifications();
    // With nobody signed in, a move is refused by permission name, while opening a table gives its
    // own message.
    signOut();
    await(controller().onCardAction(card, TableCardAction::move));
    EXPECT_EQ(shown(NotificationKind::error), QStringList{refusalOf(Permission::makeSale)});

    clearNotifications();
    await(controller().onCardAction(card, TableCardAction::open));
    EXPECT_EQ(shown(NotificationKind::error), QStringList{u"Tables|You are not allowed to take orders."_s});
    // The permission is checked before the question about the cart, so a refused user is not asked
    // about lines and no request reaches the slot.
    EXPECT_TRUE(cartQuestions.isEmpty());
    EXPECT_EQ(pendingPosOpenRequest().value(), std::nullopt);

    EXPECT_EQ(orderStatus(order.id), u"open"_s);
    EXPECT_EQ(
        rows(u"SELECT table_id FROM orders WHERE id = ?"_s, {order.id}).value(0).value(u"table_id"_s), t5.id);
    EXPECT_EQ(rows(u"SELECT COUNT(*) AS n FROM cafe_tables WHERE is_active = 1"_s).value(0).value(u"n"_s), 2);
}

TEST_F(TablesControllerTest, OpeningATableSettlesTheTillsUnsavedCartFirst)
{
    const CafeTable t1 = addTable(u"T1"_s);
    openAndLoad();
    struct Case {
        const char* what;
        int lines;
        std::optional<UnsavedSaleChoice> answer;
        QList<int> asked;
        // No value means that nothing may be handed to the till. That differs from keep, which
        // still opens the table.
        std::optional<DraftAction> handed;
    };
    const QList<Case> cases{
        {"an empty cart is not asked about", 0, UnsavedSaleChoice::save, {}, DraftAction::keep},
        {"a cancelled question hands nothing", 3, std::nullopt, {3}, std::nullopt},
        {"save", 3, UnsavedSaleChoice::save, {3}, DraftAction::save},
        {"discard", 2, UnsavedSaleChoice::discard, {2}, DraftAction::discard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cartOfLines(c.lines);
        // Emptied for each case, so the recorded questions belong to this action alone.
        cartQuestions = {};
        cartAnswer = c.answer;
        await(controller().onCardAction(floorTable(u"T1"_s), TableCardAction::open));
        EXPECT_EQ(cartQuestions, c.asked);
        // Taking the request also empties the slot. One left from this case would make a cancelled
        // question look as if it had handed something over.
        const std::optional<PosOpenRequest> request = takePendingPosOpenRequest();
        EXPECT_EQ(request.has_value(), c.handed.has_value());
        if (request && c.handed) {
            EXPECT_EQ(request->tableId, t1.id);
            EXPECT_EQ(request->draftAction, *c.handed);
        }
    }
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(TablesControllerTest, TheSetupListFallsBackToTheLastPageAndRefusesToRemoveABusyTable)
{
    // Creates T1 to T100, and Z1 follows at position 200. The checks below fit 50 rows to a page:
    // T51 opens page 2 and Z1 stands alone on page 3.
    await(tables.createMany(u"T"_s, 100, std::nullopt, 4, 1));
    const CafeTable last = addTable(u"Z1"_s, std::nullopt, 4, 200);
    openAndLoad();
    await(controller().goToSetupPage(3));
    EXPECT_EQ(controller().setupPage.value(), 3);
    EXPECT_EQ(setupNames(), QStringList{u"Z1"_s});

    await(controller().setTableActive(last, false));
    settle();
    // Without Z1 there are 100 tables and page 3 no longer exists, so the reload moves to page 2
    // instead of showing an empty list.
    EXPECT_EQ(controller().setupPage.value(), 2);
    EXPECT_EQ(controller().setupTotal.value(), 100);
    EXPECT_EQ(setupNames().first(), u"T51"_s);

    // Shown again, the removed table can be restored.
    await(controller().setShowInactive(true));
    // Changing which tables are listed starts again at page 1. The total of 101 includes the
    // inactive Z1.
    EXPECT_EQ(controller().setupPage.value(), 1);
    EXPECT_EQ(controller().setupTotal.value(), 101);
    await(controller().setTableActive(last, true));
    settle();
    EXPECT_EQ(controller().floorTables.value().size(), 101);

    const CafeTable busy = floorTable(u"T7"_s).table;
    openOrderOn(busy);
    // Refused because of the open order. The table is still on the floor after the events have
    // settled.
    await(controller().setTableActive(busy, false));
    EXPECT_EQ(shown(NotificationKind::error),
        QStringList{u"Tables|Table \"T7\" has an open order. Close it first."_s});
    settle();
    EXPECT_EQ(floorTable(u"T7"_s).table.id, busy.id);
}

TEST_F(TablesControllerTest, TheSetupSearchIsAPrefixMatchOnNameOrArea)
{
    addTable(u"A_1"_s);
    addTable(u"AB1"_s);
    addTable(u"Window"_s, u"Terrace"_s);
    addTable(u"Door"_s, u"Terrace"_s);
    addTable(u"Bar"_s, u"Hall"_s);
    openAndLoad();
    struct Case {
        QString typed;
        QStringList names;
    };
    // The underscore must be taken literally: as an SQL LIKE wildcard, "a_1" would also find AB1.
    // The match ignores case and surrounding spaces. "Terr" finds tables by their area, while
    // "all" finds nothing because it is inside Hall but not at its start.
    const QList<Case> cases{
        {u" a_1 "_s, {u"A_1"_s}},
        {u"Terr"_s, {u"Door"_s, u"Window"_s}},
        {u"all"_s, {}},
        {QString(), {u"A_1"_s, u"AB1"_s, u"Bar"_s, u"Door"_s, u"Window"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        await(controller().setSetupSearch(c.typed));
        // The controller keeps the trimmed text, not what was typed.
        EXPECT_EQ(controller().setupSearch.value(), c.typed.trimmed());
        EXPECT_EQ(setupNames(), c.names);
    }
}

TEST_F(TablesControllerTest, ASupersededSetupLoadDropsItsResult)
{
    await(tables.createMany(u"T"_s, 60, std::nullopt, 4, 1));
    openAndLoad();

    // Page 9 lies past the end and reads again for the last page, after the search has read:
    // it finishes last and must not show page 2 of every table over the search.
    QCoro::Task<> stale = controller().goToSetupPage(9);
    QCoro::Task<> search = controller().setSetupSearch(u"T5"_s);
    await(std::move(search));
    await(std::move(stale));
    EXPECT_EQ(controller().setupPage.value(), 1);
    // Among T1 to T60 the prefix T5 matches T5 itself and T50 to T59, which makes 11 on a single
    // page.
    EXPECT_EQ(controller().setupTotal.value(), 11);
    EXPECT_EQ(setupNames().first(), u"T5"_s);

    // A page asked for while an event reload runs is the page that stays.
    await(controller().setSetupSearch(QString()));
    // The reload starts while page 1 is current and is overtaken by the request for page 2.
    // Whichever finishes last, its rows for page 1 must not replace those of page 2, which begin
    // at T51.
    QCoro::Task<> reload = controller().load(false);
    QCoro::Task<> page = controller().goToSetupPage(2);
    await(std::move(page));
    await(std::move(reload));
    EXPECT_EQ(controller().setupPage.value(), 2);
    EXPECT_EQ(setupNames().first(), u"T51"_s);
}

} // namespace
} // namespace zavod
