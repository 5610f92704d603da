/*
 * Sets an item to a counted quantity or records a move between two places, both through
 * `ProductRepository::changeStock`. The static functions do the row work inside a transaction they
 * are given; the member functions of the same names open that transaction and send the notices
 * afterwards. A notice is built from a finished change, so a write that throws announces nothing.
 */
#include "inventory/stock_action_repository.h"

#include "core/clock.h"
#include "inventory/stock_item_repository.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kAdjust = u"stock.adjust"_s;

WriteNotice stockNotice(const StockChangeResult& done)
{
    const QString& id = done.movement.productId;
    return WriteNotice{kAdjust, ProductRepository::stockChangeDetails(done), u"product"_s, id,
        {{DataDomain::stock, kAdjust, id}, {DataDomain::products, kAdjust, id}}};
}

} // namespace

std::optional<StockChangeResult> StockActionRepository::adjustToCount(
    Connection& tx, const CountAdjustment& adjustment, const Actor& actor, QString now)
{
    // Read inside the transaction, so that changes made since the form was filled in count. Shown
    // 10, counted 8, one sold meanwhile: the stock is now 9, the change is −1 and the item ends at
    // 8; working from the shown 10 would give −2 and end at 7.
    const std::optional<StockItem> fresh
        = StockItemRepository::currentStockOf(tx, adjustment.productId, adjustment.variantId);
    const double current = fresh ? fresh->stockQty : adjustment.shownStock;
    const double difference = adjustment.counted - current;
    // An exact comparison: even a tiny binary difference is written as a movement.
    if (difference == 0.0) {
        return std::nullopt;
    }
    StockChange change;
    change.type = u"adjustment"_s;
    change.productId = adjustment.productId;
    change.qty = difference;
    change.variantId = adjustment.variantId;
    change.reason = adjustment.reason;
    change.allowNegative = true;
    return ProductRepository::changeStock(tx, change, actor, std::move(now));
}

TransferResult StockActionRepository::transfer(
    Connection& tx, const StockTransfer& transfer, const Actor& actor, QString now)
{
    const QString places = transfer.from + u" → "_s + transfer.to;
    const QString suffix = transfer.notes.isEmpty() ? QString() : u" — "_s + transfer.notes;
    StockChange change;
    change.type = u"transfer"_s;
    change.productId = transfer.productId;
    change.variantId = transfer.variantId;
    // The out row may take the stock below zero for a moment: with 3 in stock and 5 to move it
    // goes to −2, and the in row brings it back to 3.
    change.allowNegative = true;
    change.referenceType = u"transfer"_s;
    // Made once and kept in `change` for both rows; this shared id is what ties the pair together.
    change.referenceId = newId();

    change.qty = -transfer.qty;
    change.reason = u"Transfer out: "_s + places + suffix;
    StockChangeResult out = ProductRepository::changeStock(tx, change, actor, now);
    change.qty = transfer.qty;
    change.reason = u"Transfer in: "_s + places + suffix;
    StockChangeResult in = ProductRepository::changeStock(tx, change, actor, now);
    return {std::move(out), std::move(in)};
}

QCoro::Task<std::optional<StockMovement>> StockActionRepository::adjustToCount(
    CountAdjustment adjustment) const
{
    const std::optional<StockChangeResult> done = co_await write(
        currentActor(),
        [adjustment](Connection& tx, const Actor& actor, const QString& now) {
            return adjustToCount(tx, adjustment, actor, now);
        },
        [](const std::optional<StockChangeResult>& result) {
            // An item already at its count: nothing was written, so nothing is told.
            return result ? stockNotice(*result) : WriteNotice{};
        });
    if (!done) {
        co_return std::nullopt;
    }
    co_return done->movement;
}

QCoro::Task<std::pair<StockMovement, StockMovement>> StockActionRepository::transfer(
    StockTransfer transfer) const
{
    // The actor and the time are fixed before the work is handed over, so both rows carry the same
    // ones.
    const Actor actor = currentActor();
    const QString now = nowIso();
    const TransferResult done = co_await db().transaction([transfer, actor, now](Connection& tx) {
        return StockActionRepository::transfer(tx, transfer, actor, now);
    });
    // Sent only once both rows are in place, so a listener that reloads on the first event does
    // not find half a transfer.
    co_await announce(stockNotice(done.first));
    co_await announce(stockNotice(done.second));
    co_return std::pair{done.first.movement, done.second.movement};
}

} // namespace zavod
