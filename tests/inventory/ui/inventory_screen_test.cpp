/*
 * Drives the inventory screen through its widgets and checks which body each tab shows, what the
 * movements table and its filter bar display, and the texts and colours of chips and signed
 * quantities. Tests that check rows store products and movements first and then call showPage(),
 * which reads them in its first load. Clicks and controller changes take effect later, so the
 * tests await or poll them before they look at a widget. The chip and quantity tests build their
 * widgets directly and need no page, only the active theme.
 */
#include "core/formatting.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/theme.h"
#include "inventory/ui/damage_write_off_form.h"
#include "inventory/ui/inventory_action_panel.h"
#include "inventory/ui/inventory_page.h"
#include "inventory/ui/inventory_permission_banner.h"
#include "inventory/ui/inventory_tab_button.h"
#include "inventory/ui/inventory_tab_strip.h"
#include "inventory/ui/low_stock_tab.h"
#include "inventory/ui/movement_type_chip.h"
#include "inventory/ui/movements_filter_bar.h"
#include "inventory/ui/movements_tab.h"
#include "inventory/ui/signed_qty_text.h"
#include "inventory/ui/stock_adjustment_form.h"
#include "inventory/ui/stock_count_tab.h"
#include "inventory/ui/stock_transfer_form.h"
#include "inventory/ui/stock_valuation_tab.h"
#include "inventory_ui_fixture.h"

#include <QComboBox>
#include <QTableView>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class InventoryScreenTest : public test::InventoryUiTest {
protected:
    // Every test starts as an owner, for whom the permission banner stays hidden. The one test
    // about cashiers signs in again while its form is already open.
    void SetUp() override
    {
        InventoryUiTest::SetUp();
        signInAsOwner();
    }

    // Returns once the page reports the tab as shown and the controller is idle; the last drain
    // lets queued widget updates run. A fatal assertion leaves only this function, so after a
    // timeout the calling test goes on with whatever body is there. That is why callers check the
    // type of page->body() themselves.
    void choose(InventoryPage* page, InventoryTab tab)
    {
        page->tabStrip()->button(tab)->click();
        ASSERT_TRUE(test::waitFor([&] { return page->shownTab() == tab && !controller().busy.value(); }));
        test::drainEvents();
    }

    // Null while another tab's body is shown, because the cast fails for any other type.
    MovementsTab* movementsTab(InventoryPage* page) { return qobject_cast<MovementsTab*>(page->body()); }
};

TEST_F(InventoryScreenTest, TheStripShowsTheSevenTabsInOrderAndEachTabBuildsItsOwnBody)
{
    InventoryPage* page = showPage();
    QStringList labels;
    for (InventoryTab tab : InventoryTabStrip::tabs()) {
        labels << page->tabStrip()->button(tab)->text();
    }
    EXPECT_EQ(labels,
        (QStringList{u"Movements"_s, u"Adjustment"_s, u"Transfer"_s, u"Damage"_s, u"Stock count"_s,
            u"Valuation"_s, u"Low stock"_s}));
    // Opened without arguments, the page starts on the movements tab.
    EXPECT_TRUE(page->tabStrip()->button(InventoryTab::movements)->isChecked());
    ASSERT_TRUE(movementsTab(page));

    choose(page, InventoryTab::adjustment);
    EXPECT_TRUE(qobject_cast<StockAdjustmentForm*>(page->body()));
    EXPECT_TRUE(page->tabStrip()->button(InventoryTab::adjustment)->isChecked());
    EXPECT_FALSE(page->tabStrip()->button(InventoryTab::movements)->isChecked());
    choose(page, InventoryTab::transfer);
    EXPECT_TRUE(qobject_cast<StockTransferForm*>(page->body()));
    choose(page, InventoryTab::damage);
    EXPECT_TRUE(qobject_cast<DamageWriteOffForm*>(page->body()));
    choose(page, InventoryTab::audit);
    EXPECT_TRUE(qobject_cast<StockCountTab*>(page->body()));
    choose(page, InventoryTab::valuation);
    EXPECT_TRUE(qobject_cast<StockValuationTab*>(page->body()));
    choose(page, InventoryTab::lowStock);
    EXPECT_TRUE(qobject_cast<LowStockTab*>(page->body()));
    choose(page, InventoryTab::movements);
    EXPECT_TRUE(movementsTab(page));
}

TEST_F(InventoryScreenTest, TheMovementsTableShowsOneRowPerMovementWithItsChipSignedQuantityAndProduct)
{
    const QString cola = addProduct(u"Cola"_s, 10).id;
    const QString tea = addProduct(u"Tea"_s).id;
    const QString green = addVariant(tea, u"Green"_s, 3);
    const QDateTime start(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);
    addMovement(cola, u"sale"_s, start);
    addMovement(tea, u"purchase"_s, start.addSecs(60), green);
    const QString counted = addMovement(cola, u"adjustment"_s, start.addSecs(120));
    // The helper call takes no quantity, so the adjustment's row is rewritten in the database.
    // This has to happen before showPage(), as the table shows what the first load reads.
    test::await(DatabaseService::instance().run([counted](Connection& c) {
        c.update(u"stock_movements"_s,
            {{u"qty"_s, -2.5}, {u"stock_after"_s, 7.5}, {u"reason"_s, u"Shelf count"_s}}, u"id = ?"_s,
            {counted});
    }));
    InventoryPage* page = showPage();
    AppDataTable* table = movementsTab(page)->table();
    ASSERT_EQ(table->rowCount(), 3);
    // Rows run from newest to oldest: row 0 is the adjustment at 09:02 and row 2 the sale at
    // 09:00. Column 4 is the stock after the movement, 7.5 for the rewritten row.
    EXPECT_EQ(table->cellText(0, 0), formatDateTime(start.addSecs(120)));
    EXPECT_EQ(table->cellText(0, 4), u"7.5"_s);
    EXPECT_EQ(table->cellText(2, 4), u"1"_s);

    QStringList chips;
    for (MovementTypeChip* chip : table->findChildren<MovementTypeChip*>()) {
        chips << chip->label();
    }
    // findChildren() answers in the order of the widget tree, which need not be the row order, so
    // each list is sorted and compared without regard to rows.
    chips.sort();
    EXPECT_EQ(chips, (QStringList{u"Adjustment"_s, u"Purchase"_s, u"Sale"_s}));
    QStringList quantities;
    for (SignedQtyText* qty : table->findChildren<SignedQtyText*>()) {
        quantities << qty->text();
    }
    quantities.sort();
    // The sign follows the stored quantity and not the type: the sale was stored with a quantity
    // of 1 and so reads +1. In the sorted list "+" comes before "-" by character code.
    EXPECT_EQ(quantities, (QStringList{ltrIsolate(u"+1"_s), ltrIsolate(u"+1"_s), ltrIsolate(u"-2.5"_s)}));
    QStringList texts;
    for (AutoDirectionText* text : table->findChildren<AutoDirectionText*>()) {
        texts << text->text();
    }
    texts.sort();
    // Three rows give two texts each, the product and the reason. The two movements without a
    // reason show a dash, which sorts after the Latin letters, and a variant's name follows its
    // product's.
    EXPECT_EQ(texts, (QStringList{u"Cola"_s, u"Cola"_s, u"Shelf count"_s, u"Tea — Green"_s, u"—"_s, u"—"_s}));
}

TEST_F(InventoryScreenTest, TheFilterBarShowsEachFilterAndOffersToClearThemOnlyWhileOneIsSet)
{
    const QString cola = addProduct(u"Cola"_s, 10).id;
    addMovement(cola, u"sale"_s, QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
    InventoryPage* page = showPage();
    MovementsFilterBar* bar = movementsTab(page)->filterBar();
    // Entry 0 stands for no filter and the eight movement types follow it, which makes nine.
    EXPECT_EQ(bar->typeChoice()->count(), 9);
    EXPECT_EQ(bar->typeChoice()->currentText(), u"All types"_s);
    EXPECT_EQ(bar->typeChoice()->itemText(8), u"Return"_s);
    EXPECT_EQ(bar->itemButton()->text(), u"Any product"_s);
    EXPECT_EQ(bar->dateButton()->text(), u"Any date"_s);
    EXPECT_FALSE(bar->clearButton()->isEnabled());

    // The filters are set on the controller and not through the bar, which shows that the bar
    // follows the controller's state. Each call is awaited so that one reload has ended before the
    // next begins.
    test::await(controller().journal.setMovementTypeFilter(u"damage"_s));
    test::await(controller().journal.setMovementProductFilter(item(cola)));
    test::await(controller().journal.setMovementDateRange(
        MovementDateRange::ofDays(QDate(2026, 3, 1), QDate(2026, 3, 31))));
    test::drainEvents();
    EXPECT_EQ(bar->typeChoice()->currentText(), u"Damage"_s);
    EXPECT_EQ(bar->itemButton()->text(), u"Cola"_s);
    EXPECT_EQ(bar->dateButton()->text(), ltrIsolate(u"01/03/2026 \u2013 31/03/2026"_s));
    EXPECT_TRUE(bar->clearButton()->isEnabled());
    // The only movement is a sale, so the damage filter leaves no row even though the product and
    // the dates match.
    EXPECT_EQ(movementsTab(page)->table()->rowCount(), 0);

    bar->clearButton()->click();
    // The row's return shows that the filters were dropped and the list was loaded again; only
    // then are the bar's texts read.
    ASSERT_TRUE(test::waitFor([&] { return movementsTab(page)->table()->rowCount() == 1; }));
    EXPECT_EQ(bar->typeChoice()->currentText(), u"All types"_s);
    EXPECT_EQ(bar->itemButton()->text(), u"Any product"_s);
    EXPECT_FALSE(bar->clearButton()->isEnabled());

    // QComboBox emits activated() only when a user picks an entry, not for setCurrentIndex(), so
    // the test emits it by hand. Entry 6 is the sale type.
    bar->typeChoice()->setCurrentIndex(6);
    Q_EMIT bar->typeChoice()->activated(6);
    ASSERT_TRUE(test::waitFor([&] { return controller().journal.movementTypeFilter.value() == u"sale"_s; }));
}

TEST_F(InventoryScreenTest, MovementChipsAreGreenForGoodsInRedForGoodsOutPrimaryForTransfersElseMuted)
{
    const ColorScheme& scheme = activeTheme().scheme;
    const QColor green(u"#2E7D32"_s);
    const QColor greenFill(u"#E8F5E9"_s);
    const QColor red(u"#C62828"_s);
    const QColor redFill(u"#FFEBEE"_s);
    struct Case {
        QString type;
        QColor text;
        QColor fill;
        QString label;
    };
    // The last case is a type the chip does not know: it keeps the raw text as its label and takes
    // the same muted colours as an adjustment.
    const Case cases[] = {
        {u"purchase"_s, green, greenFill, u"Purchase"_s},
        {u"in"_s, green, greenFill, u"Stock in"_s},
        {u"return"_s, green, greenFill, u"Return"_s},
        {u"sale"_s, red, redFill, u"Sale"_s},
        {u"out"_s, red, redFill, u"Stock out"_s},
        {u"damage"_s, red, redFill, u"Damage"_s},
        {u"transfer"_s, scheme.onPrimary, scheme.primary, u"Transfer"_s},
        {u"adjustment"_s, scheme.onSurfaceVariant, scheme.surfaceContainerHighest, u"Adjustment"_s},
        {u"recount"_s, scheme.onSurfaceVariant, scheme.surfaceContainerHighest, u"recount"_s},
    };
    for (const Case& c : cases) {
        MovementTypeChip chip(c.type);
        EXPECT_EQ(chip.colors().text, c.text) << c.type.toStdString();
        EXPECT_EQ(chip.colors().fill, c.fill) << c.type.toStdString();
        EXPECT_EQ(chip.label(), c.label) << c.type.toStdString();
    }
}

TEST_F(InventoryScreenTest, SignedQuantitiesAreGreenAboveZeroMutedAtZeroAndInTheErrorColourBelow)
{
    for (const QString& language : {u"en"_s, u"ar"_s}) {
        test::useLook(ThemeBrightness::light, language);
        // The cases are built inside the loop, after useLook(), because two of the colours are
        // read from the theme active at that moment.
        const std::tuple<double, QString, QColor> cases[] = {
            {2, u"+2"_s, QColor(u"#2E7D32"_s)},
            {0, u"0"_s, activeTheme().scheme.onSurfaceVariant},
            {-2, u"-2"_s, activeTheme().scheme.error},
        };
        for (const auto& [value, digits, colour] : cases) {
            SignedQtyText text(value);
            // The isolate characters are written out here instead of calling ltrIsolate(). They
            // keep the sign to the left of the digits when the surrounding text runs right to
            // left, as in Arabic. Zero carries no sign.
            EXPECT_EQ(text.text(), u"\u2066"_s + digits + u"\u2069"_s) << language.toStdString() << value;
            EXPECT_EQ(text.color(), colour) << language.toStdString() << value;
            EXPECT_TRUE(text.font().bold());
        }
    }
}

TEST_F(InventoryScreenTest, ACashierSeesTheFormsWithThePermissionBannerAndAnOwnerWithout)
{
    InventoryPage* page = showPage();
    choose(page, InventoryTab::damage);
    auto* form = qobject_cast<DamageWriteOffForm*>(page->body());
    ASSERT_TRUE(form);
    // isVisibleTo(form) asks whether the banner would show if the form did, so the answer does not
    // depend on the state of the windows above it.
    EXPECT_FALSE(form->panel()->banner()->isVisibleTo(form));

    // The user changes while the form is open, and the same form pointer is read afterwards: the
    // banner has to appear in place, without the tab being chosen again.
    signInAsCashier();
    test::drainEvents();
    EXPECT_TRUE(form->panel()->banner()->isVisibleTo(form));
    EXPECT_EQ(form->panel()->banner()->text(),
        u"You can view this page, but you do not have permission to change stock."_s);
    EXPECT_TRUE(form->selectButton()->isEnabled()) << "the form stays usable";
}

} // namespace
} // namespace zavod
