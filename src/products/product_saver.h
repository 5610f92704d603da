#pragma once

#include "products/addon_repository.h"
#include "products/product.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class VariationsEditorModel;

// What the product form learns from a save. A success carries the stored product; a failure the
// text to show (none when the refusal was already shown) and, when the product row exists, its
// stored state.
struct ProductSaveResult {
    bool ok = false;
    std::optional<Product> product;
    std::optional<QString> error;
};

// The writes of one product save, one after the other: the permission, the variations draft and
// its barcodes, the product row (created, or updated after it was read again, with the stored
// variations removed first when the form switched them off), the variations and the add-on group
// links. Each write is an operation of
// its own with its own audit entry and events; nothing spans them, so a failing step leaves the
// earlier ones written. One saver per save; UI thread.
class ProductSaver {
public:
    ProductSaver(ProductRepository products, VariantRepository variants, AddonRepository addons);

    // Throws the failure of the first step that fails. `edited` is none for a new product;
    // `addonGroupIds` none leaves the links as they are; `variations` none leaves the stored
    // variations as they are (their editor did not load), and a model that is switched off
    // removes them. The model takes the stored variants after their save.
    QCoro::Task<Product> write(std::optional<Product> edited, Product product,
        std::optional<QStringList> addonGroupIds, QPointer<VariationsEditorModel> variations = {});

    // The product row as the create returned it, or as it was read before the update; none until
    // that step has finished.
    const std::optional<Product>& stored() const { return m_stored; }

private:
    QCoro::Task<Product> writeRow(
        std::optional<Product> edited, Product product, bool variationsOn, bool switchedOff);

    ProductRepository m_products;
    VariantRepository m_variants;
    AddonRepository m_addons;
    std::optional<Product> m_stored;
};

} // namespace zavod
