#pragma once

#include "data/base_repository.h"
#include "inventory/stock_valuation.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// Reads of what the active stock is worth, in total and by category, and where an item was last
// bought. Reads only; cores run on the database thread. No state.
class StockValuationRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The statements, for their plans.
    static QString totalsSql();
    static QString byCategorySql();
    // With the product id and, for a variant, the variant id as arguments.
    static QString lastSupplierSql(bool variant);

    static StockValuation stockValuationTotals(Connection& c);
    // One row per category of active items (active or not), the items without one as a row of
    // their own; by retail value, highest first.
    static QList<CategoryStockValue> valuationByCategory(Connection& c);
    // The supplier of the latest received purchase of the item. For a variant a purchase of that
    // very variant wins over any other of its product however old. Purchases without a supplier
    // and cancelled ones never count; none when nothing is left.
    static std::optional<QString> lastSupplierOf(
        Connection& c, const QString& productId, const std::optional<QString>& variantId);

    QCoro::Task<StockValuation> stockValuationTotals() const;
    QCoro::Task<QList<CategoryStockValue>> valuationByCategory() const;
    QCoro::Task<std::optional<QString>> lastSupplierOf(
        QString productId, std::optional<QString> variantId) const;
};

} // namespace zavod
