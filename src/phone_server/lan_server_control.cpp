/*
 * Lets the settings screen restart the phone server, renew its pairing code, and list or unpair
 * caller-ID phones. LanServerControl forwards to the service through a guarded pointer and has a
 * fallback for when the service is gone, while the phone list comes straight from the session
 * repository. The free unpairCallerSession does the unpairing that the method of the same name
 * passes on.
 */
#include "phone_server/lan_server_control.h"

#include "cafe/lan_session_repository.h"
#include "core/audit_sink.h"
#include "phone_server/lan_server_service.h"

namespace zavod {

using namespace Qt::StringLiterals;

QCoro::Task<> unpairCallerSession(LanServerService& service, QString sessionId)
{
    // Guarded before the first wait, since the reference may dangle once this coroutine has been
    // suspended.
    QPointer<LanServerService> self(&service);
    const LanSessionRepository sessions;
    // Read before revoking, because the audit text needs the phone's name.
    const std::optional<LanSession> session = co_await sessions.getById(sessionId);
    if (!session) {
        co_return;
    }
    // A failure here leaves the sockets and the audit log untouched.
    co_await sessions.revoke(sessionId);
    if (self) {
        self->revokeClientSockets(sessionId, u"unpaired"_s);
    }
    co_await logAudit({u"device.unpair"_s,
        u"Caller-ID phone \""_s + session->deviceName.value_or(u"—"_s) + u"\" unpaired"_s, u"lan_session"_s,
        sessionId, std::nullopt});
}

LanServerControl::LanServerControl(LanServerService& service)
    : m_service(&service)
{
}

QCoro::Task<> LanServerControl::restart()
{
    if (m_service) {
        co_await m_service->restart();
    }
}

QCoro::Task<QString> LanServerControl::regeneratePairingCode()
{
    if (!m_service) {
        co_return QString();
    }
    co_return co_await m_service->regeneratePairingCode();
}

QCoro::Task<QList<PairedPhone>> LanServerControl::pairedCallerPhones()
{
    const LanSessionRepository sessions;
    const QList<LanSession> found = co_await sessions.listPairedCallerDevices();
    QList<PairedPhone> phones;
    phones.reserve(found.size());
    for (const LanSession& session : found) {
        phones.append({session.id, session.deviceName, session.createdAt});
    }
    co_return phones;
}

QCoro::Task<> LanServerControl::unpairCallerSession(QString sessionId)
{
    if (m_service) {
        co_await zavod::unpairCallerSession(*m_service, std::move(sessionId));
    }
}

std::optional<int> LanServerControl::listenerPort() const
{
    // No listener gives no port, although listeningPort() itself would fall back to the configured
    // one.
    if (!m_service || !m_service->hasListener()) {
        return std::nullopt;
    }
    return m_service->listeningPort();
}

int LanServerControl::relayPort() const
{
    return m_service ? m_service->turnPort.value() : LanServerSettings::kDefaultTurnPort;
}

} // namespace zavod
