/*
 * Drives the purchases list through its widgets and checks what a user would see in the rows, the
 * empty state, the search, the new purchase button and the route. The row tests insert purchases
 * first and then show the view over an already loaded controller. After a click or a change of
 * filter or user, the tests drain events or wait for the controller before they look again,
 * because the widgets follow it through the event loop.
 */
#include "app/app_routes.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/search_field.h"
#include "purchases/ui/purchase_chips.h"
#include "purchases/ui/purchase_filter_bar.h"
#include "purchases/ui/purchases_view.h"
#include "purchases_ui_fixture.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The labels come in the order of the cell's child widgets, so the expected lists name the status
// chip before the payment chip.
QStringList chipsIn(QWidget* cell)
{
    QStringList labels;
    for (const PurchaseChip* chip : cell->findChildren<PurchaseChip*>()) {
        labels.append(chip->label());
    }
    return labels;
}

// The pointer is a parameter and so lives in the coroutine's frame, whereas the captures of a
// lambda that is itself a coroutine go with the lambda. The counter has to outlive the task.
QCoro::Task<bool> countOpening(int* opened)
{
    ++*opened;
    co_return false;
}

class PurchasesViewTest : public test::PurchasesUiTest {
protected:
    void TearDown() override
    {
        // The opener is static and may hold a reference to a local of the test, such as a counter,
        // so it must be gone before another test can click the button.
        PurchasesView::setPurchaseFormOpener({});
        PurchasesUiTest::TearDown();
    }

    PurchasesView* showView()
    {
        // The load comes before the view is built, so purchases have to be inserted before this
        // call to be among the first rows.
        openAndLoad();
        auto* view = new PurchasesView(controller());
        show(view);
        test::drainEvents();
        return view;
    }

    // The row of the purchase numbered `number`.
    int rowOf(AppDataTable* table, const QString& number)
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->cellText(row, 0) == number) {
                return row;
            }
        }
        // A miss fails the test but still returns 0, since ASSERT cannot be used in a function
        // that returns a value. The caller's next checks then look at row 0.
        ADD_FAILURE() << "no row " << number.toStdString();
        return 0;
    }
};

TEST_F(PurchasesViewTest, SixColumnsThatScrollSidewaysBelowTheirDesignedWidth)
{
    PurchasesView* view = showView();
    AppDataTable* table = view->table();
    EXPECT_EQ(table->tableView()->model()->columnCount(), 6);
    // At 800 the widths must still add up to the designed minimum or more, while at 1200 they must
    // fit into the space given.
    const QList<int> narrow = table->columnWidthsFor(800);
    EXPECT_GE(std::accumulate(narrow.begin(), narrow.end(), 0), PurchasesView::kMinimumTableWidth);
    const QList<int> wide = table->columnWidthsFor(1200);
    EXPECT_LE(std::accumulate(wide.begin(), wide.end(), 0), 1200);
}

TEST_F(PurchasesViewTest, RowsShowTheirChipsDueAmountsLocalDatesAndSupplierLabels)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    // Built without a zone, this is local time. In a zone more than half an hour ahead of UTC the
    // same moment is still 1 May in UTC, so a date formatted without converting back would show
    // the wrong day.
    const QDateTime halfPastMidnight(QDate(2024, 5, 2), QTime(0, 30));
    // The two amounts are the total and the part paid, in minor units. 125000 less 25000 leaves
    // 100000, shown as $1,000.00. A cancelled purchase shows no due line although 5000 is unpaid,
    // and a total of 0 counts as paid.
    insertPurchase({u"PUR-CANCELLED"_s, halfPastMidnight, acme.id, 5000, 0, u"cancelled"_s});
    insertPurchase({u"PUR-FREE"_s, halfPastMidnight.addSecs(60), acme.id, 0, 0});
    insertPurchase({u"PUR-PART"_s, halfPastMidnight.addSecs(120), acme.id, 125000, 25000});
    insertPurchase({u"PUR-UNPAID"_s, halfPastMidnight.addSecs(180), std::nullopt, 3000, 0});
    PurchasesView* view = showView();
    AppDataTable* table = view->table();
    ASSERT_EQ(table->rowCount(), 4);
    struct Case {
        QString number;
        QStringList chips;
        QString due; // empty: no due line
        QString supplier;
    };
    const QList<Case> cases{
        {u"PUR-CANCELLED"_s, {u"Cancelled"_s}, QString(), u"Acme"_s},
        {u"PUR-FREE"_s, {u"Received"_s, u"Paid"_s}, QString(), u"Acme"_s},
        {u"PUR-PART"_s, {u"Received"_s, u"Partly paid"_s}, u"Due $1,000.00"_s, u"Acme"_s},
        {u"PUR-UNPAID"_s, {u"Received"_s, u"Unpaid"_s}, u"Due $30.00"_s, u"Walk-in (cash)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        // Looking the row up by its number keeps the test independent of the list's sort order.
        const int row = rowOf(table, c.number);
        EXPECT_EQ(table->cellText(row, 2), u"02/05/2024"_s) << "the local day of 00:30";
        EXPECT_EQ(chipsIn(cellWidget(table, row, 5)), c.chips);
        // No label by this name means no due line, so its presence is compared before its text.
        const auto* due = cellWidget(table, row, 4)->findChild<QLabel*>(u"dueAmount"_s);
        EXPECT_EQ(due != nullptr, !c.due.isEmpty());
        if (due) {
            QString text = due->text();
            // U+2066 to U+2069 are the invisible marks that isolate text direction. They would
            // make the comparison fail although the label reads the same.
            text.removeIf([](QChar ch) { return ch.unicode() >= 0x2066 && ch.unicode() <= 0x2069; });
            EXPECT_EQ(text, c.due);
            EXPECT_EQ(due->palette().color(QPalette::WindowText), QColor(0x9A, 0x5B, 0x00));
        }
        const auto* supplier = cellWidget(table, row, 1)->findChild<AutoDirectionText*>();
        ASSERT_NE(supplier, nullptr);
        EXPECT_EQ(supplier->text(), c.supplier);
    }
    // The payment chip is the last of the two, and its text has the same colour as the due amount
    // above.
    const auto* partial
        = cellWidget(table, rowOf(table, u"PUR-PART"_s), 5)->findChildren<PurchaseChip*>().last();
    EXPECT_EQ(partial->fillColor(), QColor(0xFF, 0xF3, 0xE0));
    EXPECT_EQ(partial->textColor(), QColor(0x9A, 0x5B, 0x00));
}

TEST_F(PurchasesViewTest, TheEmptyListSaysWhetherFiltersHideThePurchases)
{
    PurchasesView* view = showView();
    EmptyStateView* empty = view->table()->emptyStateView();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->message(), u"Record a purchase to add stock received from a supplier"_s);
    // There are no purchases before or after the filter is set, so the list stays empty and the
    // message alone has to change.
    test::await(controller().setStatusFilter(u"cancelled"_s));
    test::drainEvents();
    EXPECT_EQ(empty->message(), u"No purchases match the current filters"_s);
}

TEST_F(PurchasesViewTest, TheSearchAloneShowsTheClearButtonWhichEmptiesTheSearchBox)
{
    insertPurchase({u"PUR-1"_s, QDateTime::currentDateTime()});
    PurchasesView* view = showView();
    AppButton* clear = view->filterBar()->clearButton();
    EXPECT_FALSE(clear->isVisible());
    SearchField* search = view->table()->searchField();
    search->setFocus();
    QTest::keyClicks(search, u"zz"_s);
    QTest::keyClick(search, Qt::Key_Return);
    // The search value may already match while the rows are still loading, so both are waited for.
    ASSERT_TRUE(test::waitFor(
        [this] { return controller().search.value() == u"zz"_s && !controller().loading.value(); }));
    test::drainEvents();
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(view->table()->rowCount(), 0);

    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(test::waitFor(
        [this] { return controller().search.value().isEmpty() && !controller().loading.value(); }));
    test::drainEvents();
    // Clearing must reach the text box as well as the controller, or the box would show a search
    // that is no longer applied.
    EXPECT_EQ(search->text(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(view->table()->rowCount(), 1);
}

TEST_F(PurchasesViewTest, TheNewPurchaseButtonNeedsThePermissionAndOpensTheInstalledForm)
{
    int opened = 0;
    PurchasesView::setPurchaseFormOpener(
        [&opened](PurchasesController&, QWidget*) { return countOpening(&opened); });
    createUser(u"cathy"_s, UserRole::cashier, kPassword);
    PurchasesView* view = showView();
    AppButton* button = view->newPurchaseButton();
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    test::drainEvents();
    EXPECT_EQ(opened, 1);

    // The user changes while the view is open, so the same button has to follow the new
    // permissions without being built again.
    switchTo(u"cathy"_s);
    test::drainEvents();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"You don't have permission to manage purchases"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    test::drainEvents();
    // A disabled button ignores the click, so the count stays at 1.
    EXPECT_EQ(opened, 1);
}

TEST_F(PurchasesViewTest, TheRouteOpensAControllerOfItsOwnThatLeavesWithIt)
{
    insertPurchase({u"PUR-1"_s, QDateTime::currentDateTime()});
    const QList<AppRoute> routes = appRoutes();
    const auto found = std::find_if(routes.begin(), routes.end(),
        [](const AppRoute& route) { return route.definition.path == u"/purchases"_s; });
    ASSERT_NE(found, routes.end());
    EXPECT_TRUE(found->definition.guarded);
    // Binding registers the controller under the scope, and the page built below is given the same
    // scope name. It has to come before the build.
    found->definition.bind(u"purchases-scope"_s);
    PurchasesController* opened = services().find<PurchasesController>();
    ASSERT_NE(opened, nullptr);
    std::unique_ptr<QWidget> page(found->build(RouteEntry{u"/purchases"_s, {}, u"purchases-scope"_s, 0}));
    EXPECT_NE(qobject_cast<PurchasesView*>(page.get()), nullptr);
    // Nothing here calls openAndLoad, so a total of 1 shows that the route loads the list by
    // itself.
    ASSERT_TRUE(test::waitFor([opened] { return opened->total.value() == 1; }));
    // The page goes before its scope, because the view works on the controller that the scope
    // owns. After the scope is removed `opened` must not be used.
    page.reset();
    services().removeScope(u"purchases-scope"_s);
    EXPECT_EQ(services().find<PurchasesController>(), nullptr);
}

} // namespace
} // namespace zavod
