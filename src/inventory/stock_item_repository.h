#pragma once

#include "data/base_repository.h"
#include "inventory/stock_item.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// Reads of the stock_items view (plain products and variants as one list): one item's current
// stock and the paged, searchable list of active items that the stock actions' picker, the
// low-stock tab and the dashboard share. Cores run on the database thread. No state.
class StockItemRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The item's row, inactive or not; none when the view has no such row (a product that has
    // got variants since, or a variant of a product that has none any more).
    static std::optional<StockItem> currentStockOf(
        Connection& c, const QString& productId, const std::optional<QString>& variantId);
    // Active items only. `orderColumn` is "product_name", "stock_qty" or "sale_price" (anything
    // else is "product_name"), ascending, then by product and variant name. A search matches a
    // product name starting with the trimmed text, a variant name containing it, or the exact
    // barcode; "%" and "_" match themselves. The page size is clamped to 1..200.
    static PagedResult<StockItem> listStockItems(Connection& c, int pageSize, int page,
        const QString& orderColumn = QStringLiteral("product_name"), bool lowStockOnly = false,
        const std::optional<QString>& search = std::nullopt);
    // Active items at or below their low-stock level; a product with variants counts once per
    // active variant.
    static int countLowStock(Connection& c);

    QCoro::Task<std::optional<StockItem>> currentStockOf(
        QString productId, std::optional<QString> variantId) const;
    QCoro::Task<PagedResult<StockItem>> listStockItems(int pageSize, int page,
        QString orderColumn = QStringLiteral("product_name"), bool lowStockOnly = false,
        std::optional<QString> search = std::nullopt) const;
    QCoro::Task<int> countLowStock() const;
};

} // namespace zavod
