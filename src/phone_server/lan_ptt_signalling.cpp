/*
 * Answers the push-to-talk and call set-up messages that phones send over the live channel. The
 * constructor registers a handler for each message type; a handler finds the sockets of the phone
 * named in "to", checks with canTalk that the two may speak, then updates m_floor or m_links and
 * tells the other side. A press or set-up message refused because the target is offline or not
 * allowed gets a reason back, while a release that does not apply is dropped in silence. Talk
 * timeouts and phones that disconnect end the same state from the server's side.
 */
#include "phone_server/lan_ptt_signalling.h"

#include "phone_server/lan_ptt_peers.h"
#include "phone_server/lan_server_service.h"
#include "phone_server/ptt_peer.h"
#include "relay/turn_ice_servers.h"

#include <optional>
#include <string>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// "to" as a non-empty text, or nothing: a message without one is not answered.
std::optional<QString> targetOf(const Json& message)
{
    const auto to = message.find("to");
    if (to == message.end() || !to->is_string() || to->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return QString::fromStdString(to->get<std::string>());
}

// The JSON type keeps insertion order, so "type" comes first in the text of a message started
// here.
Json typed(const char* type)
{
    Json message;
    message["type"] = type;
    return message;
}

} // namespace

LanPttSignalling::LanPttSignalling(LanServerService& service, LanLiveChannel& channel, LanTimerFactory timers)
    : m_service(service)
    , m_channel(channel)
    , m_floor(std::move(timers))
{
    m_floor.setTimeoutAction([this](const PttTalk& talk) { onTalkTimeout(talk); });
    m_channel.setMessageHandler(u"ptt.press"_s,
        [this](const LanClientPtr& client, const Json& message) { pttPress(client, message); });
    m_channel.setMessageHandler(u"ptt.release"_s,
        [this](const LanClientPtr& client, const Json& message) { pttRelease(client, message); });
    m_channel.setMessageHandler(
        u"rtc"_s, [this](const LanClientPtr& client, const Json& message) { relayRtc(client, message); });
    m_channel.addPeerGoneHandler([this](const LanClientPtr& lastSocket) { onPeerGone(lastSocket); });
    m_channel.pttPeers().setIceServerSource(
        [this](const LanClient& client) { return iceServerEntry(client); });
    // addNotifier runs the lambda on later changes, not at once, and the registration lasts only
    // as long as the returned object, so it is kept in a member.
    m_endpointsWatch = m_service.relayEndpoints.addNotifier([this] { resendPttConfig(); });
}

LanPttSignalling::~LanPttSignalling() = default;

bool LanPttSignalling::canTalk(const LanClient& a, const LanClient& b)
{
    // The verdict rests on the sessions, not the sockets. Sockets of one peer share a session id,
    // so the handlers test just the first of them.
    return zavod::canTalk(a.session, b.session);
}

QList<LanClientPtr> LanPttSignalling::clientsOfPeer(const QString& peerId) const
{
    QList<LanClientPtr> sockets;
    for (const LanClientPtr& client : m_channel.clients()) {
        if (client->session.id == peerId) {
            sockets.append(client);
        }
    }
    return sockets;
}

void LanPttSignalling::sendToPeer(const QString& peerId, const Json& message)
{
    // Serialised once, before the loop, so every socket of the peer gets the same text.
    const QString text = lanMessageText(message);
    for (const LanClientPtr& client : clientsOfPeer(peerId)) {
        m_channel.sendToLanClient(client, text);
    }
}

void LanPttSignalling::sendToClient(const LanClientPtr& client, const Json& message)
{
    m_channel.sendToLanClient(client, lanMessageText(message));
}

void LanPttSignalling::pttPress(const LanClientPtr& client, const Json& message)
{
    // A stopping server has already let go of every floor; none is granted while sockets close.
    const std::optional<QString> to = targetOf(message);
    if (!to || m_service.isStopping()) {
        return;
    }
    // Judged now, for this press: the peer may have gone, or come back on other sockets.
    const QList<LanClientPtr> targets = clientsOfPeer(*to);
    // The order of the checks matters. first() needs a non-empty list, and acquire() comes last
    // because it changes the floor: a press that is offline or forbidden must not take it. Any
    // result other than busy counts as granted.
    const char* reason = nullptr;
    if (targets.isEmpty()) {
        reason = "offline";
    } else if (!canTalk(*client, *targets.first())) {
        reason = "forbidden";
    } else if (m_floor.acquire(client->session.id, *to, LanPttPeers::peerInfo(*client)) == PttPress::busy) {
        reason = "busy";
    }
    if (reason) {
        Json denied = typed("ptt.denied");
        denied["to"] = to->toStdString();
        denied["reason"] = reason;
        sendToClient(client, denied);
        return;
    }
    // The grant goes to the pressing socket alone, while "ptt.talking" goes to every socket of the
    // target.
    Json granted = typed("ptt.granted");
    granted["to"] = to->toStdString();
    sendToClient(client, granted);
    Json talking = typed("ptt.talking");
    talking["from"] = LanPttPeers::peerInfo(*client);
    sendToPeer(*to, talking);
}

void LanPttSignalling::pttRelease(const LanClientPtr& client, const Json& message)
{
    const std::optional<QString> to = targetOf(message);
    if (!to || m_service.isStopping()) {
        return;
    }
    const QList<LanClientPtr> targets = clientsOfPeer(*to);
    if (targets.isEmpty() || !canTalk(*client, *targets.first())) {
        return;
    }
    // A release that ended no floor stops here, so the target hears "ptt.silent" only after a
    // floor really ended.
    if (!m_floor.release(client->session.id, *to)) {
        return;
    }
    Json silent = typed("ptt.silent");
    silent["from"] = LanPttPeers::peerInfo(*client);
    sendToPeer(*to, silent);
}

void LanPttSignalling::relayRtc(const LanClientPtr& client, const Json& message)
{
    const std::optional<QString> to = targetOf(message);
    const auto data = message.find("data");
    if (!to || data == message.end() || !data->is_object() || m_service.isStopping()) {
        return;
    }
    const QList<LanClientPtr> targets = clientsOfPeer(*to);
    // Same checks and order as for a press, but no floor is involved, so there is no busy case and
    // a set-up message can pass while someone talks.
    const char* code = nullptr;
    if (targets.isEmpty()) {
        code = "PEER_OFFLINE";
    } else if (!canTalk(*client, *targets.first())) {
        code = "FORBIDDEN";
    }
    if (code) {
        Json error = typed("rtc.error");
        error["to"] = to->toStdString();
        error["code"] = code;
        sendToClient(client, error);
        return;
    }
    Json relayed = typed("rtc");
    relayed["from"] = LanPttPeers::peerInfo(*client);
    relayed["data"] = *data;
    sendToPeer(*to, relayed);
    // The link is what lets onPeerGone say "bye" for a phone that vanishes. Only a "bye" removes
    // it; any other kind, or data without a text "kind", records the pair.
    const auto kind = data->find("kind");
    if (kind != data->end() && kind->is_string() && kind->get_ref<const std::string&>() == "bye") {
        m_links.unlink(client->session.id, *to);
    } else {
        m_links.link(client->session.id, *to);
    }
}

void LanPttSignalling::onPeerGone(const LanClientPtr& lastSocket)
{
    const QString peerId = lastSocket->session.id;
    const Json info = LanPttPeers::peerInfo(*lastSocket);
    // releaseAllOf ends the floors and returns the talks they held, and the side still present is
    // told. If the gone phone A was talking to B, B gets "ptt.silent" from A; if C was talking to
    // A, C gets "ptt.released" with "to" A and reason "offline".
    for (const PttTalk& talk : m_floor.releaseAllOf(peerId)) {
        if (talk.from == peerId) {
            Json silent = typed("ptt.silent");
            silent["from"] = info;
            sendToPeer(talk.to, silent);
        } else {
            Json released = typed("ptt.released");
            released["to"] = peerId.toStdString();
            released["reason"] = "offline";
            sendToPeer(talk.from, released);
        }
    }
    // The links are dropped before the partners are told, and the farewell is shaped like a
    // relayed "rtc" message, so a partner handles it as if the gone phone had sent it.
    const QStringList partners = m_links.removePeer(peerId);
    if (partners.isEmpty()) {
        return;
    }
    Json bye = typed("rtc");
    bye["from"] = info;
    bye["data"] = Json{{"kind", "bye"}};
    const QString text = lanMessageText(bye);
    for (const QString& partner : partners) {
        for (const LanClientPtr& client : clientsOfPeer(partner)) {
            m_channel.sendToLanClient(client, text);
        }
    }
}

void LanPttSignalling::clear()
{
    m_floor.clear();
    m_links.clear();
}

// Both ends are told: the talker that its floor is gone, the listener that the talk is over. The
// talker's details come from the talk itself, stored by acquire() at the press, so no open socket
// of the talker is needed here.
void LanPttSignalling::onTalkTimeout(const PttTalk& talk)
{
    Json released = typed("ptt.released");
    released["to"] = talk.to.toStdString();
    released["reason"] = "timeout";
    sendToPeer(talk.from, released);
    Json silent = typed("ptt.silent");
    silent["from"] = talk.fromInfo;
    sendToPeer(talk.to, silent);
}

std::optional<Json> LanPttSignalling::iceServerEntry(const LanClient& client) const
{
    // A source given through setIceServers replaces the service's own entirely; the two are not
    // merged. Only the first entry of "iceServers" is used, and a missing, empty or non-array list
    // yields nothing.
    const Json config = m_iceServers ? m_iceServers->iceServersFor(client.session.id, client.remoteAddress)
                                     : m_service.iceServersFor(client.session.id, client.remoteAddress);
    const auto servers = config.find("iceServers");
    if (servers == config.end() || !servers->is_array() || servers->empty()) {
        return std::nullopt;
    }
    return servers->front();
}

void LanPttSignalling::resendPttConfig()
{
    // LanServerService::stop() empties relayEndpoints while it still counts as stopping, which
    // triggers this method; without the check that change would send a new configuration.
    if (m_service.isStopping()) {
        return;
    }
    for (const LanClientPtr& client : m_channel.clients()) {
        m_channel.pttPeers().sendPttConfig(client);
    }
}

} // namespace zavod
