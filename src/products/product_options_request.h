#pragma once

#include "products/addon_group.h"
#include "products/product.h"
#include "products/product_option.h"
#include "products/variant.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// What the selling screen hands to the option picker for one product.
struct ProductOptionsRequest {
    Product product;
    QList<ProductOption> options; // empty for a product without variants
    QList<ProductVariant> variants; // the active ones; empty for a product without variants
    QList<AddonGroup> addonGroups; // each with its active add-ons
    std::optional<QString> preselectedVariantId; // a variant found by its barcode, say
    int quantity = 1;

    // True for a product flagged with variants, even when none is active any more; otherwise
    // true when variants were given.
    bool needsVariant() const { return product.hasVariants || !variants.isEmpty(); }
};

} // namespace zavod
