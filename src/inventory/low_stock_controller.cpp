#include "inventory/low_stock_controller.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/paged_loader.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/database_service.h"

#include <QPointer>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

LowStockController::LowStockController(DatabaseService& db, QObject* parent)
    : QObject(parent)
    , m_items(db)
    , m_valuations(db)
{
}

void LowStockController::close()
{
    m_lowStockLoads.invalidate();
}

QCoro::Task<> LowStockController::reload()
{
    co_await loadLowStock(m_lowStockWanted);
}

QCoro::Task<> LowStockController::loadLowStock(int page)
{
    QPointer<LowStockController> self(this);
    const LoadTicket ticket = m_lowStockLoads.begin();
    m_lowStockWanted = page;
    auto fetch = [items = m_items, search = emptyToNull(lowStockSearch.value())](int p) {
        return items.listStockItems(kLowStockPageSize, p, u"stock_qty"_s, true, search);
    };
    PagedResult<StockItem> result
        = co_await fetchPageOrLast<PagedResult<StockItem>>(fetch, page, kLowStockPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    lowStockTotal = result.total;
    lowStockPage = result.page;
    m_lowStockWanted = result.page;
    lowStockItems = result.items;
    // One lookup at a time, so that the rows fill in from the top and a newer load stops the rest.
    for (const StockItem& item : std::as_const(result.items)) {
        const QString key = item.key();
        if (lastSuppliers.value().contains(key)) {
            continue;
        }
        const std::optional<QString> supplier
            = co_await m_valuations.lastSupplierOf(item.productId, item.variantId);
        if (!stillAlive(self) || !ticket.isCurrent()) {
            co_return;
        }
        QHash<QString, std::optional<QString>> known = lastSuppliers.value();
        known.insert(key, supplier);
        lastSuppliers = std::move(known);
    }
}

QCoro::Task<> LowStockController::goToLowStockPage(int page)
{
    co_await guard(
        this, [this, page] { return loadLowStock(page); }, trKey(u"inventory.notify.lowStock"_s));
}

QCoro::Task<> LowStockController::setLowStockSearch(QString text)
{
    lowStockSearch = std::move(text);
    // At once, so that a change-event reload starting before this page arrives reads page 1 too.
    lowStockPage = 1;
    co_await goToLowStockPage(1);
}

void LowStockController::forgetLastSuppliers()
{
    // A lookup still under way would store what it read before the change.
    m_lowStockLoads.invalidate();
    lastSuppliers = QHash<QString, std::optional<QString>>{};
}

} // namespace zavod
