/*
 * Feeds hand-built sheet rows to the repository's import and then reads the tables with plain SQL,
 * so a case checks what was stored as well as the counts returned. The first three figures of a
 * result are the rows created, updated and skipped; the fourth is the share of the skipped rows
 * that named a variant. The fixture's `repo`, its catalogue helpers and its recorded change events
 * are the state the cases share. The last test needs no database and checks the conversion from
 * sheet amounts to minor units alone.
 */
#include "catalogue_fixture.h"
#include "core/clock.h"
#include "products/category_repository.h"
#include "products/product_importer.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod::test {
namespace {

using namespace Qt::StringLiterals;

// The prices are fixed, so an imported row shows up as 450 and 200 in minor units. A row built
// without a stock has no figure at all, which the import of a matched product treats as 0.
ProductImportRow sheetRow(const QString& name, std::optional<QString> barcode = std::nullopt,
    std::optional<double> stock = std::nullopt, std::optional<QString> variant = std::nullopt)
{
    ProductImportRow row;
    row.rowNumber = 2;
    row.name = name;
    row.barcode = std::move(barcode);
    row.variantName = std::move(variant);
    row.salePrice = 4.5;
    row.costPrice = 2;
    row.stockQty = stock;
    return row;
}

class ProductImportTest : public CatalogueTest {
protected:
    ProductImportResult import(const QList<ProductImportRow>& rows) { return await(repo.importRows(rows)); }
    // The table name is joined into the text because SQL cannot bind an identifier as a parameter;
    // pass literals only.
    int count(const QString& table) { return scalar(u"SELECT COUNT(*) FROM "_s + table).toInt(); }
    int importAudits()
    {
        return scalar(u"SELECT COUNT(*) FROM audit_logs WHERE action = 'product.import'"_s).toInt();
    }
};

TEST_F(ProductImportTest, RowsThatMatchNothingUsableAreSkipped)
{
    // The inactive product is no match for its row, yet it still holds barcode 100 and so blocks a
    // new product with the same one.
    const Product inactive = addProduct(u"Old"_s, 5, u"100"_s);
    setColumns(inactive.id, {{u"is_active"_s, 0}});
    // Tea is an active product with an inactive variant and Soup the reverse: a variant's barcode
    // matches only when both are active.
    const Product tea = addProduct(u"Tea"_s);
    addVariant(tea.id, u"Small"_s, 3, 300, 0, false, u"200"_s);
    const Product soup = addProduct(u"Soup"_s);
    addVariant(soup.id, u"Cup"_s, 3, 300, 0, true, u"300"_s);
    setColumns(soup.id, {{u"is_active"_s, 0}});
    const Product flat = addProduct(u"Flat"_s);
    addVariant(flat.id, u"Box"_s, 3, 300, 0, true, u"400"_s);
    // The variant itself stays active with barcode 400; the product's flag alone rules it out.
    setColumns(flat.id, {{u"has_variants"_s, 0}});
    const Product cola = addProduct(u"Cola"_s, 7, u"500"_s);
    // Whole rows are kept, so a change to a column that no case mentions would also fail the
    // comparison.
    const ValueRows before = rows(u"SELECT * FROM products ORDER BY id"_s);

    const ProductImportResult result = import({
        sheetRow(u"Old"_s, u"100"_s), // the insert breaks the unique barcode
        sheetRow(u"Tea"_s, u"200"_s, 1, u"Small"_s), // inactive variant
        sheetRow(u"Soup"_s, u"300"_s), // variant of an inactive product
        sheetRow(u"Flat"_s, u"400"_s), // variant of a product without variants
        sheetRow(u"Cola"_s, u"500"_s, 1, u"Large"_s), // a variant row never matches a product
        sheetRow(u"Tea"_s, std::nullopt, 1, u"Large"_s), // no variant is ever created
    });
    // All six rows are skipped. Three of them name a variant (Tea Small, Cola Large, Tea Large),
    // and these are counted again in the last figure.
    EXPECT_EQ(result, (ProductImportResult{0, 0, 6, 3}));
    EXPECT_EQ(rows(u"SELECT * FROM products ORDER BY id"_s), before);
    EXPECT_EQ(count(u"stock_movements"_s), 0);
    EXPECT_EQ(importAudits(), 0);
}

TEST_F(ProductImportTest, MatchedProductTakesTheSheetAndItsStockDifference)
{
    const Product cola = addProduct(u"Cola"_s, 7, u"500"_s);
    setColumns(cola.id, {{u"expiry_date"_s, u"2030-01-01"_s}});
    // The barcode finds the product although the name differs, and the spaces around the new name
    // are trimmed before it is stored.
    ProductImportRow row = sheetRow(u" Cola Zero "_s, u"500"_s);
    // A missing cost is written as 0 and does not keep the old one.
    row.costPrice.reset();
    // With the column present and no date in the row, the stored expiry date is cleared.
    row.hasExpiryColumn = true;
    row.unit = u"can"_s;

    EXPECT_EQ(import({row}), (ProductImportResult{0, 1, 0, 0}));
    const ValueRow stored = rows(u"SELECT * FROM products"_s).first();
    EXPECT_EQ(stored.value(u"name"_s).toString(), u"Cola Zero"_s);
    EXPECT_EQ(stored.value(u"stock_qty"_s).toDouble(), 0);
    EXPECT_EQ(stored.value(u"cost_price"_s).toLongLong(), 0);
    EXPECT_EQ(stored.value(u"sale_price"_s).toLongLong(), 450);
    EXPECT_EQ(stored.value(u"unit"_s).toString(), u"can"_s);
    EXPECT_TRUE(stored.value(u"expiry_date"_s).isNull());
    // The journal holds the difference, not the new level: 0 from the sheet minus the 7 in stock
    // gives -7, with 0 left afterwards.
    const ValueRows journal
        = rows(u"SELECT type, qty, stock_after, reason, reference_type FROM stock_movements"_s);
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0],
        (ValueRow{{u"type"_s, u"adjustment"_s}, {u"qty"_s, -7.0}, {u"stock_after"_s, 0.0},
            {u"reason"_s, u"Excel import"_s}, {u"reference_type"_s, u"import"_s}}));
}

TEST_F(ProductImportTest, MatchedVariantTakesPricesAndStockAndTheProductFollows)
{
    const Product tea = addProduct(u"Tea"_s);
    const QString small = addVariant(tea.id, u"Small"_s, 3, 300, 0, true, u"200"_s);
    addVariant(tea.id, u"Large"_s, 2, 500, 1, true, u"201"_s);

    EXPECT_EQ(import({sheetRow(u"Anything"_s, u"200"_s, 10, u"Small"_s)}), (ProductImportResult{0, 1, 0, 0}));
    const ValueRow variant
        = rows(u"SELECT sale_price, cost_price, stock_qty FROM product_variants WHERE id = ?"_s, {small})
              .first();
    EXPECT_EQ(variant,
        (ValueRow{{u"sale_price"_s, qint64(450)}, {u"cost_price"_s, qint64(200)}, {u"stock_qty"_s, 10.0}}));
    // The product keeps its own name, not the sheet's "Anything". Its stock is the sum over its
    // variants, 10 + 2 = 12, and its price is the 450 just given to Small, not Large's 500.
    const ValueRow product = rows(u"SELECT name, stock_qty, sale_price FROM products"_s).first();
    EXPECT_EQ(
        product, (ValueRow{{u"name"_s, u"Tea"_s}, {u"stock_qty"_s, 12.0}, {u"sale_price"_s, qint64(450)}}));
    // Small went from 3 to 10, so 7 is journalled against the variant.
    EXPECT_EQ(scalar(u"SELECT qty FROM stock_movements WHERE variant_id = ?"_s, {small}).toDouble(), 7);
}

TEST_F(ProductImportTest, NewProductsWithCategoriesAndOpeningStock)
{
    ProductImportRow first = sheetRow(u"Juice"_s, u"900"_s, 4);
    first.categoryName = u"drinks"_s;
    first.expiryDate = QDate(2026, 5, 1);
    ProductImportRow second = sheetRow(u"Water"_s);
    second.categoryName = u"Drinks"_s;

    EXPECT_EQ(import({first, second}), (ProductImportResult{2, 0, 0, 0}));
    // The lookup ignores case, so a second category made for "Drinks" would be counted here. The
    // spelling met first is the one stored.
    const ValueRows categories = rows(u"SELECT id, name FROM categories WHERE lower(name) = 'drinks'"_s);
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].value(u"name"_s).toString(), u"drinks"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products WHERE category_id = ?"_s, {categories[0].value(u"id"_s)})
                  .toInt(),
        2);
    const ValueRow juice
        = rows(u"SELECT stock_qty, unit, expiry_date FROM products WHERE name = 'Juice'"_s).first();
    EXPECT_EQ(juice.value(u"stock_qty"_s).toDouble(), 4);
    EXPECT_EQ(juice.value(u"unit"_s).toString(), u"pcs"_s);
    EXPECT_EQ(juice.value(u"expiry_date"_s).toString(), expiryDateText(QDate(2026, 5, 1)));
    // Only Juice has an opening stock; Water has none and adds no movement.
    EXPECT_EQ(rows(u"SELECT type, reason FROM stock_movements"_s),
        (ValueRows{{{u"type"_s, u"in"_s}, {u"reason"_s, u"Excel import (initial stock)"_s}}}));

    const ValueRows audit
        = rows(u"SELECT details, entity, entity_id FROM audit_logs WHERE action = 'product.import'"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].value(u"details"_s).toString(), u"Product import: 2 created, 0 updated, 0 skipped"_s);
    EXPECT_EQ(audit[0].value(u"entity"_s).toString(), u"product"_s);
    // One entry covers the whole import, so it points to no single product.
    EXPECT_TRUE(audit[0].value(u"entity_id"_s).isNull());
    // The event may arrive after the import has returned, so wait for it before counting.
    test::waitFor([&] { return !eventsOf(DataDomain::stock).isEmpty(); });
    ASSERT_EQ(eventsOf(DataDomain::stock).size(), 1);
    EXPECT_EQ(eventsOf(DataDomain::stock)[0].action, u"product.import"_s);
}

TEST_F(ProductImportTest, CategoryHeldByAnInactiveOneLeavesItsRowsWithout)
{
    // The name stays taken after deactivation, also in another case. The row is still created,
    // only without a category, and does not count as skipped.
    const Category hidden = await(CategoryRepository(repo.db()).create(Category{.name = u"Frozen"_s}));
    await(CategoryRepository(repo.db()).deactivate(hidden.id));
    ProductImportRow row = sheetRow(u"Peas"_s);
    row.categoryName = u"FROZEN"_s;

    EXPECT_EQ(import({row}), (ProductImportResult{1, 0, 0, 0}));
    EXPECT_TRUE(scalar(u"SELECT category_id FROM products"_s).isNull());
}

TEST_F(ProductImportTest, NothingToImportWritesNothing)
{
    EXPECT_EQ(import({}), ProductImportResult{});
    // A name of spaces alone is empty once trimmed, which skips the row.
    EXPECT_EQ(import({sheetRow(u"  "_s)}), (ProductImportResult{0, 0, 1, 0}));
    EXPECT_EQ(count(u"products"_s), 0);
    EXPECT_EQ(importAudits(), 0);
    EXPECT_TRUE(eventsOf(DataDomain::products).isEmpty());
}

TEST_F(ProductImportTest, RowFailingHalfwayLeavesNothingOfItself)
{
    // The journal refuses this one product's opening stock after its row was inserted.
    await(repo.db().run([](Connection& c) {
        c.execute(u"CREATE TEMP TRIGGER refuse_opening BEFORE INSERT ON stock_movements "
                  "WHEN (SELECT name FROM products WHERE id = NEW.product_id) = 'Broken' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    }));
    const ProductImportResult result
        = import({sheetRow(u"Before"_s, {}, 1), sheetRow(u"Broken"_s, {}, 5), sheetRow(u"After"_s, {}, 2)});
    EXPECT_EQ(result, (ProductImportResult{2, 0, 1, 0}));
    EXPECT_EQ(rows(u"SELECT name FROM products ORDER BY name"_s),
        (ValueRows{{{u"name"_s, u"After"_s}}, {{u"name"_s, u"Before"_s}}}));
    // These are the openings of Before and After: the failed row between them stops neither.
    EXPECT_EQ(count(u"stock_movements"_s), 2);
}

// 1.005 * 100 comes out as 100.49999999999999 and 0.285 * 100 as 28.499999999999996, so plain
// rounding would give 100 and 28. Halves go up, 2.5 to 3, and an amount too large for the result
// type throws.
TEST(ProductImportMoney, UnitsBecomeMinorUnitsPastBinaryNoise)
{
    EXPECT_EQ(ProductImporter::minorUnits(12.5, 2), 1250);
    EXPECT_EQ(ProductImporter::minorUnits(1.005, 2), 101);
    EXPECT_EQ(ProductImporter::minorUnits(0.285, 2), 29);
    EXPECT_EQ(ProductImporter::minorUnits(7, 0), 7);
    EXPECT_EQ(ProductImporter::minorUnits(2.5, 0), 3);
    EXPECT_THROW(ProductImporter::minorUnits(1e300, 2), std::range_error);
}

} // namespace
} // namespace zavod::test
