/*
 * Drives adjustments, write-offs, transfers and sales in random order and then checks that the
 * books still balance. Stock is kept both as a figure on the item and as a journal of movements,
 * and the two must agree whatever the order of operations. The opening stock is booked through the
 * journal first; otherwise the sums would be off by that amount from the start.
 */
#include "core/errors.h"
#include "inventory/stock_item_repository.h"
#include "inventory_fixture.h"
#include "products/product_repository.h"

#include <QHash>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Allows for rounding in sums of floating-point quantities; it is far below the half units the
// test works with.
constexpr double kTolerance = 1e-9;

class StockInvariantTest : public test::InventoryTest {
protected:
    // Sums by variant when the item has one, since its product id is shared with sibling variants
    // and would bring in their movements too.
    double journalSum(const StockItem& item)
    {
        if (item.variantId) {
            return scalar(u"SELECT COALESCE(SUM(qty), 0) FROM stock_movements WHERE variant_id = ?"_s,
                {*item.variantId})
                .toDouble();
        }
        return scalar(
            u"SELECT COALESCE(SUM(qty), 0) FROM stock_movements WHERE product_id = ?"_s, {item.productId})
            .toDouble();
    }
};

// Random adjustments, write-offs, transfers and sales on plain products and variants, some sales
// landing between the stock an adjustment was shown and the adjustment itself.
TEST_F(StockInvariantTest, StockEqualsItsJournalTransfersNetZeroAndAdjustmentsEndAtTheirCount)
{
    signInAsOwner();
    QList<StockItem> items;
    for (int i = 0; i < 4; ++i) {
        items << item(addProduct(u"Plain "_s + QString::number(i), 0).id);
    }
    for (int p = 0; p < 2; ++p) {
        const QString id = addProduct(u"Varied "_s + QString::number(p)).id;
        for (int v = 0; v < 3; ++v) {
            const QString variant = addVariant(id, u"V"_s + QString::number(v), 0);
            items << item(id, variant);
        }
    }
    // Starting stock through the journal, so that every unit on hand has its row.
    for (const StockItem& it : items) {
        ASSERT_TRUE(test::await(controller().actions.adjustToCount(u"opening"_s, it, 20)));
    }

    // A fixed seed repeats the same run on the same standard library, so a failing step number can
    // be reproduced.
    std::mt19937 random(20260316);
    std::uniform_real_distribution<double> amount(0.5, 8.0);
    // Rounds to half units: 3.3 doubles to 6.6, rounds to 7 and gives 3.5. Halves are exact in
    // binary, which is why the stock can be compared for equality below.
    auto quantity = [&] { return std::round(amount(random) * 2) / 2; };
    for (int step = 0; step < 240; ++step) {
        const StockItem& chosen = items.at(static_cast<int>(random() % items.size()));
        switch (random() % 4) {
        case 0: {
            // Read before the possible sale, so `shown` can be one unit behind the real stock when
            // the adjustment runs. If 20 was shown, one is sold and 12 counted, the movement has
            // to be −7, not −8.
            const StockItem shown = item(chosen.productId, chosen.variantId);
            if (random() % 2) {
                StockChange sale;
                sale.type = u"sale"_s;
                sale.productId = shown.productId;
                sale.variantId = shown.variantId;
                sale.qty = -1;
                sale.allowNegative = true;
                test::await(ProductRepository().changeStock(sale));
            }
            const double counted = quantity() * 3;
            const bool changed = test::await(controller().actions.adjustToCount(u""_s, shown, counted));
            EXPECT_EQ(stockOf(shown.productId, shown.variantId), counted) << "step " << step;
            // Without a change there is no adjustment row, and the newest row would belong to some
            // other operation.
            if (changed) {
                EXPECT_EQ(scalar(u"SELECT stock_after FROM stock_movements ORDER BY rowid DESC LIMIT 1"_s)
                              .toDouble(),
                    counted);
            }
            break;
        }
        case 1:
            // Write-offs above the stock are refused and write nothing.
            test::await(controller().actions.writeOffDamage(
                u"broken"_s, item(chosen.productId, chosen.variantId), quantity()));
            break;
        case 2:
            // No stock check stands in the way here: a transfer must succeed even for more than is
            // on hand, because its two movements cancel out.
            EXPECT_TRUE(test::await(controller().actions.transferStock(
                u"Store"_s, u""_s, u"Shelf"_s, item(chosen.productId, chosen.variantId), quantity())));
            break;
        default: {
            // Unlike the sale above, this one does not allow negative stock, so it can be refused.
            StockChange sale;
            sale.type = u"sale"_s;
            sale.productId = chosen.productId;
            sale.variantId = chosen.variantId;
            sale.qty = -quantity();
            try {
                test::await(ProductRepository().changeStock(sale));
            } catch (const ValidationException&) {
                // not enough on hand: nothing was written
            }
            break;
        }
        }
    }

    for (const StockItem& it : items) {
        SCOPED_TRACE(it.displayName().toStdString());
        EXPECT_NEAR(stockOf(it.productId, it.variantId), journalSum(it), kTolerance);
        EXPECT_GE(stockOf(it.productId, it.variantId), -kTolerance)
            << "only transfers may dip, and they return";
    }
    for (int p = 0; p < 2; ++p) {
        // Items 0 to 3 are the plain products, followed by three variants for each varied product,
        // so their first variants sit at 4 and 7.
        const QString id = items.at(4 + p * 3).productId;
        EXPECT_NEAR(stockOf(id),
            scalar(u"SELECT SUM(stock_qty) FROM product_variants WHERE product_id = ?"_s, {id}).toDouble(),
            kTolerance);
    }
    // When both the smallest and the largest type in a group are "transfer", no row of another
    // type can be in it.
    const ValueRows pairs = rows(u"SELECT reference_id, COUNT(*) AS n, SUM(qty) AS net, MIN(type) AS t1, "
                                 "MAX(type) AS t2 FROM stock_movements WHERE reference_type = 'transfer' "
                                 "GROUP BY reference_id"_s);
    // Guards against a run with hardly any transfers, in which the loop below would prove little.
    EXPECT_GT(pairs.size(), 20);
    for (const ValueRow& pair : pairs) {
        EXPECT_EQ(pair.value(u"n"_s).toInt(), 2);
        EXPECT_NEAR(pair.value(u"net"_s).toDouble(), 0, kTolerance);
        EXPECT_EQ(pair.value(u"t1"_s).toString(), u"transfer"_s);
        EXPECT_EQ(pair.value(u"t2"_s).toString(), u"transfer"_s);
    }
    // Filters by movement type instead of reference type, so it also finds transfer rows that the
    // grouped query would miss.
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM stock_movements WHERE type = 'transfer' AND reference_id IS NULL"_s)
            .toInt(),
        0);
}

} // namespace
} // namespace zavod
