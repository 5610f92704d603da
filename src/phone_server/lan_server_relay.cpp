// The phone server's share of the relay: its life beside the HTTP listener, the listeners that
// follow the till's addresses and "turn_port", and the sessions the relay still serves.
#include "cafe/lan_session_repository.h"
#include "phone_server/lan_address_rules.h"
#include "phone_server/lan_server_service.h"
#include "relay/turn_credentials.h"

#include <QDebug>
#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Must be called from inside a catch block: the bare throw raises the current exception again to
// read its text, and with none in flight it would end the program.
QString describeCurrent()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

} // namespace

QCoro::Task<> LanServerService::syncTurnRelay()
{
    // No step of a run waits on anything but the relay's own sync, which binds its sockets without
    // waiting: a run ends before the next can start, so the runs need no queue of their own.
    try {
        co_await runTurnRelaySync();
    } catch (...) {
        qWarning().noquote() << u"TURN relay sync failed: "_s + describeCurrent();
    }
}

QCoro::Task<> LanServerService::runTurnRelaySync()
{
    QPointer<LanServerService> self(this);
    // The relay lives only beside a running HTTP listener and needs the signer that loadSettings()
    // makes from the secret.
    if (!m_listener || m_stopping || !m_turnSigner) {
        co_return;
    }
    // Built by the first run that gets here and kept until stopRelay(); later runs reuse it and
    // only sync its listeners.
    if (!m_relay) {
        TurnRelayOptions options = m_options.relay;
        options.isPeerActive = [this](const QString& sessionId) { return isTurnPeerActive(sessionId); };
        // When a timer factory was given to the service, the relay's timers come from it too.
        // Otherwise startTimer keeps the value it has in the options.
        if (m_options.timers) {
            options.startTimer = [this](std::chrono::milliseconds interval, std::function<void()> fired) {
                std::unique_ptr<LanTimer> timer = makeTimer(true);
                connect(timer.get(), &LanTimer::fired, this, std::move(fired));
                timer->start(interval);
                return std::unique_ptr<QObject>(std::move(timer));
            };
        }
        m_relay = std::make_unique<TurnRelayServer>(m_turnSigner, std::move(options));
    }
    QStringList wanted;
    for (const QString& address : lanAddresses.value()) {
        if (isPrivateIpv4(address)) {
            wanted.append(address.trimmed());
        }
    }
    // Kept to recognise the relay after the wait. It is only compared until the check below has
    // shown that m_relay still owns it.
    TurnRelayServer* relay = m_relay.get();
    // A failed sync is logged here and the run goes on, so the errors and endpoints published
    // below still reflect the relay's state.
    try {
        co_await relay->sync(wanted, static_cast<quint16>(m_settings.turnPort));
    } catch (...) {
        qWarning().noquote() << u"TURN relay sync failed: "_s + describeCurrent();
    }
    // A stop while the sync ran took the relay away.
    if (!self || m_relay.get() != relay) {
        co_return;
    }
    // One text for all failing listeners, in key order: failures "x" under "a" and "y" under "b"
    // become "a: x; b: y". With no failure the property is empty rather than an empty text.
    QStringList errors;
    const QMap<QString, QString> listenErrors = relay->listenErrors();
    for (auto it = listenErrors.cbegin(); it != listenErrors.cend(); ++it) {
        errors.append(it.key() + u": "_s + it.value());
    }
    const std::optional<QString> errorText
        = errors.isEmpty() ? std::nullopt : std::optional(errors.join(u"; "_s));
    if (relayErrors.value() != errorText) {
        relayErrors = errorText;
    }
    QStringList endpoints;
    for (const TurnEndpoint& endpoint : relay->listeningEndpoints()) {
        endpoints.append(formatTurnEndpoint(endpoint));
    }
    // The assignment makes the push-to-talk signalling resend its configuration to every phone, so
    // an unchanged list must not get that far.
    if (endpoints != relayEndpoints.value()) {
        relayEndpoints = endpoints;
        Q_EMIT relayEndpointsChanged();
    }
}

QCoro::Task<> LanServerService::stopRelay()
{
    // Moved out before the wait, so m_relay is already null while the relay stops. That is how a
    // sync that was under way notices the stop.
    if (std::unique_ptr<TurnRelayServer> relay = std::move(m_relay)) {
        co_await relay->stop();
    }
}

bool LanServerService::isTurnPeerActive(const QString& sessionId) const
{
    // Until a set of sessions exists, every session counts as active, so phones are not refused
    // merely because the list has not been read.
    return !m_activeSessionIds || m_activeSessionIds->contains(sessionId);
}

void LanServerService::noteSessionStarted(const QString& sessionId)
{
    if (m_activeSessionIds) {
        m_activeSessionIds->insert(sessionId);
    }
    // The last event wins: a start removes the session from the ended set, and an end removes it
    // from the started set, so no id is in both when a reload merges them.
    m_sessionsEndedDuringReload.remove(sessionId);
    if (m_sessionReloads > 0) {
        m_sessionsStartedDuringReload.insert(sessionId);
    }
}

void LanServerService::noteSessionEnded(const QString& sessionId)
{
    if (!m_activeSessionIds) {
        m_activeSessionIds = QSet<QString>();
    }
    m_activeSessionIds->remove(sessionId);
    m_sessionsStartedDuringReload.remove(sessionId);
    if (m_sessionReloads > 0) {
        m_sessionsEndedDuringReload.insert(sessionId);
    }
}

QCoro::Task<> LanServerService::reloadActiveSessions()
{
    QPointer<LanServerService> self(this);
    // Reloads can overlap. Only the first clears the notes, since one still waiting for its query
    // needs what was noted since it began.
    if (m_sessionReloads++ == 0) {
        m_sessionsStartedDuringReload.clear();
        m_sessionsEndedDuringReload.clear();
    }
    std::optional<QSet<QString>> loaded;
    try {
        loaded = co_await LanSessionRepository().listActiveSessionIds();
    } catch (...) {
        qWarning().noquote() << u"LAN sessions reload failed: "_s + describeCurrent();
    }
    if (!self) {
        co_return;
    }
    if (loaded) {
        // The query may have read the table before a change noted meanwhile. If it returns A and B
        // while B ended and C started, the result is A and C.
        QSet<QString> ids = *loaded;
        ids.unite(m_sessionsStartedDuringReload);
        ids.subtract(m_sessionsEndedDuringReload);
        m_activeSessionIds = std::move(ids);
    }
    // Reached after a failed query as well. The previous set then stays in force, and the count
    // must still fall or the notes would never be cleared again.
    --m_sessionReloads;
}

} // namespace zavod
