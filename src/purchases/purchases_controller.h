#pragma once

#include "core/change_event_bus.h"
#include "core/change_reloader.h"
#include "core/load_sequence.h"
#include "products/product.h"
#include "products/product_repository.h"
#include "products/variant.h"
#include "products/variant_repository.h"
#include "purchases/purchase.h"
#include "purchases/purchase_draft.h"
#include "purchases/purchase_repository.h"
#include "purchases/supplier.h"
#include "purchases/supplier_repository.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// One result of the purchase form's product search: a product, or one variant of it found by its
// barcode.
struct PurchasePickItem {
    Product product;
    std::optional<ProductVariant> variant;

    bool operator==(const PurchasePickItem&) const = default;

    // True when the item can become a line at once: the product has no variants, or the item
    // names one.
    bool isAddable() const { return !product.hasVariants || variant.has_value(); }
};

// The state and actions of the purchases screen: one page of purchases with its supplier, status
// and date filters and the in-page search, the supplier options of the filter bar, the three
// purchase writes with their checks and notices, and the loads and searches of the screen's
// dialogs. Every load runs under `guard` (title "purchases.errorTitle"); purchases, stock,
// suppliers and products changes reload the page quietly, and only the newest load writes the
// list: an answer for older filters, an older page or a reload begun before them is dropped.
// No action reloads directly; the change events of its write do. Created when the screen opens,
// closed when it leaves. UI thread only.
class PurchasesController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    // The supplier options: the first active suppliers by name.
    static constexpr int kSupplierOptions = 200;
    // Products a name search of the purchase form lists at most.
    static constexpr int kProductSearchSize = 25;

    explicit PurchasesController(QObject* parent = nullptr);
    ~PurchasesController() override;

    // Follows the changes, then loads the supplier options and page 1 under the loading flag.
    void open();
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    // Up while a list load or a filter change runs (not during a quiet reload).
    QProperty<bool> loading{false};
    // The rows of the current page that the search keeps.
    QProperty<QList<Purchase>> purchases;
    // Purchases matching the supplier, status and date filters; the search does not count.
    QProperty<int> total{0};
    QProperty<int> page{1};
    QProperty<QString> search;
    QProperty<std::optional<QString>> supplierFilter;
    QProperty<std::optional<QString>> statusFilter; // "received", "cancelled" or none
    // The UTC instants of the local start of the first day and the local 23:59:59.999 of the last.
    QProperty<std::optional<QDateTime>> fromDate;
    QProperty<std::optional<QDateTime>> toDate;
    QProperty<QList<Supplier>> suppliers;
    QProperty<QHash<QString, Supplier>> suppliersById;
    // Whether the signed-in user holds managePurchases, following the session.
    QProperty<bool> canManagePurchases{false};

    // The supplier options, then page 1.
    QCoro::Task<> load();
    // Each change loads page 1 under the loading flag.
    QCoro::Task<> setSearch(QString text);
    QCoro::Task<> goToPage(int pageNumber);
    QCoro::Task<> setStatusFilter(std::optional<QString> status);
    QCoro::Task<> setSupplierFilter(std::optional<QString> supplierId);
    // Local calendar days, both included.
    QCoro::Task<> setDateRange(QDate start, QDate end);
    // Asks for a range through the registered `DialogService` (1 January five years back to
    // 1 January of next year, opening on the range shown) and filters by it; a dismissed picker
    // changes nothing.
    QCoro::Task<> pickDateRange();
    // Every filter and the search text.
    QCoro::Task<> clearFilters();
    bool hasActiveFilters() const;
    // A reload after a change of `domain`, without the loading flag; the supplier options too
    // when the suppliers changed.
    QCoro::Task<> onDataChanged(DataDomain domain);

    // "purchases.walkInCash" for none, the name in suppliersById, else "purchases.unknownSupplier".
    QString supplierLabel(const std::optional<QString>& supplierId) const;

    // Records the draft as a received purchase by the signed-in user; the stored purchase, or
    // none when a check or the repository refused (already told to the user).
    QCoro::Task<std::optional<Purchase>> recordPurchase(PurchaseDraft draft);
    // True when the payment was recorded.
    QCoro::Task<bool> recordPayment(QString purchaseId, qint64 amount);
    // True when the purchase was cancelled.
    QCoro::Task<bool> cancelPurchase(QString purchaseId);

    // The loads of the dialogs, each under the screen's guard; a failure gives the empty value.
    QCoro::Task<std::optional<Purchase>> loadPurchase(QString id);
    QCoro::Task<QList<PurchaseItem>> loadPurchaseItems(QString purchaseId);
    // The products of the lines by id; products no longer stored are left out.
    QCoro::Task<QHash<QString, Product>> loadLineProducts(QList<PurchaseItem> items);
    // The product's active variants by position, then name.
    QCoro::Task<QList<ProductVariant>> loadPurchaseVariants(QString productId);
    // Active products whose name begins with the trimmed text (its "%" and "_" taken literally),
    // or whose barcode or an active variant's barcode is the text; by name, at most 25.
    QCoro::Task<QList<Product>> searchPurchaseProducts(QString text);
    // The active variant holding exactly this barcode first (with its product), then one item per
    // product of `searchPurchaseProducts`. A blank text gives nothing.
    QCoro::Task<QList<PurchasePickItem>> searchPurchaseItems(QString text);

private:
    struct PageQuery {
        int page = 1;
        std::optional<QString> supplierId;
        std::optional<QString> status;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
        QString search;
    };

    // What one reload read: the supplier options when asked for, and the page.
    struct ScreenRead {
        std::optional<QList<Supplier>> suppliers;
        PagedResult<Purchase> page;
    };

    PageQuery pageQuery(int pageNumber) const;
    // Reads the page `pageNumber` with the filters as they are now (the last page when it lies
    // past the end), and the supplier options first when `withSuppliers`, under one guard; shows
    // what no newer load has superseded meanwhile. `loud` raises the loading flag while it runs.
    QCoro::Task<> reload(bool withSuppliers, int pageNumber, bool loud);
    QCoro::Task<> loadPage(int pageNumber);
    static QCoro::Task<ScreenRead> readScreen(
        PurchaseRepository purchases, SupplierRepository suppliers, bool withSuppliers, PageQuery query);
    void applySuppliers(const QList<Supplier>& options);

    PurchaseRepository m_purchases;
    SupplierRepository m_suppliers;
    ProductRepository m_products;
    VariantRepository m_variants;
    ChangeReloader m_changes;
    // Only the newest page load writes the list; the overlay follows the loud ones alone.
    LoadSequence m_pageLoads;
    LoadSequence m_supplierLoads;
    LoadSequence m_overlay{&loading};
    // The page last asked for, which a quiet reload reads again before its answer is shown.
    int m_wantedPage = 1;
};

// The search of the purchases list over one page: the rows whose purchase number or supplier
// invoice reference contains the trimmed text, without regard to case; a blank text keeps all.
QList<Purchase> searchPurchaseRows(const QList<Purchase>& rows, const QString& text);

} // namespace zavod
