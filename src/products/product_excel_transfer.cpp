/*
 * Reads the products for an export page by page, adds the variants of those that have them, and
 * names the file.
 */
#include "products/product_excel_transfer.h"

#include "products/product_repository.h"
#include "products/variant_repository.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kLastPage = 100000;

} // namespace

ExportCatalogue readExportCatalogue(Connection& c, const QDateTime& now)
{
    ExportCatalogue catalogue;
    for (int page = 1; page <= kLastPage; ++page) {
        PagedResult<Product> found
            = ProductRepository::findPage(c, kExportPageSize, page, ProductQuery{}, now);
        // Taken before the move, which leaves `found.items` without a size to rely on.
        const qsizetype read = found.items.size();
        catalogue.products.append(std::move(found.items));
        // 450 products come as 200, 200 and 50; the third page ends the loop.
        if (read == 0 || catalogue.products.size() >= found.total || read < kExportPageSize) {
            break;
        }
    }
    for (const Product& product : std::as_const(catalogue.products)) {
        if (product.hasVariants) {
            catalogue.variants.insert(product.id, VariantRepository::listForProduct(c, product.id));
        }
    }
    return catalogue;
}

QString productExportFileName(const QDate& day)
{
    return u"products_"_s + day.toString(u"yyyyMMdd"_s) + u".xlsx"_s;
}

} // namespace zavod
