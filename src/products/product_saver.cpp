#include "products/product_saver.h"

#include "core/errors.h"
#include "core/translations.h"
#include "products/variations_editor_model.h"
#include "users/session_service.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

ProductSaver::ProductSaver(ProductRepository products, VariantRepository variants, AddonRepository addons)
    : m_products(products)
    , m_variants(variants)
    , m_addons(addons)
{
}

QCoro::Task<Product> ProductSaver::write(std::optional<Product> edited, Product product,
    std::optional<QStringList> addonGroupIds, QPointer<VariationsEditorModel> variations)
{
    // Checked again here: the form was opened under a session that may have changed since.
    sessionService().requirePermission(Permission::manageProducts);
    const bool variationsOn = variations && variations->enabled();
    const bool switchedOff = variations && !variations->enabled();
    const bool isNew = !edited;
    std::optional<VariationsDraft> draft;
    if (variationsOn) {
        // Checked before the product is written, so that a refused editor writes nothing.
        draft = variations->toDraft(product.barcode);
        co_await m_variants.ensureVariantBarcodesFree(*draft);
    }
    // Read before the model can go away with its form.
    const bool changed = variations && variations->dirty();
    const Product stored
        = co_await writeRow(std::move(edited), std::move(product), variationsOn, switchedOff);
    if (draft && (isNew || !stored.hasVariants || changed)) {
        const QList<ProductVariant> saved
            = co_await m_variants.saveVariations(draft->options, stored.id, draft->variants);
        if (variations) {
            variations->applySavedVariants(saved);
        }
    }
    if (addonGroupIds) {
        co_await m_addons.setGroupsForProduct(stored.id, *addonGroupIds);
    }
    co_return stored;
}

QCoro::Task<Product> ProductSaver::writeRow(
    std::optional<Product> edited, Product product, bool variationsOn, bool switchedOff)
{
    if (!edited) {
        // Through a local: assigning an awaited value straight into an optional member loses it
        // with this compiler.
        Product created = co_await m_products.create(std::move(product));
        m_stored = created;
        co_return created;
    }
    const std::optional<Product> current = co_await m_products.getById(edited->id);
    if (!current) {
        throw NotFoundException(
            trWithFallback(u"products.error.notFound"_s, u"This product no longer exists."_s));
    }
    if (current->hasVariants && switchedOff) {
        // The variants' stock goes back to the product before its row is written.
        co_await m_variants.removeVariations(current->id);
    }
    // A product with variants takes its prices from them; the form's two price fields only
    // give the defaults of new variant rows.
    if ((current->hasVariants && !switchedOff) || (!current->hasVariants && variationsOn)) {
        product.costPrice = current->costPrice;
        product.salePrice = current->salePrice;
    }
    co_await m_products.update(product);
    m_stored = current;
    co_return *current;
}

} // namespace zavod
