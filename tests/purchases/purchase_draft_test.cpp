/*
 * Checks the purchase draft as plain data, with no form or record action behind it: reading typed
 * money, turning products and variants into lines, finding a line again and summing the draft. The
 * two helpers build catalogue items, the line factories turn those into lines, and the lines go
 * into a draft whose totals are compared. Amounts are whole minor units, so 125050 stands for
 * 1,250.50. The sums that throw outside the money range are held against the shown sums, which do
 * not.
 */
#include "core/errors.h"
#include "core/money.h"
#include "products/product.h"
#include "products/variant.h"
#include "purchases/purchase_draft.h"
#include "support/table_cases.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

Product product(const QString& id, std::optional<QString> barcode, qint64 cost)
{
    Product p;
    p.id = id;
    p.name = u"Product "_s + id;
    p.barcode = std::move(barcode);
    p.costPrice = cost;
    p.unit = u"kg"_s;
    return p;
}

// Leaves the variant's own product id unset: a line takes its product from the product passed
// beside the variant.
ProductVariant variant(const QString& id, std::optional<QString> barcode, qint64 cost)
{
    ProductVariant v;
    v.id = id;
    v.name = u"Size "_s + id;
    v.barcode = std::move(barcode);
    v.costPrice = cost;
    return v;
}

TEST(PurchaseDraftTest, MoneyFieldsReadAsZeroUnlessTheyHoldAPositiveAmount)
{
    // Money settings are shared state, and the expected 125050 for 1,250.50 depends on the default
    // separators and two decimals, so they are set before parsing.
    setCurrentMoneySettings(MoneySettings{});
    const std::pair<QString, qint64> cases[] = {
        {u""_s, 0}, {u"   "_s, 0}, {u"abc"_s, 0}, {u"-5"_s, 0}, {u"0"_s, 0}, {u"1,250.50"_s, 125050},
        {u" 12 "_s, 1200}, {u"99999999999999999999"_s, 0}, // beyond the money range: refused, so 0
    };
    test::expectEach(readMoneyField, cases);
}

TEST(PurchaseDraftTest, LinesTakeTheVariantsCostAndBarcodeElseTheProducts)
{
    const Product tea = product(u"tea"_s, u"111"_s, 500);
    const PurchaseLineDraft plain = PurchaseLineDraft::fromProduct(tea);
    EXPECT_EQ(plain.barcode, u"111"_s);
    EXPECT_EQ(plain.unitCost, 500);
    EXPECT_EQ(plain.unit, u"kg"_s);
    EXPECT_EQ(plain.qty, 1);
    EXPECT_FALSE(plain.variantId);
    EXPECT_EQ(plain.displayName(), u"Product tea"_s);

    const PurchaseLineDraft own = PurchaseLineDraft::fromVariant(tea, variant(u"L"_s, u"222"_s, 650));
    EXPECT_EQ(own.barcode, u"222"_s);
    EXPECT_EQ(own.unitCost, 650);
    EXPECT_EQ(own.variantId, u"L"_s);
    EXPECT_EQ(own.displayName(), u"Product tea \u2014 Size L"_s);

    // Only a missing barcode falls back to the product's. A variant cost of 0 counts as a real
    // cost, so the line costs 0 and not the product's 500.
    const PurchaseLineDraft borrowed = PurchaseLineDraft::fromVariant(tea, variant(u"S"_s, std::nullopt, 0));
    EXPECT_EQ(borrowed.barcode, u"111"_s);
    EXPECT_EQ(borrowed.unitCost, 0);
}

TEST(PurchaseDraftTest, ALineIsFoundOnlyByItsProductAndVariantTogether)
{
    const Product tea = product(u"tea"_s, {}, 1);
    const Product cola = product(u"cola"_s, {}, 1);
    // With the variant line first, a search that ignored the variant would answer 0 for plain tea
    // instead of 1.
    const QList<PurchaseLineDraft> lines{PurchaseLineDraft::fromVariant(tea, variant(u"L"_s, {}, 1)),
        PurchaseLineDraft::fromProduct(tea), PurchaseLineDraft::fromProduct(cola)};
    EXPECT_EQ(findPurchaseLine(lines, u"tea"_s, u"L"_s), 0);
    EXPECT_EQ(findPurchaseLine(lines, u"tea"_s, std::nullopt), 1);
    EXPECT_EQ(findPurchaseLine(lines, u"cola"_s, std::nullopt), 2);
    EXPECT_EQ(findPurchaseLine(lines, u"cola"_s, u"L"_s), -1);
    EXPECT_EQ(findPurchaseLine(lines, u"tea"_s, u"S"_s), -1);
}

TEST(PurchaseDraftTest, TotalsRoundEachLineAndNeverGoBelowZero)
{
    struct Case {
        double qty;
        qint64 unitCost;
        qint64 discount;
        qint64 paid;
        qint64 subtotal, total, unpaid;
    };
    // The first row tells this rounding from rounding half to even, which would turn 4.5 into 4.
    const Case cases[] = {
        {1.5, 3, 0, 0, 5, 5, 5}, // 4.5 rounds half away from zero
        {0.5, 3, 0, 0, 2, 2, 2}, // 1.5
        {2, 1000, 500, 0, 2000, 1500, 1500},
        {2, 1000, 2500, 0, 2000, 0, 0}, // a discount above the subtotal
        {2, 1000, 0, 5000, 2000, 2000, 0}, // a payment above the total
        {2, 1000, 500, 1000, 2000, 1500, 500},
    };
    for (const Case& c : cases) {
        PurchaseDraft draft;
        PurchaseLineDraft line = PurchaseLineDraft::fromProduct(product(u"p"_s, {}, c.unitCost));
        line.qty = c.qty;
        // The second line costs nothing, so the sums run over two lines while the expected figures
        // remain those of the first.
        draft.lines = {line, PurchaseLineDraft::fromProduct(product(u"zero"_s, {}, 0))};
        draft.discount = c.discount;
        draft.paidAmount = c.paid;
        EXPECT_EQ(draft.subtotal(), c.subtotal) << c.qty << " x " << c.unitCost;
        EXPECT_EQ(draft.total(), c.total) << c.qty << " x " << c.unitCost;
        EXPECT_EQ(draft.unpaidRemainder(), c.unpaid) << c.qty << " x " << c.unitCost;
        const PurchaseDraftTotals shown = draft.shownTotals();
        EXPECT_EQ(shown.subtotal, c.subtotal);
        EXPECT_EQ(shown.total, c.total);
        EXPECT_EQ(shown.unpaidRemainder, c.unpaid);
    }
}

TEST(PurchaseDraftTest, TheFormShowsSumsBeyondTheMoneyRangeThatTheRecordRefuses)
{
    PurchaseDraft draft;
    PurchaseLineDraft line = PurchaseLineDraft::fromProduct(product(u"p"_s, {}, 100'000'000));
    line.qty = 1e7; // 10^15 minor units, within the line limit but beyond the money range
    // Two such lines make 2 x 10^15, and the 5 paid leaves 1,999,999,999,999,995 on the form.
    draft.lines = {line, line};
    draft.paidAmount = 5;
    EXPECT_THROW(draft.subtotal(), ValidationException);
    EXPECT_EQ(draft.shownTotals().subtotal, 2'000'000'000'000'000);
    EXPECT_EQ(draft.shownTotals().unpaidRemainder, 1'999'999'999'999'995);
}

TEST(PurchaseDraftTest, ALineTotalBeyondTwoToTheFiftyThirdIsOutOfRange)
{
    // The limit itself still passes. Up to 2^53 a double holds each whole number exactly; a zero
    // cost makes the product 0, so even 1e20 units pass.
    EXPECT_TRUE(isPurchaseLineTotalInRange(1, 9007199254740992.0));
    EXPECT_FALSE(isPurchaseLineTotalInRange(2, 9007199254740992.0));
    EXPECT_FALSE(isPurchaseLineTotalInRange(100, 1e20));
    EXPECT_TRUE(isPurchaseLineTotalInRange(0, 1e20));
    EXPECT_FALSE(isPurchaseLineTotalInRange(1, std::numeric_limits<double>::infinity()));
}

} // namespace
} // namespace zavod
