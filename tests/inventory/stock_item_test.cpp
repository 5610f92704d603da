/*
 * Checks how stock items are parsed, named, listed and read back, and how movements are labelled.
 * The first two tests work on plain values. The fixture tests seed products and variants through
 * the inventory fixture, read them back through StockItemRepository, waiting for each asynchronous
 * answer, and mostly compare display names. A product without variants is one item, while a
 * product with variants is represented by its variants, and the expected lists and totals rest on
 * that.
 */
#include "core/translations.h"
#include "inventory/inventory_text.h"
#include "inventory/stock_item_repository.h"
#include "inventory_fixture.h"
#include "products/stock_movement.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(ParseQuantity, ReadsNonNegativeDecimalsOnly)
{
    // Surrounding blanks are dropped and a missing leading zero is accepted, so " 2.5 " gives 2.5
    // and ".5" gives 0.5. A lone point, a sign or trailing text gives no value at all instead of a
    // partial number: "2.5x" is not read as 2.5.
    const std::pair<QString, std::optional<double>> cases[] = {
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u"-1"_s, std::nullopt},
        {u"x"_s, std::nullopt},
        {u"2.5x"_s, std::nullopt},
        {u"0"_s, 0.0},
        {u" 2.5 "_s, 2.5},
        {u"12"_s, 12.0},
        {u".5"_s, 0.5},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseQuantity(text), expected) << text.toStdString();
    }
}

TEST(StockItemRecord, NamesAndKeysAPlainProductAndAVariant)
{
    StockItem plain;
    plain.productId = u"p1"_s;
    plain.productName = u"Cola"_s;
    // The copy keeps the product id p1, so the two keys differ just by the variant part: "p1"
    // against "p1|v1".
    StockItem variant = plain;
    variant.productName = u"Coffee"_s;
    variant.variantId = u"v1"_s;
    variant.variantName = u"Large"_s;
    EXPECT_EQ(plain.displayName(), u"Cola"_s);
    EXPECT_EQ(plain.key(), u"p1"_s);
    EXPECT_EQ(variant.displayName(), u"Coffee — Large"_s);
    EXPECT_EQ(variant.key(), u"p1|v1"_s);
}

class StockItemsTest : public test::InventoryTest {
protected:
    QStringList names(const PagedResult<StockItem>& page)
    {
        QStringList out;
        for (const StockItem& item : page.items) {
            out << item.displayName();
        }
        return out;
    }
    // The page number is fixed at 1, so a test sees the first page; 50 rows is more than any test
    // here seeds.
    PagedResult<StockItem> list(int pageSize, const QString& order = u"product_name"_s, bool lowStock = false,
        std::optional<QString> search = std::nullopt)
    {
        return test::await(StockItemRepository().listStockItems(pageSize, 1, order, lowStock, search));
    }
};

TEST_F(StockItemsTest, MovementTypeLabelsAreTranslatedAndOtherTextsKept)
{
    EXPECT_EQ(movementTypeLabel(u"sale"_s), trKey(u"inventory.movementType.sale"_s));
    // Guards the line above: if the key had no translation and came back as itself, both sides
    // there would be equal and the test would prove nothing.
    EXPECT_NE(movementTypeLabel(u"sale"_s), u"inventory.movementType.sale"_s);
    EXPECT_EQ(movementTypeLabel(u"gift"_s), u"gift"_s);
}

TEST_F(StockItemsTest, SearchesOrdersFiltersAndClampsTheActiveItems)
{
    addProduct(u"Abacus"_s, 5, u"111"_s);
    addProduct(u"Cabbage"_s, 1);
    addProduct(u"100% Juice"_s, 9);
    addProduct(u"1000 Nails"_s, 3);
    addProduct(u"A_B"_s, 7);
    addProduct(u"AXB"_s, 8);
    // Tea gets no stock of its own because its variants stand for it: six active plain products
    // and two active variants make the total of 8 checked below.
    const Product tea = addProduct(u"Tea"_s);
    addVariant(tea.id, u"Kabuki"_s, 4, true, u"777"_s);
    addVariant(tea.id, u"Black"_s, 2);
    addVariant(tea.id, u"Old ab"_s, 6, false);
    const Product zed = addProduct(u"Zed"_s, 1);
    setProductColumns(zed.id, {{u"is_active"_s, 0}});

    struct Case {
        const char* search;
        QStringList expected;
    };
    // A product name matches from its start, so "ab" finds Abacus but not Cabbage, while a variant
    // name matches anywhere, as in Kabuki. A barcode must match whole: "111" finds Abacus and "11"
    // finds nothing. The characters % and _ are taken literally, or "100%" would also find 1000
    // Nails and "A_" would find AXB.
    const Case searches[] = {
        {"ab", {u"Abacus"_s, u"Tea — Kabuki"_s}},
        {"  111 ", {u"Abacus"_s}},
        {"11", {}},
        {"777", {u"Tea — Kabuki"_s}},
        {"100%", {u"100% Juice"_s}},
        {"A_", {u"A_B"_s}},
        {"zed", {}},
    };
    for (const Case& c : searches) {
        EXPECT_EQ(names(list(50, u"product_name"_s, false, QString::fromUtf8(c.search))), c.expected)
            << c.search;
    }

    // Product names compare without regard to letter case: "%" before "0", "_" before "b" before "x".
    const QStringList byName{u"100% Juice"_s, u"1000 Nails"_s, u"A_B"_s, u"Abacus"_s, u"AXB"_s, u"Cabbage"_s,
        u"Tea — Black"_s, u"Tea — Kabuki"_s};
    EXPECT_EQ(names(list(50)), byName);
    EXPECT_EQ(names(list(50, u"name"_s)), byName) << "an unknown order column sorts by product name";
    EXPECT_EQ(names(list(50, u"stock_qty"_s)),
        (QStringList{u"Cabbage"_s, u"Tea — Black"_s, u"1000 Nails"_s, u"Tea — Kabuki"_s, u"Abacus"_s,
            u"A_B"_s, u"AXB"_s, u"100% Juice"_s}));

    // A page size of 0 is raised to 1 and 500 is lowered to 200. The total still counts all 8
    // matches, not the single row on the page.
    const PagedResult<StockItem> one = list(0);
    EXPECT_EQ(one.pageSize, 1);
    EXPECT_EQ(one.items.size(), 1);
    EXPECT_EQ(one.total, 8);
    EXPECT_EQ(list(500).pageSize, 200);
}

TEST_F(StockItemsTest, LowStockOnlyKeepsItemsAtOrBelowTheirThreshold)
{
    const Product low = addProduct(u"Low"_s, 2);
    const Product edge = addProduct(u"Edge"_s, 3);
    addProduct(u"Plenty"_s, 10);
    setProductColumns(low.id, {{u"low_stock_threshold"_s, 3}});
    setProductColumns(edge.id, {{u"low_stock_threshold"_s, 3}});
    // Stock 2 is below the threshold of 3 and stock 3 equals it, so both stay, ordered by
    // quantity; Plenty with 10 drops out.
    EXPECT_EQ(names(list(50, u"stock_qty"_s, true)), (QStringList{u"Low"_s, u"Edge"_s}));
}

TEST_F(StockItemsTest, CurrentStockOfReturnsInactiveRowsAndNothingForAGoneItem)
{
    const Product zed = addProduct(u"Zed"_s, 4);
    setProductColumns(zed.id, {{u"is_active"_s, 0}});
    const Product tea = addProduct(u"Tea"_s);
    const QString old = addVariant(tea.id, u"Old"_s, 6, false);

    const StockItem plain = item(zed.id);
    EXPECT_FALSE(plain.isActive);
    EXPECT_EQ(plain.stockQty, 4.0);
    EXPECT_EQ(plain.unit, u"pcs"_s);
    const StockItem variant = item(tea.id, old);
    EXPECT_FALSE(variant.isActive);
    EXPECT_EQ(variant.displayName(), u"Tea — Old"_s);
    EXPECT_EQ(variant.salePrice, 300);

    // Tea's one variant is inactive, and even so the product does not count as a plain item again.
    const std::optional<StockItem> gone
        = test::await(StockItemRepository().currentStockOf(tea.id, std::nullopt));
    EXPECT_FALSE(gone.has_value()) << "a product with variants has no row of its own";
}

TEST_F(StockItemsTest, ProductCellNamesAMissingProductWithAnEllipsis)
{
    StockMovement movement;
    movement.productId = u"p1"_s;
    const QHash<QString, QString> names{{u"p1"_s, u"Coffee"_s}};
    EXPECT_EQ(movementProductLabel(movement, names), u"Coffee"_s);
    movement.variantName = u"Large"_s;
    EXPECT_EQ(movementProductLabel(movement, names), u"Coffee — Large"_s);
    // An empty variant name counts as none; otherwise the label would end in a dangling dash.
    movement.variantName = u""_s;
    EXPECT_EQ(movementProductLabel(movement, names), u"Coffee"_s);
    movement.productId = u"gone"_s;
    EXPECT_EQ(movementProductLabel(movement, names), u"…"_s);
}

} // namespace
} // namespace zavod
