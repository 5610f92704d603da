/*
 * Checks the repository's valuation queries against sums worked out independently in C++ while the
 * stock is changed at random. After a change the fixture recomputes the totals from the active
 * rows of the view, and the test compares them with the totals query and then with the sum of the
 * category rows.
 */
#include "inventory/stock_valuation_repository.h"
#include "inventory_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ValuationInvariantTest : public test::InventoryTest {
protected:
    // The figures worked out here from the view's rows: each row's value rounded half away from
    // zero, then summed.
    StockValuation expectedTotals()
    {
        // A plain product is counted by its own row, while variant rows gather their product id in
        // a set, so that a product with three active variants counts once.
        StockValuation sum;
        QSet<QString> varied;
        for (const ValueRow& row :
            rows(u"SELECT product_id, variant_id, cost_price, sale_price, stock_qty FROM stock_items "
                 "WHERE is_active = 1"_s)) {
            const double stock = row.value(u"stock_qty"_s).toDouble();
            if (row.value(u"variant_id"_s).isNull()) {
                ++sum.productCount;
            } else {
                varied.insert(row.value(u"product_id"_s).toString());
            }
            sum.totalUnits += stock;
            // Rounding must come before adding: two rows of 101 x 0.5 = 50.5 give 51 + 51 = 102,
            // where rounding the sum would give 101. A negative -50.5 becomes -51.
            sum.costValue += std::llround(row.value(u"cost_price"_s).toDouble() * stock);
            sum.retailValue += std::llround(row.value(u"sale_price"_s).toDouble() * stock);
        }
        sum.productCount += varied.size();
        return sum;
    }
};

// Random stock changes (half units, below zero too), price edits, category moves and
// deactivations on plain products and variants; after each step the totals are the sum of the
// rows' rounded values and the category rows add up to the totals.
TEST_F(ValuationInvariantTest, TotalsAreTheSumOfRoundedRowsAndTheCategoriesAddUpToThem)
{
    const QStringList categories{addCategory(u"A"_s), addCategory(u"B"_s), addCategory(u"C"_s, false)};
    QStringList products;
    QStringList variants;
    for (int i = 0; i < 6; ++i) {
        products << addPriced(u"Plain "_s + QString::number(i), 100 + i, 200 + i, i);
    }
    for (int p = 0; p < 3; ++p) {
        const QString id = addProduct(u"Varied "_s + QString::number(p)).id;
        // Products with variants join the same list, so the random edits also hit the parent rows
        // of variants.
        products << id;
        for (int v = 0; v < 3; ++v) {
            variants << addVariant(id, u"V"_s + QString::number(v), v);
        }
    }
    // The fixed seed repeats the same steps on each run, so the step number in a failure message
    // can be reached again.
    std::mt19937 random(20261216);
    auto pick = [&](const QStringList& list) { return list.at(static_cast<int>(random() % list.size())); };
    // Gives -5 to 15 in steps of one half: a draw of 3 becomes (3 - 10) / 2 = -3.5. The cast comes
    // first because the generator's unsigned result would wrap below zero.
    auto half = [&] { return (static_cast<int>(random() % 41) - 10) / 2.0; };
    auto price = [&] { return static_cast<qint64>(random() % 2000); };
    const StockValuationRepository repository;
    for (int step = 0; step < 120; ++step) {
        switch (random() % 5) {
        case 0:
            setProductColumns(pick(products), {{u"stock_qty"_s, half()}});
            break;
        case 1:
            setVariantColumns(pick(variants), {{u"stock_qty"_s, half()}, {u"cost_price"_s, price()}});
            break;
        case 2:
            setProductColumns(pick(products), {{u"cost_price"_s, price()}, {u"sale_price"_s, price()}});
            break;
        case 3:
            // About one move in four clears the category, so uncategorized stock is covered too.
            setProductColumns(pick(products),
                {{u"category_id"_s, random() % 4 == 0 ? QVariant() : QVariant(pick(categories))}});
            break;
        default:
            if (random() % 2 == 0) {
                // Two draws in three set the row active, so switched-off rows can return and the
                // stock does not run empty.
                setProductColumns(pick(products), {{u"is_active"_s, static_cast<int>(random() % 3 != 0)}});
            } else {
                setVariantColumns(pick(variants), {{u"is_active"_s, static_cast<int>(random() % 3 != 0)}});
            }
            break;
        }
        const StockValuation totals = test::await(repository.stockValuationTotals());
        const StockValuation expected = expectedTotals();
        ASSERT_EQ(totals.productCount, expected.productCount) << "step " << step;
        ASSERT_NEAR(totals.totalUnits, expected.totalUnits, 1e-9) << "step " << step;
        ASSERT_EQ(totals.costValue, expected.costValue) << "step " << step;
        ASSERT_EQ(totals.retailValue, expected.retailValue) << "step " << step;

        StockValuation added;
        // The product counts add up only if a product with variants appears under a single
        // category.
        for (const CategoryStockValue& row : test::await(repository.valuationByCategory())) {
            added.productCount += row.value.productCount;
            added.totalUnits += row.value.totalUnits;
            added.costValue += row.value.costValue;
            added.retailValue += row.value.retailValue;
        }
        ASSERT_EQ(added.productCount, totals.productCount) << "step " << step;
        ASSERT_NEAR(added.totalUnits, totals.totalUnits, 1e-9) << "step " << step;
        ASSERT_EQ(added.costValue, totals.costValue) << "step " << step;
        ASSERT_EQ(added.retailValue, totals.retailValue) << "step " << step;
    }
}

} // namespace
} // namespace zavod
