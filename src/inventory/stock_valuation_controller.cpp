/*
 * Loads the stock totals and then the category rows into two observable properties, one query
 * after the other, and publishes an answer only while its load ticket is still the current one.
 */
#include "inventory/stock_valuation_controller.h"

#include "core/async.h"
#include "data/database_service.h"

#include <QPointer>

#include <utility>

namespace zavod {

StockValuationController::StockValuationController(DatabaseService& db, QObject* parent)
    : QObject(parent)
    , m_valuations(db)
{
}

void StockValuationController::close()
{
    m_valuationLoads.invalidate();
}

QCoro::Task<> StockValuationController::loadValuation()
{
    QPointer<StockValuationController> self(this);
    const LoadTicket ticket = m_valuationLoads.begin();
    const StockValuation totals = co_await m_valuations.stockValuationTotals();
    // `self` is tested first, since the controller may be gone after the wait and its members must
    // not be touched then.
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    valuation = totals;
    QList<CategoryStockValue> rows = co_await m_valuations.valuationByCategory();
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    categoryValues = std::move(rows);
}

} // namespace zavod
