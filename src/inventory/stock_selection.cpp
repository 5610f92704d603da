/*
 * Reads the chosen item's row again, on request or on each tick, and puts it in place of the old
 * one.
 */
#include "inventory/stock_selection.h"

#include "core/async.h"
#include "inventory/stock_actions_controller.h"

#include <QPointer>

namespace zavod {

QCoro::Task<bool> StockSelection::refresh(StockActionsController& actions)
{
    const std::optional<StockItem> selected = item.value();
    if (!selected) {
        co_return false;
    }
    QPointer<StockSelection> self(this);
    const std::optional<StockItem> fresh = co_await actions.currentStockOf(*selected);
    if (!stillAlive(self) || !fresh) {
        co_return false;
    }
    // Looked up again after the wait. Keys are compared rather than whole items, since a changed
    // stock is just what the refresh is meant to bring in.
    const std::optional<StockItem> now = item.value();
    if (!now || now->key() != fresh->key()) {
        co_return false;
    }
    item = *fresh;
    co_return true;
}

void StockSelection::follow(StockActionsController& actions)
{
    m_followed = &actions;
    // The subscription lasts as long as `m_tickWatch` holds it; following again replaces it.
    m_tickWatch = actions.refreshTick.addNotifier(
        [this] { runDetached(QStringLiteral("StockSelection.refresh"), refreshOnTick()); });
}

QCoro::Task<> StockSelection::refreshOnTick()
{
    if (m_followed) {
        co_await refresh(*m_followed);
    }
}

} // namespace zavod
