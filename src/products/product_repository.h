#pragma once

#include "data/base_repository.h"
#include "products/expiry.h"
#include "products/product.h"
#include "products/product_import.h"
#include "products/stock_movement.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The filters and order of the product list.
struct ProductQuery {
    QString sortKey = QStringLiteral("name"); // see `productSortKey`
    bool ascending = true;
    ExpiryFilter expiryFilter = ExpiryFilter::all;
    int windowDays = kDefaultExpiryWarningDays;
    bool lowStockOnly = false;
    bool includeInactive = false;
    std::optional<QString> search; // trimmed; blank is no search
    std::optional<QString> categoryId;
};

// The WHERE text (empty for none), its values and the ORDER BY text of one product list query.
struct ProductQuerySql {
    QString where;
    SqlArgs args;
    QString orderBy;
};

// One signed change of a product's stock, or of one of its variants.
struct StockChange {
    QString type; // one of `movementTypes()`; the table refuses any other
    QString productId;
    double qty = 0; // positive adds stock
    std::optional<QString> variantId;
    std::optional<QString> reason;
    bool allowNegative = false;
    std::optional<QString> referenceId;
    std::optional<QString> referenceType;
};

// What a stock change wrote: its journal row and the label it names the item by ("Cola", or
// "Coffee — Large" for a variant).
struct StockChangeResult {
    StockMovement movement;
    QString label;
};

// Stock results closer to 0 than this are stored as 0, and only a result below minus this is
// refused, so that selling 0.1 and then 0.2 of a stock of 0.3 leaves exactly nothing.
inline constexpr double kStockTolerance = 1e-9;

// The products table: the filtered, sorted and paged catalogue query, expiry counts, the product
// writes, the barcode check they share, and the one stock change every part of the program goes
// through. Cores run on the database thread (a read on any connection, a write inside the
// caller's transaction: rows only); the async forms run one job, and a write then its audit
// entry and its events. No state; every owner makes its own.
class ProductRepository : public BaseRepository {
public:
    static constexpr int kExpiringSoonPageSize = 5;
    static constexpr int kExpiredPageSize = 5;

    using BaseRepository::BaseRepository;

    // --- reads: database thread; `now` gives today for the expiry conditions ---
    // Conditions in this order: active (with a unary plus when an expiry condition follows, so
    // that the expiry index leads), category, low stock, search (name prefix, exact barcode, exact
    // barcode of an active variant), expiry.
    static ProductQuerySql findPageSql(const ProductQuery& query, const QDateTime& now);
    static PagedResult<Product> findPage(
        Connection& c, int pageSize, int page, const ProductQuery& query, const QDateTime& now);
    static int countExpired(Connection& c, const QDateTime& now);
    static int countExpiringSoon(Connection& c, int windowDays, const QDateTime& now);
    static std::optional<Product> getById(Connection& c, const QString& id);
    // Product id → name for the given ids, active or not; ids without a row are absent. No
    // query for no ids.
    static QHash<QString, QString> productNamesById(Connection& c, const QList<QString>& ids);
    // Nothing for no or an empty barcode. ConflictException when another product holds it
    // ("Barcode "X" is already assigned") or any variant does, active or not.
    static void ensureBarcodeFree(
        Connection& c, const std::optional<QString>& barcode, const std::optional<QString>& productId);

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // Writes the record whole (a new id when it has none) with tax rate 0 and both times `now`;
    // an empty barcode is stored as none. Returns the stored product.
    static Product create(Connection& tx, const Product& product, const Actor& actor, QString now);
    // Writes everything but the stock, the active and has-variants flags and the creation time.
    // NotFoundException when the row is gone.
    static void update(Connection& tx, const Product& product, const Actor& actor, QString now);
    static void deactivate(Connection& tx, const QString& id, const Actor& actor, QString now);
    static void reactivate(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Changes the stock by `change.qty` and writes one journal row (user = the actor when it is a
    // till user). A variant change then rederives the product's stock and prices from its active
    // variants. NotFoundException for a missing product or a variant not of that product;
    // ValidationException for a product with variants changed without one, or a result below 0
    // when negatives are not allowed.
    static StockChangeResult changeStock(
        Connection& tx, const StockChange& change, const Actor& actor, QString now);
    // For a product with variants: stock = the sum of its active variants (0 for none), prices =
    // those of the cheapest active variant (lower position first) when there is one. Otherwise
    // nothing.
    static void syncStockFromVariants(Connection& tx, const QString& productId, QString now);

    // The audit details of a stock change, e.g. "Cola: stock adjustment +3.0 → 10.0 (shelf count)".
    static QString stockChangeDetails(const StockChangeResult& result);

    // --- the same as jobs; the time is read here, on the UI thread ---
    QCoro::Task<PagedResult<Product>> findPage(int pageSize, int page, ProductQuery query = {}) const;
    // The first 5 active products expiring today or within the window, soonest first.
    QCoro::Task<PagedResult<Product>> expiringSoon(int windowDays) const;
    // The first 5 active products that expired before today, the longest expired first; the total
    // counts them all.
    QCoro::Task<PagedResult<Product>> listExpired() const;
    QCoro::Task<int> countExpired() const;
    QCoro::Task<int> countExpiringSoon(int windowDays) const;
    QCoro::Task<std::optional<Product>> getById(QString id) const;
    QCoro::Task<QHash<QString, QString>> productNamesById(QList<QString> ids) const;
    QCoro::Task<> ensureBarcodeFree(std::optional<QString> barcode, std::optional<QString> productId) const;

    // --- writes, each by itself: the core in one transaction, then the audit entry, then the events ---
    QCoro::Task<Product> create(Product product) const;
    QCoro::Task<> update(Product product) const;
    QCoro::Task<> deactivate(QString id) const;
    QCoro::Task<> reactivate(QString id) const;
    // Audit "stock.adjust", then the stock and products events. Returns the journal row.
    QCoro::Task<StockMovement> changeStock(StockChange change) const;
    // Applies the valid rows of a sheet (see `ProductImporter`): first the categories they name,
    // each created by itself, then all rows in one transaction; afterwards, when anything was
    // created or updated, the audit entry "product.import" and the products and stock events.
    // No rows: the empty result and nothing written.
    QCoro::Task<ProductImportResult> importRows(QList<ProductImportRow> rows) const;
};

} // namespace zavod
