#include "inventory/stock_selection.h"

#include "core/async.h"
#include "inventory/inventory_controller.h"

#include <QPointer>

namespace zavod {

QCoro::Task<bool> StockSelection::refresh(InventoryController& controller)
{
    const std::optional<StockItem> selected = item.value();
    if (!selected) {
        co_return false;
    }
    QPointer<StockSelection> self(this);
    const std::optional<StockItem> fresh = co_await controller.actions.currentStockOf(*selected);
    if (!stillAlive(self) || !fresh) {
        co_return false;
    }
    const std::optional<StockItem> now = item.value();
    if (!now || now->key() != fresh->key()) {
        co_return false;
    }
    item = *fresh;
    co_return true;
}

void StockSelection::follow(InventoryController& controller)
{
    m_followed = &controller;
    m_tickWatch = controller.actions.refreshTick.addNotifier(
        [this] { runDetached(QStringLiteral("StockSelection.refresh"), refreshOnTick()); });
}

QCoro::Task<> StockSelection::refreshOnTick()
{
    if (m_followed) {
        co_await refresh(*m_followed);
    }
}

} // namespace zavod
