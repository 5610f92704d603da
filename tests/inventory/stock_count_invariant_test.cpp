/*
 * Plays random rounds of stock counting against sales and hand adjustments and checks two rules
 * throughout. An item's stock must equal the sum of its movements, and completing a count must add
 * the counted difference to the stock of that moment, or nothing when it is not reconciled. Sales
 * go straight through the product repository, while adjustments, entries and completions go
 * through the controller. The item list is fixed during the opening, and current stock is read
 * from the database whenever it is needed.
 */
#include "products/product_repository.h"
#include "stock_count_fixture.h"

#include <QHash>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

constexpr double kTolerance = 1e-9;

class StockCountInvariantTest : public test::StockCountTest {
protected:
    // A variant is summed by its own id, as summing by product would mix in its sister variants.
    // COALESCE turns the NULL sum of an item without movements into 0.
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

    void expectStockIsItsJournal(const QList<StockItem>& items, int step)
    {
        for (const StockItem& it : items) {
            EXPECT_NEAR(stockOf(it.productId, it.variantId), journalSum(it), kTolerance)
                << it.displayName().toStdString() << " at step " << step;
        }
    }

    // Takes a positive quantity and records it as a negative change. Negative stock is allowed
    // because the random sales may exceed what is on hand, and a refused sale would break the
    // sequence.
    void sell(const StockItem& it, double qty)
    {
        StockChange change;
        change.type = u"sale"_s;
        change.productId = it.productId;
        change.variantId = it.variantId;
        change.qty = -qty;
        change.allowNegative = true;
        test::await(ProductRepository().changeStock(change));
    }
};

// Rounds of counts on plain products and variants, with sales, hand adjustments and count entries
// (recounts among them) landing between the start and the end, each round ended by a random choice.
TEST_F(StockCountInvariantTest, ReconciliationAddsTheCountedDifferencesToTheStockAtCompletion)
{
    QList<StockItem> items;
    for (int i = 0; i < 4; ++i) {
        items << item(addProduct(u"Plain "_s + QString::number(i), 0).id);
    }
    for (int p = 0; p < 2; ++p) {
        const QString id = addProduct(u"Varied "_s + QString::number(p)).id;
        for (int v = 0; v < 3; ++v) {
            items << item(id, addVariant(id, u"V"_s + QString::number(v), 0));
        }
    }
    // Starting stock through the journal, so that every unit on hand has its row.
    for (const StockItem& it : items) {
        ASSERT_TRUE(test::await(controller().actions.adjustToCount(u"opening"_s, it, 20)));
    }

    // The fixed seed makes a failing run repeatable, and the step in the failure message tells how
    // far it got. The sequence may still differ between standard libraries, whose distributions
    // are free to differ.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> amount(0.5, 6.0);
    // Rounds to halves, from 0.5 to 6: an amount of 2.3 doubles to 4.6, rounds to 5 and gives 2.5.
    // Halves are exact in binary, so rounding noise does not build up in the sums.
    auto quantity = [&] { return std::round(amount(random) * 2) / 2; };
    auto pick = [&]() -> const StockItem& { return items.at(static_cast<int>(random() % items.size())); };
    int step = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 10; ++i, ++step) {
            sell(pick(), quantity());
        }
        ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, QString())));
        const QString auditId = controller().counts.currentAudit.value()->id;
        for (int i = 0; i < 40; ++i, ++step) {
            // One step in four is a sale, one in four an adjustment, and the remaining two values
            // both make a count entry.
            switch (random() % 4) {
            case 0:
                sell(pick(), quantity());
                break;
            case 1: {
                const StockItem& chosen = pick();
                // Read again because the listed item still holds the stock it had when the list
                // was built, and the adjustment's target is worked out from the current one.
                const StockItem fresh = item(chosen.productId, chosen.variantId);
                ASSERT_TRUE(test::await(
                    controller().actions.adjustToCount(u"shelf"_s, fresh, fresh.stockQty + quantity())));
                break;
            }
            default: {
                const StockItem& chosen = pick();
                const InventoryAuditItem line = lineOf(auditId, chosen.productId, chosen.variantId);
                ASSERT_TRUE(test::await(controller().counts.recordCount(line, quantity() * 3)));
                break;
            }
            }
            expectStockIsItsJournal(items, step);
        }

        // Taken after the last movement and before the completion, so any change seen later is the
        // completion's own.
        QHash<QString, double> atCompletion;
        for (const StockItem& it : items) {
            atCompletion[it.key()] = stockOf(it.productId, it.variantId);
        }
        // Reconciles in about two rounds out of three, so both endings get their turn.
        const bool reconcile = random() % 3 != 0;
        ASSERT_TRUE(test::await(controller().counts.completeAudit(reconcile)));
        EXPECT_EQ(auditRow(auditId).value(u"applied"_s).toInt(), reconcile ? 1 : 0);
        for (const StockItem& it : items) {
            const InventoryAuditItem line = lineOf(auditId, it.productId, it.variantId);
            // The difference is against the quantity expected by the line, not the stock now. With
            // 20 expected, 18 counted and 3 sold meanwhile, the stock goes from 17 to 15. A line
            // without an entry must change nothing.
            const double counted = line.countedQty ? *line.countedQty - line.expectedQty : 0.0;
            EXPECT_NEAR(stockOf(it.productId, it.variantId),
                atCompletion[it.key()] + (reconcile ? counted : 0.0), kTolerance)
                << it.displayName().toStdString();
        }
        expectStockIsItsJournal(items, step);
    }
    // Every product with variants still holds the sum of its variants.
    for (const StockItem& it : items) {
        if (it.variantId) {
            EXPECT_NEAR(stockOf(it.productId),
                scalar(u"SELECT SUM(stock_qty) FROM product_variants WHERE product_id = ?"_s, {it.productId})
                    .toDouble(),
                kTolerance);
        }
    }
}

} // namespace
} // namespace zavod
