/*
 * Records purchases in the database and keeps stock, cost prices and the supplier's account in
 * step with them. The static cores write rows through the caller's connection; the coroutines of
 * the same names pass a core to `write`, together with a function that turns its result into the
 * notice to announce. Creating writes the header row, then each line with its stock change and
 * cost price, then the supplier's credit; cancelling books the opposite stock and account changes
 * before it marks the row. A core refuses by throwing, at times after its first rows are written,
 * so it relies on the surrounding transaction to undo them.
 */
#include "purchases/purchase_repository.h"

#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/errors.h"
#include "products/product_repository.h"
#include "purchases/supplier_repository.h"

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kPurchases = u"purchases"_s;
const QString kItems = u"purchase_items"_s;
// Stored with the purchase's id on stock changes and supplier entries alike, so that both lead
// back to the purchase.
const QString kReference = u"purchase"_s;
const QString kCancelReason = u"Cancelled from detail view"_s;
// A minimum width, not a limit: 12 becomes "0012", while 12345 stays as it is.
constexpr int kCounterDigits = 4;

QString number(qint64 value)
{
    return QString::number(value);
}

// Turns a missing row into an exception, so that paying and cancelling can work with a plain
// value. Both also use it to read the row back after their update.
Purchase requirePurchase(Connection& tx, const QString& id)
{
    std::optional<Purchase> found = PurchaseRepository::getById(tx, id);
    if (!found) {
        throw NotFoundException(u"Purchase "_s + id + u" not found"_s);
    }
    return *std::move(found);
}

// Infinity is greater than 0, so the comparison alone would let it through to the stock figures.
bool isPositiveQty(double qty)
{
    return std::isfinite(qty) && qty > 0;
}

// The price of the latest line simply replaces the old one, without averaging. When a purchase
// holds the same product or variant twice, the later line's unit cost is the one that stays.
void setCostPrice(Connection& tx, const PurchaseItem& line, const QString& now)
{
    const QVariantMap values{{u"cost_price"_s, line.unitCost}, {u"updated_at"_s, now}};
    if (!line.variantId) {
        BaseRepository::updateById(tx, u"products"_s, line.productId, values);
        return;
    }
    BaseRepository::updateById(tx, u"product_variants"_s, *line.variantId, values);
    // The product shows the prices of its cheapest active variant.
    ProductRepository::syncStockFromVariants(tx, line.productId, now);
}

} // namespace

// Counts rows instead of reading the highest number. This works because cancelling only marks a
// purchase: its row stays and keeps being counted. With 11 numbers for the day the next one ends
// in 0012.
QString PurchaseRepository::nextPurchaseNo(Connection& tx, const QString& now)
{
    // The shop's day, not the UTC date of the stored times: just after local midnight a new
    // count starts although created_at may still carry the day before.
    const QString day = parseIso(now).toLocalTime().date().toString(u"yyyyMMdd"_s);
    const QString head = u"PUR-"_s + day + u'-';
    // "." follows "-": the bounds enclose exactly the numbers that begin with the head, and read
    // them through idx_purchases_no. Only this function writes numbers, always in capitals.
    const int n = count(
        tx, kPurchases, u"purchase_no >= ? AND purchase_no < ?"_s, {head, QString(u"PUR-"_s + day + u'.')});
    return head + number(qint64{n} + 1).rightJustified(kCounterDigits, u'0');
}

Purchase PurchaseRepository::checkedPurchase(const QList<PurchaseItem>& lines, const Purchase& purchase)
{
    if (lines.isEmpty()) {
        throw ValidationException(u"A purchase must contain at least one item"_s);
    }
    if (purchase.taxAmount < 0) {
        throw ValidationException(u"Tax cannot be negative"_s);
    }
    Purchase checked = purchase;
    // Tax goes out of the total before the paid amount is compared, so the check uses the total
    // that will be stored. A total of 1100 with tax 100 becomes 1000, and a paid amount of 1050 is
    // then refused.
    if (purchase.taxAmount != 0) {
        checked = purchase.copyWith({.taxAmount = 0, .total = purchase.total - purchase.taxAmount});
    }
    if (checked.paidAmount > checked.total) {
        throw ValidationException(u"Paid amount exceeds purchase total"_s);
    }
    // A negative paid amount would book more than the purchase's total on the supplier's account.
    if (checked.paidAmount < 0) {
        throw ValidationException(u"Paid amount cannot be negative"_s);
    }
    if (checked.discountAmount < 0) {
        throw ValidationException(u"Discount cannot be negative"_s);
    }
    // An empty id counts as no supplier. Otherwise `create` would see a supplier and book the
    // unpaid part on an account with an empty id.
    if (checked.supplierId && checked.supplierId->isEmpty()) {
        checked.supplierId.reset();
    }
    return checked;
}

CreatedPurchase PurchaseRepository::create(Connection& tx, const QList<PurchaseItem>& lines,
    const Purchase& purchase, const Actor& actor, QString now)
{
    Purchase header = checkedPurchase(lines, purchase);
    // A caller may bring its own id; only an empty one is filled in.
    if (header.id.isEmpty()) {
        header.id = newId();
    }
    // Any number the caller set is replaced. It is taken before the insert, because afterwards the
    // new row would count itself and the number would be one too high.
    header = header.copyWith({.purchaseNo = nextPurchaseNo(tx, now)});
    QVariantMap row = header.toRow();
    // Whatever times the purchase came with, the row gets `now`, as do its lines and stock
    // changes.
    row.insert(u"created_at"_s, now);
    row.insert(u"updated_at"_s, now);
    insert(tx, kPurchases, row);

    CreatedPurchase created;
    // The row was inserted just above on the same connection, so the result is used without a
    // test. From here on the stored values count, not the caller's.
    created.purchase = *getById(tx, header.id);
    // Refers into `created`, so `created.purchase` must not be assigned again while the lines are
    // written.
    const QString& purchaseId = created.purchase.id;
    const QDateTime time = created.purchase.createdAt;

    // Each line is a copy, because its id, purchase and time are filled in below.
    for (PurchaseItem line : lines) {
        // This throws after the header and perhaps earlier lines are written, so the caller must
        // let the exception end the transaction.
        if (!isPositiveQty(line.qty)) {
            throw ValidationException(u"Purchase qty must be positive"_s);
        }
        if (line.id.isEmpty()) {
            line.id = newId();
        }
        line.purchaseId = purchaseId;
        line.createdAt = time;
        QVariantMap itemRow = line.toRow();
        itemRow.insert(u"created_at"_s, now);
        insert(tx, kItems, itemRow);

        StockChange change;
        change.type = u"purchase"_s;
        change.productId = line.productId;
        change.qty = line.qty;
        change.variantId = line.variantId;
        change.referenceType = kReference;
        change.referenceId = purchaseId;
        ProductRepository::changeStock(tx, change, actor, now);
        setCostPrice(tx, line, now);
    }
    created.lineCount = int(lines.size());

    const Purchase& stored = created.purchase;
    // A total of 5000 with 2000 paid books 3000. A purchase paid in full, or one without a
    // supplier, books nothing and leaves `supplierCredited` false, which also keeps the suppliers
    // event out of the notice.
    const qint64 unpaid = stored.total - stored.paidAmount;
    if (stored.supplierId && unpaid > 0) {
        SupplierEntryDraft entry;
        entry.supplierId = *stored.supplierId;
        entry.type = u"purchase_credit"_s;
        entry.amount = unpaid;
        entry.notes = u"Purchase "_s + stored.purchaseNo + u" on credit"_s;
        entry.referenceType = kReference;
        entry.referenceId = purchaseId;
        SupplierRepository::addTransaction(tx, entry, actor, now);
        created.supplierCredited = true;
    }
    return created;
}

ChangedPurchase PurchaseRepository::recordPayment(
    Connection& tx, const QString& purchaseId, qint64 amount, const Actor& actor, QString now)
{
    // The coroutine tests this before it queues anything; the core repeats it for callers that
    // bring their own transaction.
    if (amount < 1) {
        throw ValidationException(u"Payment amount must be positive"_s);
    }
    const Purchase purchase = requirePurchase(tx, purchaseId);
    if (purchase.status == u"cancelled"_s) {
        throw ConflictException(u"Cannot pay a cancelled purchase"_s);
    }
    // With a total of 5000 and 2000 paid, 3000 is accepted and 3001 refused. A settled purchase
    // has 0 remaining and so refuses every payment, since the smallest is 1.
    const qint64 remaining = purchase.total - purchase.paidAmount;
    if (amount > remaining) {
        throw ValidationException(
            u"Payment "_s + number(amount) + u" exceeds remaining balance "_s + number(remaining));
    }
    // The new sum is worked out from the row read above, not in SQL. It is right only while the
    // read and the update share one transaction; otherwise a payment in between would be lost.
    tx.update(kPurchases, {{u"paid_amount"_s, purchase.paidAmount + amount}, {u"updated_at"_s, now}},
        u"id = ?"_s, {purchaseId});

    ChangedPurchase done;
    if (purchase.supplierId) {
        SupplierEntryDraft entry;
        entry.supplierId = *purchase.supplierId;
        entry.type = u"payment"_s;
        // Credit is booked as a positive amount in `create`, so a payment goes in as a negative
        // one.
        entry.amount = -amount;
        entry.notes = u"Payment for purchase "_s + purchase.purchaseNo;
        entry.referenceType = kReference;
        entry.referenceId = purchaseId;
        done.supplierChanged = SupplierRepository::addTransaction(tx, entry, actor, now) != 0;
    }
    // Read again so that the result carries the new paid amount and not the one from before the
    // update.
    done.purchase = requirePurchase(tx, purchaseId);
    return done;
}

ChangedPurchase PurchaseRepository::cancel(
    Connection& tx, const QString& purchaseId, const Actor& actor, QString now)
{
    const Purchase purchase = requirePurchase(tx, purchaseId);
    // Without this test a second cancellation would take the same goods out of stock and the same
    // debt off the account again.
    if (purchase.status == u"cancelled"_s) {
        throw ConflictException(u"Purchase is already cancelled"_s);
    }
    const QString reason = u"Purchase "_s + purchase.purchaseNo + u" cancelled"_s;
    for (const PurchaseItem& line : listItems(tx, purchaseId)) {
        StockChange change;
        change.type = u"out"_s;
        change.productId = line.productId;
        // The line stores a positive quantity; the minus sign undoes what `create` added.
        change.qty = -line.qty;
        change.variantId = line.variantId;
        change.reason = reason;
        // The goods may be sold already: the stock goes below zero rather than the cancellation
        // failing.
        change.allowNegative = true;
        change.referenceType = kReference;
        change.referenceId = purchaseId;
        ProductRepository::changeStock(tx, change, actor, now);
    }

    ChangedPurchase done;
    // Only the part still owed is taken back: with a total of 5000 and 2000 paid the adjustment is
    // -3000, and the 2000 stay recorded as paid.
    const qint64 unpaid = purchase.total - purchase.paidAmount;
    if (purchase.supplierId && unpaid > 0) {
        SupplierEntryDraft entry;
        entry.supplierId = *purchase.supplierId;
        entry.type = u"adjustment"_s;
        entry.amount = -unpaid;
        entry.notes = reason;
        entry.referenceType = kReference;
        entry.referenceId = purchaseId;
        entry.clampToZero = true;
        done.supplierChanged = SupplierRepository::addTransaction(tx, entry, actor, now) != 0;
    }

    const QString line = u"Cancelled: "_s + kCancelReason;
    // Missing and empty notes are treated alike, so the added line starts with a line break only
    // when there is text before it.
    const QString oldNotes = purchase.notes.value_or(QString());
    tx.update(kPurchases,
        {{u"status"_s, u"cancelled"_s}, {u"notes"_s, oldNotes.isEmpty() ? line : oldNotes + u'\n' + line},
            {u"updated_at"_s, now}},
        u"id = ?"_s, {purchaseId});
    done.purchase = requirePurchase(tx, purchaseId);
    return done;
}

PagedResult<Purchase> PurchaseRepository::listPurchases(Connection& c, int page, int pageSize,
    const std::optional<QString>& supplierId, const std::optional<QString>& status,
    const std::optional<QDateTime>& from, const std::optional<QDateTime>& to)
{
    // Each condition and its argument are added together, because the placeholders are filled by
    // position. With no filter set the list stays empty and all purchases qualify.
    QStringList conditions;
    SqlArgs args;
    if (supplierId) {
        conditions << u"supplier_id = ?"_s;
        args << *supplierId;
    }
    if (status) {
        conditions << u"status = ?"_s;
        args << *status;
    }
    addDateRange(conditions, args, from, to);
    // The rowid settles the order of purchases with the same time. Without it such rows could
    // change places between two page reads and show up twice or not at all.
    return listPage<Purchase>(
        c, kPurchases, joinConditions(conditions), args, u"created_at DESC, rowid DESC"_s, page, pageSize);
}

std::optional<Purchase> PurchaseRepository::getById(Connection& c, const QString& id)
{
    return findById<Purchase>(c, kPurchases, id);
}

QList<PurchaseItem> PurchaseRepository::listItems(Connection& c, const QString& purchaseId)
{
    // The lines of one purchase share created_at: rowid keeps them in the order of entry.
    return c
        .selectFrom(kItems,
            {.where = u"purchase_id = ?"_s, .args = {purchaseId}, .orderBy = u"created_at ASC, rowid ASC"_s})
        .all<PurchaseItem, RecordReader<PurchaseItem>>();
}

QCoro::Task<PagedResult<Purchase>> PurchaseRepository::listPurchases(int page, int pageSize,
    std::optional<QString> supplierId, std::optional<QString> status, std::optional<QDateTime> from,
    std::optional<QDateTime> to) const
{
    // The job runs on the database thread, so it holds its own copies of the filters. Passing the
    // connection selects the static overload.
    co_return co_await db().run([page, pageSize, supplierId, status, from, to](Connection& c) {
        return listPurchases(c, page, pageSize, supplierId, status, from, to);
    });
}

QCoro::Task<std::optional<Purchase>> PurchaseRepository::getById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

QCoro::Task<QList<PurchaseItem>> PurchaseRepository::listItems(QString purchaseId) const
{
    co_return co_await db().run([purchaseId](Connection& c) { return listItems(c, purchaseId); });
}

QCoro::Task<Purchase> PurchaseRepository::create(QList<PurchaseItem> lines, Purchase purchase) const
{
    // Called only for its exceptions, so that a bad purchase is refused before a job is queued;
    // the core runs the same checks again and uses their result. It has to come before the lines
    // and the purchase are moved into the job.
    checkedPurchase(lines, purchase);
    const CreatedPurchase created = co_await write(
        currentActor(),
        [lines = std::move(lines), purchase = std::move(purchase)](Connection& tx, const Actor& actor,
            const QString& now) { return create(tx, lines, purchase, actor, now); },
        [](const CreatedPurchase& done) { return createdNotice(done); });
    // The purchase as read back, so the caller learns the number given to it.
    co_return created.purchase;
}

QCoro::Task<> PurchaseRepository::recordPayment(QString purchaseId, qint64 amount) const
{
    if (amount < 1) {
        throw ValidationException(u"Payment amount must be positive"_s);
    }
    co_await write(
        currentActor(),
        [purchaseId, amount](Connection& tx, const Actor& actor, const QString& now) {
            return recordPayment(tx, purchaseId, amount, actor, now);
        },
        [amount](const ChangedPurchase& done) { return paymentNotice(done, amount); });
}

// Nothing can be tested up front: whether the purchase exists and is still open is known only once
// the core has read its row.
QCoro::Task<> PurchaseRepository::cancel(QString purchaseId) const
{
    co_await write(
        currentActor(),
        [purchaseId](Connection& tx, const Actor& actor, const QString& now) {
            return cancel(tx, purchaseId, actor, now);
        },
        [](const ChangedPurchase& done) { return cancelledNotice(done); });
}

// The stock and products events carry the purchase's id, not that of a product, so a listener
// cannot tell from them which products changed. The suppliers event carries the supplier's id.
WriteNotice PurchaseRepository::createdNotice(const CreatedPurchase& done)
{
    const QString action = u"purchase.create"_s;
    const Purchase& p = done.purchase;
    WriteNotice notice{action,
        u"Purchase "_s + p.purchaseNo + u", total "_s + number(p.total) + u", "_s + number(done.lineCount)
            + u" item(s)"_s,
        u"purchase"_s, p.id,
        {{DataDomain::purchases, action, p.id}, {DataDomain::stock, action, p.id},
            {DataDomain::products, action, p.id}}};
    if (done.supplierCredited && p.supplierId) {
        notice.events.append({DataDomain::suppliers, action, *p.supplierId});
    }
    return notice;
}

WriteNotice PurchaseRepository::paymentNotice(const ChangedPurchase& done, qint64 amount)
{
    const QString action = u"purchase.payment"_s;
    const Purchase& p = done.purchase;
    WriteNotice notice{action, u"Payment of "_s + number(amount) + u" for "_s + p.purchaseNo, u"purchase"_s,
        p.id, {{DataDomain::purchases, action, p.id}}};
    // The supplier alone decides here, whereas a cancellation also asks `supplierChanged`, since
    // its clamped adjustment may leave the account as it was.
    if (p.supplierId) {
        notice.events.append({DataDomain::suppliers, action, *p.supplierId});
    }
    return notice;
}

// There is no products event, in contrast to creating: cancelling leaves the cost prices alone.
WriteNotice PurchaseRepository::cancelledNotice(const ChangedPurchase& done)
{
    const QString action = u"purchase.cancel"_s;
    const Purchase& p = done.purchase;
    WriteNotice notice{action, u"Purchase "_s + p.purchaseNo + u" cancelled: "_s + kCancelReason,
        u"purchase"_s, p.id, {{DataDomain::purchases, action, p.id}, {DataDomain::stock, action, p.id}}};
    if (done.supplierChanged && p.supplierId) {
        notice.events.append({DataDomain::suppliers, action, *p.supplierId});
    }
    return notice;
}

} // namespace zavod
