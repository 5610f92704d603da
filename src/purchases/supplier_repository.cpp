/*
 * Reads and writes suppliers and their account entries, and spreads a payment over a supplier's
 * open purchases. The static overloads take a connection and do the SQL, so they can be combined
 * inside a transaction that is already open; the coroutine overloads wrap them in a database run
 * or a write, and the writes also supply the notice and change events. Each balance change goes
 * through addTransaction, which stores the entry and the new balance together, so the two must
 * share one transaction.
 */
#include "purchases/supplier_repository.h"

#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/text_normalize.h"
#include "data/row_values.h"

#include <algorithm>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kSuppliers = u"suppliers"_s;
const QString kEntries = u"supplier_transactions"_s;
const QString kPurchases = u"purchases"_s;
// Open purchases are read and paid this many at a time, so that a supplier with thousands of
// them is not read whole for a payment that covers a few.
constexpr int kPaymentBatch = 100;

// The part of a purchase that a payment needs; unpaid is total minus paid_amount in minor units.
struct OpenPurchase {
    QString id;
    QString purchaseNo;
    qint64 unpaid = 0;
};

// The next open received purchases of the supplier, earliest received first. Ties on the two
// times follow the order of writing, so that the oldest of one instant is always paid first.
QList<OpenPurchase> openPurchases(Connection& tx, const QString& supplierId)
{
    QueryOptions options;
    options.columns = {u"id"_s, u"purchase_no"_s, u"total"_s, u"paid_amount"_s};
    // The condition on paid_amount does two jobs: every unpaid amount is above zero, and a
    // purchase paid in full drops out of the next read. That is why applyPayment can ask for batch
    // after batch without an offset.
    options.where = u"supplier_id = ? AND status = ? AND paid_amount < total"_s;
    options.args = {supplierId, u"received"_s};
    options.orderBy = u"received_at ASC, created_at ASC, rowid ASC"_s;
    options.limit = kPaymentBatch;
    Result result = tx.selectFrom(kPurchases, options);
    const int id = result.column(u"id");
    const int number = result.column(u"purchase_no");
    const int total = result.column(u"total");
    const int paid = result.column(u"paid_amount");
    QList<OpenPurchase> out;
    while (result.next()) {
        const Row& row = result.row();
        out.append({row.text(id), row.text(number), row.int64(total) - row.int64(paid)});
    }
    return out;
}

// The action names both the notice and its single suppliers event; a write that touches more
// domains appends its own events afterwards.
WriteNotice supplierNotice(const QString& action, const QString& details, const QString& id)
{
    return {action, details, u"supplier"_s, id, {{DataDomain::suppliers, action, id}}};
}

QString quoted(const QString& name)
{
    return u"Supplier \""_s + name + u'"';
}

} // namespace

SupplierLedgerRefusal::SupplierLedgerRefusal(QString key, QString englishText)
    : ValidationException(std::move(englishText))
    , m_key(std::move(key))
{
}

SupplierLedgerRefusal SupplierLedgerRefusal::amountExceeds()
{
    // The same key the payment dialog shows for this case, so the user reads one wording whichever
    // check refuses.
    return {u"suppliers.validationAmountExceeds"_s, u"Payment exceeds the outstanding balance owed"_s};
}

SupplierLedgerRefusal SupplierLedgerRefusal::amountPositive()
{
    return {u"suppliers.validationAmountPositive"_s, u"Payment amount must be greater than zero"_s};
}

qint64 SupplierRepository::balanceOf(Connection& c, const QString& supplierId)
{
    QueryOptions options;
    options.columns = {u"balance"_s};
    options.where = u"id = ?"_s;
    options.args = {supplierId};
    options.limit = 1;
    Result result = c.selectFrom(kSuppliers, options);
    // An unknown supplier throws here, before addTransaction or applyPayment has written anything.
    if (!result.next()) {
        throw NotFoundException(u"Supplier "_s + supplierId + u" not found"_s);
    }
    return result.row().int64(0);
}

PagedResult<Supplier> SupplierRepository::listSuppliers(
    Connection& c, int page, int pageSize, bool owedOnly, const std::optional<QString>& search)
{
    QStringList conditions{u"is_active = 1"_s};
    SqlArgs args;
    if (owedOnly) {
        conditions << u"balance > 0"_s;
    }
    // An absent search and a blank one both end up empty and add no condition.
    const QString trimmed = search.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        // The text is escaped before the wildcard is added, so only the final "%" acts as one and
        // the match is on the beginning of the name or phone. The pattern is bound twice, once for
        // each column.
        const QString pattern = escapeLike(trimmed) + u'%';
        conditions << u"("_s + likeMatch(u"name"_s) + u" OR "_s + likeMatch(u"phone"_s) + u")"_s;
        args << pattern << pattern;
    }
    // rowid breaks ties between equal names, so that pages never repeat or skip a supplier.
    return listPage<Supplier>(
        c, kSuppliers, joinConditions(conditions), args, u"name ASC, rowid ASC"_s, page, pageSize);
}

PagedResult<SupplierTransaction> SupplierRepository::listTransactions(
    Connection& c, const QString& supplierId, int page, int pageSize)
{
    // A supplier payment writes several entries in one millisecond: the newest of them carries
    // the balance the supplier ends with, and must come first.
    return listPage<SupplierTransaction>(
        c, kEntries, u"supplier_id = ?"_s, {supplierId}, u"created_at DESC, rowid DESC"_s, page, pageSize);
}

std::optional<Supplier> SupplierRepository::getById(Connection& c, const QString& id)
{
    return findById<Supplier>(c, kSuppliers, id);
}

qint64 SupplierRepository::addTransaction(
    Connection& tx, const SupplierEntryDraft& draft, const Actor& actor, QString now)
{
    // The balance is read inside the caller's transaction and both writes below build on it, so
    // entries added one after another each start from the result of the one before.
    const qint64 balance = balanceOf(tx, draft.supplierId);
    qint64 applied = draft.amount;
    // Only a negative amount can be refused or cut. With a balance of 500, an amount of -700 would
    // leave -200: it is refused, or with clampToZero becomes -500. With a balance already at or
    // below zero the clamped amount is 0.
    if (draft.amount < 0 && draft.amount + balance < 0) {
        if (!draft.clampToZero) {
            throw SupplierLedgerRefusal::amountExceeds();
        }
        applied = balance > 0 ? -balance : 0;
    }
    // A zero change leaves no entry and does not touch the supplier's updated_at.
    if (applied == 0) {
        return 0;
    }
    SupplierTransaction entry;
    entry.id = newId();
    entry.supplierId = draft.supplierId;
    entry.type = draft.type;
    entry.amount = applied;
    entry.balanceAfter = balance + applied;
    entry.referenceType = draft.referenceType;
    entry.referenceId = draft.referenceId;
    entry.notes = draft.notes;
    // user_id refers to users: a waiter's phone is not a till user.
    entry.userId = actor.type == u"user"_s ? actor.id : std::nullopt;
    QVariantMap row = entry.toRow();
    // Replaces the value toRow made from the unset createdAt, and gives the entry the same time as
    // the supplier's update.
    row.insert(u"created_at"_s, now);
    tx.insert(kEntries, row);
    // The supplier gets exactly the entry's balanceAfter, which keeps its balance equal to that of
    // its newest entry.
    tx.update(kSuppliers, {{u"balance"_s, entry.balanceAfter}, {u"updated_at"_s, now}}, u"id = ?"_s,
        {draft.supplierId});
    // The caller gets the signed amount really booked, which clamping may have made smaller than
    // the one asked for.
    return applied;
}

Supplier SupplierRepository::createSupplier(
    Connection& tx, const Supplier& supplier, const Actor& /*actor*/, QString now)
{
    Supplier stored = supplier;
    // An id chosen by the caller is kept; only an empty one is replaced.
    if (stored.id.isEmpty()) {
        stored.id = newId();
    }
    stored.name = supplier.name.trimmed();
    stored.phone = trimToNull(supplier.phone);
    stored.email = trimToNull(supplier.email);
    stored.address = trimToNull(supplier.address);
    stored.notes = trimToNull(supplier.notes);
    // A balance only ever comes from account entries, which a new supplier has none of.
    stored.balance = 0;
    stored.isActive = true;
    QVariantMap row = stored.toRow();
    row.insert(u"created_at"_s, now);
    row.insert(u"updated_at"_s, now);
    insert(tx, kSuppliers, row);
    // Reading the row back returns the supplier as stored, times included. The dereference relies
    // on the insert just made in the same transaction.
    return *getById(tx, stored.id);
}

void SupplierRepository::updateSupplier(
    Connection& tx, const Supplier& supplier, const Actor& /*actor*/, QString now)
{
    // The balance and is_active are left out on purpose of this list: the supplier passed in may
    // hold an older balance, and writing it would undo entries booked since.
    updateById(tx, kSuppliers, supplier.id,
        {
            {u"name"_s, supplier.name},
            {u"phone"_s, optionalValue(supplier.phone)},
            {u"email"_s, optionalValue(supplier.email)},
            {u"address"_s, optionalValue(supplier.address)},
            {u"notes"_s, optionalValue(supplier.notes)},
            {u"updated_at"_s, now},
        });
}

void SupplierRepository::deactivateSupplier(
    Connection& tx, const QString& id, const Actor& /*actor*/, QString now)
{
    // The row stays, so its entries still have their supplier, but listSuppliers no longer returns
    // it.
    updateById(tx, kSuppliers, id, {{u"is_active"_s, 0}, {u"updated_at"_s, now}});
}

QList<SupplierPaymentPart> SupplierRepository::applyPayment(Connection& tx, const QString& supplierId,
    qint64 amount, const QString& notes, const Actor& actor, QString now)
{
    if (amount < 1) {
        throw SupplierLedgerRefusal::amountPositive();
    }
    const QString note = notes.trimmed();
    // Checked before the first write, so a payment that is too large changes nothing. The parts
    // booked below add up to the amount, so none of them can push the balance below zero.
    if (amount > balanceOf(tx, supplierId)) {
        throw SupplierLedgerRefusal::amountExceeds();
    }
    QList<SupplierPaymentPart> paid;
    qint64 remaining = amount;
    // Pays the earliest received purchases first. An amount of 1000 over unpaid 300, 500 and 400
    // gives parts of 300, 500 and 200, leaving 200 open on the third. Each pass either uses up the
    // amount or settles its whole batch, so the loop ends.
    while (remaining > 0) {
        const QList<OpenPurchase> batch = openPurchases(tx, supplierId);
        // The balance can exceed what the open purchases add up to, for example after an
        // adjustment; what is left then is booked below.
        if (batch.isEmpty()) {
            break;
        }
        for (const OpenPurchase& open : batch) {
            if (remaining == 0) {
                break;
            }
            // The smaller of the two keeps paid_amount from passing the total and remaining from
            // falling below zero.
            const qint64 applied = std::min(open.unpaid, remaining);
            tx.execute(u"UPDATE purchases SET paid_amount = paid_amount + ?, updated_at = ? WHERE id = ?"_s,
                {applied, now, open.id});
            SupplierEntryDraft entry;
            entry.supplierId = supplierId;
            entry.type = u"payment"_s;
            entry.amount = -applied;
            // A note "cash" on purchase "P-12" is stored as "cash · P-12"; without a note the
            // number stands alone.
            entry.notes = note.isEmpty() ? open.purchaseNo : note + u" · "_s + open.purchaseNo;
            entry.referenceType = u"purchase"_s;
            entry.referenceId = open.id;
            // One entry per purchase, negative because the shop owes less after it.
            addTransaction(tx, entry, actor, now);
            paid.append({open.id, open.purchaseNo, applied});
            remaining -= applied;
        }
    }
    // With a balance of 1000, open purchases of 600 and a payment of 1000, this books the last 400
    // as an entry that refers to no purchase. It is not in the returned list, whose sum can
    // therefore be below the amount.
    if (remaining > 0) {
        SupplierEntryDraft rest;
        rest.supplierId = supplierId;
        rest.type = u"payment"_s;
        rest.amount = -remaining;
        rest.notes = emptyToNull(note);
        addTransaction(tx, rest, actor, now);
    }
    return paid;
}

QCoro::Task<qint64> SupplierRepository::balanceOf(QString supplierId) const
{
    // The lambda holds its own copy of the id and no this, so the call inside it resolves to the
    // static overload.
    co_return co_await db().run([supplierId](Connection& c) { return balanceOf(c, supplierId); });
}

QCoro::Task<PagedResult<Supplier>> SupplierRepository::listSuppliers(
    int page, int pageSize, bool owedOnly, std::optional<QString> search) const
{
    co_return co_await db().run([page, pageSize, owedOnly, search](Connection& c) {
        return listSuppliers(c, page, pageSize, owedOnly, search);
    });
}

QCoro::Task<PagedResult<SupplierTransaction>> SupplierRepository::listTransactions(
    QString supplierId, int page, int pageSize) const
{
    co_return co_await db().run([supplierId, page, pageSize](Connection& c) {
        return listTransactions(c, supplierId, page, pageSize);
    });
}

QCoro::Task<std::optional<Supplier>> SupplierRepository::getById(QString id) const
{
    co_return co_await db().run([id](Connection& c) { return getById(c, id); });
}

QCoro::Task<Supplier> SupplierRepository::createSupplier(Supplier supplier) const
{
    co_return co_await write(
        currentActor(),
        [supplier](Connection& tx, const Actor& actor, const QString& now) {
            return createSupplier(tx, supplier, actor, now);
        },
        [](const Supplier& stored) {
            // Built from the stored supplier, since the id may have been generated and the name
            // trimmed during the write.
            return supplierNotice(u"supplier.create"_s, quoted(stored.name) + u" created"_s, stored.id);
        });
}

QCoro::Task<> SupplierRepository::updateSupplier(Supplier supplier) const
{
    co_await write(
        currentActor(),
        [supplier](Connection& tx, const Actor& actor, const QString& now) {
            updateSupplier(tx, supplier, actor, now);
        },
        [supplier] {
            return supplierNotice(u"supplier.update"_s, quoted(supplier.name) + u" updated"_s, supplier.id);
        });
}

QCoro::Task<> SupplierRepository::deactivateSupplier(QString id) const
{
    co_await write(
        currentActor(),
        [id](Connection& tx, const Actor& actor, const QString& now) {
            deactivateSupplier(tx, id, actor, now);
        },
        [id] { return supplierNotice(u"supplier.deactivate"_s, u"Supplier deactivated"_s, id); });
}

QCoro::Task<QList<SupplierPaymentPart>> SupplierRepository::applyPayment(
    QString supplierId, qint64 amount, QString notes) const
{
    // Refuses before a write is begun; the static overload repeats the check for callers that
    // bring their own transaction.
    if (amount < 1) {
        throw SupplierLedgerRefusal::amountPositive();
    }
    co_return co_await write(
        currentActor(),
        [supplierId, amount, notes](Connection& tx, const Actor& actor, const QString& now) {
            return applyPayment(tx, supplierId, amount, notes, actor, now);
        },
        [supplierId, amount](const QList<SupplierPaymentPart>& paid) {
            const QString action = u"supplier.payment"_s;
            WriteNotice notice = supplierNotice(action,
                u"Payment of "_s + QString::number(amount) + u" applied to "_s + QString::number(paid.size())
                    + u" purchase(s)"_s,
                supplierId);
            // A payment booked wholly without a purchase leaves the purchases as they were, so
            // their screens need no reload. Otherwise one event stands for all the purchases paid,
            // and it carries the supplier's id.
            if (!paid.isEmpty()) {
                notice.events.append({DataDomain::purchases, action, supplierId});
            }
            return notice;
        });
}

} // namespace zavod
