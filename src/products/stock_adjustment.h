#pragma once

#include "products/product.h"

namespace zavod {

// Pushes the inventory screen ("/inventory") over the current one with the product's id and name
// and the action "adjust". Nothing happens while the inventory screen is already the current
// route, or without a router.
void openStockAdjustment(const Product& product);

} // namespace zavod
