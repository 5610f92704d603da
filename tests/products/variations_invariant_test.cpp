/*
 * Drives one product through 120 random steps of saving variations, removing them and changing
 * stock, and checks after each step that the stock figures still agree. The test body picks the
 * operations and expectInvariant does the checking, reading stored variants, product stock and
 * movement rows afresh. The first failing step ends the run, so its number points at the operation
 * that broke the totals.
 */
#include "core/errors.h"
#include "variants_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class VariationsInvariantTest : public test::VariantsTest {
protected:
    // With variants: the product's stock is the sum over its active variants. Always: every
    // variant's stock is the sum of its journal rows.
    void expectInvariant(const QString& productId, int step)
    {
        // The list includes inactive variants, because their stock must match their movements too,
        // though it does not count towards the product.
        const QList<ProductVariant> all = test::await(variants.listForProduct(productId, true));
        if (hasVariants(productId)) {
            double active = 0;
            for (const ProductVariant& v : all) {
                active += v.isActive ? v.stockQty : 0.0;
            }
            EXPECT_NEAR(productStock(productId), active, 1e-9) << "step " << step;
        }
        for (const ProductVariant& v : all) {
            // COALESCE turns the null sum of a variant without movements into 0, so such a variant
            // must have a stock of 0.
            const double booked
                = scalar(u"SELECT COALESCE(SUM(qty), 0) FROM stock_movements WHERE variant_id = ?"_s, {v.id})
                      .toDouble();
            EXPECT_NEAR(v.stockQty, booked, 1e-9) << "step " << step << " variant " << v.name.toStdString();
        }
    }
};

TEST_F(VariationsInvariantTest, StockStaysConsistentOverARandomSequence)
{
    // The seed is fixed so that a failing step can be reproduced.
    std::mt19937 random(20261216);
    const auto pick
        = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    const QStringList sizes{u"S"_s, u"M"_s, u"L"_s, u"XL"_s};
    const QStringList cups{u"Paper"_s, u"Glass"_s};
    const QList<ProductOption> options{option(u"Size"_s, sizes), option(u"Cup"_s, cups)};
    const Product tea = addProduct(u"Tea"_s, 7);
    int saves = 0;
    int removals = 0;
    int changes = 0;

    for (int step = 0; step < 120; ++step) {
        // Values 0 to 3 save, 4 removes and 5 to 9 change stock, or roughly 48, 12 and 60 of the
        // 120 steps.
        const int action = pick(10);
        if (action < 4) {
            // A save that keeps some known variants, drops others and adds new ones.
            const QList<ProductVariant> known = test::await(variants.listForProduct(tea.id, true));
            QList<VariantDraft> drafts;
            QSet<QString> combos;
            for (const ProductVariant& v : known) {
                if (pick(3) > 0 && !combos.contains(v.name)) {
                    combos.insert(v.name);
                    VariantDraft d = draft(v.optionValues, 100 + pick(50), std::nullopt, pick(4), v.id);
                    d.isActive = pick(5) > 0;
                    drafts << d;
                }
            }
            // Counting down from 0, 1 or 2 to 0 inclusive gives one to three attempts; a
            // combination already drafted is skipped.
            for (int n = pick(3); n >= 0; --n) {
                const QStringList values{sizes[pick(4)], cups[pick(2)]};
                if (!combos.contains(joinOptionValues(values))) {
                    combos.insert(joinOptionValues(values));
                    drafts << draft(values, 100 + pick(50), std::nullopt, pick(4));
                }
            }
            // The list cannot be empty here: if no known variant was kept, combos is empty and the
            // first attempt above is added.
            drafts.first().isActive = true;
            test::await(variants.saveVariations(options, tea.id, drafts));
            ++saves;
        } else if (action < 5) {
            test::await(variants.removeVariations(tea.id));
            ++removals;
        } else {
            const QList<ProductVariant> active = test::await(variants.listForProduct(tea.id));
            StockChange change;
            change.type = u"adjustment"_s;
            change.productId = tea.id;
            // The range is -5 to 5, so zero changes and negative stock both occur.
            change.qty = pick(11) - 5;
            change.allowNegative = true;
            if (hasVariants(tea.id) && !active.isEmpty()) {
                change.variantId = active[pick(static_cast<int>(active.size()))].id;
            }
            // A product with variants but no active one to choose is left alone in this step.
            if (!hasVariants(tea.id) || change.variantId) {
                test::await(products.changeStock(change));
                ++changes;
            }
        }
        expectInvariant(tea.id, step);
        if (HasFailure()) {
            return;
        }
    }
    // These minimums keep the test from passing on a sequence that hardly exercised one of the
    // operations.
    EXPECT_GT(saves, 10);
    EXPECT_GT(removals, 3);
    EXPECT_GT(changes, 20);
}

} // namespace
} // namespace zavod
