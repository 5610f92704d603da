/*
 * Runs the till's phone server: it loads the settings, listens for HTTP and live-channel requests,
 * answers discovery, and keeps the relay beside the listener. init() reads the settings before it
 * subscribes to data changes and starts; from then on onDataChange turns changes into delayed
 * pushes or a settings reload, which may restart or stop the server. Most work is coroutines that
 * can outlive the object, so they hold a QPointer to it and check it after waiting. A non-null
 * m_listener means the server is listening, and m_stopping holds back push-to-talk and relay work
 * during a stop.
 */
#include "phone_server/lan_server_service.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/stack_trace.h"
#include "core/translations.h"
#include "data/business_mode_service.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_calls_api.h"
#include "phone_server/lan_discovery_responder.h"
#include "phone_server/lan_http_request.h"
#include "phone_server/lan_http_server.h"
#include "phone_server/lan_live_channel.h"
#include "phone_server/lan_ptt_peers.h"
#include "phone_server/lan_ptt_signalling.h"
#include "platform/wifi_tool.h"
#include "relay/turn_credentials.h"

#include <QDebug>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Works only inside a catch block, where the bare throw raises the current exception again; with
// none in flight the program would end.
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

LanServerOptions& defaultOptions()
{
    // Created on first use. The constructor copies it, so setDefaultOptions affects services built
    // afterwards and not an existing one.
    static LanServerOptions options;
    return options;
}

} // namespace

void LanServerService::setDefaultOptions(const LanServerOptions& options)
{
    defaultOptions() = options;
}

// The relay entry is built from three callbacks rather than values, because the signer, the
// relay's endpoints and the addresses all appear or change after construction.
LanServerService::LanServerService(std::optional<LanServerOptions> options)
    : m_options(options ? std::move(*options) : defaultOptions())
    , m_iceServers({[this] { return m_turnSigner.get(); },
          [this] { return m_relay ? std::optional(m_relay->listeningEndpoints()) : std::nullopt; },
          [this] { return lanAddresses.value(); }})
{
    // The three push timers fire once per start, while the address timer repeats.
    m_tablesTimer = makeTimer(false);
    m_menuTimer = makeTimer(false);
    m_callsTimer = makeTimer(false);
    m_addressTimer = makeTimer(true);
    m_live = std::make_unique<LanLiveChannel>(*this);
    // Holds a reference to the live channel, so it is created after the channel and destroyed
    // before it.
    m_ptt = std::make_unique<LanPttSignalling>(
        *this, *m_live, [this](bool repeating) { return makeTimer(repeating); });
    m_live->setMessageHandler(
        u"call"_s, [this](const LanClientPtr& client, const nlohmann::ordered_json& message) {
            handleCallMessage(*m_live, client, message);
        });
    connect(m_menuTimer.get(), &LanTimer::fired, this, [this] { pushMenuChanged(); });
    connect(m_tablesTimer.get(), &LanTimer::fired, this,
        [this] { runDetached(u"LanServerService.pushOrderChanges"_s, pushOrderChanges()); });
    connect(m_callsTimer.get(), &LanTimer::fired, this, [this] {
        // Forgotten before the push, so the next change is not measured against a time already
        // past.
        m_callsDueMs.reset();
        pushCallsChanged();
    });
    connect(m_addressTimer.get(), &LanTimer::fired, this,
        [this] { runDetached(u"LanServerService.refreshAddresses"_s, refreshAddresses()); });
}

LanServerService::~LanServerService()
{
    QObject::disconnect(m_subscription);
    // The listener's connections and the responder call back into this service: they go first.
    m_discovery.reset();
    m_listener.reset();
    m_ptt.reset();
    m_live.reset();
}

std::unique_ptr<LanTimer> LanServerService::makeTimer(bool repeating)
{
    return m_options.timers ? m_options.timers(repeating) : makeSystemLanTimer(repeating);
}

QCoro::Task<LanServerService*> LanServerService::init()
{
    QPointer<LanServerService> self(this);
    // Comes first because isEnabled(), the port and the relay signer all depend on it. Subscribing
    // afterwards means that no change event meets unread settings.
    co_await loadSettings();
    if (!self) {
        co_return nullptr;
    }
    if (ChangeEventBus* bus = services().find<ChangeEventBus>()) {
        m_subscription = connect(bus, &ChangeEventBus::changed, this, &LanServerService::onDataChange);
    }
    // There is no listener yet, so this run only lists the addresses, ready for the relay sync in
    // start().
    runDetached(u"LanServerService.refreshAddresses"_s, refreshAddresses());
    if (isEnabled()) {
        co_await start();
    }
    co_return self.data();
}

void LanServerService::close()
{
    QObject::disconnect(m_subscription);
    // Not awaited: the server may still be closing its phones when this returns.
    runDetached(u"LanServerService.stop"_s, stop());
}

QCoro::Task<QHash<QString, QString>> LanServerService::readSettingsTable()
{
    co_return co_await m_settingsStore.getAll();
}

QCoro::Task<> LanServerService::loadSettings()
{
    QPointer<LanServerService> self(this);
    const QHash<QString, QString> values = co_await readSettingsTable();
    if (!self) {
        co_return;
    }
    // The relay secret is read once: the credentials made from it stay valid for the run.
    const bool readSecret = m_settings.turnSecret.isEmpty();
    LanSettingsRead read = readLanServerSettings(values, readSecret);
    if (!readSecret) {
        read.settings.turnSecret = m_settings.turnSecret;
    }
    m_settings = read.settings;
    // Made once and shared with the relay. Later reloads keep the same secret, so the signer never
    // has to be replaced.
    if (!m_turnSigner && !m_settings.turnSecret.isEmpty()) {
        m_turnSigner = std::make_shared<const TurnCredentialSigner>(m_settings.turnSecret);
    }
    enabled = m_settings.enabled;
    // While the server listens, this property shows the port really bound, which can differ from
    // the setting until a restart.
    if (!m_listener) {
        port = m_settings.port;
    }
    serverName = m_settings.serverName;
    serverId = m_settings.serverId;
    currentPairingCode = m_settings.pairingCode;
    turnPort = m_settings.turnPort;
    // Written back to the settings table so that the next load finds these values instead of new
    // ones.
    for (const auto& [key, value] : read.generated) {
        co_await m_settingsStore.set(key, value);
    }
}

QCoro::Task<QString> LanServerService::regeneratePairingCode()
{
    QPointer<LanServerService> self(this);
    const QString code = newPairingCode();
    // A copy: the write may outlive the service.
    const SettingsRepository store = m_settingsStore;
    co_await store.set(u"lan_pairing_code"_s, code);
    // Memory follows only after the write succeeded, so a failed write leaves the old code in use.
    if (self) {
        m_settings.pairingCode = code;
        currentPairingCode = code;
    }
    co_return code;
}

bool LanServerService::isEnabled() const
{
    // The switch alone is not enough: a business mode that is not a café mode keeps the server
    // off.
    return m_settings.enabled && isCafeBusinessMode(m_settings.businessMode);
}

quint16 LanServerService::listeningPort() const
{
    // The bound port while listening, otherwise the configured one.
    return m_listener ? m_listener->serverPort() : static_cast<quint16>(m_settings.port);
}

int LanServerService::openConnections() const
{
    return m_listener ? m_listener->connectionCount() : 0;
}

QCoro::Task<> LanServerService::start()
{
    // A second start while listening changes nothing, not even the state.
    if (m_listener) {
        co_return;
    }
    QPointer<LanServerService> self(this);
    serverState = LanServerState::starting;
    lastStartError = std::nullopt;
    // Stays local until listen() succeeds, so m_listener is never set for a server that is not
    // listening.
    auto listener = std::make_unique<LanHttpServer>(m_options.limits,
        [this](std::shared_ptr<LanHttpRequest> request) { return handleRequest(std::move(request)); });
    QString error;
    const quint16 bindPort = m_options.portOverride.value_or(static_cast<quint16>(m_settings.port));
    if (!listener->listen(m_options.bindAddress, bindPort, &error)) {
        // m_listener stays null, so the next settings reload sees an enabled server without a
        // listener and tries again.
        lastStartError = error;
        serverState = LanServerState::error;
        qWarning().noquote() << u"LAN server could not start on port "_s + QString::number(m_settings.port)
                + u": "_s + error;
        co_return;
    }
    // Set before the steps below because they depend on it: the discovery reply reports its port,
    // and the relay sync does nothing without it.
    m_listener = std::move(listener);
    port = m_listener->serverPort();
    bindDiscovery();
    serverState = LanServerState::running;
    runDetached(u"LanServerService.reloadActiveSessions"_s, reloadActiveSessions());
    co_await syncTurnRelay();
    // The service may have been stopped or destroyed during the sync; the timer must not be
    // started then.
    if (!self || !m_listener) {
        co_return;
    }
    m_addressTimer->stop();
    m_addressTimer->start(kAddressRefreshPeriod);
}

QCoro::Task<> LanServerService::stop()
{
    QPointer<LanServerService> self(this);
    // Set before anything else, so that from here on presses, releases and set-up messages are
    // ignored and a relay sync ends at once.
    m_stopping = true;
    m_tablesTimer->stop();
    m_menuTimer->stop();
    m_callsTimer->stop();
    m_callsDueMs.reset();
    m_addressTimer->stop();
    m_live->pttPeers().cancel();
    // Done before the sockets close. The gone-peer step that follows then finds no floors or links
    // and sends no farewells.
    clearTalkFloors();
    try {
        co_await closeClientsForStop();
    } catch (...) {
        // A phone that fails to take its close is dropped with the listener below.
    }
    if (!self) {
        co_return;
    }
    refreshConnectedPhones();
    closeDiscovery();
    // Taken out of the member first, so code that runs during close() already sees a server
    // without a listener.
    if (std::unique_ptr<LanHttpServer> listener = std::move(m_listener)) {
        listener->close();
    }
    // Back from the bound port to the configured one.
    port = m_settings.port;
    co_await stopRelay();
    if (!self) {
        co_return;
    }
    // Cleared while m_stopping is still set, so this change does not send phones a new
    // configuration.
    relayEndpoints = QStringList();
    relayErrors = std::nullopt;
    m_stopping = false;
    serverState = LanServerState::stopped;
}

QCoro::Task<> LanServerService::restart()
{
    QPointer<LanServerService> self(this);
    co_await stop();
    if (!self) {
        co_return;
    }
    if (isEnabled()) {
        co_await start();
    }
    if (self) {
        // Forced, so the network details are read again even if the last refresh has only just
        // ended.
        runDetached(u"LanServerService.refreshNetworkInfo"_s, refreshNetworkInfo(true));
    }
}

void LanServerService::refreshConnectedPhones()
{
    QList<ConnectedPhone> phones;
    for (const LanClientPtr& client : m_live->clients()) {
        ConnectedPhone phone;
        phone.kind = client->session.kind;
        phone.name = LanPttPeers::peerName(*client);
        phone.address = client->remoteAddress;
        phone.connectedAt = client->connectedAt;
        if (client->waiter) {
            phone.waiterId = client->waiter->id;
        }
        phone.deviceName = client->session.deviceName;
        phones.append(std::move(phone));
    }
    // Assigned only when something differs, so those watching the property are not woken for an
    // identical list.
    if (phones != connectedPhones.value()) {
        connectedPhones = phones;
    }
}

void LanServerService::refreshNetworkInfo()
{
    runDetached(u"LanServerService.refreshNetworkInfo"_s, refreshNetworkInfo(false));
}

QCoro::Task<> LanServerService::refreshNetworkInfo(bool force)
{
    QPointer<LanServerService> self(this);
    // A refresh already running serves this caller too: it waits for the end signal instead of
    // reading again, even when forced.
    if (m_networkRefreshRunning) {
        co_await qCoro(this, &LanServerService::networkInfoRefreshEnded);
        co_return;
    }
    const qint64 now = Clock::current().monotonicMs();
    // Time counts from the end of the last refresh. If the quiet time were 5000 ms and the last
    // one ended at 20000, a call at 23000 would return at once and one at 25000 would run.
    if (!force && m_networkRefreshEndedMs && now - *m_networkRefreshEndedMs < kNetworkInfoQuietTime.count()) {
        co_return;
    }
    m_networkRefreshRunning = true;
    // Both start before either is awaited, so the tool's wait overlaps the address listing.
    QCoro::Task<> wifi = refreshWifiName();
    QCoro::Task<> addresses = refreshAddresses();
    co_await std::move(addresses);
    co_await std::move(wifi);
    if (!self) {
        co_return;
    }
    m_networkRefreshRunning = false;
    m_networkRefreshEndedMs = Clock::current().monotonicMs();
    Q_EMIT networkInfoRefreshEnded();
}

QCoro::Task<> LanServerService::refreshWifiName()
{
    QPointer<LanServerService> self(this);
    std::shared_ptr<WifiTool> tool = m_options.wifiTool ? m_options.wifiTool : systemWifiTool();
    // Stays empty when reading fails, so the property is cleared rather than left showing a
    // network the till may have left.
    std::optional<QString> name;
    try {
        name = normalizeWifiName(co_await readWifiName(std::move(tool), m_options.wifiReadLimit));
    } catch (...) {
        qWarning().noquote() << u"Wi-Fi name unavailable: "_s + describeCurrent();
    }
    if (self) {
        wifiName = name;
    }
}

QCoro::Task<> LanServerService::refreshAddresses()
{
    try {
        const QStringList ranked
            = rankLanAddresses(m_options.addressLister ? m_options.addressLister() : listLanAddresses());
        // A failed listing never gets here, so the last known addresses stay. An equal list is not
        // assigned.
        if (ranked != lanAddresses.value()) {
            lanAddresses = ranked;
        }
    } catch (...) {
        qWarning().noquote() << u"LAN addresses unavailable: "_s + describeCurrent();
    }
    // Runs even when the list did not change, but only with a listener, since the relay has no
    // life without one.
    if (m_listener) {
        try {
            co_await syncTurnRelay();
        } catch (...) {
            qWarning().noquote() << u"LAN relay sync failed: "_s + describeCurrent();
        }
    }
}

void LanServerService::onDataChange(const DataChangeEvent& event)
{
    // A waiter's deactivation or a restored database changes which sessions the relay serves.
    if (m_listener && (event.domain == DataDomain::waiters || event.action == u"backup.restore"_s)) {
        runDetached(u"LanServerService.reloadActiveSessions"_s, reloadActiveSessions());
    }
    switch (event.domain) {
    case DataDomain::products:
        // Stock adjustments are left out, so a change of quantity alone does not make phones
        // reload the menu.
        if (event.action != u"stock.adjust"_s) {
            scheduleMenuChanged();
        }
        break;
    case DataDomain::categories:
        scheduleMenuChanged();
        break;
    case DataDomain::settings:
        queueSettingsReload();
        break;
    case DataDomain::tables:
        scheduleTablesPush();
        break;
    case DataDomain::orders:
        // An id is noted once however often its order changes: three saves of one order before the
        // push leave one entry. A change without an id still schedules the push.
        if (event.entityId && !m_pendingOrderIds.contains(*event.entityId)) {
            m_pendingOrderIds.append(*event.entityId);
        }
        scheduleTablesPush();
        // An order change also refreshes the calls list, with a delay of its own.
        scheduleCallsChanged(kCallsAfterOrdersDelay);
        break;
    case DataDomain::waiters:
        pushWaiterChange(event);
        break;
    case DataDomain::calls:
        scheduleCallsChanged(kCallsPushDelay);
        break;
    default:
        break;
    }
}

void LanServerService::scheduleMenuChanged()
{
    // Each change starts the wait anew, so a burst ends in one push. With a delay of 300 ms,
    // changes at 0, 200 and 400 give a single push at 700.
    m_menuTimer->stop();
    m_menuTimer->start(kMenuPushDelay);
}

void LanServerService::scheduleTablesPush()
{
    // Unlike the menu, a running wait is left alone, so steady changes cannot put the push off.
    // With a delay of 300 ms, changes at 0 and 200 are both covered by the push at 300.
    if (!m_tablesTimer->isActive()) {
        m_tablesTimer->start(kTablesPushDelay);
    }
}

void LanServerService::scheduleCallsChanged(std::chrono::milliseconds delay)
{
    // With no caller-ID phone connected the push would reach nobody, so no timer is started.
    if (!hasCallerSocket()) {
        return;
    }
    const qint64 due = Clock::current().monotonicMs() + delay.count();
    // The earliest due time wins. A wait due at 1000 is cut short by a change at 500 with a delay
    // of 100, which is due at 600; a later change due at 1550 then leaves it alone.
    if (m_callsTimer->isActive() && m_callsDueMs && *m_callsDueMs <= due) {
        return;
    }
    m_callsTimer->stop();
    m_callsDueMs = due;
    m_callsTimer->start(delay);
}

void LanServerService::queueSettingsReload()
{
    // Counted even while a reload runs. That reload may have read the table before this change, so
    // another must follow it.
    ++m_queuedReloads;
    if (!m_reloadRunning) {
        runDetached(u"LanServerService.reloadSettings"_s, runSettingsReloads());
    }
}

QCoro::Task<> LanServerService::runSettingsReloads()
{
    QPointer<LanServerService> self(this);
    m_reloadRunning = true;
    // One reload at a time, since each compares the old settings with the new ones and may restart
    // the server. The service is checked again on every round because it may go away during the
    // wait.
    while (self && self->m_queuedReloads > 0) {
        --self->m_queuedReloads;
        co_await self->reloadSettings();
    }
    if (self) {
        self->m_reloadRunning = false;
    }
}

std::string LanServerService::serverInfoForComparison() const
{
    Json info = buildServerInfo();
    // The time differs on every call and would make any two texts unequal.
    info["serverTime"] = nullptr;
    return info.dump();
}

QCoro::Task<> LanServerService::reloadSettings()
{
    QPointer<LanServerService> self(this);
    // The old values must be taken now, because loadSettings() overwrites them.
    const bool wasEnabled = isEnabled();
    const int oldPort = m_settings.port;
    const int oldTurnPort = m_settings.turnPort;
    const std::string oldInfo = serverInfoForComparison();
    bool loaded = false;
    try {
        co_await loadSettings();
        loaded = true;
    } catch (...) {
        qWarning().noquote() << u"LAN settings reload failed: "_s + describeCurrent();
    }
    // After a failed load the server keeps running as it was.
    if (!loaded || !self) {
        co_return;
    }
    if (isEnabled()) {
        // A missing listener while enabled means an earlier start failed, so any settings change
        // is a new attempt even with the same port.
        if (!wasEnabled || m_settings.port != oldPort || !m_listener) {
            co_await restart();
            co_return;
        }
        // A new relay port alone needs only the relay synced; the phones keep their connections.
        if (m_settings.turnPort != oldTurnPort) {
            co_await syncTurnRelay();
            if (!self) {
                co_return;
            }
        }
        // Phones get a new hello only when something they are told has changed.
        if (serverInfoForComparison() != oldInfo) {
            sendHelloToAll();
        }
        co_return;
    }
    // A server whose start failed has no listener, but it is stopped too, so that its state goes
    // from error to stopped.
    if (m_listener || serverState.value() == LanServerState::error) {
        co_await stop();
    }
}

// Whatever is added here also takes part in serverInfoForComparison(), so its change sends a hello
// to all phones. A value that changes by itself, as "serverTime" does, has to be blanked there.
Json LanServerService::buildServerInfo() const
{
    const MoneySettings money = currentMoneySettings();
    Json info;
    info["service"] = "zozidozo-cafe";
    info["apiVersion"] = 1;
    info["version"] = "1.6.0";
    info["serverId"] = m_settings.serverId.toStdString();
    info["name"] = m_settings.serverName.toStdString();
    info["businessMode"] = m_settings.businessMode.toStdString();
    info["language"] = m_settings.language.toStdString();
    info["currency"] = {{"symbol", money.symbol.toStdString()}, {"decimals", money.decimals},
        {"symbolAfter", money.symbolAfter}};
    info["pinLogin"] = true;
    info["serverTime"] = nowIso().toStdString();
    return info;
}

Json LanServerService::buildDiscoveryReply() const
{
    Json reply;
    reply["service"] = "zozidozo-cafe";
    reply["apiVersion"] = 1;
    reply["serverId"] = m_settings.serverId.toStdString();
    reply["name"] = m_settings.serverName.toStdString();
    // The port really bound while listening, so a phone is not sent to a configured port that is
    // not in use yet.
    reply["port"] = listeningPort();
    reply["version"] = "1.6.0";
    const QStringList addresses = lanAddresses.value();
    // The best-ranked address, or null when the till has none.
    reply["host"] = addresses.isEmpty() ? Json(nullptr) : Json(addresses.front().toStdString());
    return reply;
}

bool LanServerService::isDiscoveryBound() const
{
    return m_discovery && m_discovery->isBound();
}

void LanServerService::bindDiscovery()
{
    // The responder is created once and then reused: closeDiscovery() closes it but keeps it for
    // the next start.
    if (!m_discovery) {
        m_discovery = std::make_unique<LanDiscoveryResponder>(
            m_options.bindAddress, m_options.discoveryPort, m_options.discoveryProbesPerSecond);
    }
    // The reply is built inside the callback, so a changed name, port or address shows up without
    // binding again.
    m_discovery->bind([this] { return QByteArray::fromStdString(buildDiscoveryReply().dump()); });
}

void LanServerService::closeDiscovery()
{
    if (m_discovery) {
        m_discovery->close();
    }
}

LanApi& LanServerService::api()
{
    // Created by the first request that needs it and kept for the life of the service.
    if (!m_api) {
        m_api = std::make_unique<LanApi>(*this);
    }
    return *m_api;
}

QCoro::Task<> LanServerService::handleLiveChannel(std::shared_ptr<LanHttpRequest> request)
{
    co_await m_live->handleWebSocket(std::move(request));
}

void LanServerService::revokeClientSockets(const QString& sessionId, const QString& reason)
{
    m_live->revokeClientSockets(sessionId, reason);
}

void LanServerService::pushMenuChanged()
{
    // The message carries no menu data, only the news that it changed.
    m_live->sendToWaiterSockets(u"{\"type\":\"menu.changed\"}"_s);
}

QCoro::Task<> LanServerService::pushOrderChanges()
{
    co_await m_live->pushOrderChanges();
}

void LanServerService::pushCallsChanged()
{
    m_live->sendToCallerSockets(u"{\"type\":\"calls.changed\"}"_s);
}

void LanServerService::pushWaiterChange(const DataChangeEvent& event)
{
    runDetached(u"LanServerService.pushWaiterChange"_s, m_live->pushWaiterChange(event));
}

void LanServerService::sendHelloToAll()
{
    m_live->sendHelloToAll();
}

bool LanServerService::hasCallerSocket() const
{
    return m_live->hasCallerSocket();
}

void LanServerService::clearTalkFloors()
{
    // Clears the recorded call links as well as the floors.
    m_ptt->clear();
}

QCoro::Task<> LanServerService::closeClientsForStop()
{
    co_await m_live->closeAllForStop();
}

QCoro::Task<> LanServerService::handleRequest(std::shared_ptr<LanHttpRequest> request)
{
    // Taken before any handler runs, for the warning below.
    const QString path = request->logPath();
    std::optional<QString> failure;
    try {
        // The live channel is decided on the raw path, before the API routes are tried. A 404 is
        // sent only when the API reports that it took nothing; a wrong method has already had its
        // 405.
        if (request->rawPath() == "/ws") {
            co_await handleLiveChannel(request);
        } else if (!co_await api().dispatch(request)) {
            sendLanError(
                *request, 404, u"NOT_FOUND"_s, trWithFallback(u"lan.error.notFound"_s, u"Not found."_s));
        }
    } catch (const LanConnectionClosed&) {
        // The phone is gone; nothing to answer.
    } catch (...) {
        // The text has to be taken inside the catch block, where the exception is still current;
        // the logging and the reply follow outside it.
        failure = describeCurrent();
    }
    if (failure) {
        qWarning().noquote() << u"LAN request "_s + path + u" failed: "_s + *failure + u"\n"_s + stackTrace();
        // The reply ends without an error body.
        request->respond(500, {}, {});
    }
}

Json LanServerService::iceServersFor(const QString& sessionId, const QString& clientAddress) const
{
    return m_iceServers.iceServersFor(sessionId, clientAddress);
}

LanServerService* lanServerServiceOrNull()
{
    // Looked up on each call and not cached, so callers must be ready for null.
    return services().find<LanServerService>();
}

} // namespace zavod
