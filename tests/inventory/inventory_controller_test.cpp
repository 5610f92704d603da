/*
 * Checks which stock movements the inventory controller shows for a tab, page, filter or change
 * event, and when it loads them again. The set-up stores two products, one of them with two
 * variants, and the tests add movements at chosen times, so the newest-first order is known
 * beforehand. Movements added through the fixture send no event, which lets a test tell a reload
 * from a list left alone. test::await() runs a single load to its end, while waitFor() waits for
 * work the controller started by itself.
 */
#include "core/formatting.h"
#include "inventory/inventory_text.h"
#include "inventory_fixture.h"
#include "support/database_gate.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class InventoryControllerTest : public test::InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        cola = addProduct(u"Cola"_s).id;
        tea = addProduct(u"Tea"_s).id;
        // With variants, Tea is offered as stock only through them, so a search without text finds
        // three items: Cola, Green and Black.
        green = addVariant(tea, u"Green"_s, 0);
        black = addVariant(tea, u"Black"_s, 0);
    }

    // Waiting for busy alone could end too early if the flag is still false just after open(), so
    // the categories are awaited first. That wait can end only when the database holds at least
    // one category.
    void openAndLoad()
    {
        controller().open();
        ASSERT_TRUE(test::waitFor([this] { return !controller().categories.value().isEmpty(); }));
        ASSERT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));
    }

    // Keeps the shown order, so comparing this list checks the sorting as well as the content.
    QStringList shownIds()
    {
        QStringList ids;
        for (const StockMovement& m : controller().journal.movements.value()) {
            ids << m.id;
        }
        return ids;
    }

    // Minutes after 09:00 UTC on the fixed day: at(90) is 10:30.
    QDateTime at(int minutes) const { return kStart.addSecs(minutes * 60); }

    const QDateTime kStart{QDate(2026, 3, 10), QTime(9, 0), Qt::UTC};
    QString cola;
    QString tea;
    QString green;
    QString black;
};

TEST_F(InventoryControllerTest, OpensOnTheMovementsTabWithTheCategoriesAndTheFirstPageUnfiltered)
{
    const QString first = addMovement(cola, u"in"_s, at(1));
    const QString second = addMovement(tea, u"sale"_s, at(2), green);
    EXPECT_EQ(controller().currentTab.value(), InventoryTab::movements);
    openAndLoad();
    // The sale at minute 2 comes before the entry at minute 1: newest first.
    EXPECT_EQ(shownIds(), (QStringList{second, first}));
    EXPECT_EQ(controller().journal.movementsTotal.value(), 2);
    EXPECT_EQ(controller().journal.movementsPage.value(), 1);
    EXPECT_EQ(controller().journal.productNames.value(),
        (QHash<QString, QString>{{cola, u"Cola"_s}, {tea, u"Tea"_s}}));
    // The first load is not counted as a refresh; the tick moves when data is reloaded after a
    // change.
    EXPECT_EQ(controller().actions.refreshTick.value(), 0);
    EXPECT_FALSE(controller().journal.hasMovementFilters());
}

TEST_F(InventoryControllerTest, AVariantFilterShowsThatVariantAndAProductFilterEveryMovementOfAPlainProduct)
{
    const QString colaIn = addMovement(cola, u"in"_s, at(1));
    const QString greenIn = addMovement(tea, u"in"_s, at(2), green);
    // Same product, other variant: the row that the filter on Green has to keep out.
    addMovement(tea, u"in"_s, at(3), black);
    const QString colaSale = addMovement(cola, u"sale"_s, at(4));
    openAndLoad();

    test::await(controller().journal.setMovementProductFilter(item(tea, green)));
    EXPECT_EQ(shownIds(), QStringList{greenIn});
    EXPECT_EQ(controller().journal.movements.value().first().variantName, u"Green"_s);
    // Replaces the filter on Green. Cola has no variants, so each of its movements matches,
    // whatever the type.
    test::await(controller().journal.setMovementProductFilter(item(cola)));
    EXPECT_EQ(shownIds(), (QStringList{colaSale, colaIn}));
    EXPECT_TRUE(controller().journal.hasMovementFilters());

    test::await(controller().journal.setMovementTypeFilter(u"sale"_s));
    EXPECT_EQ(shownIds(), QStringList{colaSale});
    test::await(controller().journal.clearMovementFilters());
    EXPECT_EQ(controller().journal.movementsTotal.value(), 4);
    EXPECT_FALSE(controller().journal.hasMovementFilters());
}

TEST_F(InventoryControllerTest, OneLocalDaySpansMidnightTo235959999)
{
    // Where that change applies, the day has only 23 hours, and midnight plus 24 hours would be
    // 01:00 of the next day. The end is therefore built from the date and a clock time.
    const QDate day(2026, 3, 8); // the day the clocks go forward in New York
    const QDateTime midnight = day.startOfDay(Qt::LocalTime);
    const QDateTime last(day, QTime(23, 59, 59, 999), Qt::LocalTime);
    // This movement and the last one lie one millisecond outside the day and must be left out,
    // while those exactly on the two limits are included.
    addMovement(cola, u"in"_s, midnight.addMSecs(-1));
    const QString firstOfDay = addMovement(cola, u"in"_s, midnight);
    const QString lastOfDay = addMovement(cola, u"in"_s, last);
    addMovement(cola, u"in"_s, last.addMSecs(1));
    openAndLoad();

    const MovementDateRange range = MovementDateRange::ofDays(day, day);
    EXPECT_EQ(range.start, startOfDay(midnight));
    EXPECT_EQ(range.end, endOfDay(midnight));
    test::await(controller().journal.setMovementDateRange(range));
    EXPECT_EQ(shownIds(), (QStringList{lastOfDay, firstOfDay}));
}

TEST_F(InventoryControllerTest, AMovementOfAProductRemovedSinceShowsAnEllipsis)
{
    addMovement(cola, u"in"_s, at(1));
    const Product gone = addProduct(u"Gone"_s);
    addMovement(gone.id, u"in"_s, at(2));
    test::await(DatabaseService::instance().run([id = gone.id](Connection& c) {
        c.execute(u"PRAGMA foreign_keys = OFF"_s);
        c.execute(u"DELETE FROM products WHERE id = ?"_s, {id});
        c.execute(u"PRAGMA foreign_keys = ON"_s);
    }));
    openAndLoad();
    const QList<StockMovement> shown = controller().journal.movements.value();
    ASSERT_EQ(shown.size(), 2);
    // Newest first, so shown[0] is the movement of the deleted product, whose name can no longer
    // be looked up.
    EXPECT_EQ(movementProductLabel(shown[0], controller().journal.productNames.value()), u"…"_s);
    EXPECT_EQ(movementProductLabel(shown[1], controller().journal.productNames.value()), u"Cola"_s);
}

TEST_F(InventoryControllerTest, ChoosingTheCurrentTabOrAFormTabLoadsNothing)
{
    openAndLoad();
    const QString later = addMovement(cola, u"in"_s, at(1)); // written without an event
    int busyRaised = 0;
    // The notifier runs when the flag rises and when it falls; adding its value counts only the
    // rises. It stays registered only as long as `watch` lives.
    const QPropertyNotifier watch
        = controller().busy.addNotifier([&] { busyRaised += controller().busy.value(); });

    test::await(controller().selectTab(InventoryTab::movements));
    test::await(controller().selectTab(InventoryTab::adjustment));
    test::await(controller().selectTab(InventoryTab::damage));
    EXPECT_EQ(controller().currentTab.value(), InventoryTab::damage);
    // Still empty although a movement is stored, which shows that none of the three choices loaded
    // the journal.
    EXPECT_TRUE(controller().journal.movements.value().isEmpty());

    test::await(controller().selectTab(InventoryTab::movements));
    EXPECT_EQ(shownIds(), QStringList{later});
    EXPECT_EQ(busyRaised, 3)
        << "the two form tabs raise the flag around nothing, the journal around its load";
}

TEST_F(InventoryControllerTest, ABurstOfStockEventsGivesOneReloadAfterTheLastAndOneTick)
{
    // A quiet time that no run outlasts, so the burst ends when the test flushes the bus and not
    // when a busy machine happens to pause between two events (or while writing the last one).
    bus().setDebounceInterval(std::chrono::hours(1));
    openAndLoad();
    int ticks = 0;
    const QPropertyNotifier watch = controller().actions.refreshTick.addNotifier([&] { ++ticks; });

    QString written;
    // Only the fifth round writes a movement, so a reload has to come after the last event to show
    // it.
    for (int i = 0; i < 5; ++i) {
        if (i == 4) {
            written = addMovement(cola, u"in"_s, at(i));
        }
        emitDataChange(DataDomain::stock, u"stock.adjust"_s, cola);
        test::drainEvents();
    }
    EXPECT_EQ(ticks, 0) << "nothing reloads while the burst goes on";
    EXPECT_TRUE(shownIds().isEmpty());

    bus().flush();
    ASSERT_TRUE(test::waitFor([&] { return shownIds() == QStringList{written}; }));
    // Gives a second reload the chance to raise the tick, so that the count of one means
    // something.
    test::drainEvents();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(controller().actions.refreshTick.value(), 1);
}

TEST_F(InventoryControllerTest, AFilterChangeGoesToPageOneAndAReloadKeepsThePage)
{
    // Even numbers become sales and odd ones "in", 60 of each. With 50 to a page, the third page
    // holds the remaining 20.
    for (int i = 0; i < 120; ++i) {
        addMovement(cola, i % 2 ? u"in"_s : u"sale"_s, at(i));
    }
    openAndLoad();
    test::await(controller().journal.goToMovementsPage(3));
    EXPECT_EQ(controller().journal.movementsPage.value(), 3);
    EXPECT_EQ(controller().journal.movements.value().size(), 20);

    // Called directly, without an event, so the test depends on no quiet time.
    test::await(controller().reloadOnChange());
    EXPECT_EQ(controller().journal.movementsPage.value(), 3);
    EXPECT_EQ(controller().actions.refreshTick.value(), 1);

    test::await(controller().journal.setMovementTypeFilter(u"in"_s));
    EXPECT_EQ(controller().journal.movementsPage.value(), 1);
    EXPECT_EQ(controller().journal.movementsTotal.value(), 60);
}

TEST_F(InventoryControllerTest, OnlyTheNewestMovementRequestIsShown)
{
    // 160 movements fill three pages of 50 and leave 10 for page 4, so the size alone tells page 4
    // from page 2.
    for (int i = 0; i < 160; ++i) {
        addMovement(cola, u"in"_s, at(i));
    }
    openAndLoad();
    // Records each page number as it is set, so page 2 would be caught even if page 4 replaced it
    // at once.
    QList<int> pagesShown;
    const QPropertyNotifier watch = controller().journal.movementsPage.addNotifier(
        [&] { pagesShown << controller().journal.movementsPage.value(); });
    // The database thread is held until both requests are out, so the older answer cannot come
    // back before the newer request is made.
    test::DatabaseGate gate;
    // A QCoro task starts running when it is called, not when it is awaited, so both requests are
    // out in this order before the gate opens.
    QCoro::Task<> older = controller().journal.goToMovementsPage(2);
    QCoro::Task<> newer = controller().journal.goToMovementsPage(4);
    gate.open();
    // The older request must come to an end too, although its answer is not shown.
    test::await(std::move(older));
    test::await(std::move(newer));
    EXPECT_EQ(pagesShown, QList<int>{4});
    EXPECT_EQ(controller().journal.movements.value().size(), 10);
}

TEST_F(InventoryControllerTest, SearchingStockItemsGivesActiveMatchesByTheTrimmedText)
{
    QStringList names;
    // Without its spaces the text is "t", which matches Tea and not Cola. The variants come back
    // in the order of their names.
    for (const StockItem& found : test::await(controller().actions.searchStockItems(u"  t "_s))) {
        names << found.displayName();
    }
    EXPECT_EQ(names, (QStringList{u"Tea — Black"_s, u"Tea — Green"_s}));
    EXPECT_EQ(test::await(controller().actions.searchStockItems(u""_s)).size(), 3);
}

} // namespace
} // namespace zavod
