#pragma once

#include "core/audit_sink.h"
#include "users/audit_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <tuple>

namespace zavod {

// Writes the audit trail: the program's `AuditSink`. A failure to write is logged and swallowed:
// the operation that asked for the row has already committed. Registered at start-up for the
// program's life.
class AuditService : public AuditSink {
public:
    using ServiceInterfaces = std::tuple<AuditSink>;

    explicit AuditService(AuditRepository repository = AuditRepository());

    QCoro::Task<AuditService*> init() { co_return this; }

    // Completes normally in every case. The first failure of the program's run also warns the user
    // that entries are being lost; later ones are only logged.
    QCoro::Task<> log(AuditRequest request) override;

    AuditRepository& repository() { return m_repository; }

private:
    void warnOnceAboutLostEntries();

    AuditRepository m_repository;
    bool m_warnedAboutLostEntries = false;
};

// Sign-in and sign-out rows (entity "user").
QCoro::Task<> auditUserEvent(QString action, QString details, std::optional<QString> entityId = std::nullopt);

// Backup rows (entity "backup").
QCoro::Task<> auditBackupEvent(QString action, QString details, std::optional<QString> entityId);

} // namespace zavod
