#pragma once

#include "inventory/stock_action_repository.h"
#include "inventory/stock_item.h"
#include "inventory/stock_item_repository.h"
#include "products/product_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class DatabaseService;

// What the screen was opened for by the products screen's "adjust" action: the product's own
// stock item when it has no variants; otherwise none, and the product's name to search the
// picker with, so that the user picks one of its variants.
struct AdjustRequest {
    std::optional<StockItem> item;
    QString search;

    bool operator==(const AdjustRequest&) const = default;
};

// The manual stock actions of the inventory screen's three action forms (count adjustment,
// damage write-off, transfer), each checked, run under the screen's `busy` and announced by
// notification, and the item search and refresh that the forms and the movement filter share.
// Owned by `InventoryController`. UI thread only.
class StockActionsController : public QObject {
    Q_OBJECT
public:
    static constexpr int kSearchPageSize = 50;

    // `busy` is the screen's flag, which lives as long as this controller.
    StockActionsController(DatabaseService& db, QProperty<bool>& busy, QObject* parent = nullptr);

    // Raised by one on every (debounced) change delivery; the action forms refresh their item on it.
    QProperty<int> refreshTick{0};
    // Set once the product of an "adjust" opening has been looked up, until the adjustment form
    // takes it.
    QProperty<std::optional<AdjustRequest>> pendingAdjustment;
    std::optional<AdjustRequest> takePendingAdjustment();
    // Looks up the stock item of the product of an "adjust" opening for `pendingAdjustment`.
    QCoro::Task<> lookUpAdjustment(QString productId, QString productName);

    // --- true only when stock was changed; refusals are shown, not thrown ---
    // Sets the item to `counted`, measured against its stock at the moment of writing.
    QCoro::Task<bool> adjustToCount(QString reason, StockItem item, double counted);
    QCoro::Task<bool> writeOffDamage(QString reason, StockItem item, double quantity);
    QCoro::Task<bool> transferStock(QString from, QString notes, QString to, StockItem item, double quantity);
    // The first 50 active items matching `text` (all for blank); empty when the search failed.
    QCoro::Task<QList<StockItem>> searchStockItems(QString text);
    // The item's row now, for a form refreshing its selection; none when it is gone or on error.
    QCoro::Task<std::optional<StockItem>> currentStockOf(StockItem item);

private:
    ProductRepository m_products;
    StockItemRepository m_items;
    StockActionRepository m_actions;
    QProperty<bool>& m_busy;
};

} // namespace zavod
