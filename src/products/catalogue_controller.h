#pragma once

#include "core/paged_loader.h"
#include "data/settings_repository.h"
#include "products/addon_repository.h"
#include "products/expiry.h"
#include "products/product.h"
#include "products/product_copy.h"
#include "products/product_import.h"
#include "products/product_repository.h"
#include "products/product_saver.h"
#include "products/product_sort.h"
#include "products/variant.h"
#include "products/variant_repository.h"
#include "products/variations_editor_model.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class CategoriesController;

// One page of the catalogue with the active variants of its products that have variants.
struct CataloguePage {
    QList<Product> items;
    int total = 0;
    int page = 1;
    QHash<QString, QList<ProductVariant>> variants;
};

// The catalogue tab of the products screen: the page with its search, filters, sort and expiry
// chips, the variants of its rows, the product writes (duplicate, deactivate, restore, the
// product form's save), and the spreadsheet export and import. Names categories from the
// categories tab it is given. Owned by the screen's ProductsController, which reloads it on
// change events. UI thread only.
class CatalogueController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    // Names are gathered in pages of this size when a copy is named.
    static constexpr int kCopyNamePageSize = zavod::kCopyNamePageSize;

    // `categories` must outlive the controller.
    explicit CatalogueController(const CategoriesController& categories, QObject* parent = nullptr);

    QProperty<bool> busy{false};
    QProperty<QList<Product>> products;
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QString> search;
    QProperty<std::optional<QString>> categoryFilter;
    QProperty<bool> lowStockOnly{false};
    QProperty<bool> showInactive{false};
    QProperty<ProductSort> sort{ProductSort::name};
    QProperty<bool> ascending{true};
    // The active variants of each product with variants on the current page, by product id.
    QProperty<QHash<QString, QList<ProductVariant>>> variantsByProduct;
    QProperty<ExpiryFilter> expiryFilter{ExpiryFilter::all};
    QProperty<int> expiryWindowDays{kDefaultExpiryWarningDays};
    QProperty<int> expiredCount{0};
    QProperty<int> expiringSoonCount{0};
    QProperty<bool> importing{false};
    QProperty<bool> exporting{false};

    // --- loads; each failure keeps what is shown ---
    // A page past the end loads the last page instead; only the newest load writes the list.
    QCoro::Task<> loadProducts(int pageNumber);
    // The next two fail silently and keep their previous values.
    QCoro::Task<> loadExpiryWindow();
    QCoro::Task<> loadExpiryCounts();
    // Drops the loads still under way: they write nothing when they end.
    void invalidateLoads();
    // The filter the screen opens with, before the first load: one other than all sorts by
    // expiry date ascending.
    void presetExpiryFilter(ExpiryFilter filter);

    // --- controls; each sets its value, then loads page 1 ---
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> setCategoryFilter(std::optional<QString> categoryId);
    QCoro::Task<> setLowStockOnly(bool flag);
    QCoro::Task<> setShowInactive(bool flag);
    // The current key flips the direction; another key sorts by it ascending.
    QCoro::Task<> toggleSort(ProductSort key);
    // An expiry filter other than all sorts by expiry date ascending; all keeps the sort. The
    // current filter again does nothing.
    QCoro::Task<> setExpiryFilter(ExpiryFilter filter);
    // A code from the barcode scanner: ignored unless "/products" is the current route (or no
    // route is known); otherwise written into the search field and searched.
    QCoro::Task<> onScannedCode(QString code);

    // --- queries for the table ---
    // "—" for none, and for a category that is not among the active ones.
    QString categoryName(const std::optional<QString>& categoryId) const;
    // The smallest cost among the product's cached variants; none without any.
    std::optional<qint64> minVariantCost(const Product& product) const;
    // The cached active variants of the product, or none when the page holds no entry for it.
    std::optional<QList<ProductVariant>> cachedVariantsOf(const Product& product) const;
    // The cached list, or the active variants read now (not cached); a failed read gives an
    // empty list after its error notification.
    QCoro::Task<QList<ProductVariant>> variantsOf(QString productId);

    // --- actions; each reports its outcome by notification ---
    // The stored copy with its variants and add-on links, or none when it was not made.
    QCoro::Task<std::optional<Product>> duplicateProduct(Product source);
    // Asks first; only a confirmation deactivates.
    QCoro::Task<> deactivateProduct(Product product);
    QCoro::Task<> restoreProduct(Product product);
    // The product as stored now, or `fallback` when it cannot be read.
    QCoro::Task<Product> reloadProduct(Product fallback);
    // Writes the product of the product form: the product row (created, or updated when `edited`
    // is given), then the add-on group links when `addonGroupIds` is given, then for a new product
    // the opening stock as an "in" movement "Initial stock" when it is above 0. With a variations
    // model, its variations are written as well (or removed when it is switched off); without
    // one they stay as stored. Never throws: a
    // failure gives its message ("Unexpected error" for anything but an AppException, logged) and
    // the stored product when the row was written; a failed opening stock is reported on its own
    // and the save still succeeds. The success notification names the product.
    QCoro::Task<ProductSaveResult> saveProduct(std::optional<QStringList> addonGroupIds,
        std::optional<Product> edited, Product product, double openingStock,
        QPointer<VariationsEditorModel> variations = {});
    // The stored options and variants (inactive ones too) of a product, for its variations
    // editor; none when they could not be read (the failure was shown under "Products").
    QCoro::Task<std::optional<StoredVariations>> loadVariationsEditor(QString productId);

    // Saves the active catalogue as a workbook where the user chooses (the file is always written
    // whole, replacing what was there), then says where it went. A cancelled dialog ends quietly.
    QCoro::Task<> exportExcel();
    // Reads the workbook the user chooses, applies its valid rows and then announces the outcome
    // with `importFinished`, also when nothing could be read. A cancelled dialog ends quietly.
    QCoro::Task<> importExcel();

    // "<name> copy", or the first of "<name> copy 2", "<name> copy 3" … that no product (inactive
    // ones included) holds in any letter case.
    QCoro::Task<QString> uniqueCopyName(QString name);

Q_SIGNALS:
    // A scanned code was written into the search: the search field shows it, the cursor after it.
    void searchFieldWritten(const QString& text);
    // An import ended: its counts and the rows not imported, in sheet order.
    void importFinished(const ProductImportResult& result, const QList<ProductImportRow>& invalidRows);

private:
    ProductQuery currentQuery() const;
    QCoro::Task<> runExport();
    QCoro::Task<> runImport();

    const CategoriesController& m_categoryList;
    ProductRepository m_products;
    VariantRepository m_variants;
    AddonRepository m_addons;
    SettingsRepository m_settings;
    // Only the newest load writes the page: an older one may end later (its page needed more
    // variant reads, or ran past the end).
    PagedLoader<CataloguePage> m_catalogue{kPageSize, &busy};
};

} // namespace zavod
