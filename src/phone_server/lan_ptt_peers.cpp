/*
 * Builds and sends the push-to-talk messages of the phone sockets. `schedulePttPeers` starts a
 * short timer, and when it fires `sendPttPeers` builds the list of online waiters once and sends
 * it to the caller sockets that have not had that text. `sendPttPeersTo` sends the list to one
 * socket at once. What a socket was last sent, the list and the time of its configuration, is kept
 * on its `LanClient`, where later calls compare against it.
 */
#include "phone_server/lan_ptt_peers.h"

#include "core/async.h"
#include "core/clock.h"
#include "phone_server/lan_server_service.h"

#include <QMap>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// A missing text becomes JSON null, so the key stays in the message.
Json optionalText(const std::optional<QString>& text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

LanPttPeers::LanPttPeers(LanServerService& service, LanLiveChannel& channel)
    : m_service(service)
    , m_channel(channel)
    , m_peersTimer(service.makeTimer(false))
{
    connect(m_peersTimer.get(), &LanTimer::fired, this, &LanPttPeers::sendPttPeers);
}

LanPttPeers::~LanPttPeers() = default;

// An empty name counts as missing, so the search moves on to the next source.
QString LanPttPeers::peerName(const LanClient& client)
{
    if (client.waiter && !client.waiter->fullName.isEmpty()) {
        return client.waiter->fullName;
    }
    if (client.session.deviceName && !client.session.deviceName->isEmpty()) {
        return *client.session.deviceName;
    }
    return client.remoteAddress;
}

Json LanPttPeers::peerInfo(const LanClient& client)
{
    Json info;
    info["peerId"] = client.session.id.toStdString();
    info["kind"] = client.session.kind.toStdString();
    info["name"] = peerName(client).toStdString();
    return info;
}

void LanPttPeers::setIceServerSource(std::function<std::optional<Json>(const LanClient&)> source)
{
    m_iceServers = std::move(source);
}

Json LanPttPeers::buildPttConfig(LanClient& client)
{
    // Starts as an empty array, so without a relay the phone gets "iceServers": [] and not a
    // missing key.
    Json servers = Json::array();
    if (m_iceServers) {
        if (std::optional<Json> entry = m_iceServers(client)) {
            servers.push_back(*std::move(entry));
        }
    }
    Json config;
    config["type"] = "ptt.config";
    config["iceServers"] = std::move(servers);
    config["maxTalkSeconds"] = std::max<qint64>(1, kMaxTalk.count());
    // Stamped when built, not when sent, so whoever calls this is expected to send the result. The
    // clock is monotonic: setting the system time does not make a configuration look old or new.
    client.pttConfigSentAtMs = Clock::current().monotonicMs();
    return config;
}

void LanPttPeers::sendPttConfig(const LanClientPtr& client)
{
    m_channel.sendToLanClient(client, lanMessageText(buildPttConfig(*client)));
}

void LanPttPeers::refreshPttConfigIfStale(const LanClientPtr& client)
{
    // A socket that has no stamp yet counts as stale.
    if (!client->pttConfigSentAtMs
        || Clock::current().monotonicMs() - *client->pttConfigSentAtMs >= kConfigRefreshMs) {
        sendPttConfig(client);
    }
}

QString LanPttPeers::buildPttPeers() const
{
    // One entry per waiter session: a later socket of the session replaces an earlier one.
    QMap<QString, Json> bySession;
    // Remembers each session once, at its first socket, while the map keeps the entry of the last
    // one. Two sockets of one session thus give a single peer.
    QStringList order;
    for (const LanClientPtr& client : m_channel.clients()) {
        if (!client->isWaiter()) {
            continue;
        }
        Json entry;
        entry["peerId"] = client->session.id.toStdString();
        entry["kind"] = "waiter";
        entry["name"] = peerName(*client).toStdString();
        entry["deviceName"] = optionalText(client->session.deviceName);
        if (!bySession.contains(client->session.id)) {
            order.append(client->session.id);
        }
        bySession.insert(client->session.id, std::move(entry));
    }
    QList<Json> peers;
    peers.reserve(order.size());
    for (const QString& id : order) {
        peers.append(bySession.value(id));
    }
    // Names are compared without regard to case, and equal names by peer id. This makes the text
    // independent of the order of connection, which `sendPttPeers` needs for its comparison.
    std::sort(peers.begin(), peers.end(), [](const Json& a, const Json& b) {
        const QString nameA = QString::fromStdString(a["name"].get<std::string>()).toLower();
        const QString nameB = QString::fromStdString(b["name"].get<std::string>()).toLower();
        if (nameA != nameB) {
            return nameA < nameB;
        }
        return a["peerId"].get<std::string>() < b["peerId"].get<std::string>();
    });
    Json message;
    message["type"] = "ptt.peers";
    message["peers"] = Json::array();
    for (Json& peer : peers) {
        message["peers"].push_back(std::move(peer));
    }
    return lanMessageText(message);
}

void LanPttPeers::sendPttPeersTo(const LanClientPtr& client)
{
    // Recorded so that the next `sendPttPeers` skips this socket if nothing has changed.
    client->lastPeerList = buildPttPeers();
    m_channel.sendToLanClient(client, client->lastPeerList);
}

void LanPttPeers::schedulePttPeers()
{
    // A pending timer is left alone, not restarted, so a steady stream of connects cannot keep
    // putting the list off. Later changes are not lost, because the list is built only when the
    // timer fires.
    if (m_service.isStopping() || m_peersTimer->isActive()) {
        return;
    }
    m_peersTimer->start(kPeersDelay);
}

bool LanPttPeers::peersPending() const
{
    return m_peersTimer->isActive();
}

void LanPttPeers::cancel()
{
    // Drops a pending list; a later `schedulePttPeers` can start the timer again.
    m_peersTimer->stop();
}

void LanPttPeers::sendPttPeers()
{
    // Only callers receive the list, so without one it is not even built.
    if (!m_channel.hasCallerSocket()) {
        return;
    }
    const QString text = buildPttPeers();
    for (const LanClientPtr& client : m_channel.clients()) {
        if (client->isCaller() && client->lastPeerList != text) {
            client->lastPeerList = text;
            m_channel.sendToLanClient(client, text);
        }
    }
}

void LanPttPeers::refreshAddressesThrottled()
{
    if (!m_service.relayEndpoints.value().isEmpty()) {
        return;
    }
    const qint64 now = Clock::current().monotonicMs();
    // The first call always passes, as there is no earlier time. After a refresh at 10000 ms, a
    // call at 14999 is dropped, not postponed, and one at 15000 goes through.
    if (m_lastAddressRefreshMs && now - *m_lastAddressRefreshMs < kAddressRefreshQuietMs) {
        return;
    }
    // Set before the refresh starts, so that calls arriving while it runs are held back too.
    m_lastAddressRefreshMs = now;
    runDetached(u"LanServerService.refreshAddresses"_s, m_service.refreshAddresses());
}

} // namespace zavod
