// The till's table chooser and open orders list: which table pick goes ahead, what it does, and
// how an open order is taken back into the cart.
#include "cafe/pos_hand_off.h"
#include "core/actor.h"
#include "core/async.h"
#include "pos/pos_cafe_session.h"
#include "pos/pos_sale_state.h"

#include <QPointer>

namespace zavod {

// The lines of a loaded order are already stored with it, so only an unsaved cart has lines to
// carry.
int PosCafeSession::linesCarriedToTable() const
{
    return m_sale.currentOrder.value() ? 0 : int(m_sale.cart.value().size());
}

// A move needs a free table and asks nothing. Otherwise a question is needed only when unsaved
// lines would join a table's existing order: 3 lines on a free table pass at once, on an occupied
// one they need a yes.
QCoro::Task<bool> PosCafeSession::confirmAddToTable(
    TableWithOrder table, bool move, ConfirmAddToTable confirm)
{
    if (move) {
        co_return !table.order.has_value();
    }
    const int count = linesCarriedToTable();
    if (!table.order || count == 0) {
        co_return true;
    }
    // With no way to ask, the pick is refused rather than the lines added unasked.
    if (!confirm) {
        co_return false;
    }
    co_return co_await confirm(count, table.table.name);
}

QCoro::Task<> PosCafeSession::applyTablePick(TableWithOrder table, bool move)
{
    if (!move) {
        co_await openTable(std::move(table));
        co_return;
    }
    // A move to an occupied table does nothing, even if the caller skipped confirmAddToTable.
    if (!table.order) {
        co_await moveOrderToTable(table.table.id);
    }
}

QCoro::Task<> PosCafeSession::moveOrderToTable(QString tableId)
{
    const std::optional<Order> order = m_sale.currentOrder.value();
    if (!order) {
        co_return;
    }
    co_await applyOrderAction([this, orderId = order->id, tableId] {
        return m_orders.transferOrder(orderId, tableId, currentActor());
    });
}

// The unsaved cart is settled first, since opening the order replaces it. Backing out of the
// question or failing to save leaves the list open and the cart in place.
QCoro::Task<> PosCafeSession::resumeOrder(
    QString orderId, AskUnsavedCart ask, std::function<void()> closeList)
{
    QPointer<QObject> self(&m_owner);
    const std::optional<DraftAction> action
        = co_await askUnsavedCartAction(linesCarriedToTable(), std::move(ask));
    if (!stillAlive(self) || !action) {
        co_return;
    }
    if (*action == DraftAction::save) {
        const std::optional<Order> saved = co_await saveCartToOrder();
        if (!stillAlive(self) || !saved) {
            co_return;
        }
    } else if (*action == DraftAction::discard) {
        m_sale.reset();
    }
    if (closeList) {
        closeList();
    }
    co_await openOrder(std::move(orderId));
}

} // namespace zavod
