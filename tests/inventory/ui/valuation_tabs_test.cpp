/*
 * Checks what the valuation and low-stock tabs put on screen for known stock: card layout,
 * figures, column widths, icons and the texts that stand in for missing values. Some tests go
 * through the page, which makes the controller load the data; others build a widget directly to
 * fix its width or to see it before a load. The widgets read the controller's properties, so a
 * test can also change a property and wait for the text to follow.
 */
#include "core/clock.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/glyph_view.h"
#include "core/ui/stat_card.h"
#include "core/ui/stat_card_grid.h"
#include "inventory/ui/category_valuation_table.h"
#include "inventory/ui/inventory_page.h"
#include "inventory/ui/inventory_tab_button.h"
#include "inventory/ui/inventory_tab_strip.h"
#include "inventory/ui/low_stock_tab.h"
#include "inventory/ui/stock_valuation_tab.h"
#include "inventory_ui_fixture.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ValuationTabsTest : public test::InventoryUiTest {
protected:
    void SetUp() override
    {
        InventoryUiTest::SetUp();
        signInAsOwner();
    }

    // The wait is checked with EXPECT because an ASSERT cannot be used in a function that returns
    // a value. Callers test the result, which is null when the body has another class.
    template <typename Tab> Tab* choose(InventoryPage* page, InventoryTab tab)
    {
        page->tabStrip()->button(tab)->click();
        EXPECT_TRUE(test::waitFor([&] { return page->shownTab() == tab && !controller().busy.value(); }));
        test::drainEvents();
        return qobject_cast<Tab*>(page->body());
    }
};

TEST_F(ValuationTabsTest, CardsSitFourARowAbove900PixelsAndTwoAtOrBelow)
{
    struct Case {
        int width;
        int columns;
    };
    // 901 and 900 stand on the two sides of the limit, so moving it by one pixel fails a case.
    const Case cases[] = {{1200, 4}, {901, 4}, {900, 2}, {600, 2}};
    auto* tab = new StockValuationTab(controller(), window());
    tab->show();
    StatCardGrid* grid = tab->cardGrid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        grid->resize(c.width, grid->heightForWidth(c.width));
        // The gaps between the columns come off the width before it is shared out, rounded down to
        // whole pixels. Four cards then have 4 / 4 = 1 distinct top edge in the wide layout and 4
        // / 2 = 2 in the narrow one.
        const int cardWidth = (c.width - (c.columns - 1) * StatCardGrid::kGap) / c.columns;
        QSet<int> tops;
        for (StatCard* card : grid->cards()) {
            EXPECT_EQ(card->width(), cardWidth);
            tops.insert(card->y());
        }
        EXPECT_EQ(tops.size(), 4 / c.columns);
        EXPECT_EQ(grid->cards()[1]->x() - grid->cards()[0]->x(), cardWidth + StatCardGrid::kGap);
    }
}

TEST_F(ValuationTabsTest, EveryCardShowsADashBeforeTheFirstLoadThenTheFigures)
{
    const QString drinks = addCategory(u"Drinks"_s);
    setCategory(addPriced(u"Cola"_s, 150, 250, 2), drinks);
    InventoryPage* page = showPage();
    // Built before the valuation tab is chosen, so the controller has no totals yet. That state
    // must look different from an empty stock: dashes, and no empty-state view.
    auto* early = new StockValuationTab(controller(), window());
    for (StatCard* card : early->cardGrid()->cards()) {
        EXPECT_EQ(card->value(), u"\u2014"_s);
    }
    EXPECT_FALSE(early->emptyState()->isVisibleTo(early));
    delete early;

    auto* tab = choose<StockValuationTab>(page, InventoryTab::valuation);
    ASSERT_TRUE(tab);
    // Two pieces at 150 cost 300 and at 250 sell for 500, which leaves a profit of 200.
    EXPECT_EQ(tab->costCard()->value(), formatMoney(300));
    EXPECT_EQ(tab->retailCard()->value(), formatMoney(500));
    EXPECT_EQ(tab->profitCard()->value(), formatMoney(200));
    EXPECT_EQ(tab->unitsCard()->value(), u"2"_s);
    CategoryValuationTable* table = tab->categoryTable();
    ASSERT_TRUE(table);
    // Row 0 is the header, so the single category stands in row 1.
    EXPECT_EQ(table->cells().size(), 2);
    EXPECT_EQ(table->cellText(1, 0), u"Drinks"_s);
    EXPECT_EQ(table->cellText(1, 5), formatMoney(200));
    EXPECT_FALSE(tab->emptyState()->isVisibleTo(tab));
}

TEST_F(ValuationTabsTest, WithoutActiveStockTheCardsShowZeroAndTheCategoriesTheEmptyState)
{
    InventoryPage* page = showPage();
    auto* tab = choose<StockValuationTab>(page, InventoryTab::valuation);
    ASSERT_TRUE(tab);
    // A finished load without products gives zeros, not the dashes of a load still to come, and no
    // table is created.
    EXPECT_EQ(tab->costCard()->value(), formatMoney(0));
    EXPECT_EQ(tab->unitsCard()->value(), u"0"_s);
    EXPECT_FALSE(tab->categoryTable());
    EXPECT_TRUE(tab->emptyState()->isVisibleTo(tab));
    EXPECT_EQ(tab->emptyState()->title(), trKey(u"inventory.valuation.emptyTitle"_s));
}

TEST_F(ValuationTabsTest, TheCategoryColumnsShareTheWidth322333AndTheUncategorizedHaveTheirName)
{
    const QList<CategoryStockValue> rows{{std::nullopt, std::nullopt, {1, 2.5, 10, 30}}};
    auto* table = new CategoryValuationTable(rows, window());
    table->resize(1000, table->sizeHint().height());
    table->show();
    test::drainEvents();
    EXPECT_EQ(table->cellText(1, 0), trKey(u"inventory.valuation.uncategorized"_s));
    EXPECT_EQ(table->cellText(1, 2), u"2.5"_s);
    for (int row = 0; row < 2; ++row) {
        const QList<QWidget*> cells = table->cells().at(row);
        // The first column has 3 shares, so a third of its width is one share, whatever the table
        // keeps for margins. Widths are whole pixels, hence the tolerance of 2. The header and the
        // data row are both measured so that they stay aligned.
        const double unit = cells[0]->width() / 3.0;
        for (int column = 1; column < 6; ++column) {
            EXPECT_NEAR(cells[column]->width(), unit * CategoryValuationTable::kShares.at(column), 2.0)
                << "row " << row << " column " << column;
        }
    }
}

TEST_F(ValuationTabsTest, LowStockRowsShowTheirIconShortfallAndReorderHint)
{
    const QString alpha = addSupplier(u"Alpha Foods"_s);
    const QString empty = addPriced(u"Empty"_s, 0, 0, 0, 0);
    addPriced(u"Owed"_s, 0, 0, -2, 0);
    const QString low = addPriced(u"Low"_s, 0, 0, 1, 3);
    setProductColumns(low, {{u"barcode"_s, u"6221000000017"_s}});
    addPurchase(alpha, Clock::current().now().addDays(-1), {{low, std::nullopt}});
    InventoryPage* page = showPage();
    auto* tab = choose<LowStockTab>(page, InventoryTab::lowStock);
    ASSERT_TRUE(tab);
    // The supplier names arrive after the rows. A product without a supplier gets an entry too, so
    // three entries mean that the lookup is complete.
    ASSERT_TRUE(test::waitFor([&] { return controller().lowStock.lastSuppliers.value().size() == 3; }));
    test::drainEvents();
    AppDataTable* table = tab->table();
    ASSERT_EQ(table->rowCount(), 3);

    struct Case {
        const char* name;
        QString barcode;
        QString shortfall;
        QString reorderFrom;
    };
    // The rows run from the lowest stock up: -2, 0, 1. The shortfall is the minimum less the
    // stock, 0 + 2 = 2 for Owed and 3 - 1 = 2 for Low, while the 0 of Empty is shown as a dash.
    const Case cases[] = {
        {"Owed", u"\u2014"_s, u"2"_s, trKey(u"inventory.lowStock.noPriorSupplier"_s)},
        {"Empty", u"\u2014"_s, u"\u2014"_s, trKey(u"inventory.lowStock.noPriorSupplier"_s)},
        {"Low", u"6221000000017"_s, u"2"_s, u"Alpha Foods"_s},
    };
    for (int row = 0; row < 3; ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table->cellText(row, 0), QString::fromLatin1(c.name));
        EXPECT_EQ(table->cellText(row, 1), c.barcode);
        EXPECT_EQ(table->cellText(row, 4), c.shortfall);
        EXPECT_EQ(table->cellText(row, 5), c.reorderFrom);
    }
    // Stock of zero or below gets the out-of-stock icon, here Owed and Empty; Low still has 1.
    EXPECT_EQ(table->findChildren<GlyphView*>(u"outOfStockIcon"_s).size(), 2);
    EXPECT_EQ(table->findChildren<GlyphView*>(u"lowStockIcon"_s).size(), 1);

    // A row whose supplier is not known yet shows the pending mark.
    QHash<QString, std::optional<QString>> known = controller().lowStock.lastSuppliers.value();
    // A missing entry means not known yet, while an entry without a value means no supplier. The
    // changed copy is assigned as a whole so that the table is notified.
    known.remove(empty);
    controller().lowStock.lastSuppliers = known;
    ASSERT_TRUE(test::waitFor([&] { return table->cellText(1, 5) == u"\u2026"_s; }));
    EXPECT_EQ(table->cellText(0, 5), trKey(u"inventory.lowStock.noPriorSupplier"_s));
}

} // namespace
} // namespace zavod
