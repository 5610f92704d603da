#pragma once

#include "core/load_sequence.h"
#include "inventory/stock_item.h"
#include "inventory/stock_item_repository.h"
#include "inventory/stock_valuation_repository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class DatabaseService;

// The low-stock tab of the inventory screen: a searchable page of the items at or under their
// low-stock level, with the supplier each was last bought from. Owned by `InventoryController`,
// which loads it when the tab opens and on every change. UI thread only.
class LowStockController : public QObject {
    Q_OBJECT
public:
    static constexpr int kLowStockPageSize = 50;

    explicit LowStockController(DatabaseService& db, QObject* parent = nullptr);

    // One page of the active items at or under their low-stock level, lowest stock first.
    QProperty<QList<StockItem>> lowStockItems;
    QProperty<int> lowStockTotal{0};
    QProperty<int> lowStockPage{1};
    QProperty<QString> lowStockSearch;
    // `StockItem::key` → the supplier of the item's latest received purchase, none when there is
    // none. A row without an entry is still being looked up; every change event empties the map.
    QProperty<QHash<QString, std::optional<QString>>> lastSuppliers;

    // The page (the last one when it lies past the end), then, one row after another, the last
    // supplier of each row not yet in the map. A failed lookup ends the load, leaving the rows
    // after it pending. Throws; the callers guard. The newest request wins.
    QCoro::Task<> loadLowStock(int page);
    // `loadLowStock` of the page last asked for. A change-event reload asks for it again rather
    // than for the page on show, so a reload that starts while a page request is out cannot undo it.
    QCoro::Task<> reload();
    // Each reports its own failure.
    QCoro::Task<> goToLowStockPage(int page);
    // Stores the text and shows the matching rows from page 1.
    QCoro::Task<> setLowStockSearch(QString text);
    // Empties `lastSuppliers`, so that a purchase received since shows on the next load.
    void forgetLastSuppliers();
    // Drops the answers of a load still under way.
    void close();

private:
    StockItemRepository m_items;
    StockValuationRepository m_valuations;
    int m_lowStockWanted = 1;
    // Also drops the supplier answers of a page no longer shown.
    LoadSequence m_lowStockLoads;
};

} // namespace zavod
