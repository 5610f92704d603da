#pragma once

#include "core/load_sequence.h"
#include "inventory/stock_valuation.h"
#include "inventory/stock_valuation_repository.h"

#include <QList>
#include <QObject>
#include <QProperty>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

class DatabaseService;

// The stock valuation tab of the inventory screen: the totals of the stock and its value by
// category. Owned by `InventoryController`, which loads it when the tab opens and on every
// change. UI thread only.
class StockValuationController : public QObject {
    Q_OBJECT
public:
    explicit StockValuationController(DatabaseService& db, QObject* parent = nullptr);

    // Of the last valuation load; none before the first.
    QProperty<std::optional<StockValuation>> valuation;
    QProperty<QList<CategoryStockValue>> categoryValues;

    // The totals, then the rows by category; each keeps what it had when its own query fails.
    // Throws; the callers guard. The newest request wins.
    QCoro::Task<> loadValuation();
    // Drops the answers of a load still under way.
    void close();

private:
    StockValuationRepository m_valuations;
    LoadSequence m_valuationLoads;
};

} // namespace zavod
