/*
 * Carries out the manual stock actions behind the forms. Each action checks the permission, then
 * its input, and only then runs the write under `guard`, which raises the shared busy flag and
 * reports a failure under the action's title. True comes back only when stock rows were written,
 * so a caller can take it as done. The lookups change nothing and leave the busy flag alone; the
 * search reports its failure, while the refresh of a single item only logs it.
 */
#include "inventory/stock_actions_controller.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "inventory/inventory_permission.h"
#include "products/stock_movement.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace zavod {

using namespace Qt::StringLiterals;

StockActionsController::StockActionsController(DatabaseService& db, QProperty<bool>& busy, QObject* parent)
    : QObject(parent)
    , m_products(db)
    , m_items(db)
    , m_actions(db)
    , m_busy(busy)
{
}

QCoro::Task<> StockActionsController::lookUpAdjustment(QString productId, QString productName)
{
    QPointer<StockActionsController> self(this);
    // Only a product without variants has a stock item of its own (no variant id).
    const std::optional<StockItem> item
        = co_await currentStockOf(StockItem{.productId = productId, .productName = productName});
    // Set even when no item was found, as for a product with variants or a failed lookup, so that
    // the form still learns the product's name.
    if (stillAlive(self)) {
        pendingAdjustment = AdjustRequest{item, productName};
    }
}

std::optional<AdjustRequest> StockActionsController::takePendingAdjustment()
{
    // Taken before the property is emptied, so a request is handed out once and a second call
    // gives none.
    std::optional<AdjustRequest> request = pendingAdjustment.value();
    pendingAdjustment = std::nullopt;
    return request;
}

QCoro::Task<bool> StockActionsController::adjustToCount(QString reason, StockItem item, double counted)
{
    if (!ensureCanManageInventory()) {
        co_return false;
    }
    // The shown stock goes along only as a fallback; the repository works out the difference from
    // the stock it reads itself.
    CountAdjustment adjustment{item.productId, item.variantId, counted, item.stockQty, emptyToNull(reason)};
    const QString errorTitle = trKey(u"inventory.notify.adjustment"_s);
    // Two levels of none: the outer one means the write failed and `guard` has reported it, the
    // inner one that the item already held the count.
    const std::optional<std::optional<StockMovement>> done = co_await guard(
        this, [actions = m_actions, adjustment] { return actions.adjustToCount(adjustment); }, errorTitle,
        &m_busy);
    if (!done) {
        co_return false;
    }
    if (!*done) {
        notifyInfo(errorTitle, trKey(u"inventory.msg.adjustmentMatches"_s));
        co_return false;
    }
    notifySuccess(errorTitle,
        trKey(u"inventory.msg.stockSet"_s,
            {{u"name"_s, item.displayName()}, {u"qty"_s, plainQtyText(counted)}}));
    co_return true;
}

QCoro::Task<bool> StockActionsController::writeOffDamage(QString reason, StockItem item, double quantity)
{
    if (!ensureCanManageInventory()) {
        co_return false;
    }
    const QString errorTitle = trKey(u"inventory.notify.damage"_s);
    // Written as a negation so that NaN is refused too; `quantity <= 0` is false for NaN and would
    // let it through.
    if (!(quantity > 0)) {
        notifyError(errorTitle, trKey(u"inventory.msg.damageQtyPositive"_s));
        co_return false;
    }
    const std::optional<QString> why = emptyToNull(reason);
    if (!why) {
        notifyError(errorTitle, trKey(u"inventory.msg.damageReasonRequired"_s));
        co_return false;
    }
    StockChange change;
    change.type = u"damage"_s;
    change.productId = item.productId;
    // The form gives a positive amount and the journal stores the direction in the sign: 3 damaged
    // pieces become −3. `allowNegative` keeps its default here, unlike in the adjustment and the
    // transfer.
    change.qty = -quantity;
    change.variantId = item.variantId;
    change.reason = why;
    const std::optional<StockMovement> done = co_await guard(
        this, [products = m_products, change] { return products.changeStock(change); }, errorTitle, &m_busy);
    if (!done) {
        co_return false;
    }
    notifySuccess(errorTitle,
        trKey(u"inventory.msg.wroteOff"_s,
            {{u"qty"_s, plainQtyText(quantity)}, {u"name"_s, item.displayName()}}));
    co_return true;
}

QCoro::Task<bool> StockActionsController::transferStock(
    QString from, QString notes, QString to, StockItem item, double quantity)
{
    if (!ensureCanManageInventory()) {
        co_return false;
    }
    const QString errorTitle = trKey(u"inventory.notify.transfer"_s);
    if (!(quantity > 0)) {
        notifyError(errorTitle, trKey(u"inventory.msg.transferQtyPositive"_s));
        co_return false;
    }
    // Trimmed before the checks below, so a place made of spaces counts as missing and stray
    // spaces cannot make one place look like two.
    StockTransfer transfer{
        item.productId, item.variantId, quantity, from.trimmed(), to.trimmed(), notes.trimmed()};
    if (transfer.from.isEmpty() || transfer.to.isEmpty()) {
        notifyError(errorTitle, trKey(u"inventory.msg.transferBothRequired"_s));
        co_return false;
    }
    // Case is ignored, so "Shop" to "shop" is refused as a move to the same place.
    if (transfer.from.compare(transfer.to, Qt::CaseInsensitive) == 0) {
        notifyError(errorTitle, trKey(u"inventory.msg.transferMustDiffer"_s));
        co_return false;
    }
    // The lambda holds its own copies of the repository and the transfer, so the write does not
    // reach back into this controller for them.
    const auto done = co_await guard(
        this, [actions = m_actions, transfer] { return actions.transfer(transfer); }, errorTitle, &m_busy);
    if (!done) {
        co_return false;
    }
    notifySuccess(errorTitle,
        trKey(u"inventory.msg.transferred"_s,
            {{u"qty"_s, plainQtyText(quantity)}, {u"name"_s, item.displayName()}, {u"from"_s, transfer.from},
                {u"to"_s, transfer.to}}));
    co_return true;
}

QCoro::Task<QList<StockItem>> StockActionsController::searchStockItems(QString text)
{
    const std::optional<QString> search = emptyToNull(text);
    const std::optional<PagedResult<StockItem>> found = co_await guard(
        this,
        [items = m_items, search] {
            // Only the first page, by product name: a longer result is cut at `kSearchPageSize`,
            // and the user narrows it by typing more. A blank text searches without a filter.
            return items.listStockItems(kSearchPageSize, 1, u"product_name"_s, false, search);
        },
        trKey(u"inventory.notify.inventory"_s));
    // A failed search gives the same empty list as one without matches; only the notification
    // tells them apart.
    co_return found ? found->items : QList<StockItem>{};
}

QCoro::Task<std::optional<StockItem>> StockActionsController::currentStockOf(StockItem item)
{
    try {
        // Awaited inside the `try`, since the query's exception surfaces at the `co_await`. None
        // can mean a missing row as well as a failure, so callers cannot tell the two apart.
        co_return co_await m_items.currentStockOf(item.productId, item.variantId);
    } catch (const std::exception& error) {
        // A failed refresh keeps the selection as it was.
        qInfo() << "StockActionsController.currentStockOf failed:" << error.what();
        co_return std::nullopt;
    }
}

} // namespace zavod
