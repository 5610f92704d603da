#pragma once

#include "core/load_sequence.h"
#include "pos/options_selection.h"
#include "pos/pos_catalogue.h"
#include "products/addon_group.h"
#include "products/addon_repository.h"
#include "products/category.h"
#include "products/category_repository.h"
#include "products/product.h"
#include "products/product_options_request.h"
#include "products/product_repository.h"
#include "products/variant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace zavod {

class PosCart;

// The till's product grid over `PosCatalogue`: the page with its search and category, the
// categories, the add-on marks, scanned codes, and taps turned into cart lines (through the
// options dialog when a product needs choices). Owns the screen's loading flag. `owner` is the
// till's controller. UI thread only.
class PosProductGrid {
public:
    // Shows the product options dialog for a request; completes with the choice, or with none
    // when the dialog was dismissed.
    using ShowProductOptions
        = std::function<QCoro::Task<std::optional<ProductOptionsResult>>(ProductOptionsRequest request)>;

    PosProductGrid(QObject& owner, PosCart& cart, ShowProductOptions showProductOptions);
    PosProductGrid(const PosProductGrid&) = delete;
    PosProductGrid& operator=(const PosProductGrid&) = delete;

    void setShowProductOptions(ShowProductOptions show) { m_showOptions = std::move(show); }

    QProperty<bool> loading{false};
    QProperty<QList<Product>> products;
    QProperty<int> productTotal{0};
    QProperty<int> page{1};
    QProperty<QString> searchText; // trimmed
    QProperty<std::optional<QString>> category;
    QProperty<QList<Category>> categories;
    // What the search field shows: the page copies every edit of the field here, and a scanned
    // code is written here for the page to show, with the cursor at its end.
    QProperty<QString> searchFieldText;

    // Product id → whether the product offers add-ons, for the products of the page without
    // variants; no entry for the others.
    const QHash<QString, bool>& addonMarks() const { return m_addonMarks; }
    bool addonGroupsExist() const { return m_addonGroupsExist; }
    bool optionsDialogOpen() const { return m_optionsDialogOpen; }

    // A load that shows the loading flag while its ticket lives; the flag stays up until the
    // last of overlapping loads has ended.
    LoadTicket beginFlaggedLoad() { return m_flaggedLoads.begin(); }
    // Page loads under way drop their page when they end.
    void dropPageLoads() { m_productLoads.invalidate(); }

    // Reads the active categories. Throws what the read throws.
    QCoro::Task<> loadCategories();
    // Whether any active add-on group exists. Throws what the read throws.
    QCoro::Task<> checkAddonGroups();
    // Reads one grid page (1 for a page below 1; the last page for one past the end) and shows it
    // unless a newer page load began meanwhile. Throws what the read throws.
    QCoro::Task<> loadProducts(int pageNumber);
    // The trimmed text, when it differs from the current search, becomes the search and page 1 is
    // loaded.
    QCoro::Task<> search(QString text);
    QCoro::Task<> goToProductPage(int pageNumber);
    QCoro::Task<> selectCategory(std::optional<QString> categoryId);

    // A code from the scanner: shown in the search field and searched, then added as the product
    // or variant it names (through the options dialog when one is needed).
    QCoro::Task<> onScan(QString code);
    // Opens the options dialog when the product needs choices and adds what was chosen; a
    // product that needs none is added at once. Ignored while the dialog is already open.
    QCoro::Task<> openOptions(Product product, std::optional<QList<AddonGroup>> groups = std::nullopt,
        std::optional<ProductVariant> variant = std::nullopt);
    // Whether a tap on the product or a scan of its barcode opens the options dialog.
    QCoro::Task<bool> productHasAddons(Product product);
    // True for a product with variants; false while no add-on group exists; else its add-on
    // mark, none when the page brought no mark for it.
    std::optional<bool> productNeedsOptions(const Product& product) const;
    bool showsOptionsMark(const Product& product) const;
    // A tap on a tile: one unit into the cart, or the options dialog when the product needs
    // choices (asking the database only when the page brought no mark for it).
    QCoro::Task<> onProductTap(Product product);

private:
    QCoro::Task<> scanSteps(QString code);
    // `loadProducts(page)` under the loading flag.
    QCoro::Task<> loadUnderFlag(int pageNumber);

    QObject& m_owner;
    PosCart& m_cart;
    ShowProductOptions m_showOptions;
    ProductRepository m_products;
    AddonRepository m_addons;
    CategoryRepository m_categories;
    // The newest page load wins: an older one that ends later drops its page.
    LoadSequence m_productLoads;
    // Counts the loads that show the loading flag.
    LoadSequence m_flaggedLoads{&loading};
    QHash<QString, bool> m_addonMarks;
    bool m_addonGroupsExist = false;
    bool m_optionsDialogOpen = false;
};

} // namespace zavod
