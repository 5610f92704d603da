/*
 * Decides when a product's stock counts as low and how it reads in a table cell. For a product
 * with variants each variant is held against the product's threshold, otherwise the product's own
 * stock is.
 */
#include "products/variant_stock.h"

#include "core/formatting.h"
#include "core/text_normalize.h"
#include "products/product_units.h"

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

bool isLowStock(double quantity, double threshold)
{
    if (std::isnan(quantity) || std::isnan(threshold)) {
        return false;
    }
    return quantity <= threshold;
}

int lowVariantCount(const Product& product, const std::optional<QList<ProductVariant>>& variants)
{
    if (!variants) {
        return 0;
    }
    int low = 0;
    for (const ProductVariant& variant : *variants) {
        if (isLowStock(variant.stockQty, product.lowStockThreshold)) {
            ++low;
        }
    }
    return low;
}

bool isStockCellLow(const Product& product, const std::optional<QList<ProductVariant>>& variants)
{
    if (product.hasVariants) {
        // The product's total is not looked at: variants with 9 and 1 against a threshold of 2
        // make the cell low, though the total of 10 is not.
        return lowVariantCount(product, variants) >= 1;
    }
    return isLowStock(product.stockQty, product.lowStockThreshold);
}

QString stockCellText(const Product& product)
{
    return ltrIsolate(plainQtyText(product.stockQty)) + u' ' + unitLabel(product.unit);
}

double variantStockTotal(const QList<ProductVariant>& variants)
{
    double sum = 0;
    for (const ProductVariant& variant : variants) {
        sum += variant.stockQty;
    }
    return sum;
}

} // namespace zavod
