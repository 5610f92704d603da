/*
 * Writes returns and reads them back. Creating one checks the money and the sale first, then
 * inserts the return row, and then checks and writes item by item, so each item sees what the ones
 * before it changed. The sale's status and a credit booking follow once all items are in. Since
 * some checks run after the first insert, an exception must make the caller's transaction roll
 * back. The async form supplies that transaction and turns the result into the audit entry and the
 * events.
 */
#include "sales/return_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/validators.h"
#include "customer_accounts/customer_repository.h"
#include "products/product_repository.h"
#include "products/stock_movement.h"
#include "sales/sale.h"
#include "sales/sale_item.h"
#include "shifts/shift_repository.h"

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kReturns = u"returns"_s;
const QString kItems = u"return_items"_s;
const QString kSales = u"sales"_s;
const QString kSaleItems = u"sale_items"_s;
constexpr int kCounterDigits = 4;
// Quantities are decimals held as doubles: a hair over what is left still counts as what is left.
constexpr double kQtyTolerance = 1e-9;

// The sum of the refunds already stored for one sale line, this return's earlier items included.
// Read through the sale's returns, which are indexed, rather than all of return_items.
qint64 refundedForLine(Connection& tx, const QString& saleId, const QString& saleItemId)
{
    // SUM over no rows is null in SQL; COALESCE makes a line without earlier refunds count as 0.
    Result result = tx.select(u"SELECT COALESCE(SUM(ri.line_total), 0) AS refunded FROM returns r"
                              " JOIN return_items ri ON ri.return_id = r.id"
                              " WHERE r.sale_id = ? AND ri.sale_item_id = ?"_s,
        {saleId, saleItemId});
    return BaseRepository::firstIntOrZero(result, u"refunded");
}

// What the sale's earlier returns have refunded together.
qint64 refundedForSale(Connection& tx, const QString& saleId)
{
    Result result
        = tx.select(u"SELECT COALESCE(SUM(total), 0) AS refunded FROM returns WHERE sale_id = ?"_s, {saleId});
    return BaseRepository::firstIntOrZero(result, u"refunded");
}

// Every line of the sale has nothing left to return.
bool fullyReturned(Connection& tx, const QString& saleId)
{
    Result result = tx.selectFrom(
        kSaleItems, {.columns = {u"qty"_s, u"returned_qty"_s}, .where = u"sale_id = ?"_s, .args = {saleId}});
    const int qty = result.column(u"qty");
    const int returned = result.column(u"returned_qty");
    bool all = true;
    while (result.next()) {
        // One unit returned in ten steps of 0.1 adds up to 0.9999999999999999; the tolerance still
        // counts it as fully returned.
        all = all && result.row().real(returned) >= result.row().real(qty) - kQtyTolerance;
    }
    return all;
}

} // namespace

QString ReturnRepository::nextReturnNo(Connection& tx, const QString& now)
{
    // The shop's day, as for invoice numbers.
    const QString day = parseIso(now).toLocalTime().date().toString(u"yyyyMMdd"_s);
    const QString head = u"RET-"_s + day + u'-';
    // Ranges on idx_returns_no in place of a LIKE, which could not use that index; "." follows
    // "-", so the bounds enclose exactly the numbers of that day.
    const int n = count(tx, kReturns, u"return_no >= ? AND return_no < ?"_s, {head, u"RET-"_s + day + u'.'});
    // Seven numbers already given that day make the next one end in 0008. Padding does not cut, so
    // after 9999 the number simply grows to five digits.
    return head + QString::number(qint64{n} + 1).rightJustified(kCounterDigits, u'0');
}

// Items and return are taken by value because ids, numbers, times and product references are
// filled in on them before they are stored.
CreatedReturn ReturnRepository::createReturn(
    Connection& tx, QList<SaleReturnItem> items, SaleReturn ret, const Actor& actor, QString now)
{
    if (items.isEmpty()) {
        throw ValidationException(u"A return must contain at least one item"_s);
    }
    requireMaxLength(ret.reason, kMaxNotesLength, u"reason"_s);
    requireMoneyInRange(ret.subtotal, u"The return subtotal"_s);
    requireMoneyInRange(ret.taxAmount, u"The return tax"_s);
    requireMoneyInRange(ret.total, u"The return total"_s);
    // Tax is folded into the subtotal: 900 plus 100 tax is stored as 1000 and 0. The total is left
    // as it came.
    if (ret.taxAmount != 0) {
        ret = ret.copyWith({.subtotal = ret.subtotal + ret.taxAmount, .taxAmount = 0});
    }
    // The total is booked to the drawer or the account: it must be what the lines refund.
    qint64 refunds = 0;
    for (const SaleReturnItem& item : std::as_const(items)) {
        refunds = addMoney(refunds, item.lineTotal, u"The sum of the refunds"_s);
    }
    if (ret.total != refunds) {
        throw ValidationException(u"Return total ("_s + QString::number(ret.total)
            + u") must equal the sum of its lines' refunds ("_s + QString::number(refunds) + u')');
    }

    const std::optional<Sale> found = findById<Sale>(tx, kSales, ret.saleId);
    if (!found) {
        throw NotFoundException(u"Sale "_s + ret.saleId + u" not found"_s);
    }
    const Sale& sale = *found;
    // Only a cancelled sale is stopped here. One that was returned in full is turned down further
    // on, by the quantity left on its lines.
    if (sale.status == u"cancelled"_s) {
        throw ConflictException(u"Cannot return a cancelled sale"_s);
    }
    // Checked here, not by the screen: another till of the same cashier may have closed the shift.
    if (ret.shiftId) {
        ShiftRepository::requireOpenShift(tx, *ret.shiftId);
    }
    // A sale whose stored lines add up to more than its total still refunds no more than it took.
    const qint64 leftToRefund = sale.total - refundedForSale(tx, sale.id);
    if (ret.total > leftToRefund) {
        throw ValidationException(u"Refund ("_s + QString::number(ret.total)
            + u") exceeds what the sale has left to refund ("_s + QString::number(leftToRefund) + u')');
    }

    const QDateTime time = parseIso(now).toUTC();
    // An id given by the caller is kept, while a return number that came with the return is
    // replaced below.
    if (ret.id.isEmpty()) {
        ret.id = newId();
    }
    ret = ret.copyWith({.returnNo = nextReturnNo(tx, now)});
    ret.createdAt = time;
    QVariantMap row = ret.toRow();
    // Replaces the value from toRow, so the column holds exactly the text of `now`. The items
    // below do the same and share one time with their return.
    row.insert(u"created_at"_s, now);
    tx.insert(kReturns, row);

    CreatedReturn created;
    // The row was inserted just above in this transaction, so it is there to be read. The credit
    // step below works from this stored form, not from the argument.
    created.ret = *findById<SaleReturn>(tx, kReturns, ret.id);
    const QString& returnId = created.ret.id;

    for (SaleReturnItem& item : items) {
        if (!(item.qty > 0.0)) {
            throw ValidationException(u"Return qty must be positive"_s);
        }
        requireQuantityInRange(item.qty, u"Return qty"_s);
        // Read afresh for every item, because two items may name the same sale line. With 3 sold
        // and two items of 2 each, the second finds only 1 left and is refused.
        const std::optional<SaleItem> line = findById<SaleItem>(tx, kSaleItems, item.saleItemId);
        if (!line) {
            throw NotFoundException(u"Sale item "_s + item.saleItemId + u" not found"_s);
        }
        // Without this, a return could use up quantity on a line of another sale.
        if (line->saleId != sale.id) {
            throw ValidationException(u"Return item does not belong to the referenced sale"_s);
        }
        const double remaining = line->qty - line->returnedQty;
        if (item.qty > remaining + kQtyTolerance) {
            throw ValidationException(u"Return qty "_s + decimalText(item.qty) + u" exceeds remaining "_s
                + decimalText(remaining) + u" for \""_s + line->productName + u'"');
        }
        // A detail read before another return could otherwise pay the same units out twice.
        if (item.lineTotal < 0 || item.lineTotal > line->lineTotal - refundedForLine(tx, sale.id, line->id)) {
            throw ValidationException(
                u"Refund exceeds the amount left to refund for \""_s + line->productName + u'"');
        }

        if (item.id.isEmpty()) {
            item.id = newId();
        }
        item.returnId = returnId;
        // The product comes from the sale line, whatever the caller sent. The caller's variant
        // survives only when the line has none.
        item.productId = line->productId;
        if (line->variantId) {
            item.variantId = line->variantId;
        }
        item.createdAt = time;
        QVariantMap itemRow = item.toRow();
        itemRow.insert(u"created_at"_s, now);
        tx.insert(kItems, itemRow);
        // Has to be written before the next item is checked and before the status is worked out,
        // as both read this column.
        tx.update(kSaleItems, {{u"returned_qty"_s, line->returnedQty + item.qty}}, u"id = ?"_s, {line->id});

        // Without restock the units still count as returned and are refunded; only the stock stays
        // as it is.
        if (item.restock) {
            StockChange change;
            change.type = u"return"_s;
            change.productId = line->productId;
            change.qty = item.qty;
            change.variantId = line->variantId;
            // Stock may already be below zero: putting 2 back on -5 still leaves -3, which must
            // not block the return.
            change.allowNegative = true;
            change.referenceType = u"return"_s;
            change.referenceId = returnId;
            ProductRepository::changeStock(tx, change, actor, now);
            created.restocked = true;
        }
    }
    created.items = std::move(items);

    // Reads the updated lines, so this return is included. One line with quantity left is enough
    // for "partially_returned".
    const QString status = fullyReturned(tx, sale.id) ? u"returned"_s : u"partially_returned"_s;
    updateById(tx, kSales, sale.id, {{u"status"_s, status}, {u"updated_at"_s, now}});

    if (created.ret.refundMethod == u"credit"_s) {
        // The customer on the return takes precedence over the one on the sale.
        const std::optional<QString> customerId
            = created.ret.customerId ? created.ret.customerId : sale.customerId;
        if (!customerId) {
            throw ValidationException(u"Credit refund requires a customer"_s);
        }
        // The amount is negated: a refund of 300 is booked on the account as -300.
        CustomerRepository::addTransaction(tx,
            {.customerId = *customerId,
                .amount = -created.ret.total,
                .type = u"return_credit"_s,
                .notes = u"Return "_s + created.ret.returnNo + u" for sale "_s + sale.invoiceNo,
                .referenceType = u"return"_s,
                .referenceId = returnId},
            actor, now);
        // Set only for credit refunds; the async form sends its customer event when this has a
        // value.
        created.creditedCustomerId = customerId;
    }
    return created;
}

PagedResult<SaleReturn> ReturnRepository::listReturns(Connection& c, int pageSize, int page,
    const std::optional<QString>& saleId, const std::optional<QDateTime>& from,
    const std::optional<QDateTime>& to)
{
    QStringList conditions;
    SqlArgs args;
    // Conditions and arguments must grow in the same order, since each question mark takes the
    // next argument.
    if (saleId) {
        conditions << u"sale_id = ?"_s;
        args << *saleId;
    }
    addDateRange(conditions, args, from, to);
    return listPage<SaleReturn>(
        c, kReturns, joinConditions(conditions), args, u"created_at DESC"_s, page, pageSize);
}

QList<SaleReturnItem> ReturnRepository::itemsOfReturn(Connection& c, const QString& returnId)
{
    // Items of one return share their created_at; rowid keeps them in the order they were written.
    return c
        .selectFrom(kItems,
            {.where = u"return_id = ?"_s, .args = {returnId}, .orderBy = u"created_at ASC, rowid ASC"_s})
        .all<SaleReturnItem, RecordReader<SaleReturnItem>>();
}

QCoro::Task<PagedResult<SaleReturn>> ReturnRepository::listReturns(int pageSize, int page,
    std::optional<QString> saleId, std::optional<QDateTime> from, std::optional<QDateTime> to) const
{
    co_return co_await db().run([pageSize, page, saleId, from, to](Connection& c) {
        return listReturns(c, pageSize, page, saleId, from, to);
    });
}

QCoro::Task<QList<SaleReturnItem>> ReturnRepository::itemsOfReturn(QString returnId) const
{
    co_return co_await db().run([returnId](Connection& c) { return itemsOfReturn(c, returnId); });
}

QCoro::Task<SaleReturn> ReturnRepository::createReturn(QList<SaleReturnItem> items, SaleReturn ret) const
{
    // The first function runs inside the transaction, the second builds the notice from its
    // result. The captured items and return are const there, so the static form works on its own
    // copies.
    const CreatedReturn created = co_await write(
        currentActor(),
        [items = std::move(items), ret = std::move(ret)](Connection& tx, const Actor& actor,
            const QString& now) { return createReturn(tx, items, ret, actor, now); },
        [](const CreatedReturn& done) {
            const QString action = u"sale.return"_s;
            const SaleReturn& ret = done.ret;
            WriteNotice notice{action,
                u"Return "_s + ret.returnNo + u" for sale "_s + ret.saleId + u", refund "_s
                    + QString::number(ret.total),
                u"return"_s, ret.id,
                {{DataDomain::returns, action, ret.id}, {DataDomain::sales, action, ret.saleId}}};
            // The stock event goes out only when a line was restocked; the returns and sales
            // events are part of every notice.
            if (done.restocked) {
                notice.events.append({DataDomain::stock, action, ret.id});
            }
            if (done.creditedCustomerId) {
                notice.events.append({DataDomain::customers, action, *done.creditedCustomerId});
            }
            return notice;
        });
    co_return created.ret;
}

} // namespace zavod
