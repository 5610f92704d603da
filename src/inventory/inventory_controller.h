#pragma once

#include "core/change_reloader.h"
#include "core/dialog_service.h"
#include "core/load_sequence.h"
#include "inventory/inventory_audit.h"
#include "inventory/inventory_audit_repository.h"
#include "inventory/inventory_tab.h"
#include "inventory/stock_action_repository.h"
#include "inventory/stock_item.h"
#include "inventory/stock_item_repository.h"
#include "inventory/stock_valuation.h"
#include "inventory/stock_valuation_repository.h"
#include "products/category.h"
#include "products/category_repository.h"
#include "products/product_repository.h"
#include "products/stock_movement.h"
#include "products/stock_movement_repository.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class DatabaseService;

// The movement list's time filter: both ends inclusive.
struct MovementDateRange {
    QDateTime start;
    QDateTime end;

    bool operator==(const MovementDateRange&) const = default;

    // From the first local day's midnight to the last local day's 23:59:59.999.
    static MovementDateRange ofDays(QDate first, QDate last);
};

// The range picker of the movement filter: from 1 January five years back to 1 January of next
// year, starting on the days of `current` when there is one.
DateRangeRequest movementRangeRequest(QDate today, const std::optional<MovementDateRange>& current);
// "Any date", or the local first and last day of the range.
QString movementDateRangeLabel(const std::optional<MovementDateRange>& range);

// What the screen was opened for by the products screen's "adjust" action: the product's own
// stock item when it has no variants; otherwise none, and the product's name to search the
// picker with, so that the user picks one of its variants.
struct AdjustRequest {
    std::optional<StockItem> item;
    QString search;

    bool operator==(const AdjustRequest&) const = default;
};

// The product of an "adjust" opening (arguments productId, productName and action "adjust"):
// its id and name; none for any other arguments.
std::optional<std::pair<QString, QString>> adjustProductOf(const QVariantMap& arguments);

// The state and actions of the inventory screen as a whole: its tabs, the stock journal with
// its filters and pages, the categories, the manual stock actions (count adjustment, damage
// write-off, transfer), the stock counts, the stock valuation and the low-stock list, each checked,
// run under `guard` and announced by notification. Follows
// the stock, products, categories and suppliers changes. Created with fresh repositories when the
// screen opens, closed when it leaves. UI thread only.
class InventoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kSearchPageSize = 50;
    static constexpr int kHistoryPageSize = 50;
    static constexpr int kLowStockPageSize = 50;

    explicit InventoryController(QObject* parent = nullptr);
    explicit InventoryController(DatabaseService& db, QObject* parent = nullptr);
    ~InventoryController() override;

    // Subscribes to the changes and runs `loadInitial`.
    void open();
    // As `open`; an "adjust" opening starts on the adjustment tab and looks up the product's
    // stock item for `pendingAdjustment`. Every other opening starts on the movements tab.
    void open(const QVariantMap& arguments);
    // Cancels the subscription; loads still under way are dropped when they end.
    void close();

    QProperty<InventoryTab> currentTab{InventoryTab::movements};
    // Up during the start load, tab switches and the stock actions.
    QProperty<bool> busy{false};
    // Raised by one on every (debounced) change delivery; the action forms refresh their item on it.
    QProperty<int> refreshTick{0};
    QProperty<QList<Category>> categories;
    // Whether the signed-in user may change stock, following the session (for the warning banner).
    QProperty<bool> canManageInventory{false};

    QProperty<QList<StockMovement>> movements;
    QProperty<int> movementsTotal{0};
    QProperty<int> movementsPage{1};
    QProperty<std::optional<QString>> movementTypeFilter;
    QProperty<std::optional<StockItem>> movementItemFilter;
    QProperty<std::optional<MovementDateRange>> movementDateRange;
    // Product id → name for the movements shown; replaced with each page, before the rows.
    QProperty<QHash<QString, QString>> productNames;
    // Set once the product of an "adjust" opening has been looked up, until the adjustment form
    // takes it.
    QProperty<std::optional<AdjustRequest>> pendingAdjustment;
    std::optional<AdjustRequest> takePendingAdjustment();

    // --- stock counts ---
    // The count in progress, or none; a new count starts only while this is none.
    QProperty<std::optional<InventoryAudit>> currentAudit;
    // One page of every count, newest first.
    QProperty<QList<InventoryAudit>> auditHistory;
    QProperty<int> historyTotal{0};
    QProperty<int> historyPage{1};
    // One page of the current count's lines matching the search and the filter.
    QProperty<QList<InventoryAuditItem>> auditLines;
    QProperty<int> linesTotal{0};
    QProperty<int> linesPage{1};
    QProperty<QString> lineSearch;
    QProperty<bool> uncountedOnly{false};

    // --- valuation and low stock ---
    // Of the last valuation load; none before the first.
    QProperty<std::optional<StockValuation>> valuation;
    QProperty<QList<CategoryStockValue>> categoryValues;
    // One page of the active items at or under their low-stock level, lowest stock first.
    QProperty<QList<StockItem>> lowStockItems;
    QProperty<int> lowStockTotal{0};
    QProperty<int> lowStockPage{1};
    QProperty<QString> lowStockSearch;
    // `StockItem::key` → the supplier of the item's latest received purchase, none when there is
    // none. A row without an entry is still being looked up; every change event empties the map.
    QProperty<QHash<QString, std::optional<QString>>> lastSuppliers;

    // --- loads; each reports its own failure ---
    QCoro::Task<> loadInitial();
    QCoro::Task<> reloadOnChange();
    // Nothing for the current tab; otherwise switches and loads the new tab.
    QCoro::Task<> selectTab(InventoryTab tab);
    QCoro::Task<> setMovementTypeFilter(std::optional<QString> type);
    QCoro::Task<> setMovementProductFilter(std::optional<StockItem> item);
    QCoro::Task<> setMovementDateRange(std::optional<MovementDateRange> range);
    QCoro::Task<> clearMovementFilters();
    // Asks for a range of days with the registered dialog service; a choice becomes the filter.
    QCoro::Task<> pickMovementDateRange();
    QCoro::Task<> goToMovementsPage(int page);
    // Whether a filter is set (the clear action is offered only then).
    bool hasMovementFilters() const;

    // --- stock actions: true only when stock was changed; refusals are shown, not thrown ---
    // Shows the permission error and gives false without manageInventory.
    bool ensureCanManage() const;
    // Sets the item to `counted`, measured against its stock at the moment of writing.
    QCoro::Task<bool> adjustToCount(QString reason, StockItem item, double counted);
    QCoro::Task<bool> writeOffDamage(QString reason, StockItem item, double quantity);
    QCoro::Task<bool> transferStock(QString from, QString notes, QString to, StockItem item, double quantity);
    // The first 50 active items matching `text` (all for blank); empty when the search failed.
    QCoro::Task<QList<StockItem>> searchStockItems(QString text);
    // The item's row now, for a form refreshing its selection; none when it is gone or on error.
    QCoro::Task<std::optional<StockItem>> currentStockOf(StockItem item);

    // --- stock counts: true only when the count changed; refusals are shown, not thrown ---
    // A new count of the category's active items (all items for none) by the signed-in user.
    QCoro::Task<bool> startAudit(std::optional<QString> categoryId, QString notes);
    // Stores the count of one line of the current count, then reloads its page.
    QCoro::Task<bool> recordCount(InventoryAuditItem line, double counted);
    QCoro::Task<bool> completeAudit(bool reconcile);
    QCoro::Task<bool> cancelAudit();
    // The current count, its lines and the history, as the stock count tab shows them. Throws;
    // the callers guard.
    QCoro::Task<> loadAudits();
    // The newest count in progress becomes the current one. Throws.
    QCoro::Task<> loadCurrentAudit();
    // Each reports its own failure; the newest request of each list wins.
    QCoro::Task<> loadAuditHistory(int page);
    QCoro::Task<> loadAuditLines(int page);
    // Store the value and show the lines from page 1.
    QCoro::Task<> setAuditSearch(QString text);
    QCoro::Task<> setUncountedOnly(bool on);

    // The totals, then the rows by category; each keeps what it had when its own query fails.
    // Throws; the callers guard. The newest request wins.
    QCoro::Task<> loadValuation();
    // The page (the last one when it lies past the end), then, one row after another, the last
    // supplier of each row not yet in the map. A failed lookup ends the load, leaving the rows
    // after it pending. Throws; the callers guard. The newest request wins.
    QCoro::Task<> loadLowStock(int page);
    QCoro::Task<> goToLowStockPage(int page);
    // Stores the text and shows the matching rows from page 1.
    QCoro::Task<> setLowStockSearch(QString text);

private:
    // Throws; the callers guard.
    QCoro::Task<> loadTab(InventoryTab tab);
    QCoro::Task<> loadMovements(int page);
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadCategoriesAndTab();
    QCoro::Task<> loadStart();
    QCoro::Task<> reloadMovementsFromStart();
    QCoro::Task<> lookUpAdjustment(QString productId, QString productName);
    MovementFilter movementFilter() const;
    QCoro::Task<> fetchAuditHistory(int page);
    QCoro::Task<> fetchAuditLines(int page);
    void clearAuditLines();
    void forgetLastSuppliers();

    ProductRepository m_products;
    StockItemRepository m_items;
    StockMovementRepository m_movements;
    CategoryRepository m_categories;
    StockActionRepository m_actions;
    InventoryAuditRepository m_audits;
    StockValuationRepository m_valuations;
    ChangeReloader m_changes;
    // The newest movement request writes the rows and names; an older answer is dropped.
    LoadSequence m_movementLoads;
    LoadSequence m_historyLoads;
    LoadSequence m_lineLoads;
    // The page each list last asked for. A change-event reload asks for it again rather than for
    // the page on show, so a reload that starts while a page request is out cannot undo it.
    int m_movementsWanted = 1;
    int m_historyWanted = 1;
    int m_linesWanted = 1;
    int m_lowStockWanted = 1;
    LoadSequence m_valuationLoads;
    // Also drops the supplier answers of a page no longer shown.
    LoadSequence m_lowStockLoads;
};

} // namespace zavod
