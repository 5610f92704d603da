#pragma once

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

// Where audit rows go. The users subsystem's `AuditService` implements it and is found through
// the service registry, so that code below it (the settings store, repositories of any subsystem)
// can write the trail without depending on it. UI thread only.
class AuditSink {
public:
    virtual ~AuditSink() = default;

    // Writes one row. Completes normally in every case: the operation that asked for the row has
    // already committed, so a failure is the sink's to log.
    virtual QCoro::Task<> log(AuditRequest request) = 0;
};

// The one way repositories and controllers ask for an audit row: awaits the registered sink's
// `log`, does nothing when there is none. Never throws.
QCoro::Task<> logAudit(AuditRequest request);

} // namespace zavod
