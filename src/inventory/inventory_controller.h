#pragma once

#include "core/change_reloader.h"
#include "inventory/inventory_tab.h"
#include "inventory/low_stock_controller.h"
#include "inventory/movements_controller.h"
#include "inventory/stock_actions_controller.h"
#include "inventory/stock_count_controller.h"
#include "inventory/stock_valuation_controller.h"
#include "products/category.h"
#include "products/category_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zavod {

class DatabaseService;

// The product of an "adjust" opening (arguments productId, productName and action "adjust"):
// its id and name; none for any other arguments.
std::optional<std::pair<QString, QString>> adjustProductOf(const QVariantMap& arguments);

// The inventory screen as a whole: its tabs, the categories and the permission, over one
// controller per tab (the stock journal, the stock counts, the valuation, the low-stock list)
// and one for the manual stock actions of the three action forms. Loads the tab that opens and
// reloads it on the stock, products, categories and suppliers changes. Created with fresh
// repositories when the screen opens, closed when it leaves. UI thread only.
class InventoryController : public QObject {
    Q_OBJECT
public:
    explicit InventoryController(QObject* parent = nullptr);
    explicit InventoryController(DatabaseService& db, QObject* parent = nullptr);
    ~InventoryController() override;

    // Subscribes to the changes and runs `loadInitial`.
    void open();
    // As `open`; an "adjust" opening starts on the adjustment tab and looks up the product's
    // stock item for `actions.pendingAdjustment`. Every other opening starts on the movements tab.
    void open(const QVariantMap& arguments);
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    QProperty<InventoryTab> currentTab{InventoryTab::movements};
    // Up during the start load, tab switches, the stock actions and the count's start and end.
    QProperty<bool> busy{false};
    QProperty<QList<Category>> categories;
    // Whether the signed-in user may change stock, following the session (for the warning banner).
    QProperty<bool> canManageInventory{false};

    // Declared after `busy`: their actions raise it, so it must outlive them.
    MovementsController journal;
    StockActionsController actions;
    StockCountController counts;
    StockValuationController stockValuation;
    LowStockController lowStock;

    // --- loads; each reports its own failure ---
    QCoro::Task<> loadInitial();
    QCoro::Task<> reloadOnChange();
    // Nothing for the current tab; otherwise switches and loads the new tab.
    QCoro::Task<> selectTab(InventoryTab tab);

private:
    // Throws; the callers guard.
    QCoro::Task<> loadTab(InventoryTab tab);
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadCategoriesAndTab();
    QCoro::Task<> loadStart();

    CategoryRepository m_categories;
    ChangeReloader m_changes;
};

} // namespace zavod
