/*
 * Checks the helpers that judge, print and add up stock: the low-stock test, the count of low
 * variants, the text of a stock cell and the total over variants. They are called on plain Product
 * and ProductVariant values, so no database is needed. The text test sets the current language
 * first, because unit labels depend on that shared setting.
 */
#include "core/text_normalize.h"
#include "core/translations.h"
#include "products/variant_stock.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

ProductVariant variantWith(double stock)
{
    ProductVariant variant;
    variant.stockQty = stock;
    return variant;
}

TEST(VariantStockTest, LowMeansAtOrBelowTheThresholdAndNeverForAnUndefinedNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values around 5 pin the limit as inclusive. NaN compares false with any number, so an
    // undefined value on either side must come out as not low.
    const struct {
        double quantity, threshold;
        bool low;
    } cases[]
        = {{5, 5, true}, {4.999, 5, true}, {5.001, 5, false}, {0, 0, true}, {nan, 5, false}, {5, nan, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isLowStock(c.quantity, c.threshold), c.low) << c.quantity << " vs " << c.threshold;
    }
}

TEST(VariantStockTest, AProductWithVariantsIsLowOnlyThroughItsCachedVariants)
{
    Product shirt;
    shirt.hasVariants = true;
    shirt.stockQty = 0; // its own stock plays no part
    shirt.lowStockThreshold = 2;
    EXPECT_EQ(lowVariantCount(shirt, std::nullopt), 0);
    EXPECT_FALSE(isStockCellLow(shirt, std::nullopt));
    // With the threshold at 2, just the variant holding 2 is low, so the count is 1.
    const QList<ProductVariant> three{variantWith(10), variantWith(2), variantWith(7)};
    EXPECT_EQ(lowVariantCount(shirt, three), 1);
    EXPECT_TRUE(isStockCellLow(shirt, three));
    EXPECT_FALSE(isStockCellLow(shirt, QList<ProductVariant>{variantWith(3)}));

    Product plain;
    plain.stockQty = 2;
    plain.lowStockThreshold = 2;
    EXPECT_TRUE(isStockCellLow(plain, std::nullopt));
    plain.stockQty = 2.5;
    EXPECT_FALSE(isStockCellLow(plain, std::nullopt));
}

TEST(VariantStockTest, StockReadsWholeWithoutDecimalsAndWithItsUnit)
{
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    // ltrIsolate wraps the number alone and the unit stays outside it. The unit tray is expected
    // to appear unchanged.
    const struct {
        double stock;
        const char16_t* unit;
        QString expected;
    } cases[] = {
        {2.5, u"kg", ltrIsolate(u"2.5"_s) + u' ' + unitLabel(u"kg"_s)},
        {3.0, u"kg", ltrIsolate(u"3"_s) + u' ' + unitLabel(u"kg"_s)},
        {-1.25, u"pcs", ltrIsolate(u"-1.25"_s) + u' ' + unitLabel(u"pcs"_s)},
        {12, u"tray", ltrIsolate(u"12"_s) + u" tray"_s},
    };
    for (const auto& c : cases) {
        Product product;
        product.stockQty = c.stock;
        product.unit = QString::fromUtf16(c.unit);
        EXPECT_EQ(stockCellText(product), c.expected) << c.stock;
    }
    EXPECT_NE(unitLabel(u"kg"_s), QString()) << "the unit has a label of its own";
}

TEST(VariantStockTest, TheTotalSumsEveryVariant)
{
    QList<ProductVariant> ten;
    for (int i = 1; i <= 10; ++i) {
        // The stocks run from 0.5 to 5.0, so the total is 0.5 × 55 = 27.5.
        ten.append(variantWith(i * 0.5));
    }
    EXPECT_DOUBLE_EQ(variantStockTotal(ten), 27.5);
    EXPECT_DOUBLE_EQ(variantStockTotal({}), 0);
}

} // namespace
} // namespace zavod
