/*
 * Turns audit requests into stored rows without letting a failed write reach the operation that
 * asked. Each request is completed with a name, a new id and the current UTC time, then inserted
 * and announced. Failures end up in the log, and a flag kept for the service's lifetime limits the
 * on-screen warning to one.
 */
#include "users/audit_service.h"

#include "core/change_event_bus.h"
#include "core/clock.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/stack_trace.h"
#include "users/current_actor.h"

#include <QDebug>

namespace zavod {

using namespace Qt::StringLiterals;

AuditService::AuditService(AuditRepository repository)
    : m_repository(repository)
{
}

QCoro::Task<> AuditService::log(AuditRequest request)
{
    // Kept outside the try block so that both handlers can name the action.
    const QString action = request.action;
    try {
        AuditLogEntry entry;
        const QString override = request.username.value_or(QString()).trimmed();
        // A name given in the request wins over the signed-in user, and the row then carries no
        // user id. A blank one counts as not given. With neither, the row is written under
        // "system".
        if (!override.isEmpty()) {
            entry.username = override;
        } else if (const std::optional<AuditActor> actor = currentAuditActor()) {
            entry.username = actor->username;
            entry.userId = actor->userId;
        } else {
            entry.username = u"system"_s;
        }
        entry.id = newId();
        entry.createdAt = Clock::current().now().toUTC();
        entry.action = request.action;
        entry.entity = request.entity;
        entry.entityId = request.entityId;
        entry.details = request.details;
        co_await m_repository.insert(entry);
        // The repository's insert has already announced "audit_log.create"; this second event
        // carries the entry's own action, such as "user.login", with the same row id.
        if (services().isRegistered<ChangeEventBus>()) {
            emitDataChange(DataDomain::audit, entry.action, entry.id);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << u"AuditService.log(\""_s + action + u"\") failed: "_s
                + QString::fromUtf8(e.what()) + u'\n' + stackTrace();
        warnOnceAboutLostEntries();
    } catch (...) {
        // Catches what does not derive from std::exception, so that such a throw is also kept from
        // the caller.
        qWarning().noquote() << u"AuditService.log(\""_s + action + u"\") failed: unknown error\n"_s
                + stackTrace();
        warnOnceAboutLostEntries();
    }
}

void AuditService::warnOnceAboutLostEntries()
{
    // The operation itself succeeded; one warning is enough to send someone to the disk, and a
    // toast on every later action would only bury the screen.
    if (m_warnedAboutLostEntries) {
        return;
    }
    // Set before the notification, so a repeated call finds it already raised.
    m_warnedAboutLostEntries = true;
    notifyWarning(u"Audit trail"_s,
        u"Audit entries could not be saved, so recent actions are missing from the audit trail. Free some "
        u"disk space (or check the disk), then restart ZAVOD POS."_s);
}

QCoro::Task<> auditUserEvent(QString action, QString details, std::optional<QString> entityId)
{
    // The values are positional and must follow the field order of the request. No user name is
    // passed.
    co_await logAudit({std::move(action), std::move(details), u"user"_s, std::move(entityId), std::nullopt});
}

QCoro::Task<> auditBackupEvent(QString action, QString details, std::optional<QString> entityId)
{
    co_await logAudit(
        {std::move(action), std::move(details), u"backup"_s, std::move(entityId), std::nullopt});
}

} // namespace zavod
