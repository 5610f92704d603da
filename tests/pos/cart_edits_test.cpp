/*
 * These tests cover the rules for changing a cart: building a line from a product, merging it into
 * the cart, stepping, editing and removing lines, and turning an entered sale discount into an
 * amount. The cart functions take a list of lines and return a new list or a value, so each test
 * passes the result of one step into the next. Refused input is reported by a ValidationException,
 * whose message shows which check came first. Quantities are decimals, while prices and discounts
 * are whole minor units.
 */
#include "core/errors.h"
#include "core/translations.h"
#include "pos/cart_edits.h"
#include "pos/cart_product.h"
#include "pos/cart_totals.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Refusals are checked by their English texts.
class CartRulesTest : public ::testing::Test {
protected:
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};
// The empty subclasses give each group of rules its own suite name while sharing the language
// setup.
class BuildLine : public CartRulesTest { };
class AddToCart : public CartRulesTest { };
class LineOperations : public CartRulesTest { };
class UpdateLine : public CartRulesTest { };
class ApplySaleDiscount : public CartRulesTest { };

// The message of the ValidationException that `action` throws, or "" when it throws none.
QString refusal(const std::function<void()>& action)
{
    // Only ValidationException is turned into text; any other exception leaves this helper and
    // fails the test. An accepted action gives an empty string, so table cases that expect success
    // carry QString() as their message.
    try {
        action();
    } catch (const ValidationException& e) {
        return e.message();
    }
    return QString();
}

CartProduct latte()
{
    // Amounts are in minor units, so 300 is 3.00. The price and cost differ from those of the
    // variant below, which lets a test tell which of the two a line was copied from.
    CartProduct p;
    p.id = u"p-latte"_s;
    p.name = u"Latte"_s;
    p.barcode = u"111"_s;
    p.salePrice = 300;
    p.costPrice = 90;
    p.unit = u"cup"_s;
    return p;
}

CartVariant large(const QString& productId = u"p-latte"_s)
{
    // The values follow the member order of CartVariant. The empty optional is the barcode, which
    // makes a line fall back to the product's barcode, and the final true marks the variant as
    // active.
    return CartVariant{u"v-large"_s, productId, u"Large"_s, std::nullopt, 420, 130, true};
}

LineAddon addon(const QString& id, qint64 price)
{
    return LineAddon{id, u"Extras"_s, id.toUpper(), price};
}

TEST_F(BuildLine, RefusesInOrder)
{
    CartProduct withVariants = latte();
    withVariants.hasVariants = true;
    CartVariant inactive = large();
    inactive.isActive = false;

    // The actions that use the two locals above capture them by reference, so they have to run
    // inside this test, as the loop below does.
    struct Case {
        const char* name;
        std::function<void()> action;
        QString message;
    };
    // The second case breaks two rules at once: the quantity is -1 and no variant is chosen. The
    // quantity message is expected, which fixes that check as the earlier one. The variant of
    // p-tea is refused for the latte although the variant itself is active.
    const Case cases[] = {
        {"zero quantity", [] { cart::buildLine(latte(), 0); }, u"Quantity must be greater than zero"_s},
        {"negative quantity before the variant check", [&] { cart::buildLine(withVariants, -1); },
            u"Quantity must be greater than zero"_s},
        {"no variant chosen", [&] { cart::buildLine(withVariants, 1); },
            u"\"Latte\" has variations \u2014 choose one."_s},
        {"variant of another product", [] { cart::buildLine(latte(), 1, large(u"p-tea"_s)); },
            u"This variant no longer exists."_s},
        {"inactive variant", [&] { cart::buildLine(withVariants, 1, inactive); },
            u"\"Latte \u2014 Large\" is not available for sale."_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.action), c.message) << c.name;
    }
}

TEST_F(BuildLine, CopiesFromTheVariantWhenOneIsChosen)
{
    const QList<LineAddon> addons{addon(u"a"_s, 50)};
    // Without a variant everything comes from the product itself.
    const CartLine plain = cart::buildLine(latte(), 2);
    EXPECT_EQ(plain.productId, u"p-latte"_s);
    EXPECT_EQ(plain.barcode, u"111"_s);
    EXPECT_EQ(plain.unitPrice, 300);
    EXPECT_EQ(plain.costPrice, 90);
    EXPECT_EQ(plain.qty, 2.0);
    EXPECT_EQ(plain.unit, u"cup"_s);
    EXPECT_EQ(plain.variantId, std::nullopt);

    CartProduct withVariants = latte();
    withVariants.hasVariants = true;
    // With a variant the price and cost are the variant's, 420 and 130 instead of 300 and 90, and
    // a new line starts without discount, note or order item.
    const CartLine chosen = cart::buildLine(withVariants, 1, large(), addons);
    EXPECT_EQ(chosen.barcode, u"111"_s); // the variant has none of its own
    EXPECT_EQ(chosen.unitPrice, 420);
    EXPECT_EQ(chosen.costPrice, 130);
    EXPECT_EQ(chosen.variantId, u"v-large"_s);
    EXPECT_EQ(chosen.variantName, u"Large"_s);
    EXPECT_EQ(chosen.addons, addons);
    EXPECT_EQ(chosen.discountAmount, 0);
    EXPECT_EQ(chosen.notes, std::nullopt);
    EXPECT_EQ(chosen.orderItemId, std::nullopt);

    CartVariant ownBarcode = large();
    // A barcode on the variant takes precedence over the product's 111.
    ownBarcode.barcode = u"222"_s;
    EXPECT_EQ(cart::buildLine(withVariants, 1, ownBarcode).barcode, u"222"_s);
}

TEST_F(AddToCart, MergesEqualLinesOnly)
{
    const CartProduct product = latte();
    // The last two lines hold the same add-ons in opposite order and must count as equal when they
    // meet in the cart.
    const CartLine plain = cart::buildLine(product, 1);
    const CartLine withAb = cart::buildLine(product, 1, std::nullopt, {addon(u"a"_s, 50), addon(u"b"_s, 20)});
    const CartLine withBa = cart::buildLine(product, 1, std::nullopt, {addon(u"b"_s, 20), addon(u"a"_s, 50)});

    // Adding the plain line twice leaves one line with quantity 1 + 1 = 2. The input list is not
    // changed in place, so the returned lines have to be assigned back.
    QList<CartLine> lines = cart::addToCart({}, plain).lines;
    lines = cart::addToCart(lines, plain).lines;
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].qty, 2.0);

    // The add-ons make this a second line, since the plain one at index 0 does not match; the next
    // call then raises it to 2.
    lines = cart::addToCart(lines, withAb).lines;
    lines = cart::addToCart(lines, withBa).lines; // the same choices in another order
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].qty, 2.0);
    EXPECT_EQ(lines[1].addons, withAb.addons); // the first line keeps its own add-on order

    // A line with a note does not take a new line of the same product, which has none.
    lines[0] = lines[0].copyWith(lines[0].qty, std::nullopt, 30, u"no sugar"_s);
    // Index 0 has the note and index 1 has add-ons, so neither matches and the plain line is
    // appended at index 2.
    lines = cart::addToCart(lines, plain).lines;
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].qty, 2.0);
    EXPECT_EQ(lines[2].qty, 1.0);

    // A merge keeps the existing line's price and discount.
    lines[2] = lines[2].copyWith(1, 250, 10);
    // The new line costs 300 and the existing one 250, yet they merge to 1 + 0.5 = 1.5, so price
    // and discount play no part in the match.
    lines = cart::addToCart(lines, cart::buildLine(product, 0.5)).lines;
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].qty, 1.5);
    EXPECT_EQ(lines[2].unitPrice, 250);
    EXPECT_EQ(lines[2].discountAmount, 10);
}

TEST_F(AddToCart, TellsWhenALineIsTheFirstOfItsProduct)
{
    // The date and the flag are both set by hand, so the test does not depend on the day it runs.
    CartProduct expired = latte();
    expired.expiryDate = QDate(2026, 3, 1);
    expired.expired = true;
    const CartLine line = cart::buildLine(expired, 1);
    const CartLine other = cart::buildLine(expired, 1, std::nullopt, {addon(u"a"_s, 5)});

    const CartAddition first = cart::addToCart({}, line);
    EXPECT_TRUE(first.firstLineOfProduct);
    // The flag is about the product, not the line. It is true only when the cart held no line of
    // that product: here the quantity grows and it is false, and below a separate line with an
    // add-on is appended and it is still false.
    const CartAddition grown = cart::addToCart(first.lines, line);
    EXPECT_FALSE(grown.firstLineOfProduct);
    const CartAddition second = cart::addToCart(grown.lines, other); // a new line, not the first
    EXPECT_FALSE(second.firstLineOfProduct);
    EXPECT_EQ(second.lines.size(), 2);

    // The date is written day first, so 1 March reads 01/03/2026.
    EXPECT_EQ(cart::expiredProductMessage(expired), u"\"Latte\" expired on 01/03/2026"_s);
}

CartLine lineOfQty(double qty, std::optional<QString> orderItem = std::nullopt)
{
    // buildLine refuses zero and below, so this helper works for positive quantities only.
    CartLine l = cart::buildLine(latte(), qty);
    l.orderItemId = std::move(orderItem);
    return l;
}

TEST_F(LineOperations, MinusRemovesALineThatWouldReachZero)
{
    // Minus takes away one whole unit: 2.5 becomes 1.5, while 0.5 would fall below zero and the
    // line goes. For 1 + 1e-12 the rest of about 1e-12 counts as zero too; an exact comparison
    // with zero would leave a line with practically nothing in it.
    const std::pair<double, std::optional<double>> cases[] = {
        {1.0, std::nullopt}, {0.5, std::nullopt}, {2.5, 1.5}, {2.0, 1.0},
        {1.0 + 1e-12, std::nullopt}, // what sums of decimals leave behind is not a quantity
    };
    for (const auto& [qty, after] : cases) {
        const QList<CartLine> lines = cart::decrementLine({lineOfQty(qty)}, 0);
        if (after) {
            ASSERT_EQ(lines.size(), 1) << qty;
            EXPECT_DOUBLE_EQ(lines[0].qty, *after) << qty;
        } else {
            EXPECT_TRUE(lines.isEmpty()) << qty;
        }
    }
}

TEST_F(LineOperations, PlusRemoveAndCounts)
{
    // lineCount counts entries whatever their quantity, here 3, while unitCount adds the
    // quantities: 1 + 0.5 + 2 = 3.5.
    QList<CartLine> lines{lineOfQty(1), lineOfQty(0.5), lineOfQty(2)};
    EXPECT_EQ(cart::lineCount(lines), 3);
    EXPECT_DOUBLE_EQ(cart::unitCount(lines), 3.5);
    EXPECT_DOUBLE_EQ(cart::unitCount({}), 0.0);

    // Index 1 goes from 0.5 to 1.5. Removing index 0 then moves that line to the front, which the
    // check on lines[0] relies on.
    lines = cart::incrementLine(lines, 1);
    EXPECT_DOUBLE_EQ(lines[1].qty, 1.5);
    lines = cart::removeLine(lines, 0);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_DOUBLE_EQ(lines[0].qty, 1.5);

    // Two lines are left, so 2 is the first index past the end. An index outside the cart gives
    // the same lines back instead of failing.
    for (const qsizetype index : {qsizetype(-1), qsizetype(2), qsizetype(99)}) {
        EXPECT_EQ(cart::incrementLine(lines, index), lines) << index;
        EXPECT_EQ(cart::decrementLine(lines, index), lines) << index;
        EXPECT_EQ(cart::removeLine(lines, index), lines) << index;
    }
}

// 3 × (2.50 + 0.50) = 9.00 with two decimals.
CartLine threeWithAddon()
{
    CartLine l = cart::buildLine(latte(), 3, std::nullopt, {addon(u"shot"_s, 50)});
    // Replaces the latte's 300. The add-on price counts for every unit, so the gross is 3 × (250 +
    // 50) = 900, the limit that the discount cases below stand on.
    l.unitPrice = 250;
    return l;
}

TEST_F(UpdateLine, ChecksTheEditInOrder)
{
    struct Case {
        const char* name;
        qint64 discount;
        qint64 unitPrice;
        double qty;
        QString message;
    };
    // A discount may equal the gross but not pass it, hence 900 against 901. The case with
    // quantity -2 and price -1 breaks two rules and expects the quantity message, so that check
    // has to stay before the price check.
    const Case cases[] = {
        {"discount equal to the gross", 900, 250, 3, QString()},
        {"discount one unit above the gross", 901, 250, 3,
            u"Line discount cannot exceed the line subtotal"_s},
        {"zero quantity", 0, 250, 0, u"Quantity must be greater than zero"_s},
        {"negative quantity before a negative price", 0, -1, -2, u"Quantity must be greater than zero"_s},
        {"negative price", 0, -1, 1, u"Price cannot be negative"_s},
        {"negative discount", -1, 250, 1, u"Discount cannot be negative"_s},
        {"half a unit", 150, 250, 0.5, QString()},
        // round(300 × 0.5) = 150: the gross is the rounded one.
        {"discount above the rounded gross", 151, 250, 0.5,
            u"Line discount cannot exceed the line subtotal"_s},
    };
    for (const Case& c : cases) {
        // Every case edits a newly built line, so an accepted edit cannot change the gross that a
        // later case counts on.
        EXPECT_EQ(refusal([&] {
            cart::updateLine({threeWithAddon()}, 0, c.discount, std::nullopt, c.unitPrice, c.qty);
        }),
            c.message)
            << c.name;
    }
}

TEST_F(UpdateLine, ReplacesQuantityPriceDiscountAndTheNoteAsAsked)
{
    // The variant and order item are set because an edit must carry them over unchanged; losing
    // either fails the comparison of whole lines below.
    CartLine original = threeWithAddon();
    original.notes = u"no sugar"_s;
    original.variantId = u"v1"_s;
    original.orderItemId = u"oi-1"_s;
    const QList<CartLine> lines{original};

    // An empty optional for the note means leave it as it is, so the note stays in the expected
    // line.
    const QList<CartLine> kept = cart::updateLine(lines, 0, 100, std::nullopt, 200, 2);
    CartLine expected = original;
    expected.qty = 2;
    expected.unitPrice = 200;
    expected.discountAmount = 100;
    EXPECT_EQ(kept, QList<CartLine>{expected});

    // A note that is given replaces the old one after trimming, and one made of spaces only clears
    // it. That differs from passing no note, which keeps it.
    EXPECT_EQ(cart::updateLine(lines, 0, 0, u"   "_s, 250, 3)[0].notes, std::nullopt);
    EXPECT_EQ(cart::updateLine(lines, 0, 0, u"  extra hot "_s, 250, 3)[0].notes, u"extra hot"_s);

    // Outside the cart nothing changes, not even a check fails.
    EXPECT_EQ(cart::updateLine(lines, 1, -5, std::nullopt, -5, 0), lines);
    EXPECT_EQ(cart::updateLine(lines, -1, -5, std::nullopt, -5, 0), lines);
}

TEST_F(ApplySaleDiscount, RoundsAndChecksTheEnteredDiscount)
{
    // The base for the sale discount is what remains after line discounts: 10000 - 5 = 9995.
    CartLine priced = cart::buildLine(latte(), 1);
    priced.unitPrice = 10'000;
    priced.discountAmount = 5; // 99.95 left after line discounts
    const QList<CartLine> lines{priced};

    struct Case {
        const char* name;
        SaleDiscountMode mode;
        double value;
        qint64 discount;
        QString message;
    };
    // The value is a percentage or an amount in minor units, depending on the mode. Ten percent of
    // 9995 is 999.5 and becomes 1000; the amount 120.5 becomes 121. The limits themselves are
    // allowed: 100 percent and 9995 both take the whole base.
    const Case cases[] = {
        {"10 percent of 99.95 is 9.995, stored as 10.00", SaleDiscountMode::percent, 10, 1000, QString()},
        {"100 percent is the whole base", SaleDiscountMode::percent, 100, 9995, QString()},
        {"above 100 percent", SaleDiscountMode::percent, 100.5, 0, u"Discount percent cannot exceed 100"_s},
        {"negative percent", SaleDiscountMode::percent, -1, 0, u"Discount cannot be negative"_s},
        {"zero percent", SaleDiscountMode::percent, 0, 0, QString()},
        {"amount equal to the base", SaleDiscountMode::amount, 9995, 9995, QString()},
        {"amount one unit above the base", SaleDiscountMode::amount, 9996, 0,
            u"Discount cannot exceed the subtotal"_s},
        {"a fraction of a minor unit rounds half away", SaleDiscountMode::amount, 120.5, 121, QString()},
        {"negative amount", SaleDiscountMode::amount, -0.5, 0, u"Discount cannot be negative"_s},
    };
    for (const Case& c : cases) {
        // A refusal throws before the assignment, so the 0 set here stays and matches the 0 that
        // refused cases expect.
        qint64 discount = 0;
        EXPECT_EQ(refusal([&] { discount = cart::applySaleDiscount(lines, c.mode, c.value); }), c.message)
            << c.name;
        EXPECT_EQ(discount, c.discount) << c.name;
    }
}

TEST_F(ApplySaleDiscount, APercentageBecomesAnAmountThatStaysWhenTheCartGrows)
{
    // Half of 300 is 150. The second latte raises the subtotal to 600, and the stored 150 leaves
    // 450 due; working the percentage out again would take 300 instead. The percentage is
    // therefore gone once it has been entered, and only the amount is passed on.
    QList<CartLine> lines{cart::buildLine(latte(), 1)};
    const qint64 entered = cart::applySaleDiscount(lines, SaleDiscountMode::percent, 50);
    EXPECT_EQ(entered, 150);
    lines = cart::addToCart(lines, cart::buildLine(latte(), 1)).lines;
    EXPECT_EQ(cart::saleDiscountApplied(lines, entered), 150);
    EXPECT_EQ(cart::amountDue(lines, entered), 450);
}

} // namespace
} // namespace zavod
