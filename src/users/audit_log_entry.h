#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zavod {

// One row of audit_logs.
struct AuditLogEntry {
    QString id;
    std::optional<QString> userId;
    QString username;
    QString action;
    std::optional<QString> entity;
    std::optional<QString> entityId;
    std::optional<QString> details;
    QDateTime createdAt; // UTC

    bool operator==(const AuditLogEntry&) const = default;

    // The indexes of the eight columns in a result; std::invalid_argument when one is missing.
    struct Columns {
        explicit Columns(const Row& shape);
        int id, userId, username, action, entity, entityId, details, createdAt;
    };

    QVariantMap toMap() const;
    // Throws std::invalid_argument when a required value (id, username, action, created_at) is NULL.
    static AuditLogEntry fromRow(const Row& row, const Columns& columns);
};

} // namespace zavod
