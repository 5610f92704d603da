/*
 * Runs the low-stock tab of the inventory controller against a fresh database and checks which
 * rows it lists, how paging and search move, and how the last supplier of a row is filled in. Rows
 * are written straight to the tables without events, so the controller learns of a change only
 * when a test loads a page or calls reloadOnChange itself. The usual order is to seed, open the
 * controller, await the tab and then read its properties. Two tests watch properties through
 * notifiers, since there the order of the updates matters and not just the final state.
 */
#include "core/clock.h"
#include "core/translations.h"
#include "inventory/inventory_text.h"
#include "inventory_fixture.h"
#include "support/database_gate.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using Suppliers = QHash<QString, std::optional<QString>>;

class LowStockControllerTest : public test::InventoryTest {
protected:
    // open() starts work that nothing here awaits, so the wait on busy lets it settle before the
    // tab is chosen. The return type has to be void, because a gtest ASSERT returns from the
    // function it stands in.
    void openOnLowStock()
    {
        controller().open();
        ASSERT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));
        test::await(controller().selectTab(InventoryTab::lowStock));
    }

    QStringList shownNames()
    {
        QStringList names;
        for (const StockItem& item : controller().lowStock.lowStockItems.value()) {
            names << item.displayName();
        }
        return names;
    }

    // A product row has the product id as its key, a variant row "productId|variantId".
    QStringList shownKeys()
    {
        QStringList keys;
        for (const StockItem& item : controller().lowStock.lowStockItems.value()) {
            keys << item.key();
        }
        return keys;
    }

    // `count` products at stock 0 and threshold 1, named "<prefix> 01" and on.
    QStringList addLow(int count, const QString& prefix)
    {
        QStringList ids;
        for (int i = 1; i <= count; ++i) {
            // Two digits make name order equal number order: unpadded, "Low 10" would sort before
            // "Low 2". Rows of equal stock are listed by name, so ids[0] to ids[49] are page 1.
            ids << addPriced(prefix + u' ' + QString::number(i).rightJustified(2, u'0'), 0, 0, 0, 1);
        }
        return ids;
    }
};

// The order is by stock, then by name: Owed -2, Bananas and Empty 0, Black 2, Mint 3, At level 5.
// Tea's variants are held to Tea's level of 3, so Green at 4 is left out, and Tea has no row of
// its own.
TEST_F(LowStockControllerTest, ListsActiveItemsAtOrUnderTheirLevelLowestFirst)
{
    addPriced(u"At level"_s, 0, 0, 5, 5);
    addPriced(u"Above level"_s, 0, 0, 5.5, 5);
    const QString tea = addPriced(u"Tea"_s, 0, 0, 0, 3);
    const QString mint = addVariant(tea, u"Mint"_s, 3);
    const QString black = addVariant(tea, u"Black"_s, 2);
    addVariant(tea, u"Green"_s, 4);
    // At stock 0 this variant is under the level; being inactive is what keeps it out.
    addVariant(tea, u"Dropped"_s, 0, false);
    // Stock 0 with level 0 counts as low. Empty is added before Bananas, so the order of writing
    // cannot pass for name order.
    addPriced(u"Empty"_s, 0, 0, 0, 0);
    addPriced(u"Bananas"_s, 0, 0, 0, 0);
    const QString owed = addPriced(u"Owed"_s, 0, 0, -2, 0);
    setProductColumns(addPriced(u"Retired"_s, 0, 0, 0, 5), {{u"is_active"_s, 0}});

    openOnLowStock();
    EXPECT_EQ(shownNames(),
        (QStringList{u"Owed"_s, u"Bananas"_s, u"Empty"_s, u"Tea — Black"_s, u"Tea — Mint"_s, u"At level"_s}));
    EXPECT_EQ(shownKeys().mid(3, 2), (QStringList{tea + u'|' + black, tea + u'|' + mint}));
    EXPECT_EQ(controller().lowStock.lowStockTotal.value(), 6);
    EXPECT_EQ(controller().lowStock.lowStockItems.value().first().key(), owed);
}

// An item exactly at its level is listed as low but has no shortfall. In doubles 3 - 2.9 is
// 0.10000000000000009, so the exact match with 0.1 needs a rounded result.
TEST_F(LowStockControllerTest, TheShortfallIsWhatIsMissingToTheLevel)
{
    struct Case {
        double stock;
        double threshold;
        std::optional<double> shortfall;
    };
    const Case cases[] = {{5, 5, std::nullopt}, {0, 0, std::nullopt}, {-2, 0, 2.0}, {1, 3, 2.0},
        {2.9, 3, 0.1}, {0.5, 0.25, std::nullopt}};
    for (const Case& c : cases) {
        StockItem item;
        item.stockQty = c.stock;
        item.lowStockThreshold = c.threshold;
        EXPECT_EQ(lowStockShortfall(item), c.shortfall) << c.stock << " of " << c.threshold;
    }
}

// 55 rows make a page of 50 and one of 5. With 45 left there is one page, so asking for page 2 has
// to land on page 1 instead of showing an empty list.
TEST_F(LowStockControllerTest, APagePastTheEndShowsTheLastPage)
{
    const QStringList ids = addLow(55, u"Low"_s);
    openOnLowStock();
    test::await(controller().lowStock.goToLowStockPage(2));
    EXPECT_EQ(controller().lowStock.lowStockItems.value().size(), 5);
    // Ten come back above their level without an event; the page shown is now past the end.
    for (int i = 0; i < 10; ++i) {
        setProductColumns(ids[i], {{u"stock_qty"_s, 9}});
    }
    test::await(controller().lowStock.goToLowStockPage(2));
    EXPECT_EQ(controller().lowStock.lowStockPage.value(), 1);
    EXPECT_EQ(controller().lowStock.lowStockTotal.value(), 45);
    EXPECT_EQ(controller().lowStock.lowStockItems.value().size(), 45);
}

// The property keeps the text as typed, so the search field does not change under the user; the
// spaces are dropped for the query only. Lower-case "rice" finds "Rice".
TEST_F(LowStockControllerTest, TheSearchIsTrimmedAndStartsAtPageOne)
{
    addLow(55, u"Low"_s);
    addLow(3, u"Rice"_s);
    openOnLowStock();
    test::await(controller().lowStock.goToLowStockPage(2));
    test::await(controller().lowStock.setLowStockSearch(u"  rice "_s));
    EXPECT_EQ(controller().lowStock.lowStockSearch.value(), u"  rice "_s);
    EXPECT_EQ(controller().lowStock.lowStockPage.value(), 1);
    EXPECT_EQ(shownNames(), (QStringList{u"Rice 01"_s, u"Rice 02"_s, u"Rice 03"_s}));
}

TEST_F(LowStockControllerTest, SuppliersArriveOneRowAfterAnotherWhileTheRowsArePending)
{
    const QString alpha = addSupplier(u"Alpha"_s);
    const QStringList ids = addLow(3, u"Low"_s);
    addPurchase(alpha, Clock::current().now().addDays(-2), {{ids[1], std::nullopt}});
    // Opened by hand and not through openOnLowStock, because the notifiers must be in place before
    // the tab is chosen.
    controller().open();
    ASSERT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));

    QList<Suppliers> seen;
    // Each change of the map adds a snapshot to `seen`. A QPropertyNotifier unsubscribes when it
    // is destroyed, so both are held in named variables.
    const QPropertyNotifier mapWatch = controller().lowStock.lastSuppliers.addNotifier(
        [&] { seen << controller().lowStock.lastSuppliers.value(); });
    // The made-up entry makes the isEmpty check fail if the rows notifier never runs.
    Suppliers whenRowsCame{{u"x"_s, std::nullopt}};
    const QPropertyNotifier rowsWatch = controller().lowStock.lowStockItems.addNotifier(
        [&] { whenRowsCame = controller().lowStock.lastSuppliers.value(); });
    test::await(controller().selectTab(InventoryTab::lowStock));

    EXPECT_TRUE(whenRowsCame.isEmpty()) << "every row is pending when the rows are shown";
    // A row that was looked up without finding a supplier has an entry holding nullopt; a pending
    // row has no entry at all.
    const Suppliers all{{ids[0], std::nullopt}, {ids[1], u"Alpha"_s}, {ids[2], std::nullopt}};
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], (Suppliers{{ids[0], std::nullopt}}));
    EXPECT_EQ(seen[1], (Suppliers{{ids[0], std::nullopt}, {ids[1], u"Alpha"_s}}));
    EXPECT_EQ(seen[2], all);

    // Known rows are not asked again: another page load leaves the map alone.
    test::await(controller().lowStock.goToLowStockPage(1));
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(LowStockControllerTest, AChangeEventForgetsTheSuppliersSoANewPurchaseShows)
{
    const QString alpha = addSupplier(u"Alpha"_s);
    const QString beta = addSupplier(u"Beta"_s);
    const QString low = addLow(1, u"Low"_s).first();
    addPurchase(alpha, Clock::current().now().addDays(-9), {{low, std::nullopt}});
    openOnLowStock();
    EXPECT_EQ(controller().lowStock.lastSuppliers.value(), (Suppliers{{low, u"Alpha"_s}}));

    // Beta's purchase is the newer one, 1 day old against 9, yet a page load keeps Alpha because
    // the row already has an entry. Only the reload empties the map and makes the lookup run
    // again.
    addPurchase(beta, Clock::current().now().addDays(-1), {{low, std::nullopt}});
    test::await(controller().lowStock.goToLowStockPage(1));
    EXPECT_EQ(controller().lowStock.lastSuppliers.value(), (Suppliers{{low, u"Alpha"_s}}))
        << "asked once per row";
    test::await(controller().reloadOnChange());
    EXPECT_EQ(controller().lowStock.lastSuppliers.value(), (Suppliers{{low, u"Beta"_s}}));
}

TEST_F(LowStockControllerTest, AFailedLookupLeavesTheRemainingRowsPending)
{
    const QStringList first = addLow(1, u"A"_s);
    openOnLowStock();
    ASSERT_EQ(controller().lowStock.lastSuppliers.value().size(), 1);
    const QStringList later = addLow(2, u"B"_s);
    // The list itself is still read after the rename; just the supplier lookup fails. It stops at
    // the first of the two new rows, which is why one notification is expected and not two.
    rows(u"ALTER TABLE suppliers RENAME TO suppliers_gone"_s);
    clearNotifications();

    {
        const test::ScopedLogCapture log; // the failure is logged as unexpected
        test::await(controller().lowStock.goToLowStockPage(1));
    }
    EXPECT_EQ(shownKeys(), (QStringList{first[0], later[0], later[1]}));
    EXPECT_EQ(controller().lowStock.lastSuppliers.value(), (Suppliers{{first[0], std::nullopt}}));
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().kind, NotificationKind::error);
    EXPECT_EQ(notifications().first().title, trKey(u"inventory.notify.lowStock"_s));
}

// A change-event reload asks for the page last asked for, not the page on show, and wins over the
// request that was out: the user stays on the page chosen, and the suppliers the reload emptied are
// read again for that page's rows only.
TEST_F(LowStockControllerTest, AReloadBegunWhileAPageIsOutAsksForThatPageAndWins)
{
    const QStringList ids = addLow(60, u"Low"_s);
    openOnLowStock();
    QList<int> pagesShown;
    const QPropertyNotifier watch = controller().lowStock.lowStockPage.addNotifier(
        [&] { pagesShown << controller().lowStock.lowStockPage.value(); });
    // The database thread is held until both requests are out, so the older answer cannot come
    // back before the newer request is made.
    test::DatabaseGate gate;
    // A QCoro::Task starts running when it is called, not when it is awaited, so this request is
    // out before the reload on the next line begins.
    QCoro::Task<> older = controller().lowStock.goToLowStockPage(2);
    QCoro::Task<> newer = controller().reloadOnChange();
    gate.open();
    test::await(std::move(older));
    test::await(std::move(newer));
    // The older answer also arrives but must be dropped; if it were shown too, the list would hold
    // two entries.
    EXPECT_EQ(pagesShown, QList<int>{2}) << "one answer shown: the reload's";
    EXPECT_EQ(controller().lowStock.lowStockPage.value(), 2);
    EXPECT_EQ(controller().lowStock.lowStockItems.value().size(), 10);
    const Suppliers known = controller().lowStock.lastSuppliers.value();
    EXPECT_EQ(known.size(), 10);
    for (const QString& id : ids.mid(0, 50)) {
        EXPECT_FALSE(known.contains(id)) << "a row of page 1, emptied by the reload";
    }
}

} // namespace
} // namespace zavod
