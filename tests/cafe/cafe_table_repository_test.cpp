/*
 * Runs the table repository against the fixture's database and checks what each call leaves
 * behind: the row, its audit entry and its change event, or none of these when the call is refused
 * or fails. `failureOf` gives the message of a failed call and empty text for a successful one.
 * Temporary triggers stand in for a competing write and for a failing disk. Audit rows and events
 * pile up within a test, `addTable` included, so tests that count them clear the events or note
 * the count first.
 */
#include "cafe_fixture.h"
#include "core/errors.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using CafeTablesTest = test::CafeTest;
using test::await;
using test::failureOf;

// The message quotes the name being written, `patio`, and not the stored `Patio` it clashes with.
const QString kPatioTaken = u"A table named \"patio\" already exists."_s;

// Keeps the order of the list, so comparing names also checks the sorting.
QStringList namesOf(const QList<CafeTable>& tables)
{
    QStringList names;
    for (const CafeTable& t : tables) {
        names << t.name;
    }
    return names;
}

TEST_F(CafeTablesTest, CreateStoresTrimmedValuesAndAudits)
{
    // The blank area becomes no area at all. The raw row is checked further down, because NULL and
    // an empty string must not be mixed up in the column.
    const CafeTable stored = addTable(u"  T5 "_s, u"   "_s, 0, 7);
    EXPECT_EQ(stored.name, u"T5"_s);
    EXPECT_FALSE(stored.area.has_value());
    EXPECT_EQ(stored.seats, 0);
    EXPECT_EQ(stored.position, 7);
    EXPECT_EQ(stored.createdAt, stored.updatedAt);
    EXPECT_EQ(await(tables.getById(stored.id)), stored);
    EXPECT_TRUE(rows(u"SELECT area FROM cafe_tables"_s).value(0).value(u"area"_s).isNull());

    // Goes through `update` with an untrimmed area, which shows that trimming is not limited to
    // creation.
    CafeTable edited = stored.copyWith(u"T6"_s, u" Hall "_s, 99);
    await(tables.update(edited));
    await(tables.deactivate(stored.id));
    await(tables.reactivate(stored.id));
    EXPECT_EQ(await(tables.getById(stored.id))->area, u"Hall"_s);

    // Listed in the order of the calls above, since the events are compared as a sequence. The
    // last two texts say T6 because the table had been renamed by then.
    const std::pair<QString, QString> audits[] = {
        {u"table.create"_s, u"Table \"T5\" created"_s},
        {u"table.update"_s, u"Table \"T6\" updated"_s},
        {u"table.deactivate"_s, u"Table \"T6\" deactivated"_s},
        {u"table.reactivate"_s, u"Table \"T6\" reactivated"_s},
    };
    QList<DataChangeEvent> expected;
    for (const auto& [action, details] : audits) {
        const QList<AuditLogEntry> entries = auditRows(action);
        // Stops the test when the entry is absent, as `first()` below needs at least one.
        ASSERT_EQ(entries.size(), 1) << action.toStdString();
        EXPECT_EQ(entries.first().details, details);
        EXPECT_EQ(entries.first().entity, u"table"_s);
        EXPECT_EQ(entries.first().entityId, stored.id);
        expected << DataChangeEvent{DataDomain::tables, action, stored.id};
    }
    EXPECT_EQ(eventsOf(DataDomain::tables), expected);
}

TEST_F(CafeTablesTest, RulesRefuseBeforeWriting)
{
    const CafeTable t1 = addTable(u"T1"_s);
    const ValueRows before = tableRows(u"cafe_tables"_s);
    struct Case {
        QString name;
        int seats;
        QString message;
    };
    const Case cases[] = {
        {QString(41, u'x'), 4, u"A table name has at most 40 characters."_s},
        {u"   "_s, 4, u"Enter a table name."_s},
        {u"T2"_s, -1, u"Seats must be between 0 and 99."_s},
        {u"T2"_s, 100, u"Seats must be between 0 and 99."_s},
    };
    // Each bad value is tried through `create` and through `update`, so neither can skip the
    // rules.
    for (const Case& c : cases) {
        CafeTable draft;
        draft.name = c.name;
        draft.seats = c.seats;
        EXPECT_EQ(failureOf(tables.create(draft)), c.message) << c.name.toStdString();
        EXPECT_EQ(failureOf(tables.update(t1.copyWith(c.name, std::nullopt, c.seats))), c.message);
    }
    // A name of 40 characters and 99 seats are still allowed. This is the one update that
    // succeeds, and it accounts for the single `table.update` audit row expected below.
    EXPECT_EQ(failureOf(tables.update(t1.copyWith(QString(40, u'x'), std::nullopt, 99))), QString());
    // The values are valid and the name is free, so the refusal can only come from the unknown id.
    CafeTable missing = t1;
    missing.id = u"nope"_s;
    missing.name = u"Other"_s;
    EXPECT_EQ(failureOf(tables.update(missing)), u"Table nope not found"_s);
    EXPECT_EQ(failureOf(tables.deactivate(u"nope"_s)), u"Table nope not found"_s);
    EXPECT_EQ(failureOf(tables.reactivate(u"nope"_s)), u"Table nope not found"_s);
    EXPECT_EQ(auditRows(u"table.update"_s).size(), 1);
    EXPECT_EQ(tableRows(u"cafe_tables"_s).size(), before.size());
}

TEST_F(CafeTablesTest, NamesClashWithoutRegardToCaseAlsoWithInactiveTables)
{
    const CafeTable patio = addTable(u"Patio"_s);
    CafeTable draft;
    draft.name = u"patio"_s;
    EXPECT_EQ(failureOf(tables.create(draft)), kPatioTaken);
    await(tables.deactivate(patio.id));
    // Deactivating a table does not free its name.
    EXPECT_EQ(failureOf(tables.create(draft)), kPatioTaken);
    const CafeTable other = addTable(u"Garden"_s);
    EXPECT_EQ(failureOf(tables.update(other.copyWith(u"patio"_s, std::nullopt))), kPatioTaken);
    // A table keeps its own name in another letter case.
    EXPECT_EQ(failureOf(tables.update(other.copyWith(u"GARDEN"_s, std::nullopt))), QString());
    // Reports a clash by throwing, so the tests look at the exception and not at a result. Passing
    // `true` or the id of the table that owns the name lets the same name through.
    EXPECT_THROW(await(tables.isNameTaken(u"PATIO"_s)), ConflictException);
    EXPECT_NO_THROW(await(tables.isNameTaken(u"PATIO"_s, true)));
    EXPECT_NO_THROW(await(tables.isNameTaken(u"PATIO"_s, false, patio.id)));
}

// A row that lands between the look-up and the write (here a trigger writes it inside the very
// statement) is caught by the unique index and told as the same conflict.
TEST_F(CafeTablesTest, TheUniqueIndexCatchesANameTheLookupMissed)
{
    const QString now = nowIso();
    // The look-up finds an empty table and passes. Then the trigger puts in `Patio` just before
    // `patio` is written, and the unique index refuses the second row.
    exec(u"CREATE TEMP TRIGGER sneak BEFORE INSERT ON cafe_tables WHEN NEW.name = 'patio' BEGIN "
         u"INSERT INTO cafe_tables (id, name, created_at, updated_at) VALUES ('x', 'Patio', '"_s
        + now + u"', '"_s + now + u"'); END"_s);
    CafeTable draft;
    draft.name = u"patio"_s;
    const QString message = failureOf(tables.create(draft));
    // A temporary trigger lasts as long as its connection, so it is dropped before the checks go
    // on.
    exec(u"DROP TRIGGER sneak"_s);
    EXPECT_EQ(message, kPatioTaken);
    // The sneaked-in row is gone too, because it was written within the insert that failed.
    EXPECT_TRUE(tableRows(u"cafe_tables"_s).isEmpty());
    EXPECT_TRUE(auditRows(u"table.create"_s).isEmpty());
}

TEST_F(CafeTablesTest, QuickAddSkipsTakenNamesAndNumbersAfterTheHighestPosition)
{
    // T2 and `t4` block two of the numbers tried below, and `t4` also holds the highest position,
    // 9.
    addTable(u"T2"_s, std::nullopt, 4, 3);
    const CafeTable t4 = addTable(u"t4"_s, std::nullopt, 4, 9);
    await(tables.deactivate(t4.id)); // inactive tables count for names and positions
    events.clear();

    // The 5 counts the numbers tried, not the tables made. Starting at 1 these are T1 to T5; T2
    // and T4 are taken, the latter by `t4` in another letter case, which leaves three. Positions
    // go on from 9 and give 10, 11 and 12.
    const QList<CafeTable> created = await(tables.createMany(u" T "_s, 5, u" Hall "_s, 2, 1));
    EXPECT_EQ(namesOf(created), (QStringList{u"T1"_s, u"T3"_s, u"T5"_s}));
    QList<int> positions;
    for (const CafeTable& t : created) {
        positions << t.position;
        EXPECT_EQ(t.area, u"Hall"_s);
        EXPECT_EQ(t.seats, 2);
        EXPECT_EQ(await(tables.getById(t.id)), t);
    }
    EXPECT_EQ(positions, (QList<int>{10, 11, 12}));
    const QList<AuditLogEntry> audit = auditRows(u"table.create"_s);
    // Two entries come from the `addTable` calls and one from the whole batch.
    ASSERT_EQ(audit.size(), 3);
    EXPECT_EQ(audit.last().details, u"3 table(s) created (T1 … T5)"_s);
    // A batch covers several tables, so neither its audit entry nor its event names a single one.
    EXPECT_FALSE(audit.last().entityId.has_value());
    EXPECT_EQ(eventsOf(DataDomain::tables),
        (QList<DataChangeEvent>{{DataDomain::tables, u"table.create"_s, std::nullopt}}));
}

TEST_F(CafeTablesTest, QuickAddRefusalsAndNothingToAdd)
{
    addTable(u"T1"_s);
    addTable(u"T2"_s);
    const std::pair<int, QString> counts[] = {
        {0, u"Choose between 1 and 100 tables."_s},
        {101, u"Choose between 1 and 100 tables."_s},
    };
    for (const auto& [count, message] : counts) {
        EXPECT_EQ(failureOf(tables.createMany(u"T"_s, count, std::nullopt, 4, 1)), message);
    }
    EXPECT_EQ(
        failureOf(tables.createMany(u"T"_s, 1, std::nullopt, 100, 1)), u"Seats must be between 0 and 99."_s);
    // The prefix alone fits, but with the number 1 added the name has 41 characters. The limit
    // applies to the finished name.
    EXPECT_EQ(failureOf(tables.createMany(QString(40, u'x'), 1, std::nullopt, 4, 1)),
        u"A table name has at most 40 characters."_s);
    events.clear();
    const int audits = auditCount();
    // `t1` and `t2` exist as T1 and T2, so nothing is left to add. That is an empty result and no
    // error, and it writes neither an audit entry nor an event.
    EXPECT_TRUE(await(tables.createMany(u"t"_s, 2, std::nullopt, 4, 1)).isEmpty());
    EXPECT_EQ(auditCount(), audits);
    EXPECT_TRUE(eventsOf(DataDomain::tables).isEmpty());
    EXPECT_EQ(namesOf(await(tables.search(true, 1)).items), (QStringList{u"T1"_s, u"T2"_s}));
}

TEST_F(CafeTablesTest, AFailureInsideQuickAddRollsTheWholeCallBack)
{
    // T1 and T2 go in before T3 aborts, so the empty table below proves that they were taken back.
    exec(u"CREATE TEMP TRIGGER boom BEFORE INSERT ON cafe_tables WHEN NEW.name = 'T3' BEGIN "
         u"SELECT RAISE(ABORT, 'disk trouble'); END"_s);
    EXPECT_ANY_THROW(await(tables.createMany(u"T"_s, 5, std::nullopt, 4, 1)));
    exec(u"DROP TRIGGER boom"_s);
    EXPECT_TRUE(tableRows(u"cafe_tables"_s).isEmpty());
    EXPECT_TRUE(auditRows(u"table.create"_s).isEmpty());
    EXPECT_TRUE(eventsOf(DataDomain::tables).isEmpty());
}

TEST_F(CafeTablesTest, DeactivationIsRefusedWhileAnOrderIsOpen)
{
    const CafeTable t5 = addTable(u"T5"_s);
    // Each of the three statuses blocks deactivation on its own. The order is closed directly in
    // the database at the end of a round, so the next round tests only its own status.
    for (const QString& status : {u"open"_s, u"bill_requested"_s, u"billed"_s}) {
        const QString order = insertOrder({.tableId = t5.id, .status = status});
        EXPECT_EQ(failureOf(tables.deactivate(t5.id)), u"Table \"T5\" has an open order. Close it first."_s);
        exec(u"UPDATE orders SET status = 'closed' WHERE id = '"_s + order + u"'"_s);
    }
    EXPECT_TRUE(await(tables.getById(t5.id))->isActive);
    EXPECT_EQ(failureOf(tables.deactivate(t5.id)), QString());
    EXPECT_FALSE(await(tables.getById(t5.id))->isActive);
}

TEST_F(CafeTablesTest, TablesWithOrdersJoinTheOpenOrderOnly)
{
    // Tables `a` and `b` share position 1 and are named against their variables, so the expected
    // order c, b, a shows position first and name second.
    const CafeTable a = addTable(u"B"_s, std::nullopt, 4, 1);
    const CafeTable b = addTable(u"A"_s, std::nullopt, 4, 1);
    const CafeTable c = addTable(u"C"_s, std::nullopt, 4, 0);
    const CafeTable gone = addTable(u"Gone"_s, std::nullopt, 4, 0);
    await(tables.deactivate(gone.id));
    const Waiter sara = addWaiter(u"sara"_s, std::nullopt, u"Sara Ali"_s);
    // Two finished orders on the same table: joining them would repeat the table or show the wrong
    // order.
    insertOrder({.tableId = a.id, .status = u"closed"_s});
    insertOrder({.tableId = a.id, .status = u"cancelled"_s});
    const QString open = insertOrder({.tableId = a.id, .status = u"bill_requested"_s, .waiterId = sara.id});
    // Two lines with amounts 1.5 and 2 give an `itemCount` of 2 and a `unitCount` of 3.5.
    insertOrderItem(open, 1.5);
    insertOrderItem(open, 2);

    const QList<TableWithOrder> floor = await(tables.listTablesWithOrders());
    ASSERT_EQ(floor.size(), 3);
    EXPECT_EQ(floor[0].table, c);
    EXPECT_EQ(floor[1].table, b);
    EXPECT_EQ(floor[2].table, a);
    EXPECT_FALSE(floor[0].order.has_value());
    EXPECT_EQ(floor[0].status(), TableStatus::available);
    ASSERT_TRUE(floor[2].order.has_value());
    EXPECT_EQ(floor[2].order->id, open);
    EXPECT_EQ(floor[2].status(), TableStatus::billRequested);
    EXPECT_EQ(floor[2].order->waiterName, u"Sara Ali"_s);
    EXPECT_EQ(floor[2].order->tableName, u"B"_s);
    EXPECT_EQ(floor[2].order->itemCount, 2);
    EXPECT_DOUBLE_EQ(floor[2].order->unitCount, 3.5);
    // The floor list carries the counts only; the order lines are not loaded.
    EXPECT_TRUE(floor[2].order->items.isEmpty());

    EXPECT_EQ(await(tables.getTableWithOrder(a.id)), floor[2]);
    // A table asked for by id is found even when it is inactive, though the floor list leaves it
    // out.
    const std::optional<TableWithOrder> inactive = await(tables.getTableWithOrder(gone.id));
    ASSERT_TRUE(inactive.has_value());
    EXPECT_FALSE(inactive->table.isActive);
    EXPECT_FALSE(await(tables.getTableWithOrder(u"nope"_s)).has_value());
}

TEST_F(CafeTablesTest, SearchIsAnEscapedPrefixOfNameOrArea)
{
    // In a LIKE pattern `_` stands for any one character, so an unescaped `a_1` would also find
    // `ab1`. The third table matches by its area, not its name.
    addTable(u"a_1 window"_s, std::nullopt, 4, 2);
    addTable(u"ab1"_s, std::nullopt, 4, 1);
    addTable(u"x"_s, u"a_1 hall"_s, 4, 3);
    addTable(u"T1"_s, u"Terrace"_s, 4, 5);
    addTable(u"T2"_s, u"Terrace"_s, 4, 4);
    const CafeTable hidden = addTable(u"T3"_s, u"Terrace"_s, 4, 6);
    await(tables.deactivate(hidden.id));

    EXPECT_EQ(
        namesOf(await(tables.search(false, 1, u" a_1 "_s)).items), (QStringList{u"a_1 window"_s, u"x"_s}));
    // T2 comes first because its position is 4 and that of T1 is 5; the list is not sorted by
    // name.
    EXPECT_EQ(namesOf(await(tables.search(false, 1, u"terr"_s)).items), (QStringList{u"T2"_s, u"T1"_s}));
    EXPECT_EQ(
        namesOf(await(tables.search(true, 1, u"Terrace"_s)).items), (QStringList{u"T2"_s, u"T1"_s, u"T3"_s}));
    EXPECT_EQ(namesOf(await(tables.search(false, 1, u"100%"_s)).items), QStringList());
    // A blank term filters nothing: five of the six tables are active.
    const PagedResult<CafeTable> all = await(tables.search(false, 1, u"  "_s));
    EXPECT_EQ(all.total, 5);
    EXPECT_EQ(all.pageSize, 50);
}

TEST_F(CafeTablesTest, SearchPagesByFifty)
{
    // Page two starts after fifty rows and holds the last ten. T51 comes first because the batch
    // numbered the positions upwards; sorted as text, T6 would fall on this page instead.
    await(tables.createMany(u"T"_s, 60, std::nullopt, 4, 1));
    const PagedResult<CafeTable> second = await(tables.search(false, 2));
    EXPECT_EQ(second.total, 60);
    ASSERT_EQ(second.items.size(), 10);
    EXPECT_EQ(second.items.first().name, u"T51"_s);
}

TEST_F(CafeTablesTest, AreasAreDistinctActiveAndSortedWithoutCase)
{
    // Of these six, Hall appears twice, one has no area, one is blank and Roof belongs to an
    // inactive table. Two names are left.
    addTable(u"1"_s, u"terrace"_s);
    addTable(u"2"_s, u"Hall"_s);
    addTable(u"3"_s, u"Hall"_s);
    addTable(u"4"_s, std::nullopt);
    addTable(u"5"_s, u"   "_s);
    const CafeTable roof = addTable(u"6"_s, u"Roof"_s);
    await(tables.deactivate(roof.id));
    EXPECT_EQ(await(tables.listAreas()), (QStringList{u"Hall"_s, u"terrace"_s}));
}

TEST_F(CafeTablesTest, AreasStopAtOneHundred)
{
    // Each prefix is different, so the names A0-1, A1-1 and so on never clash and 105 distinct
    // areas exist. The list is cut at 100.
    for (int i = 0; i < 105; ++i) {
        await(tables.createMany(
            u"A"_s + QString::number(i) + u"-"_s, 1, u"Area "_s + QString::number(i), 4, 1));
    }
    EXPECT_EQ(await(tables.listAreas()).size(), 100);
}

} // namespace
} // namespace zavod
