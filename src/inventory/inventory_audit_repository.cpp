/*
 * Runs a stock count from snapshot to end. Starting a count copies the active stock items into
 * lines with their expected quantities; each entry stores a counted quantity and its difference;
 * completing can feed the nonzero differences to the stock, and cancelling only marks the count.
 * The static functions do the work on a connection they are given, while the coroutines of the
 * same names wrap them in a write or a database run and describe the result for the audit entry
 * and events. The stored status is the gate: entries, completion and cancellation are refused once
 * it is no longer in progress.
 */
#include "inventory/inventory_audit_repository.h"

#include "core/errors.h"
#include "core/quantity.h"
#include "data/row_values.h"
#include "products/product_repository.h"
#include "products/stock_movement.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kAudits = u"inventory_audits"_s;
const QString kItems = u"inventory_audit_items"_s;
const QString kEntity = u"inventory_audit"_s;
const QString kCreate = u"inventory_audit.create"_s;
const QString kComplete = u"inventory_audit.complete"_s;
const QString kCancel = u"inventory_audit.cancel"_s;
const QString kLineUpdate = u"inventory_audit_item.update"_s;

// Shared start of both snapshot statements; snapshotSql puts the WHERE clause between this and the
// ordering.
const QString kSnapshotColumns
    = u"SELECT product_id, variant_id, product_name, variant_name, barcode, stock_qty FROM stock_items"_s;
const QString kSnapshotOrder = u" ORDER BY product_id ASC, variant_id ASC"_s;
// Ten placeholders, bound by position in startAudit. The two quantities written as NULL mark the
// line as not yet counted, which the uncounted filter and the reconciliation rely on.
const QString kInsertLine
    = u"INSERT INTO inventory_audit_items (id, audit_id, product_id, product_name, barcode, expected_qty, "
      "counted_qty, difference, created_at, updated_at, variant_id, variant_name) "
      "VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?, ?, ?)"_s;
// Leaves out uncounted lines and those that matched, so 10 expected and 10 counted makes no stock
// change and is not in the number of adjustments.
const QString kLinesToAdjust
    = u"SELECT id, product_id, variant_id, difference FROM inventory_audit_items WHERE audit_id = ? "
      "AND counted_qty IS NOT NULL AND difference IS NOT NULL AND difference != 0 ORDER BY id ASC"_s;
// Fetches the expected quantity and the state of the line's count in one read, so a count entry
// needs only the line id.
const QString kLineWithStatus
    = u"SELECT i.expected_qty AS expected_qty, a.status AS status FROM inventory_audit_items i "
      "JOIN inventory_audits a ON a.id = i.audit_id WHERE i.id = ?"_s;

QString notInProgress()
{
    return u"Inventory audit is not in progress"_s;
}

// The count by id inside the transaction, still in progress; throws otherwise.
InventoryAudit auditInProgress(Connection& tx, const QString& auditId)
{
    const std::optional<InventoryAudit> audit
        = BaseRepository::findById<InventoryAudit>(tx, kAudits, auditId);
    if (!audit) {
        throw NotFoundException(u"Inventory audit "_s + auditId + u" not found"_s);
    }
    // Refuses completed and cancelled counts alike. Without this a second completion would apply
    // the same differences to the stock again.
    if (audit->status != kAuditInProgress) {
        throw ConflictException(notInProgress());
    }
    return *audit;
}

struct LineToAdjust {
    QString productId;
    std::optional<QString> variantId;
    double difference = 0;
};

// Applies one batch of counted differences; gives how many stock changes were made.
int adjustStock(Connection& tx, const QList<LineToAdjust>& lines, const QString& auditId, const Actor& actor,
    const QString& now)
{
    for (const LineToAdjust& line : lines) {
        StockChange change;
        change.type = u"adjustment"_s;
        change.productId = line.productId;
        // The signed difference is applied, not the counted quantity, so movements made during the
        // count are kept: with 10 expected, 7 counted and the stock since down to 8, the change of
        // -3 leaves 5.
        change.qty = line.difference;
        change.variantId = line.variantId;
        change.reason = u"Inventory audit reconciliation"_s;
        // Stock sold during the count can leave less than the difference takes away: -3 applied to
        // a stock of 2 gives -1, and refusing that would undo the whole completion.
        change.allowNegative = true;
        change.referenceType = kEntity;
        change.referenceId = auditId;
        ProductRepository::changeStock(tx, change, actor, now);
    }
    return static_cast<int>(lines.size());
}

} // namespace

InventoryAudit InventoryAuditRepository::startAudit(Connection& tx, const std::optional<QString>& categoryId,
    const std::optional<QString>& notes, const QString& userId, const Actor& /*actor*/, QString now)
{
    InventoryAudit audit;
    audit.id = newId();
    audit.status = kAuditInProgress;
    audit.userId = userId;
    audit.notes = notes;
    audit.applied = false;
    // The count's three times are one instant, parsed from the same text that the lines below
    // store directly.
    audit.startedAt = parseIso(now).toUTC();
    audit.createdAt = audit.startedAt;
    audit.updatedAt = audit.startedAt;
    // The count's row goes in before its lines, which refer to it by audit_id.
    tx.insert(kAudits, audit.toRow());

    // One ordered read stepped a batch at a time: paging with OFFSET would sort the whole view
    // again for every batch.
    SqlArgs args;
    if (categoryId) {
        args << *categoryId;
    }
    // This result stays open while the batches below are inserted through the same connection. The
    // argument list holds the category id exactly when the statement has a placeholder for it.
    Result items = tx.select(snapshotSql(categoryId.has_value()), args);
    const int productId = items.column(u"product_id");
    const int variantId = items.column(u"variant_id");
    const int productName = items.column(u"product_name");
    const int variantName = items.column(u"variant_name");
    const int barcode = items.column(u"barcode");
    const int stockQty = items.column(u"stock_qty");
    QList<std::pair<QString, SqlArgs>> batch;
    batch.reserve(kBatchSize);
    bool more = true;
    while (more) {
        more = items.next();
        if (more) {
            // Each line gets its own new id and copies of the item's names and barcode. A missing
            // stock quantity becomes 0.0, so a later count still has a number to be compared with.
            const Row& row = items.row();
            batch.append({kInsertLine,
                {newId(), audit.id, row.text(productId), row.text(productName),
                    optionalValue(row.optionalText(barcode)), row.isNull(stockQty) ? 0.0 : row.real(stockQty),
                    now, now, optionalValue(row.optionalText(variantId)),
                    optionalValue(row.optionalText(variantName))}});
        }
        // Writes a full batch, or the remainder once the rows have run out. With 1200 items the
        // batches are 500, 500 and 200; with 1000 the empty check prevents a third, empty one, and
        // with no items nothing is written.
        if (batch.size() == kBatchSize || (!more && !batch.isEmpty())) {
            tx.batch(batch);
            batch.clear();
        }
    }
    return audit;
}

RecordedCount InventoryAuditRepository::recordAuditCount(
    Connection& tx, const QString& lineId, double counted, const Actor& /*actor*/, QString now)
{
    // Written so that a count that is not a number is refused too.
    if (!(counted >= 0)) {
        throw ValidationException(u"Counted quantity cannot be negative"_s);
    }
    // Both checks of the quantity come before the first read, so a refused number never reaches
    // the database.
    requireQuantityInRange(counted, u"The counted quantity"_s);
    double expected = 0;
    {
        // The inner block ends the read, and destroys its result, before the update writes to the
        // same line.
        Result line = tx.select(countedLineSql(), {lineId});
        const int expectedColumn = line.column(u"expected_qty");
        const int statusColumn = line.column(u"status");
        if (!line.next()) {
            throw NotFoundException(u"Audit item "_s + lineId + u" not found"_s);
        }
        if (line.row().text(statusColumn) != kAuditInProgress) {
            throw ConflictException(notInProgress());
        }
        expected = line.row().real(expectedColumn);
    }
    // Negative when less was found than expected: 7 counted against 10 gives -3. The expected
    // quantity is left alone, so a recount of 12 simply replaces that with 2.
    const double difference = counted - expected;
    updateById(tx, kItems, lineId,
        {{u"counted_qty"_s, counted}, {u"difference"_s, difference}, {u"updated_at"_s, now}});
    return {lineId, counted, expected};
}

int InventoryAuditRepository::completeAudit(
    Connection& tx, const QString& auditId, bool reconcile, const Actor& actor, QString now)
{
    // Called for its exceptions only; the returned count is not needed.
    auditInProgress(tx, auditId);
    int adjustments = 0;
    if (reconcile) {
        Result lines = tx.select(adjustmentsSql(), {auditId});
        const int productId = lines.column(u"product_id");
        const int variantId = lines.column(u"variant_id");
        const int difference = lines.column(u"difference");
        QList<LineToAdjust> batch;
        batch.reserve(kBatchSize);
        bool more = true;
        while (more) {
            more = lines.next();
            if (more) {
                const Row& row = lines.row();
                batch.append({row.text(productId), row.optionalText(variantId), row.real(difference)});
            }
            // Flushes as in startAudit: at a full batch, and once more for a remainder that is not
            // empty.
            if (batch.size() == kBatchSize || (!more && !batch.isEmpty())) {
                adjustments += adjustStock(tx, batch, auditId, actor, now);
                batch.clear();
            }
        }
    }
    // Written after the stock changes, so an exception from one of them leaves before the count is
    // marked. The applied flag records that reconciliation was asked for: it is 1 even when no
    // line differed and the result is 0.
    updateById(tx, kAudits, auditId,
        {{u"status"_s, kAuditCompleted}, {u"applied"_s, reconcile ? 1 : 0}, {u"completed_at"_s, now},
            {u"updated_at"_s, now}});
    return adjustments;
}

void InventoryAuditRepository::cancelInventoryAudit(
    Connection& tx, const QString& auditId, const Actor& /*actor*/, QString now)
{
    auditInProgress(tx, auditId);
    // The completion time doubles as the time of cancellation, and the applied flag keeps the 0 it
    // was given at the start.
    updateById(tx, kAudits, auditId,
        {{u"status"_s, kAuditCancelled}, {u"completed_at"_s, now}, {u"updated_at"_s, now}});
}

PagedResult<InventoryAudit> InventoryAuditRepository::listInventoryAudits(
    Connection& c, int page, int pageSize, const std::optional<QString>& status)
{
    if (status) {
        return listPage<InventoryAudit>(
            c, kAudits, u"status = ?"_s, {*status}, u"started_at DESC"_s, page, pageSize);
    }
    return listPage<InventoryAudit>(c, kAudits, {}, {}, u"started_at DESC"_s, page, pageSize);
}

PagedResult<InventoryAuditItem> InventoryAuditRepository::listAuditItems(
    Connection& c, const QString& auditId, int page, const std::optional<QString>& search, bool uncountedOnly)
{
    const auto [where, args] = linesFilter(auditId, search, uncountedOnly);
    return listPage<InventoryAuditItem>(
        c, kItems, where, args, u"product_name ASC, variant_name ASC"_s, page, kLinesPageSize);
}

std::pair<QString, SqlArgs> InventoryAuditRepository::linesFilter(
    const QString& auditId, const std::optional<QString>& search, bool uncountedOnly)
{
    // Conditions and arguments must grow in the same order, since the placeholders are bound by
    // position. The uncounted condition has no placeholder and so adds no argument.
    QStringList conditions{u"audit_id = ?"_s};
    SqlArgs args{auditId};
    if (uncountedOnly) {
        conditions << u"counted_qty IS NULL"_s;
    }
    // A blank search is treated like none, so spaces alone do not narrow the list.
    const QString text = search.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        conditions
            << u"(product_name LIKE ? ESCAPE '\\' OR variant_name LIKE ? ESCAPE '\\' OR barcode = ?)"_s;
        const QString escaped = escapeLike(text);
        // A search for "Col" binds "Col%" for the product name, "%Col%" for the variant name and
        // plain "Col" for the barcode. The barcode takes the unescaped text because it is compared
        // with =, where an added backslash would spoil the match.
        args << escaped + u"%"_s << u"%"_s + escaped + u"%"_s << text;
    }
    return {joinConditions(conditions), args};
}

QString InventoryAuditRepository::snapshotSql(bool oneCategory)
{
    if (!oneCategory) {
        return kSnapshotColumns + u" WHERE is_active = 1"_s + kSnapshotOrder;
    }
    // The unary plus keeps the planner off the indexes that lead with is_active, which would read
    // every active product to find one category's; the category's own index finds just those.
    return kSnapshotColumns + u" WHERE +is_active = 1 AND category_id = ?"_s + kSnapshotOrder;
}

QString InventoryAuditRepository::adjustmentsSql()
{
    return kLinesToAdjust;
}

QString InventoryAuditRepository::countedLineSql()
{
    return kLineWithStatus;
}

QString InventoryAuditRepository::countDetails(const RecordedCount& count)
{
    return u"Counted "_s + decimalText(count.counted) + u" (expected "_s + decimalText(count.expected)
        + u")"_s;
}

QString InventoryAuditRepository::completionDetails(bool reconcile, int adjustments)
{
    if (!reconcile) {
        return u"Audit completed without stock adjustments"_s;
    }
    return u"Audit completed; "_s + QString::number(adjustments) + u" stock adjustment(s) applied"_s;
}

QCoro::Task<InventoryAudit> InventoryAuditRepository::startAudit(
    std::optional<QString> categoryId, std::optional<QString> notes, QString userId) const
{
    // The first function runs in the transaction and calls the static overload, picked by its
    // arguments; the second turns the result into the notice. Both capture copies, so neither
    // depends on references to this coroutine's parameters.
    co_return co_await write(
        currentActor(),
        [categoryId, notes, userId](Connection& tx, const Actor& actor, const QString& now) {
            return startAudit(tx, categoryId, notes, userId, actor, now);
        },
        [categoryId](const InventoryAudit& audit) {
            QString details = u"Inventory audit started"_s;
            if (categoryId) {
                details += u" (category "_s + *categoryId + u")"_s;
            }
            return WriteNotice{kCreate, details, kEntity, audit.id, {{DataDomain::stock, kCreate, audit.id}}};
        });
}

QCoro::Task<> InventoryAuditRepository::recordAuditCount(QString lineId, double counted) const
{
    co_await write(
        currentActor(),
        [lineId, counted](Connection& tx, const Actor& actor, const QString& now) {
            return recordAuditCount(tx, lineId, counted, actor, now);
        },
        [](const RecordedCount& count) {
            // The notice names the line, not the count, as its entity, since the line is what this
            // entry changed.
            return WriteNotice{kLineUpdate, countDetails(count), u"inventory_audit_item"_s, count.lineId,
                {{DataDomain::stock, kLineUpdate, count.lineId}}};
        });
}

QCoro::Task<> InventoryAuditRepository::completeAudit(QString auditId, bool reconcile) const
{
    co_await write(
        currentActor(),
        [auditId, reconcile](Connection& tx, const Actor& actor, const QString& now) {
            return completeAudit(tx, auditId, reconcile, actor, now);
        },
        [auditId, reconcile](int adjustments) {
            WriteNotice notice{kComplete, completionDetails(reconcile, adjustments), kEntity, auditId,
                {{DataDomain::stock, kComplete, auditId}}};
            // Completing without reconciling, or with no differences, leaves the products
            // untouched, so their listeners are told only when at least one stock change was made.
            if (adjustments > 0) {
                notice.events.append({DataDomain::products, kComplete, auditId});
            }
            return notice;
        });
}

QCoro::Task<> InventoryAuditRepository::cancelInventoryAudit(QString auditId) const
{
    co_await write(
        currentActor(),
        [auditId](Connection& tx, const Actor& actor, const QString& now) {
            cancelInventoryAudit(tx, auditId, actor, now);
        },
        [auditId] {
            // The cancelling function returns nothing, so this one takes no argument and uses the
            // captured id.
            return WriteNotice{kCancel, u"Inventory audit cancelled"_s, kEntity, auditId,
                {{DataDomain::stock, kCancel, auditId}}};
        });
}

QCoro::Task<PagedResult<InventoryAudit>> InventoryAuditRepository::listInventoryAudits(
    int page, int pageSize, std::optional<QString> status) const
{
    // Reads go through a plain database run instead of write, so they produce no audit entry and
    // no events.
    co_return co_await db().run(
        [page, pageSize, status](Connection& c) { return listInventoryAudits(c, page, pageSize, status); });
}

QCoro::Task<PagedResult<InventoryAuditItem>> InventoryAuditRepository::listAuditItems(
    QString auditId, int page, std::optional<QString> search, bool uncountedOnly) const
{
    co_return co_await db().run([auditId, page, search, uncountedOnly](Connection& c) {
        return listAuditItems(c, auditId, page, search, uncountedOnly);
    });
}

} // namespace zavod
