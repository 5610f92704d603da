#pragma once

#include "data/base_repository.h"
#include "users/audit_log_entry.h"

namespace zavod {

struct AuditQuery {
    std::optional<QString> action = std::nullopt;
    std::optional<QString> entity = std::nullopt;
    std::optional<QString> entityId = std::nullopt;
    std::optional<QDateTime> from = std::nullopt;
    std::optional<QDateTime> to = std::nullopt;
    std::optional<QString> userId = std::nullopt;
    int page = 1;

    bool operator==(const AuditQuery&) const = default;
};

// The audit trail: rows are only ever added, never changed or removed.
class AuditRepository : public BaseRepository {
public:
    static constexpr int kPageSize = 50;

    using BaseRepository::BaseRepository;

    // Inserts the row by itself (never inside a caller's transaction), then announces
    // "audit_log.create" with the row's id. Errors reach the caller.
    QCoro::Task<> insert(AuditLogEntry entry) const;

    // Newest first, 50 a page; every filter is an exact match.
    static PagedResult<AuditLogEntry> query(Connection& c, const AuditQuery& query);
    QCoro::Task<PagedResult<AuditLogEntry>> query(AuditQuery query) const;
};

} // namespace zavod
