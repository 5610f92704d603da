/*
 * Saves pictures of the products screen in English and Arabic: the catalogue, the categories tab,
 * the category dialog, a product's variant stock and the result of an import. The catalogue is
 * written to the database by fillCatalogue before the controller loads it, so the page is built
 * over complete data. The import result is made up from values in the test and needs no workbook.
 * Save takes the window together with its open dialogs, which is why the category dialog is
 * rejected and the events drained before the next picture.
 */
#include "core/clock.h"
#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "data/database_service.h"
#include "products/product_repository.h"
#include "products/products_controller.h"
#include "products/ui/category_form_dialog.h"
#include "products/ui/product_import_result_dialog.h"
#include "products/ui/product_variants_dialog.h"
#include "products/ui/products_page.h"
#include "products_ui_fixture.h"

#include <QDir>
#include <QTabWidget>

#include <gtest/gtest.h>

// Pictures of the products screen for a person to look at, written to /tmp/zavod_products/. A
// program of its own, built with the suites but not run by CTest:
// build/dev/tests/products/ui/products_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_products"_s;

class ProductsGallery : public test::ProductsUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        ProductsUiTest::SetUp();
        QDir().mkpath(kFolder);
        // Set before a test builds any widget or asks trKey for a text, since both depend on the
        // language.
        test::useLook(ThemeBrightness::light, language());
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // 64 products: a few with variants, some low on stock, some expired or expiring.
    void fillCatalogue()
    {
        const Category drinks = addCategory(u"Drinks"_s);
        const Category bakery = addCategory(u"Bakery"_s);
        addCategory(u"Dairy"_s);
        for (int i = 0; i < 58; ++i) {
            std::optional<QDate> expiry;
            // The first matching branch wins, so a product gets one kind of expiry. For i = 0 it
            // is yesterday and for i = 9 two days ago; i = 7 expires tomorrow and i = 49 in a
            // week; i = 5 has 95 days left. i = 45 is a multiple of both 9 and 5 and counts as
            // expired. The others have no date.
            if (i % 9 == 0) {
                expiry = today().addDays(-1 - i / 9);
            } else if (i % 7 == 0) {
                expiry = today().addDays(i / 7);
            } else if (i % 5 == 0) {
                expiry = today().addDays(90 + i);
            }
            // Every sixth product has a stock of 1 and gets a threshold of 5 further down, which
            // makes it low. The rest start at 13 and have no threshold set here.
            const double stock = i % 6 == 0 ? 1 : 12 + i;
            const Product product = addProduct(u"Product %1"_s.arg(i + 1, 2, 10, QChar(u'0')), stock,
                i % 4 == 0 ? std::optional(u"62%1"_s.arg(1000000000 + i * 7919)) : std::nullopt, expiry, true,
                i % 3 == 0       ? std::optional(drinks.id)
                    : i % 3 == 1 ? std::optional(bakery.id)
                                 : std::nullopt);
            if (i % 6 == 0) {
                setThreshold(product.id, 5);
            }
        }
        const Product shirt = addProduct(u"Cotton shirt"_s, 0);
        setThreshold(shirt.id, 3);
        const QStringList sizes{u"S"_s, u"M"_s, u"L"_s, u"XL"_s};
        // Only M, with a stock of 2, is under the shirt's threshold of 3; the other sizes hold 8,
        // 10 and 11. The amounts rise by 50 from 900 to 1050.
        for (int i = 0; i < sizes.size(); ++i) {
            addVariant(shirt.id, sizes[i], i == 1 ? 2 : 8 + i, 900 + i * 50, u"SH-"_s + sizes[i], i);
        }
        m_flour = addProduct(u"Flour"_s, 0);
        // Eleven bags, with stocks from 0 to 25 in steps of 2.5, give the variant stock dialog a
        // long list with an empty row and fractions in it.
        for (int i = 0; i < 11; ++i) {
            addVariant(m_flour.id, u"Bag %1 kg"_s.arg(i + 1), 2.5 * i, 400 + i * 10, std::nullopt, i);
        }
        // The products were added with a stock of 0 and their variants came later, so the
        // products' own stock is brought up to date once the variants are in.
        for (const QString& id : {shirt.id, m_flour.id}) {
            test::await(DatabaseService::instance().run(
                [id](Connection& c) { ProductRepository::syncStockFromVariants(c, id, nowIso()); }));
        }
        test::await(DatabaseService::instance().run([id = bakery.id](Connection& c) {
            c.execute(u"UPDATE categories SET description = 'Bread, cakes and pastries baked each morning' "
                      "WHERE id = ?"_s,
                {id});
        }));
        // Added as inactive, unlike the others.
        addProduct(u"Old stock"_s, 4, std::nullopt, std::nullopt, false);
        addProduct(u"Coffee beans"_s, 2.5, std::nullopt, today().addDays(3));
        addProduct(u"Tea"_s, 40);
    }

    // Writes the threshold straight to the table. A product object already in hand keeps its old
    // value, so this has to run before the catalogue is loaded.
    void setThreshold(const QString& id, double threshold)
    {
        test::await(DatabaseService::instance().run([id, threshold](Connection& c) {
            c.execute(u"UPDATE products SET low_stock_threshold = ? WHERE id = ?"_s, {threshold, id});
        }));
    }

    Product m_flour;
};

TEST_P(ProductsGallery, ProductsScreen)
{
    signInAsOwner();
    fillCatalogue();
    openAndLoad();
    auto* page = new ProductsPage(controller());
    show(page);
    save(u"products_catalogue"_s);

    page->tabs()->setCurrentIndex(1);
    save(u"products_categories"_s);

    CategoryFormDialog* form = CategoryFormDialog::open(&controller(), std::nullopt, window());
    // Text is filled in but never submitted, so the picture shows a used form and no category is
    // stored.
    form->nameField()->setText(u"Frozen food"_s);
    save(u"products_category_dialog"_s);
    form->reject();
    test::drainEvents();

    page->tabs()->setCurrentIndex(0);
    // The search narrows the catalogue to the flour, so that the first product below is the one
    // with eleven variants. The tab is switched back beforehand so that the catalogue lies behind
    // the dialog.
    test::await(controller().catalogue().setSearch(u"Flour"_s));
    const Product flour = controller().catalogue().products.value().first();
    auto* dialog = new ProductVariantsDialog(&controller(), flour, window());
    dialog->show();
    save(u"products_variant_stock"_s);
    dialog->close();
}

TEST_P(ProductsGallery, ImportResult)
{
    signInAsOwner();
    openAndLoad();
    show(new ProductsPage(controller()));
    QList<ProductImportRow> invalid;
    // The messages of four bad rows, the second of which has two errors at once. They are made
    // with trKey from the keys an import uses, so the Arabic picture shows them in Arabic.
    const QList<QStringList> errors{{trKey(u"products.excel.nameRequired"_s)},
        {trKey(u"products.excel.required"_s, {{u"field"_s, trKey(u"products.excel.field.salePrice"_s)}}),
            trKey(u"products.excel.min"_s,
                {{u"field"_s, trKey(u"products.excel.field.stockQty"_s)}, {u"min"_s, u"0"_s}})},
        {trKey(u"expiry.excel.invalid"_s, {{u"value"_s, u"31/04/2025"_s}})},
        {trKey(u"products.excel.notNumber"_s,
            {{u"field"_s, trKey(u"products.excel.field.costPrice"_s)}, {u"value"_s, u"free"_s}})}};
    for (int i = 0; i < errors.size(); ++i) {
        ProductImportRow row;
        // Gives the row numbers 4, 7, 10 and 13, with gaps as in a sheet where most rows are good.
        row.rowNumber = 4 + i * 3;
        row.errors = errors[i];
        invalid << row;
    }
    ProductImportResultDialog::open(ProductImportResult{12, 30, 6, 2}, invalid, window());
    save(u"products_import_result"_s);
}

INSTANTIATE_TEST_SUITE_P(Languages, ProductsGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
