#pragma once

#include "users/audit_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What one audit row records besides who and when.
struct AuditRequest {
    QString action; // entity.verb
    std::optional<QString> details; // English, for people
    std::optional<QString> entity;
    std::optional<QString> entityId;
    std::optional<QString> username; // an override ("waiter:sam"); blank means the signed-in user
};

// Writes the audit trail. A failure to write is logged and swallowed: the operation that asked
// for the row has already committed. Registered at start-up for the program's life.
class AuditService {
public:
    explicit AuditService(AuditRepository repository = AuditRepository());

    QCoro::Task<AuditService*> init() { co_return this; }

    // Completes normally in every case.
    QCoro::Task<> log(AuditRequest request);

    AuditRepository& repository() { return m_repository; }

private:
    AuditRepository m_repository;
};

// The one way repositories and controllers ask for an audit row: awaits `AuditService::log` when
// the service is registered, does nothing otherwise. Never throws.
QCoro::Task<> logAudit(AuditRequest request);

// Sign-in and sign-out rows (entity "user").
QCoro::Task<> auditUserEvent(QString action, QString details, std::optional<QString> entityId = std::nullopt);

// Backup rows (entity "backup").
QCoro::Task<> auditBackupEvent(QString action, QString details, std::optional<QString> entityId);

} // namespace zavod
