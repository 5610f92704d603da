/*
 * Answers the till's catalogue questions with reads on the connection it is handed: a grid page, a
 * scanned code, the input of the options dialog. The methods are static and keep nothing between
 * calls, so what one read learns travels in its result. A page read takes `addonGroupsExist` from
 * its caller and leaves the add-on marks empty without it. A scan that matches a variant returns
 * the add-on groups it read, in a form `buildOptionsRequest` accepts.
 */
#include "pos/pos_catalogue.h"

#include "core/errors.h"
#include "core/page_summary.h"
#include "core/translations.h"
#include "products/addon_repository.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

PosProductPage PosCatalogue::readProductPage(
    Connection& c, int page, const PosProductFilter& filter, bool addonGroupsExist, const QDateTime& now)
{
    ProductQuery query;
    query.sortKey = u"name"_s;
    query.search = filter.search;
    query.categoryId = filter.categoryId;
    PosProductPage out;
    out.result = ProductRepository::findPage(c, kPageSize, std::max(page, 1), query, now);
    // The list may have shrunk since the page was chosen. An empty page with a positive total is
    // read again at the last one: 50 products at 24 a page make 3 pages, so page 5 becomes page 3.
    if (out.result.items.isEmpty() && out.result.total > 0 && out.result.page > 1) {
        const int last = summarizePage(out.result.total, out.result.page, kPageSize).pageCount;
        out.result = ProductRepository::findPage(c, kPageSize, last, query, now);
    }
    // Needs a total of zero, so a barcode match cannot push out products that the search did find.
    if (out.result.total == 0 && filter.search) {
        if (std::optional<VariantBarcodeMatch> match = VariantRepository::findByBarcode(c, *filter.search)) {
            if (!filter.categoryId || match->product.categoryId == filter.categoryId) {
                out.result.items = {match->product};
                out.result.total = 1;
                out.result.page = 1;
            }
        }
    }
    if (addonGroupsExist) {
        QStringList ids;
        for (const Product& product : std::as_const(out.result.items)) {
            if (!product.hasVariants) {
                ids << product.id;
            }
        }
        const QSet<QString> withAddons = AddonRepository::productIdsWithAddons(c, ids);
        // Products without add-ons are entered as false, so an id missing from the marks means a
        // product with variants or marks that were not read.
        for (const QString& id : std::as_const(ids)) {
            out.addonMarks.insert(id, withAddons.contains(id));
        }
    }
    return out;
}

bool PosCatalogue::addonGroupsExist(Connection& c)
{
    return AddonRepository::pageGroups(c, 1, 1).total > 0;
}

bool PosCatalogue::productHasAddons(Connection& c, const Product& product)
{
    return product.hasVariants || !AddonRepository::productIdsWithAddons(c, {product.id}).isEmpty();
}

ScanMatch PosCatalogue::findScanMatch(Connection& c, const QString& code)
{
    ScanMatch match;
    QueryOptions options;
    options.where = u"barcode = ? AND is_active = 1"_s;
    options.args = {code};
    options.limit = 1;
    if (std::optional<Product> product
        = c.selectFrom(u"products"_s, options).first<Product, RecordReader<Product>>()) {
        match.kind = ScanMatch::Kind::product;
        match.product = *std::move(product);
        match.needsOptions = productHasAddons(c, match.product);
        return match;
    }
    // Reached when no active product holds the code, so a product wins over a variant with the
    // same barcode.
    if (std::optional<VariantBarcodeMatch> found = VariantRepository::findByBarcode(c, code)) {
        match.kind = ScanMatch::Kind::variant;
        match.product = std::move(found->product);
        match.variant = std::move(found->variant);
        match.groups = AddonRepository::groupsForProduct(c, match.product.id);
        match.needsOptions = std::any_of(match.groups.cbegin(), match.groups.cend(),
            [](const AddonGroup& group) { return group.minSelect > 0; });
    }
    return match;
}

ProductOptionsRequest PosCatalogue::buildOptionsRequest(Connection& c, const Product& product,
    const std::optional<QList<AddonGroup>>& groups, const std::optional<QString>& variantId)
{
    ProductOptionsRequest request;
    request.product = product;
    if (product.hasVariants) {
        request.options = VariantRepository::optionsForProduct(c, product.id);
        request.variants = VariantRepository::listForProduct(c, product.id);
        if (request.variants.isEmpty()) {
            throw ValidationException(trKey(u"pos.options.unavailable"_s, {{u"name"_s, product.name}}));
        }
    }
    // An engaged but empty list counts as given and saves the query.
    request.addonGroups = groups ? *groups : AddonRepository::groupsForProduct(c, product.id);
    request.preselectedVariantId = variantId;
    request.quantity = 1;
    return request;
}

} // namespace zavod
