#pragma once

#include <QString>

namespace zavod {

struct ProductVariant;
struct PurchasePickItem;

// The title of a search result: the product's name, with " — " and the variant's name for a
// variant found by its barcode (the product's name alone when the variant's name is empty).
QString purchasePickTitle(const PurchasePickItem& item);
// The line under a search result, its parts joined by " · ": for a product without variants its
// barcode (or "no barcode"), stock and cost; for a product whose variant is still to be chosen
// "variants", its stock and "choose a variant"; for a variant its barcode, stock and cost.
// Quantities are isolated left to right, so a negative stock reads the same in Arabic.
QString purchasePickSubtitle(const PurchasePickItem& item);

// The line under a variant in the variant chooser: its barcode (or "no barcode"), its stock
// grouped and its cost, joined by " · ".
QString purchaseVariantSubtitle(const ProductVariant& variant);

} // namespace zavod
