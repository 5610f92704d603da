#pragma once

#include "core/dialog_service.h"
#include "core/load_sequence.h"
#include "inventory/stock_item.h"
#include "products/stock_movement.h"
#include "products/stock_movement_repository.h"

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

// The movements tab of the inventory screen: the stock journal a page at a time, filtered by
// movement type, stock item and range of days. Owned by `InventoryController`, which loads it
// when the tab opens and on every change. UI thread only.
class MovementsController : public QObject {
    Q_OBJECT
public:
    explicit MovementsController(DatabaseService& db, QObject* parent = nullptr);

    QProperty<QList<StockMovement>> movements;
    QProperty<int> movementsTotal{0};
    QProperty<int> movementsPage{1};
    QProperty<std::optional<QString>> movementTypeFilter;
    QProperty<std::optional<StockItem>> movementItemFilter;
    QProperty<std::optional<MovementDateRange>> movementDateRange;
    // Product id → name for the movements shown; replaced with each page, before the rows.
    QProperty<QHash<QString, QString>> productNames;

    // The page last asked for, again. Throws; the callers guard.
    QCoro::Task<> reload();
    // Drops the answers of the loads still under way.
    void close();

    // --- each reports its own failure ---
    QCoro::Task<> setMovementTypeFilter(std::optional<QString> type);
    QCoro::Task<> setMovementProductFilter(std::optional<StockItem> item);
    QCoro::Task<> setMovementDateRange(std::optional<MovementDateRange> range);
    QCoro::Task<> clearMovementFilters();
    // Asks for a range of days with the registered dialog service; a choice becomes the filter.
    QCoro::Task<> pickMovementDateRange();
    QCoro::Task<> goToMovementsPage(int page);
    // Whether a filter is set (the clear action is offered only then).
    bool hasMovementFilters() const;

private:
    // Throws; the callers guard.
    QCoro::Task<> loadMovements(int page);
    QCoro::Task<> reloadMovementsFromStart();
    MovementFilter movementFilter() const;

    StockMovementRepository m_movements;
    // The newest movement request writes the rows and names; an older answer is dropped.
    LoadSequence m_movementLoads;
    // The page last asked for. A change-event reload asks for it again rather than for the page
    // on show, so a reload that starts while a page request is out cannot undo it.
    int m_movementsWanted = 1;
};

} // namespace zavod
