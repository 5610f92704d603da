#pragma once

#include "products/product.h"
#include "products/variant.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// What the catalogue's stock cell and the variants' stock view show of a product: whether a
// quantity is low and how the stock reads. Pure functions; any thread.

// At or below the threshold. A comparison with a number that is not a number is never low.
bool isLowStock(double quantity, double threshold);

// How many of `variants` are low against the product's threshold; 0 without a list.
int lowVariantCount(const Product& product, const std::optional<QList<ProductVariant>>& variants);

// The stock cell is low when a product with variants has a low variant among `variants` (its
// cached list), or when a product without variants is low itself.
bool isStockCellLow(const Product& product, const std::optional<QList<ProductVariant>>& variants);

// The stock as the cell writes it: whole numbers without decimals ("3"), others as their plain
// decimal text ("2.5"), isolated left to right, then a blank and the unit's label.
QString stockCellText(const Product& product);

// The sum of the variants' stock.
double variantStockTotal(const QList<ProductVariant>& variants);

} // namespace zavod
