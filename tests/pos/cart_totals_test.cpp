/*
 * These tests check the money arithmetic of a cart: the totals, and the split of a sale discount
 * over its lines in whole minor units. Fixed tables pin the rounding, the caps and the tie rules.
 * A run over random carts then checks that the shares add up to the applied discount and that the
 * lines add up to the amount due. The two must agree, or the lines of a sale would not sum to what
 * is charged.
 */
#include "pos/cart_totals.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// A line whose net amount is `gross` − `discount` at quantity 1.
CartLine line(qint64 gross, qint64 discount = 0, double qty = 1.0)
{
    // Filled in directly, without the checks of the edit functions, so a test can make a line
    // whose discount is above its gross.
    CartLine l;
    l.productId = u"p"_s + QString::number(gross);
    l.name = u"Item"_s;
    l.unitPrice = gross;
    l.qty = qty;
    l.discountAmount = discount;
    return l;
}

QList<CartLine> linesOfNets(std::initializer_list<qint64> nets)
{
    // Quantity 1 and no line discount make each net amount equal to the unit price.
    QList<CartLine> lines;
    for (const qint64 net : nets) {
        lines.append(line(net));
    }
    return lines;
}

TEST(CartTotals, FollowTheLinesAndTheEnteredDiscount)
{
    // The expected values stand in the order subtotal, line discounts, total after line discounts,
    // applied sale discount, total discount, amount due.
    struct Case {
        const char* name;
        QList<CartLine> lines;
        qint64 entered;
        CartTotals expected;
    };
    // Half of 333 is 166.5 and rounds to 167. The applied sale discount lies between 0 and what
    // the line discounts leave: 5000 entered on 1500 - 300 gives 1200. In the last case the total
    // after line discounts stays negative at -500, while the applied discount and the amount due
    // stop at 0.
    const Case cases[] = {
        {"empty cart", {}, 500, {0, 0, 0, 0, 0, 0}},
        {"half a unit at 333", {line(333, 0, 0.5)}, 0, {167, 0, 167, 0, 0, 167}},
        {"line and sale discount", {line(1000, 100), line(500)}, 200, {1500, 100, 1400, 200, 300, 1200}},
        {"negative entered discount counts as none", {line(1000)}, -50, {1000, 0, 1000, 0, 0, 1000}},
        {"sale discount capped at subtotal less line discounts", {line(1000, 300), line(500)}, 5000,
            {1500, 300, 1200, 1200, 1500, 0}},
        {"discount equal to what is left", {line(1000, 300)}, 700, {1000, 300, 700, 700, 1000, 0}},
        // A line lowered below its discount: the sale discount stays at 0 and the amount due at 0.
        {"line discounts above the subtotal", {line(1000, 1500)}, 200, {1000, 1500, -500, 0, 1500, 0}},
    };
    for (const Case& c : cases) {
        // The combined result and each single function are held to the same numbers, so the two
        // ways of asking cannot drift apart.
        const CartTotals t = cart::totals(c.lines, c.entered);
        EXPECT_EQ(t, c.expected) << c.name;
        EXPECT_EQ(cart::cartSubtotal(c.lines), c.expected.subtotal) << c.name;
        EXPECT_EQ(cart::lineDiscountsTotal(c.lines), c.expected.lineDiscounts) << c.name;
        EXPECT_EQ(cart::totalAfterLineDiscounts(c.lines), c.expected.totalAfterLineDiscounts) << c.name;
        EXPECT_EQ(cart::saleDiscountApplied(c.lines, c.entered), c.expected.saleDiscountApplied) << c.name;
        EXPECT_EQ(cart::totalDiscount(c.lines, c.entered), c.expected.totalDiscount) << c.name;
        EXPECT_EQ(cart::amountDue(c.lines, c.entered), c.expected.amountDue) << c.name;
    }
}

TEST(AllocateSaleDiscount, SplitsByLargestRemainder)
{
    struct Case {
        const char* name;
        QList<CartLine> lines;
        qint64 entered;
        QList<qint64> shares;
    };
    // Each line first gets entered × net / sum of nets, rounded down, and the units left over go
    // to the largest remainders. For nets 300 and 100 with 3 entered that is 900 / 400 = 2
    // remainder 100 and 300 / 400 = 0 remainder 300, so the spare unit goes to the second line: 2
    // and 1.
    const Case cases[] = {
        {"empty cart", {}, 100, {}},
        {"no discount", linesOfNets({300, 100}), 0, {0, 0}},
        {"exact 2.25 and 0.75", linesOfNets({300, 100}), 3, {2, 1}},
        {"equal remainders go to the earlier line", linesOfNets({1, 1, 1}), 2, {1, 1, 0}},
        {"larger remainders first", linesOfNets({100, 300, 100, 300}), 2, {0, 1, 0, 1}},
        // Remainders 2 and 2 of 4: the larger net wins the tie, not the earlier line.
        {"equal remainders go to the larger net", linesOfNets({1, 3}), 2, {0, 2}},
        {"whole shares", linesOfNets({200, 200}), 100, {50, 50}},
        {"discount capped at the nets", linesOfNets({300, 100}), 1000, {300, 100}},
        // The over-discounted line counts as 0 and takes no share.
        {"a line past its gross", {line(100, 150), line(300), line(100)}, 100, {0, 75, 25}},
        {"nothing left to discount", {line(100, 100)}, 50, {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cart::allocateSaleDiscount(c.lines, c.entered), c.shares) << c.name;
    }
}

TEST(AllocateSaleDiscount, HandlesAmountsWhoseProductPassesSixtyFourBits)
{
    // The product big × big is 1.6e37, far above the 64-bit limit of about 9.2e18, though the nets
    // and their sum of 6e18 fit. The exact shares end in two thirds and one third of a unit, so
    // the spare unit goes to the first line.
    const qint64 big = 4'000'000'000'000'000'000;
    const QList<qint64> shares = cart::allocateSaleDiscount(linesOfNets({big, big / 2}), big);
    EXPECT_EQ(shares, (QList<qint64>{big * 2 / 3 + 1, big / 3}));
}

// Random valid carts: every line's discount lies within its gross amount.
TEST(AllocateSaleDiscount, SharesAlwaysAddUpToTheAmountDue)
{
    // The fixed seed repeats the same carts on each run with the same standard library, so a
    // reported round can be reproduced.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> lineCounts(0, 12);
    std::uniform_int_distribution<qint64> prices(0, 250'000);
    const double quantities[] = {0.25, 0.5, 1, 1.5, 2, 3, 0.333, 7, 12.75};
    std::uniform_int_distribution<std::size_t> quantityPick(0, std::size(quantities) - 1);
    std::uniform_int_distribution<int> percent(0, 100);

    for (int round = 0; round < 3000; ++round) {
        QList<CartLine> lines;
        const int count = lineCounts(random);
        for (int i = 0; i < count; ++i) {
            CartLine l = line(prices(random), 0, quantities[quantityPick(random)]);
            // The percentage is at most 100 and the division rounds down, so the discount never
            // passes the gross and the net is never negative.
            l.discountAmount = l.grossAmount() * percent(random) / 100;
            lines.append(l);
        }
        const qint64 afterLines = cart::totalAfterLineDiscounts(lines);
        // The range reaches from below zero to 1000 above the cap, so ignored, ordinary and capped
        // discounts all come up.
        const qint64 entered = std::uniform_int_distribution<qint64>(-100, afterLines + 1000)(random);

        const CartTotals t = cart::totals(lines, entered);
        const QList<qint64> shares = cart::allocateSaleDiscount(lines, entered);
        ASSERT_EQ(shares.size(), lines.size());
        qint64 shareSum = 0;
        qint64 charged = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            ASSERT_GE(shares[i], 0) << "round " << round;
            ASSERT_LE(shares[i], lines[i].netAmount()) << "round " << round << " line " << i;
            shareSum += shares[i];
            // Built from the lines alone, without the totals, so the comparison with the amount
            // due below is an independent one.
            charged += lines[i].grossAmount() - lines[i].discountAmount - shares[i];
        }
        ASSERT_EQ(shareSum, t.saleDiscountApplied) << "round " << round;
        ASSERT_EQ(charged, t.amountDue) << "round " << round;
        ASSERT_EQ(t.amountDue, t.subtotal - t.totalDiscount) << "round " << round;
        ASSERT_GE(t.amountDue, 0) << "round " << round;
    }
}

} // namespace
} // namespace zavod
