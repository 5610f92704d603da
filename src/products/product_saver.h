#pragma once

#include "products/addon_repository.h"
#include "products/product.h"
#include "products/product_repository.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What the product form learns from a save. A success carries the stored product; a failure the
// text to show (none when the refusal was already shown) and, when the product row exists, its
// stored state.
struct ProductSaveResult {
    bool ok = false;
    std::optional<Product> product;
    std::optional<QString> error;
};

// The writes of one product save, one after the other: the permission, the product row (created,
// or updated after it was read again) and the add-on group links. Each write is an operation of
// its own with its own audit entry and events; nothing spans them, so a failing step leaves the
// earlier ones written. One saver per save; UI thread.
class ProductSaver {
public:
    ProductSaver(ProductRepository products, AddonRepository addons);

    // Throws the failure of the first step that fails. `edited` is none for a new product;
    // `addonGroupIds` none leaves the links as they are.
    QCoro::Task<Product> write(
        std::optional<Product> edited, Product product, std::optional<QStringList> addonGroupIds);

    // The product row as the create returned it, or as it was read before the update; none until
    // that step has finished.
    const std::optional<Product>& stored() const { return m_stored; }

private:
    QCoro::Task<Product> writeRow(std::optional<Product> edited, Product product);

    ProductRepository m_products;
    AddonRepository m_addons;
    std::optional<Product> m_stored;
};

} // namespace zavod
