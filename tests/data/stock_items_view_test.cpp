/*
 * Checks which rows the stock_items view lists and which table each column comes from. The helpers
 * insert products and variants with fixed, differing numbers, and items() flattens the view into
 * text lines, so one list comparison covers both the choice of rows and their cells.
 */
#include "database_probe.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class StockItemsView : public test::SchemaFileTest {
protected:
    // The numbers differ from those of addVariant, so a cell shows which table it was read from.
    // The row refers to category c1, which the test inserts first.
    void addProduct(const QString& id, bool hasVariants, int active = 1)
    {
        test::insertRow(db(), u"products"_s,
            {{u"id"_s, id}, {u"name"_s, u"Product "_s + id}, {u"barcode"_s, u"B-"_s + id},
                {u"category_id"_s, u"c1"_s}, {u"cost_price"_s, 100}, {u"sale_price"_s, 150},
                {u"stock_qty"_s, 7.5}, {u"low_stock_threshold"_s, 2.0}, {u"unit"_s, u"kg"_s},
                {u"expiry_date"_s, u"2026-05-01T00:00:00.000Z"_s}, {u"has_variants"_s, hasVariants ? 1 : 0},
                {u"is_active"_s, active}});
    }

    // Sets no threshold, unit or expiry date; in the view a variant gets these from its product.
    void addVariant(const QString& id, const QString& productId, int active = 1)
    {
        test::insertRow(db(), u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, u"Variant "_s + id},
                {u"barcode"_s, u"VB-"_s + id}, {u"cost_price"_s, 40}, {u"sale_price"_s, 60},
                {u"stock_qty"_s, 3.0}, {u"is_active"_s, active}});
    }

    // Gives one line per row with cells joined by a bar and NULL shown as "-". The explicit order
    // makes the result comparable with a fixed list.
    QStringList items()
    {
        QStringList out;
        for (const ValueRow& row :
            db().rawQuery(u"SELECT * FROM stock_items ORDER BY product_id, variant_id"_s)) {
            QStringList cells;
            for (const QString& column : {u"product_id"_s, u"variant_id"_s, u"product_name"_s,
                     u"variant_name"_s, u"barcode"_s, u"category_id"_s, u"cost_price"_s, u"sale_price"_s,
                     u"stock_qty"_s, u"low_stock_threshold"_s, u"unit"_s, u"is_active"_s, u"expiry_date"_s}) {
                const QVariant value = row.value(column);
                cells.append(value.isNull() ? u"-"_s : value.toString());
            }
            out.append(cells.join(u'|'));
        }
        return out;
    }
};

TEST_F(StockItemsView, ListsPlainProductsAndTheVariantsOfProductsWithVariants)
{
    test::insertRow(db(), u"categories"_s, {{u"id"_s, u"c1"_s}, {u"name"_s, u"General"_s}});
    addProduct(u"p1"_s, false);
    addProduct(u"p2"_s, true);
    addVariant(u"v1"_s, u"p2"_s);
    addVariant(u"v2"_s, u"p2"_s, 0); // dropped: still listed, inactive
    addProduct(u"p3"_s, true); // variants announced but none made: not listed
    addProduct(u"p4"_s, false);
    addVariant(u"v4"_s, u"p4"_s); // a left-over variant of a plain product: not listed
    addProduct(u"p5"_s, true, 0);
    addVariant(u"v5"_s, u"p5"_s); // active variant of an inactive product: inactive

    // For v1 the 40, 60 and 3 are the variant's own, while 2, kg and the date come from p2. The
    // active flag needs both to be active: v2 is 0 through itself, v5 through its product.
    const QStringList expected = {
        u"p1|-|Product p1|-|B-p1|c1|100|150|7.5|2|kg|1|2026-05-01T00:00:00.000Z"_s,
        u"p2|v1|Product p2|Variant v1|VB-v1|c1|40|60|3|2|kg|1|2026-05-01T00:00:00.000Z"_s,
        u"p2|v2|Product p2|Variant v2|VB-v2|c1|40|60|3|2|kg|0|2026-05-01T00:00:00.000Z"_s,
        u"p4|-|Product p4|-|B-p4|c1|100|150|7.5|2|kg|1|2026-05-01T00:00:00.000Z"_s,
        u"p5|v5|Product p5|Variant v5|VB-v5|c1|40|60|3|2|kg|0|2026-05-01T00:00:00.000Z"_s,
    };
    EXPECT_EQ(items(), expected);
}

} // namespace
} // namespace zavod
