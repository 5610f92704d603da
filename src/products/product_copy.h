#pragma once

#include "products/addon_repository.h"
#include "products/product.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace zavod {

// "Duplicate" on the catalogue: a new active product with the source's fields and a copy of its
// picture, no stock and an expiry day only if that is still to come; then the source's options,
// active variants and add-on groups. Each step holds its own repositories, so it needs nobody
// once started.

// Results are read `pageSize` at a time to find the names already taken.
inline constexpr int kCopyNamePageSize = 200;

// The source's name with the translated copy suffix, numbered from 2 when that is taken by any
// product, active or not (names compared trimmed and without case).
QCoro::Task<QString> nameForCopy(ProductRepository products, QString name, int pageSize = kCopyNamePageSize);
// The new product, under the first free copy name.
QCoro::Task<Product> createCopy(ProductRepository products, Product source);
// The source's variations (when it has variants) and add-on groups, onto the copy.
QCoro::Task<> copyVariationsAndAddons(
    VariantRepository variants, AddonRepository addons, QString sourceId, QString copyId);

} // namespace zavod
