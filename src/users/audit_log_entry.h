#pragma once

#include "data/connection.h"

#include <QDateTime>
#include <QString>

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

    QVariantMap toMap() const;
    // Throws std::invalid_argument when a required column (id, username, action, created_at) is missing.
    static AuditLogEntry fromMap(const Row& row);
};

} // namespace zavod
