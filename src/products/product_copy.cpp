/*
 * Duplicates a stored product in two stages. createCopy reads the names already in use through
 * nameForCopy, then stores a new product row under a free one. copyVariationsAndAddons afterwards
 * moves options, variants and add-on groups onto that row, so it needs the id which the first
 * stage returned. Arguments are taken by value, so they live in the coroutine frame and survive
 * each co_await.
 */
#include "products/product_copy.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "products/product_image_service.h"

#include <QDebug>
#include <QSet>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// What duplicating copies of a product's variations: its options and active variants, when it
// has variants.
struct SourceVariations {
    QList<ProductOption> options;
    QList<ProductVariant> variants;
};

// Gives empty lists when the product is missing or has no variants, which the caller takes as
// nothing to copy.
SourceVariations readSourceVariations(Connection& c, const QString& productId)
{
    SourceVariations source;
    const std::optional<Product> product = ProductRepository::getById(c, productId);
    if (product && product->hasVariants) {
        source.options = VariantRepository::optionsForProduct(c, productId);
        source.variants = VariantRepository::listForProduct(c, productId);
    }
    return source;
}

// Written so that the copy does not depend on its controller once started: it holds its own
// repositories and touches no member after a wait.
QCoro::Task<Product> makeCopy(ProductRepository products, Product source, QString name)
{
    const QDateTime now = Clock::current().now().toUTC();
    std::optional<QString> picture;
    // The copy gets a freshly imported file, not the source's path. Without the service, a
    // resolvable file or a successful import, the copy is still made, just without a picture.
    if (ProductImageService* images = services().find<ProductImageService>()) {
        if (const std::optional<QString> file = images->resolveFile(source.imagePath)) {
            try {
                picture = co_await images->importFromPath(*file);
            } catch (const AppException& error) {
                qInfo().noquote() << u"CatalogueController.duplicateProduct: the copy has no picture: "_s
                        + error.message();
                picture.reset();
            }
        }
    }
    Product copy;
    copy.id = newId();
    copy.name = std::move(name);
    copy.description = source.description;
    copy.categoryId = source.categoryId;
    copy.costPrice = source.costPrice;
    copy.salePrice = source.salePrice;
    copy.lowStockThreshold = source.lowStockThreshold;
    copy.unit = source.unit;
    copy.stockQty = 0;
    copy.taxRate = 0;
    copy.imagePath = picture;
    copy.isActive = true;
    copy.createdAt = now;
    copy.updatedAt = now;
    // An expiry day already past would only make the copy expired at birth.
    if (source.expiryDate && *source.expiryDate >= dateOnly(now)) {
        copy.expiryDate = source.expiryDate;
    }
    // No variant rows exist for the new id yet; they are saved later by copyVariationsAndAddons.
    copy.hasVariants = false;
    co_return co_await products.create(copy);
}

} // namespace

QCoro::Task<Product> createCopy(ProductRepository products, Product source)
{
    const QString name = co_await nameForCopy(products, source.name, kCopyNamePageSize);
    co_return co_await makeCopy(products, source, name);
}

QCoro::Task<> copyVariationsAndAddons(
    VariantRepository variants, AddonRepository addons, QString sourceId, QString copyId)
{
    // One run covers the product, its options and its variants. The lambda captures the id by
    // copy, so it does not lean on this frame.
    const SourceVariations source
        = co_await variants.db().run([sourceId](Connection& c) { return readSourceVariations(c, sourceId); });
    if (!source.options.isEmpty() && !source.variants.isEmpty()) {
        QList<ProductOption> options;
        for (const ProductOption& option : source.options) {
            options.append(ProductOption{QString(), copyId, option.name, option.values, option.position});
        }
        QList<VariantDraft> drafts;
        for (const ProductVariant& variant : source.variants) {
            // Only the option values and the two prices come from the source variant; the other
            // fields get fixed values.
            drafts.append(VariantDraft{std::nullopt, variant.optionValues, std::nullopt, variant.salePrice,
                variant.costPrice, true, 0});
        }
        co_await variants.saveVariations(options, copyId, drafts);
    }
    const QStringList groups = co_await addons.groupIdsForProduct(sourceId);
    // Products without variants reach this step too, as add-on groups do not depend on them.
    if (!groups.isEmpty()) {
        co_await addons.setGroupsForProduct(copyId, groups);
    }
}

QCoro::Task<QString> nameForCopy(ProductRepository products, QString name, int pageSize)
{
    const QString base = name.trimmed() + u' ' + trKey(u"products.duplicateSuffix"_s);
    ProductQuery query;
    query.includeInactive = true;
    // Each candidate starts with the base, so a name that could clash contains the searched text.
    query.search = base;
    QSet<QString> taken;
    for (int number = 1;; ++number) {
        const PagedResult<Product> found = co_await products.findPage(pageSize, number, query);
        if (found.items.isEmpty()) {
            break;
        }
        for (const Product& product : found.items) {
            taken.insert(product.name.trimmed().toLower());
        }
        // Rounds up: 401 matches at 200 a page give (401 + 199) / 200 = 3 pages. An empty page
        // ends the loop earlier.
        const int lastPage = (found.total + pageSize - 1) / pageSize;
        if (number >= lastPage) {
            break;
        }
    }
    if (!taken.contains(base.toLower())) {
        co_return base;
    }
    // Ends because the set is finite: with the base and "base 2" taken, "base 3" is returned.
    for (int suffix = 2;; ++suffix) {
        const QString candidate = base + u' ' + QString::number(suffix);
        if (!taken.contains(candidate.toLower())) {
            co_return candidate;
        }
    }
}

} // namespace zavod
