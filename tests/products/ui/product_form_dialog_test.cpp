/*
 * Drives the product form as a user would and checks what reaches the database. The fixture
 * registers the form's services, installs openProductForm as the page's opener and signs in as
 * owner; a test then opens the form through the page or presents one directly, types into it and
 * submits. Saving and closing are asynchronous, so the tests wait for a dialog to appear or vanish
 * before they read the stored rows. The scanner service is shared between the form and the
 * fixture, which lets a test see that scanning is paused while a form is open.
 */
#include "../product_form_fixture.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/labeled_field.h"
#include "products/category_repository.h"
#include "products/product_form_state.h"
#include "products/products_controller.h"
#include "products/ui/form_error_banner.h"
#include "products/ui/product_form_category_dialog.h"
#include "products/ui/product_form_dialog.h"
#include "products/ui/products_page.h"
#include "products/ui/products_table.h"
#include "products_ui_fixture.h"
#include "support/log_capture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ProductFormDialogTest : public test::ProductsUiTest {
public:
    void SetUp() override
    {
        ProductsUiTest::SetUp();
        m_services = test::registerProductFormServices();
        // The opener has to be in place before openPage builds the page, because the header button
        // and the row clicks reach the form through it.
        ProductsPage::setProductFormOpener(&openProductForm);
        signInAsOwner();
    }

    // Loads the controller first and then shows a new page, so products and categories must be
    // added before this call to be in what the page shows.
    ProductsPage& openPage()
    {
        openAndLoad();
        auto* page = new ProductsPage(controller());
        show(page);
        test::drainEvents();
        return *page;
    }

    // Returns nullptr after a failed expectation when no form appears in time. The caller has to
    // assert on the result before using it.
    ProductFormDialog* waitForForm()
    {
        EXPECT_TRUE(test::waitFor([this] { return openDialog<ProductFormDialog>() != nullptr; }));
        return openDialog<ProductFormDialog>();
    }

    // Clears the field and then sends real key presses, so the form's own edit handling runs as it
    // does for a person typing. Without the clear, the second value for the opening stock would be
    // appended to the first and read "-13".
    static void type(LabeledField* field, const QString& text)
    {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }

    test::ProductFormServices m_services;
};

TEST_F(ProductFormDialogTest, ANewProductIsTypedInAndCreated)
{
    addCategory(u"Drinks"_s);
    ProductsPage& page = openPage();
    page.newProductButton()->click();
    ProductFormDialog* dialog = waitForForm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(m_services.scanner->paused());
    EXPECT_EQ(dialog->title(), u"New product"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Create"_s);
    EXPECT_TRUE(dialog->openingStockField()->isVisible());
    EXPECT_FALSE(dialog->currentStockField()->isVisible());
    EXPECT_FALSE(dialog->errorBanner()->isVisible());
    EXPECT_FALSE(dialog->removeImageButton()->isVisible());
    ASSERT_EQ(dialog->unitChoice()->count(), 7);
    EXPECT_EQ(dialog->unitChoice()->currentData().toString(), u"pcs"_s);
    // One entry more than the loaded categories, for the "None" choice at index 0. The expected
    // size is taken from the controller because the database may hold categories besides the one
    // added here.
    ASSERT_EQ(dialog->categoryChoice()->count(), controller().categories().categories.value().size() + 1);
    EXPECT_EQ(dialog->categoryChoice()->itemText(0), u"— None —"_s);
    EXPECT_EQ(dialog->categoryChoice()->currentIndex(), 0);

    // Checked first: nothing typed yet.
    dialog->submit();
    EXPECT_EQ(dialog->nameField()->error(), u"Product name is required"_s);
    EXPECT_EQ(dialog->salePriceField()->error(), u"Sale price is required"_s);

    type(dialog->nameField(), u"Cola"_s);
    type(dialog->salePriceField(), u"2.5"_s);
    // With name and price now filled in, the opening stock is the field that still holds the save
    // back.
    type(dialog->openingStockField(), u"-1"_s);
    dialog->submit();
    EXPECT_EQ(dialog->openingStockField()->error(), u"Initial stock cannot be negative"_s);
    type(dialog->openingStockField(), u"3"_s);
    dialog->generateBarcodeButton()->click();
    EXPECT_EQ(dialog->barcodeField()->text().size(), 13);
    dialog->categoryChoice()->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex. The
    // signal is sent by hand so that the form hears of the choice.
    Q_EMIT dialog->categoryChoice()->activated(1);
    dialog->unitChoice()->setCurrentIndex(1);
    Q_EMIT dialog->unitChoice()->activated(1);
    dialog->submit();
    ASSERT_TRUE(test::waitFor([this] { return openDialog<ProductFormDialog>() == nullptr; }));
    // Scanning must come back once the form has gone; a separate wait is used because this may
    // happen a little after the dialog disappears.
    EXPECT_TRUE(test::waitFor([this] { return !m_services.scanner->paused(); }));
    const ValueRows stored
        = rows(u"SELECT name, sale_price, stock_qty, unit, category_id, barcode FROM products"_s);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value(u"name"_s).toString(), u"Cola"_s);
    // Prices are stored as whole minor units: the typed 2.5 becomes 250.
    EXPECT_EQ(stored[0].value(u"sale_price"_s).toLongLong(), 250);
    EXPECT_DOUBLE_EQ(stored[0].value(u"stock_qty"_s).toDouble(), 3);
    EXPECT_EQ(stored[0].value(u"unit"_s).toString(), u"kg"_s);
    EXPECT_FALSE(stored[0].value(u"category_id"_s).isNull());
    // The generated barcode starts with 20 and has the 13 characters checked above.
    EXPECT_TRUE(stored[0].value(u"barcode"_s).toString().startsWith(u"20"_s));
}

TEST_F(ProductFormDialogTest, AFailedLaterStepLeavesTheEditFormOfTheSavedProduct)
{
    openPage();
    auto* dialog = new ProductFormDialog(&controller(), std::nullopt, window());
    FormDialog::present(dialog);
    ASSERT_EQ(waitForForm(), dialog);
    // Makes a step after the product's creation fail. While creating, the source names an add-on
    // group that does not exist; once the form is editing it returns nullopt, so the second submit
    // can go through.
    dialog->state().setAddonIdsSource([](bool editing) -> std::optional<QStringList> {
        return editing ? std::nullopt : std::optional(QStringList{u"no-such-group"_s});
    });
    type(dialog->nameField(), u"Cola"_s);
    type(dialog->salePriceField(), u"2"_s);
    {
        // Captures the log while the provoked failure is reported, and ends the capture before the
        // remaining checks.
        test::ScopedLogCapture log;
        dialog->submit();
        ASSERT_TRUE(test::waitFor([&] { return dialog->errorBanner()->isVisible(); }));
    }
    // The product was stored although the later step failed, so the same dialog must turn into its
    // edit form: new title and button, and the stock field for existing products instead of the
    // opening stock.
    EXPECT_EQ(dialog->errorBanner()->message(), u"Unexpected error"_s);
    EXPECT_EQ(dialog->title(), u"Edit product"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Save"_s);
    EXPECT_FALSE(dialog->openingStockField()->isVisible());
    EXPECT_TRUE(dialog->currentStockField()->isVisible());
    EXPECT_EQ(dialog->currentStockField()->text(), u"0"_s);

    type(dialog->nameField(), u"Cola light"_s);
    dialog->submit();
    ASSERT_TRUE(test::waitFor([this] { return openDialog<ProductFormDialog>() == nullptr; }));
    // One row proves that the second submit updated the saved product. Had the dialog stayed in
    // create mode, there would be two.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"SELECT name FROM products"_s).toString(), u"Cola light"_s);
}

TEST_F(ProductFormDialogTest, ARowOpensItsProductWithItsStoredChoices)
{
    const Category old = addCategory(u"Old"_s);
    // The product keeps pointing at a category that is no longer active, which the form does not
    // offer; see the index 0 expected below.
    test::await(DatabaseService::instance().transaction(
        [id = old.id](Connection& tx) { CategoryRepository::deactivate(tx, id, Actor{}, nowIso()); }));
    const Product product = addProduct(u"Eggs"_s, 12, u"4006381"_s, std::nullopt, true, old.id);
    // Writes a unit that is not among the seven standard choices straight into the table, before
    // the page loads the product.
    test::await(DatabaseService::instance().run([id = product.id](Connection& c) {
        c.execute(u"UPDATE products SET unit = 'crate' WHERE id = ?"_s, {id});
    }));
    ProductsPage& page = openPage();
    Q_EMIT page.catalogue()->table()->rowClicked(0);
    ProductFormDialog* dialog = waitForForm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), u"Edit product"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Save"_s);
    EXPECT_EQ(dialog->nameField()->text(), u"Eggs"_s);
    EXPECT_EQ(dialog->barcodeField()->text(), u"4006381"_s);
    EXPECT_EQ(dialog->currentStockField()->text(), u"12"_s);
    EXPECT_EQ(dialog->currentStockField()->helper(), u"Change via inventory adjustment"_s);
    // The deactivated category falls back to the "None" entry.
    EXPECT_EQ(dialog->categoryChoice()->currentIndex(), 0);
    // Seven standard units plus the stored "crate", which is added so that opening the form does
    // not lose the product's own unit.
    ASSERT_EQ(dialog->unitChoice()->count(), 8);
    EXPECT_EQ(dialog->unitChoice()->currentData().toString(), u"crate"_s);
    dialog->reject();
    ASSERT_TRUE(test::waitFor([this] { return openDialog<ProductFormDialog>() == nullptr; }));
}

TEST_F(ProductFormDialogTest, TheCopyOfADuplicateOpensInTheForm)
{
    addProduct(u"Apple"_s);
    ProductsPage& page = openPage();
    QToolButton* duplicate = page.catalogue()->rowAction(0, u"products.rowAction.duplicate"_s);
    ASSERT_NE(duplicate, nullptr);
    duplicate->click();
    ProductFormDialog* dialog = waitForForm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), u"Edit product"_s);
    // The title and this name together show that the copy already exists as a product of its own
    // and is open for editing, rather than being an unsaved draft of "Apple".
    EXPECT_EQ(dialog->nameField()->text(), u"Apple copy"_s);
    dialog->reject();
}

TEST_F(ProductFormDialogTest, TheNewCategoryDialogCreatesAndSelectsTheCategory)
{
    openPage();
    auto* dialog = new ProductFormDialog(&controller(), std::nullopt, window());
    FormDialog::present(dialog);
    ASSERT_EQ(waitForForm(), dialog);
    dialog->newCategoryButton()->click();
    // The category dialog opens on top of the product form, so for a while both are open and are
    // looked up by their types.
    ASSERT_TRUE(test::waitFor([this] { return openDialog<ProductFormCategoryDialog>() != nullptr; }));
    ProductFormCategoryDialog* quick = openDialog<ProductFormCategoryDialog>();
    EXPECT_EQ(quick->title(), u"New category"_s);
    quick->submit();
    EXPECT_EQ(quick->nameField()->error(), u"Category name is required"_s);
    QTest::keyClicks(quick->nameField()->lineEdit(), u"Frozen"_s);
    // Return in the name field submits the small dialog, as a click on its button would.
    QTest::keyClick(quick->nameField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([this] { return openDialog<ProductFormCategoryDialog>() == nullptr; }));
    // The form picks up the new category after the small dialog has closed, hence a second wait.
    ASSERT_TRUE(test::waitFor([&] { return dialog->categoryChoice()->currentText() == u"Frozen"_s; }));
    const QString id = scalar(u"SELECT id FROM categories WHERE name = 'Frozen'"_s).toString();
    EXPECT_EQ(dialog->state().categoryId.value(), id);
    // Closing the inner dialog must not resume scanning while the product form beneath it is still
    // open.
    EXPECT_TRUE(m_services.scanner->paused());
    dialog->reject();
}

} // namespace
} // namespace zavod
