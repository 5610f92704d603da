#pragma once

#include "data/base_repository.h"
#include "inventory/inventory_audit.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace zavod {

// What one count entry wrote: the line and the quantity it was measured against.
struct RecordedCount {
    QString lineId;
    double counted = 0;
    double expected = 0;
};

// Stock counts and their lines (inventory_audits, inventory_audit_items): the snapshot taken at
// the start, the count entries, and the end of a count, either closing it or reconciling each
// counted difference through `ProductRepository::changeStock`. Every write is one transaction that
// checks the count's state inside it, so that nothing lands between the check and the write.
// Cores run on the database thread. No state.
class InventoryAuditRepository : public BaseRepository {
public:
    // Rows the snapshot and the reconciliation hold at a time.
    static constexpr int kBatchSize = 500;
    static constexpr int kLinesPageSize = 50;

    using BaseRepository::BaseRepository;

    // --- write cores: database thread, inside the caller's transaction; rows only ---
    // A new count in progress with one line per active stock item, of one category or of all;
    // none for an empty catalogue.
    static InventoryAudit startAudit(Connection& tx, const std::optional<QString>& categoryId,
        const std::optional<QString>& notes, const QString& userId, const Actor& actor, QString now);
    // Stores `counted` on the line and its difference from the expected quantity.
    // ValidationException for a negative count, NotFoundException for an unknown line,
    // ConflictException when the line's count has ended.
    static RecordedCount recordAuditCount(
        Connection& tx, const QString& lineId, double counted, const Actor& actor, QString now);
    // Ends the count as completed; with `reconcile`, first changes the stock of every counted line
    // by its difference ("adjustment", negatives allowed). Gives the number of stock changes.
    // NotFoundException / ConflictException as for the count entry; a refused stock change
    // undoes the whole completion.
    static int completeAudit(
        Connection& tx, const QString& auditId, bool reconcile, const Actor& actor, QString now);
    // Ends the count as cancelled; its lines and the stock stay as they are.
    static void cancelInventoryAudit(Connection& tx, const QString& auditId, const Actor& actor, QString now);

    // --- reads ---
    // Newest first; only counts in `status` when one is given.
    static PagedResult<InventoryAudit> listInventoryAudits(
        Connection& c, int page, int pageSize, const std::optional<QString>& status = std::nullopt);
    // 50 lines of a count by product and variant name. A search matches a product name starting
    // with the trimmed text, a variant name containing it, or the exact barcode; "%" and "_"
    // match themselves.
    static PagedResult<InventoryAuditItem> listAuditItems(Connection& c, const QString& auditId, int page,
        const std::optional<QString>& search = std::nullopt, bool uncountedOnly = false);

    // The statements behind the operations, for the checks of their query plans: the snapshot's
    // read of the stock items, the reconciliation's read of the counted lines, the count entry's
    // read of its line, and the WHERE clause and arguments of a page of lines.
    static QString snapshotSql(bool oneCategory);
    static QString adjustmentsSql();
    static QString countedLineSql();
    static std::pair<QString, SqlArgs> linesFilter(
        const QString& auditId, const std::optional<QString>& search, bool uncountedOnly);

    // The audit details of a count entry: "Counted 7.0 (expected 10.0)".
    static QString countDetails(const RecordedCount& count);
    // "Audit completed; 3 stock adjustment(s) applied", or, without reconciliation, "Audit
    // completed without stock adjustments".
    static QString completionDetails(bool reconcile, int adjustments);

    // --- each by itself: one transaction, then the audit entry, then the stock event (and the
    // products event after a reconciliation that changed stock) ---
    QCoro::Task<InventoryAudit> startAudit(
        std::optional<QString> categoryId, std::optional<QString> notes, QString userId) const;
    QCoro::Task<> recordAuditCount(QString lineId, double counted) const;
    QCoro::Task<> completeAudit(QString auditId, bool reconcile) const;
    QCoro::Task<> cancelInventoryAudit(QString auditId) const;
    QCoro::Task<PagedResult<InventoryAudit>> listInventoryAudits(
        int page, int pageSize, std::optional<QString> status = std::nullopt) const;
    QCoro::Task<PagedResult<InventoryAuditItem>> listAuditItems(QString auditId, int page,
        std::optional<QString> search = std::nullopt, bool uncountedOnly = false) const;
};

} // namespace zavod
