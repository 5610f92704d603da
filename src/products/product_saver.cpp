#include "products/product_saver.h"

#include "core/errors.h"
#include "core/translations.h"
#include "users/session_service.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

ProductSaver::ProductSaver(ProductRepository products, AddonRepository addons)
    : m_products(products)
    , m_addons(addons)
{
}

QCoro::Task<Product> ProductSaver::write(
    std::optional<Product> edited, Product product, std::optional<QStringList> addonGroupIds)
{
    // Checked again here: the form was opened under a session that may have changed since.
    sessionService().requirePermission(Permission::manageProducts);
    const Product stored = co_await writeRow(std::move(edited), std::move(product));
    if (addonGroupIds) {
        co_await m_addons.setGroupsForProduct(stored.id, *addonGroupIds);
    }
    co_return stored;
}

QCoro::Task<Product> ProductSaver::writeRow(std::optional<Product> edited, Product product)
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
    // A product with variants takes its prices from them; the form's two price fields only
    // give the defaults of new variant rows.
    if (current->hasVariants) {
        product.costPrice = current->costPrice;
        product.salePrice = current->salePrice;
    }
    co_await m_products.update(product);
    m_stored = current;
    co_return *current;
}

} // namespace zavod
