#pragma once

#include "data/base_repository.h"
#include "products/addon_group.h"
#include "products/product.h"
#include "products/product_options_request.h"
#include "products/variant.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// One page of the till's product grid with the add-on marks of its products.
struct PosProductPage {
    PagedResult<Product> result;
    // Product id → whether a tap must offer add-ons; only products without variants, and only
    // while any active add-on group exists.
    QHash<QString, bool> addonMarks;
};

// The filters of a grid page.
struct PosProductFilter {
    std::optional<QString> search; // trimmed, not empty
    std::optional<QString> categoryId;
};

// What a scanned code found.
struct ScanMatch {
    enum class Kind { nothing, product, variant };
    Kind kind = Kind::nothing;
    Product product;
    std::optional<ProductVariant> variant; // the variant whose barcode was scanned
    // A product: whether it opens the options dialog. A variant: whether one of its product's
    // add-on groups requires a choice, so that the dialog opens with the variant chosen.
    bool needsOptions = false;
    QList<AddonGroup> groups; // a variant's product's groups, read for the decision
};

// The till's reads of the catalogue, each one job on the database thread: the grid page with its
// fall-backs, what a scanned code names and what the options dialog is given. No state.
class PosCatalogue {
public:
    static constexpr int kPageSize = 24;

    // A page past the end gives the last page; a search that finds no product but is a variant's
    // barcode gives that variant's product alone, unless another category is selected.
    static PosProductPage readProductPage(
        Connection& c, int page, const PosProductFilter& filter, bool addonGroupsExist, const QDateTime& now);
    // Whether any active add-on group exists.
    static bool addonGroupsExist(Connection& c);
    // True for a product with variants; otherwise whether it is linked to a group with an active
    // add-on.
    static bool productHasAddons(Connection& c, const Product& product);
    // The active product holding the code, else the active variant holding it.
    static ScanMatch findScanMatch(Connection& c, const QString& code);
    // The dialog's input for the product: its options and active variants when it has variants,
    // the given groups or its own, and the variant to preselect. ValidationException
    // "pos.options.unavailable" for a product with variants and no active one.
    static ProductOptionsRequest buildOptionsRequest(Connection& c, const Product& product,
        const std::optional<QList<AddonGroup>>& groups, const std::optional<QString>& variantId);
};

} // namespace zavod
