#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// The stored states of a stock count: it starts in progress and ends once, completed or cancelled.
inline const QString kAuditInProgress = QStringLiteral("in_progress");
inline const QString kAuditCompleted = QStringLiteral("completed");
inline const QString kAuditCancelled = QStringLiteral("cancelled");

// One stock count (a row of inventory_audits): who started it, when, and how it ended.
struct InventoryAudit {
    QString id;
    QString status = kAuditInProgress;
    QString userId;
    std::optional<QString> notes; // trimmed; none for blank
    bool applied = false; // completed with the stock reconciled
    QDateTime startedAt; // UTC
    std::optional<QDateTime> completedAt; // UTC; set on completion and on cancellation
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC

    bool operator==(const InventoryAudit&) const = default;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, status, userId, notes, applied, startedAt, completedAt, createdAt, updatedAt;
    };

    // Every column: applied as 1 or 0, times as stored UTC text, a missing completion as NULL.
    QVariantMap toRow() const;
    // applied: any stored value other than 0.
    static InventoryAudit fromRow(const Row& row, const Columns& columns);
};

// One line of a stock count (a row of inventory_audit_items): a stock item as it was when the count
// started, and what was counted of it since.
struct InventoryAuditItem {
    QString id;
    QString auditId;
    QString productId;
    QString productName; // copied at the start
    std::optional<QString> barcode; // of the product or the variant, copied at the start
    double expectedQty = 0; // the stock at the start
    std::optional<double> countedQty; // none until counted
    std::optional<double> difference; // counted − expected; none until counted
    QDateTime createdAt; // UTC
    QDateTime updatedAt; // UTC
    std::optional<QString> variantId;
    std::optional<QString> variantName;

    bool operator==(const InventoryAuditItem&) const = default;

    // "Cola", or "Coffee — Large" for a line with a variant name.
    QString displayName() const;

    struct Columns {
        explicit Columns(const Row& shape);
        int id, auditId, productId, productName, barcode, expectedQty, countedQty, difference, createdAt,
            updatedAt, variantId, variantName;
    };

    // Every column; the missing ones as NULL.
    QVariantMap toRow() const;
    // Quantities are read as real numbers.
    static InventoryAuditItem fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
