/*
 * Tests the products page with its catalogue, filter chips, cells, categories tab and dialogs, and
 * the route that opens it. A test usually signs in, writes its rows to the database and calls
 * openPage, which loads the controller and then shows the page over it. Later changes go through
 * the controller or a widget's click; the test lets pending work finish before it looks at the
 * table again. Some cells and dialogs are built directly from a product when the page itself is
 * not the subject. The last test uses the real routes and finds its controller in the service
 * registry.
 */
#include "app/app_routes.h"
#include "core/async.h"
#include "core/money.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/labeled_field.h"
#include "products/category_repository.h"
#include "products/product_units.h"
#include "products/products_controller.h"
#include "products/ui/categories_tab.h"
#include "products/ui/category_form_dialog.h"
#include "products/ui/expiry_filter_chip.h"
#include "products/ui/product_cells.h"
#include "products/ui/product_expiry_cell.h"
#include "products/ui/product_variants_dialog.h"
#include "products/ui/products_page.h"
#include "products/ui/products_table.h"
#include "products/ui/products_toolbar.h"
#include "products_ui_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ProductsPageTest : public test::ProductsUiTest {
public:
    // The pointer is cleared before the base fixture takes the window down, so that it never
    // outlives the page it refers to.
    void TearDown() override
    {
        m_page = nullptr;
        ProductsUiTest::TearDown();
    }

    // Loads before the page is built, so rows that a test wants in the first view must be stored
    // earlier. It also sets m_page, on which table() and cellWidget() depend.
    ProductsPage& openPage()
    {
        openAndLoad();
        m_page = new ProductsPage(controller());
        show(m_page);
        test::drainEvents();
        return *m_page;
    }

    // Valid only after openPage; before that m_page is null.
    AppDataTable& table() { return *m_page->catalogue()->table(); }
    // Finds a product by name in the controller's list and uses its index as the table row, which
    // holds while the table shows that list in the same order. Returns -1 for a name that is not
    // loaded, so callers check the result before they ask for a cell.
    int rowOf(const QString& name)
    {
        for (int row = 0; row < controller().catalogue().products.value().size(); ++row) {
            if (controller().catalogue().products.value()[row].name == name) {
                return row;
            }
        }
        return -1;
    }
    // The table puts a holder widget into a cell and the wanted widget lies somewhere inside it,
    // so the search goes through the holder's children. It returns nullptr when the cell has no
    // widget or holds none of type T, and the first match when there are several.
    template <typename T> T* cellWidget(int row, int column)
    {
        QTableView* view = table().tableView();
        QWidget* holder = view->indexWidget(view->model()->index(row, column));
        return holder ? holder->findChild<T*>() : nullptr;
    }

    ProductsPage* m_page = nullptr;
};

TEST_F(ProductsPageTest, ShowsTheCatalogueCategoriesAndAddOnsTabsAndNoProductFormUntilOneIsInstalled)
{
    signInAsOwner();
    addProduct(u"Apple"_s);
    ProductsPage& page = openPage();
    ASSERT_EQ(page.tabs()->count(), 3);
    EXPECT_EQ(page.tabs()->tabText(0), u"Catalog"_s);
    EXPECT_EQ(page.tabs()->tabText(1), u"Categories"_s);
    EXPECT_EQ(page.tabs()->tabText(2), u"Add-ons"_s);
    EXPECT_EQ(page.tabs()->currentIndex(), 0);
    // With no opener installed there is nothing that could show a form, so the page leaves out
    // both the button and the row's edit action. Duplicating is still offered.
    EXPECT_EQ(page.newProductButton(), nullptr);
    EXPECT_EQ(page.catalogue()->rowAction(0, u"products.rowAction.edit"_s), nullptr);
    EXPECT_NE(page.catalogue()->rowAction(0, u"products.rowAction.duplicate"_s), nullptr);
}

TEST_F(ProductsPageTest, AnInstalledProductFormOpensFromTheHeaderAndTheRows)
{
    // Records the calls in order: nullopt for a new product, otherwise the name of the product
    // handed over. The opener keeps a reference to this list.
    QList<std::optional<QString>> opened;
    ProductsPage::setProductFormOpener([&](ProductsController*, std::optional<Product> product, QWidget*) {
        opened << (product ? std::optional(product->name) : std::nullopt);
    });
    signInAsOwner();
    addProduct(u"Apple"_s);
    ProductsPage& page = openPage();
    ASSERT_NE(page.newProductButton(), nullptr);
    EXPECT_TRUE(page.newProductButton()->isEnabled());
    page.newProductButton()->click();
    QToolButton* edit = page.catalogue()->rowAction(0, u"products.rowAction.edit"_s);
    ASSERT_NE(edit, nullptr);
    edit->click();
    Q_EMIT table().rowClicked(0);
    // One entry for each way in: the header button without a product, then the edit action and the
    // click on the row, both with Apple.
    EXPECT_EQ(opened, (QList<std::optional<QString>>{std::nullopt, u"Apple"_s, u"Apple"_s}));
}

TEST_F(ProductsPageTest, WithoutManageProductsWritesAreDisabledAndRowsDoNotOpen)
{
    int opened = 0;
    ProductsPage::setProductFormOpener(
        [&](ProductsController*, std::optional<Product>, QWidget*) { ++opened; });
    // The cashier lacks the right to manage products. An opener is installed all the same, so the
    // button exists and is merely disabled.
    signInAsCashier();
    addProduct(u"Apple"_s);
    addProduct(u"Old"_s, 1, std::nullopt, std::nullopt, false);
    ProductsPage& page = openPage();
    ASSERT_NE(page.newProductButton(), nullptr);
    EXPECT_FALSE(page.newProductButton()->isEnabled());
    EXPECT_EQ(page.newProductButton()->toolTip(), u"You do not have permission to manage products"_s);
    for (const char16_t* key :
        {u"products.rowAction.edit", u"products.rowAction.duplicate", u"products.rowAction.deactivate"}) {
        QToolButton* button = page.catalogue()->rowAction(0, QString::fromUtf16(key));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
    }
    // Adjusting stock does not hang on the right to manage products, so it stays enabled for the
    // cashier.
    EXPECT_TRUE(page.catalogue()->rowAction(0, u"products.rowAction.adjustStock"_s)->isEnabled());
    // The signal is sent directly and must still open nothing: the page itself has to refuse it
    // for this user.
    Q_EMIT table().rowClicked(0);
    EXPECT_EQ(opened, 0);

    // The inactive product is not in the first view and has to be asked for before its row can be
    // found.
    test::await(controller().catalogue().setShowInactive(true));
    test::drainEvents();
    const int old = rowOf(u"Old"_s);
    ASSERT_GE(old, 0);
    QToolButton* restore = page.catalogue()->rowAction(old, u"products.rowAction.restore"_s);
    ASSERT_NE(restore, nullptr);
    EXPECT_FALSE(restore->isEnabled());
    // An inactive row offers restore in place of deactivate, not both.
    EXPECT_EQ(page.catalogue()->rowAction(old, u"products.rowAction.deactivate"_s), nullptr);

    test::await(controller().catalogue().setSearch(u"nothing like it"_s));
    test::drainEvents();
    // An empty result offers no button here, because the cashier may not add a product.
    EXPECT_EQ(table().emptyStateView()->action(), nullptr);
    EXPECT_EQ(table().emptyStateView()->message(), u"Try a different search term or filter."_s);
}

TEST_F(ProductsPageTest, TheEmptyCatalogueMessageDependsOnlyOnTheSearch)
{
    signInAsOwner();
    ProductsPage& page = openPage();
    EXPECT_EQ(table().emptyStateView()->title(), u"No products found"_s);
    EXPECT_EQ(table().emptyStateView()->message(), u"Add your first product to get started."_s);
    // A filter that leaves the list empty keeps the message for a new shop; only a search text
    // changes it to the advice about search and filter.
    test::await(controller().catalogue().setLowStockOnly(true));
    test::drainEvents();
    EXPECT_EQ(table().emptyStateView()->message(), u"Add your first product to get started."_s);
    test::await(controller().catalogue().setSearch(u"x"_s));
    test::drainEvents();
    EXPECT_EQ(table().emptyStateView()->message(), u"Try a different search term or filter."_s);
    (void)page;
}

TEST_F(ProductsPageTest, ExpiryChipsShowTheirCountsInRetailModeAndSortTheTable)
{
    signInAsOwner();
    // Three products that expired one, two and three days ago, each named after its number of
    // days.
    for (int days : {-1, -2, -3}) {
        addProduct(u"Gone %1"_s.arg(-days), 1, std::nullopt, today().addDays(days));
    }
    addProduct(u"Fresh"_s, 1, std::nullopt, today().addDays(100));
    ProductsPage& page = openPage();
    ProductsToolbar* toolbar = page.catalogue()->toolbar();
    ASSERT_TRUE(toolbar->showsExpiryChips());
    EXPECT_EQ(toolbar->expiryChip(1)->shownText(), u"Expired (3)"_s);
    // Fresh is 100 days away, outside the 30 days of this chip, so its count is zero and is left
    // out of the text.
    EXPECT_EQ(toolbar->expiryChip(2)->shownText(), u"Expiring soon"_s);
    EXPECT_EQ(toolbar->expiryChip(2)->toolTip(), u"Expiring today or within 30 days"_s);
    EXPECT_TRUE(toolbar->expiryChip(0)->isChecked());
    toolbar->expiryChip(1)->click();
    // The click starts a reload, so the list and the sort are read only after that has settled.
    settle();
    test::drainEvents();
    EXPECT_TRUE(toolbar->expiryChip(1)->isChecked());
    EXPECT_FALSE(toolbar->expiryChip(0)->isChecked());
    EXPECT_EQ(controller().catalogue().sort.value(), ProductSort::expiryDate);
    // The earliest date comes first, so the product that expired three days ago leads.
    EXPECT_EQ(shownNames(), (QStringList{u"Gone 3"_s, u"Gone 2"_s, u"Gone 1"_s}));
    ExpiryFilterChip* all = toolbar->expiryChip(0);
    all->click();
    settle();
    // Going back to all products keeps the sort that the expired chip chose; it does not return to
    // the earlier one.
    EXPECT_EQ(controller().catalogue().sort.value(), ProductSort::expiryDate);
    EXPECT_EQ(shownNames().first(), u"Gone 3"_s);
}

TEST_F(ProductsPageTest, CafeModeHidesTheExpiryChipsButKeepsTheColumn)
{
    // The mode is set before the page is built. It takes away the chips only, so the cell below
    // still has to report the expired status.
    useCafeMode(true);
    addProduct(u"Gone"_s, 1, std::nullopt, today().addDays(-1));
    ProductsPage& page = openPage();
    EXPECT_FALSE(page.catalogue()->toolbar()->showsExpiryChips());
    ProductExpiryCell* cell = cellWidget<ProductExpiryCell>(0, ProductsTable::expiryColumn);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->status(), ExpiryStatus::expired);
}

TEST_F(ProductsPageTest, VariantProductsShowFromPricesTheirVariantCountAndTheLowMark)
{
    signInAsOwner();
    const Product shirt = addProduct(u"Shirt"_s);
    // The threshold is stored before the page loads, since the stock cell compares the variants
    // with it.
    test::await(DatabaseService::instance().run([id = shirt.id](Connection& c) {
        c.execute(u"UPDATE products SET low_stock_threshold = 2 WHERE id = ?"_s, {id});
    }));
    addVariant(shirt.id, u"S"_s, 5, 80, std::nullopt, 0);
    // With a threshold of 2, M is low because reaching the threshold already counts. S with 5 and
    // L with 9 are not, which gives the count of 1 in the tooltip. M also has the smallest amount,
    // 60, though it is neither the first nor the last variant.
    addVariant(shirt.id, u"M"_s, 2, 60, std::nullopt, 1);
    addVariant(shirt.id, u"L"_s, 9, 70, std::nullopt, 2);
    ProductsPage& page = openPage();
    const int row = rowOf(u"Shirt"_s);
    ASSERT_GE(row, 0);
    ProductNameCell* chip = cellWidget<ProductNameCell>(row, ProductsTable::nameColumn);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), trPlural(u"variants.count"_s, 3));
    auto* cost = cellWidget<ProductPriceCell>(row, ProductsTable::costColumn);
    ASSERT_NE(cost, nullptr);
    // Looks for the smallest of 80, 60 and 70 within the text, since the cell adds words around
    // the amount.
    EXPECT_TRUE(cost->text().contains(formatMoney(60))) << cost->text().toStdString();
    ProductStockCell* stock = cellWidget<ProductStockCell>(row, ProductsTable::stockColumn);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(stock->isLow());
    ASSERT_NE(stock->lowBadge(), nullptr);
    EXPECT_EQ(stock->lowBadge()->text(), u"LOW"_s);
    EXPECT_TRUE(stock->toolTip().contains(trKey(u"products.variants.lowCount"_s, {{u"count"_s, u"1"_s}})));
    (void)page;
}

// The variants chip is narrower than most names: the name above it keeps the width the column
// has for it, and is cut only when the column is too narrow, as a name without a chip is.
TEST_F(ProductsPageTest, AVariantProductsNameIsNotCutToTheWidthOfItsChip)
{
    signInAsOwner();
    const Product cake = addProduct(u"Chocolate birthday cake"_s);
    addVariant(cake.id, u"Small"_s, 5, 80, std::nullopt, 0);
    addVariant(cake.id, u"Large"_s, 2, 60, std::nullopt, 1);
    openPage();
    // A full-HD window: the name column is wide enough for the whole name.
    window()->resize(1920, 1080);
    test::drainEvents();
    const int row = rowOf(u"Chocolate birthday cake"_s);
    ASSERT_GE(row, 0);
    auto* name = cellWidget<AutoDirectionText>(row, ProductsTable::nameColumn);
    ProductNameCell* chip = cellWidget<ProductNameCell>(row, ProductsTable::nameColumn);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(chip, nullptr);
    // A precondition of the test: if the chip were as wide as the name, a name cut to the chip's
    // width would go unnoticed.
    ASSERT_GT(name->sizeHint().width(), chip->sizeHint().width());
    QTableView* view = table().tableView();
    // The 80 pixels over the name's own width leave space for whatever else the cell holds beside
    // the text.
    const int room = name->sizeHint().width() + 80;
    // The columns take their new widths some time after the resize, so this waits for them. The
    // message gives the measured widths if the column never gets wide enough.
    ASSERT_TRUE(test::waitFor([view, room] { return view->columnWidth(ProductsTable::nameColumn) > room; }))
        << "the column has room for the whole name: " << view->columnWidth(ProductsTable::nameColumn)
        << " of " << view->width();
    EXPECT_GE(name->width(), name->sizeHint().width());
}

TEST_F(ProductsPageTest, AnUncachedProductShowsVariantsAndNoLowMarkAndItsDialogLoads)
{
    const Product shirt = addProduct(u"Shirt"_s);
    addVariant(shirt.id, u"S"_s, 0, 80);
    openAndLoad();
    // A search without a match empties the loaded list, so the controller has no variants at hand
    // for the shirt. The cells below must cope with a product that is known to have variants but
    // whose variants are not loaded.
    test::await(controller().catalogue().setSearch(u"nothing"_s));
    std::optional<Product> stored = test::await(ProductRepository().getById(shirt.id));
    ASSERT_TRUE(stored && stored->hasVariants);
    ProductNameCell chip(&controller(), *stored);
    // Without the loaded variants there is no number to show, so the chip falls back to the plain
    // word.
    EXPECT_EQ(chip.text(), trKey(u"variants.variants"_s));
    ProductStockCell stock(&controller(), *stored);
    // The variant has a stock of 0, yet the cell makes no claim about it while the variants are
    // not loaded.
    EXPECT_FALSE(stock.isLow());
    EXPECT_EQ(stock.lowBadge(), nullptr);

    // The database is kept busy while the dialog opens, so that its own read is still waiting.
    std::atomic<bool> release = false;
    // The coroutine reads its capture from the lambda object even after it has been suspended. The
    // lambda is therefore a named local that outlives the work and not a temporary.
    auto hold = [&release]() -> QCoro::Task<> {
        co_await DatabaseService::instance().run([&release](Connection&) {
            while (!release.load()) {
                std::this_thread::yield();
            }
        });
    };
    runDetached(u"test.hold"_s, hold());
    auto* dialog = new ProductVariantsDialog(&controller(), *stored, window());
    dialog->show();
    test::drainEvents();
    // An expectation and not an assertion: leaving the test here would skip the release below, and
    // the database work would spin on a variable that no longer exists.
    EXPECT_TRUE(dialog->isLoading());
    release = true;
    // The dialog's read can run only after the held work has ended, so a finished load also means
    // that nothing uses the flag any more.
    ASSERT_TRUE(test::waitFor([&] { return !dialog->isLoading(); }));
    EXPECT_EQ(dialog->rowCount(), 1);
    dialog->close();
}

TEST_F(ProductsPageTest, StockOfAPlainProductReadsWithoutNeedlessDecimals)
{
    struct Case {
        double stock;
        QString digits;
    };
    // A fraction keeps its decimals and a whole number loses them: 2.5 reads "2.5" and 3.0 reads
    // "3". Both stocks are above the threshold of 1, so neither is low.
    for (const Case& c : {Case{2.5, u"2.5"_s}, Case{3.0, u"3"_s}}) {
        Product product;
        product.name = u"Flour"_s;
        product.unit = u"kg"_s;
        product.stockQty = c.stock;
        product.lowStockThreshold = 1;
        ProductStockCell cell(&controller(), product);
        // The digits are isolated as left-to-right text, and the expected string has to contain
        // the same marks to be equal.
        EXPECT_EQ(cell.text(), ltrIsolate(c.digits) + u' ' + unitLabel(u"kg"_s)) << c.stock;
        EXPECT_FALSE(cell.isLow());
        EXPECT_EQ(cell.toolTip(), trKey(u"products.stock.adjustTooltip"_s));
    }
}

TEST_F(ProductsPageTest, TenVariantsShowNineRowsAndTheFooterSumsAllTen)
{
    const Product shirt = addProduct(u"Shirt"_s);
    for (int i = 0; i < 10; ++i) {
        // Ten variants of 1.5 make the total of 15 expected in the footer. Nine visible rows would
        // give 13.5, so the sum shows that the hidden one is counted too.
        addVariant(shirt.id, u"V%1"_s.arg(i), 1.5, 50, std::nullopt, i);
    }
    openAndLoad();
    // Taken from the loaded catalogue, so the variants are already at hand and the dialog has
    // nothing to wait for; compare the uncached product above.
    const Product shown = controller().catalogue().products.value().first();
    auto* dialog = new ProductVariantsDialog(&controller(), shown, window());
    dialog->show();
    test::drainEvents();
    EXPECT_FALSE(dialog->isLoading());
    EXPECT_EQ(dialog->rowCount(), 10);
    EXPECT_EQ(dialog->visibleRowCount(), 9);
    EXPECT_EQ(dialog->footerCountText(), trPlural(u"variants.count"_s, 10));
    EXPECT_TRUE(dialog->footerTotalText().contains(ltrIsolate(u"15"_s)))
        << dialog->footerTotalText().toStdString();
    dialog->close();
}

TEST_F(ProductsPageTest, TheCategoriesTabListsActiveCategoriesAndOffersNewOnlyToManagers)
{
    signInAsOwner();
    ProductsPage& page = openPage();
    CategoriesTab* tab = page.categoriesTab();
    const QStringList seeded = tab->shownNames();
    // A new database may already hold categories. They are deactivated, not deleted, so an empty
    // tab also shows that inactive ones are left out.
    for (const Category& category : controller().categories().categories.value()) {
        test::await(CategoryRepository().deactivate(category.id));
    }
    settle();
    test::drainEvents();
    EXPECT_TRUE(tab->showsEmptyState());
    // The owner may create a category, so the empty state carries a button for it.
    ASSERT_NE(tab->emptyState()->action(), nullptr);
    EXPECT_EQ(tab->emptyState()->title(), u"No categories yet"_s);
    addCategory(u"Drinks"_s);
    addCategory(u"Bakery"_s);
    test::await(controller().categories().loadCategories());
    test::drainEvents();
    // Bakery comes first although it was added second: the tab sorts by name.
    EXPECT_EQ(tab->shownNames(), (QStringList{u"Bakery"_s, u"Drinks"_s}));
    EXPECT_TRUE(tab->newButton()->isEnabled());
    ASSERT_NE(tab->editButton(0), nullptr);
    EXPECT_TRUE(tab->editButton(0)->isEnabled());
    (void)seeded;
}

TEST_F(ProductsPageTest, ACashierSeesTheCategoriesWithoutWays)
{
    signInAsCashier();
    addCategory(u"Drinks"_s);
    ProductsPage& page = openPage();
    CategoriesTab* tab = page.categoriesTab();
    EXPECT_FALSE(tab->newButton()->isEnabled());
    EXPECT_EQ(tab->newButton()->toolTip(), u"You do not have permission to manage products"_s);
    // The buttons stay in the row for a cashier and are only disabled, so they must exist before
    // their state can be checked.
    ASSERT_NE(tab->deactivateButton(0), nullptr);
    EXPECT_FALSE(tab->deactivateButton(0)->isEnabled());
    EXPECT_FALSE(tab->editButton(0)->isEnabled());
}

TEST_F(ProductsPageTest, TheCategoryNameIsRequiredAndAtMostSixtyCharacters)
{
    signInAsOwner();
    openPage();
    CategoryFormDialog* dialog = CategoryFormDialog::open(&controller(), std::nullopt, window());
    test::drainEvents();
    // The order matters: the two refused names leave the dialog open for the next one, while the
    // accepted one closes it and has to come last. Spaces alone count as empty, 61 characters are
    // one too many and 60 are just allowed.
    const struct {
        QString name;
        std::optional<QString> error;
    } cases[] = {
        {u"   "_s, u"Category name is required"_s},
        {QString(61, u'a'), u"Category name must be at most 60 characters"_s},
        {QString(60, u'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        dialog->nameField()->setText(c.name);
        dialog->submit();
        test::drainEvents();
        // The accepted name is not checked in the loop, as the dialog may be closing by then; the
        // wait and the stored row after the loop cover it.
        if (c.error) {
            EXPECT_EQ(dialog->nameField()->error(), c.error) << c.name.size();
        }
    }
    ASSERT_TRUE(test::waitFor([&] { return openDialog<CategoryFormDialog>() == nullptr; }));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM categories WHERE name = ?"_s, {QString(60, u'a')}).toInt(), 1);
}

TEST_F(ProductsPageTest, ATakenCategoryNameIsShownUnderTheNameField)
{
    signInAsOwner();
    openPage();
    // Stored after the page has loaded its categories, so the clash has to be found when the form
    // is saved.
    addCategory(u"Drinks"_s);
    CategoryFormDialog* dialog = CategoryFormDialog::open(&controller(), std::nullopt, window());
    test::drainEvents();
    dialog->nameField()->setText(u"Drinks"_s);
    dialog->submit();
    // The refusal arrives only when the save has ended. The dialog must then still be open, with
    // the typed name kept and the focus back in the field, ready for a correction.
    ASSERT_TRUE(test::waitFor([&] { return !dialog->isSaving(); }));
    ASSERT_EQ(openDialog<CategoryFormDialog>(), dialog);
    EXPECT_EQ(dialog->nameField()->error(), u"Category \"Drinks\" already exists"_s);
    EXPECT_TRUE(dialog->nameField()->lineEdit()->hasFocus());
    EXPECT_EQ(dialog->nameField()->text(), u"Drinks"_s);
}

TEST_F(ProductsPageTest, EditingACategoryTrimsBothTextsAndAnEmptiedDescriptionIsStoredAsNone)
{
    signInAsOwner();
    Category drinks = addCategory(u"Drinks"_s);
    test::await(DatabaseService::instance().run([id = drinks.id](Connection& c) {
        c.execute(u"UPDATE categories SET description = 'Cold ones' WHERE id = ?"_s, {id});
    }));
    // The form is filled from the category passed to it, so the local copy needs the same
    // description as the stored row.
    drinks.description = u"Cold ones"_s;
    openPage();
    CategoryFormDialog* dialog = CategoryFormDialog::open(&controller(), drinks, window());
    test::drainEvents();
    EXPECT_EQ(dialog->descriptionEdit()->toPlainText(), u"Cold ones"_s);
    dialog->nameField()->setText(u"  Cold drinks  "_s);
    // Spaces only: trimmed, the text is empty and must be stored as null rather than as an empty
    // string.
    dialog->descriptionEdit()->setPlainText(u"   "_s);
    dialog->submit();
    ASSERT_TRUE(test::waitFor([&] { return openDialog<CategoryFormDialog>() == nullptr; }));
    const ValueRows stored = rows(u"SELECT name, description FROM categories WHERE id = ?"_s, {drinks.id});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value(u"name"_s).toString(), u"Cold drinks"_s);
    EXPECT_TRUE(stored[0].value(u"description"_s).isNull());
}

TEST_F(ProductsPageTest, TheRouteHandsItsExpiryArgumentToTheController)
{
    // Uses the definitions of the app's own routes, so the test covers the way the real route
    // reads its argument.
    QList<RouteDefinition> definitions;
    for (const AppRoute& route : appRoutes()) {
        definitions.append(route.definition);
    }
    // The router is registered as a service before the first navigation, so that code run by the
    // routes can find it there.
    auto& router = services().registerPermanent(std::make_shared<Router>(definitions));
    router.go(u"/products"_s, {{u"expiryFilter"_s, u"expired"_s}});
    ProductsController* opened = services().find<ProductsController>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->catalogue().expiryFilter.value(), ExpiryFilter::expired);
    // The argument works like a click on the chip: it sets the filter and also sorts by expiry
    // date.
    EXPECT_EQ(opened->catalogue().sort.value(), ProductSort::expiryDate);
    router.replace(u"/products"_s);
    // Looked up again because the navigation may have put another controller in place, which would
    // leave the earlier pointer dangling. Without an argument the filter is back at all products.
    opened = services().find<ProductsController>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->catalogue().expiryFilter.value(), ExpiryFilter::all);
    test::drainEvents();
    router.clearAndGo(u"/login"_s);
    // Leaving for another route with the history cleared must also take the controller out of the
    // registry.
    EXPECT_EQ(services().find<ProductsController>(), nullptr);
    test::drainEvents();
}

} // namespace
} // namespace zavod
