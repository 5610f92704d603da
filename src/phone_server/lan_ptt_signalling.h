#pragma once

#include "phone_server/lan_live_channel.h"
#include "phone_server/lan_timer.h"
#include "phone_server/ptt_floor.h"
#include "phone_server/rtc_links.h"

#include <QList>
#include <QObject>
#include <QPropertyNotifier>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zavod {

class LanServerService;
class TurnIceServers;

// Push-to-talk between caller-ID and waiter phones over the live channel: grants and ends the
// talk floors, relays the phones' connection set-up messages, and ends both for a phone whose
// last socket closed. Owned by the phone server, beside its live channel. UI thread.
class LanPttSignalling : public QObject {
    Q_OBJECT
public:
    // Registers its message types and its gone-peer step with the channel.
    LanPttSignalling(LanServerService& service, LanLiveChannel& channel, LanTimerFactory timers);
    ~LanPttSignalling() override;

    // Two sockets of different sessions, exactly one of them a caller-ID phone.
    static bool canTalk(const LanClient& a, const LanClient& b);
    // The open sockets of the session, in connection order.
    QList<LanClientPtr> clientsOfPeer(const QString& peerId) const;
    // The message as one text, to every socket of the peer.
    void sendToPeer(const QString& peerId, const nlohmann::ordered_json& message);
    void sendToClient(const LanClientPtr& client, const nlohmann::ordered_json& message);

    // "ptt.press": a grant, or the reason there is none, to the pressing socket.
    void pttPress(const LanClientPtr& client, const nlohmann::ordered_json& message);
    // "ptt.release": ends the pair's floor when the sender is its talker.
    void pttRelease(const LanClientPtr& client, const nlohmann::ordered_json& message);
    // "rtc": the data, untouched, to every socket of the target.
    void relayRtc(const LanClientPtr& client, const nlohmann::ordered_json& message);
    // The session of `lastSocket` has no socket left: its floors end and its partners hear "bye".
    void onPeerGone(const LanClientPtr& lastSocket);
    // The server stops: floors and links go without a word, since the sockets are closing.
    void clear();

    // Where the relay entry of each socket's "ptt.config" comes from: the server's relay unless
    // another one is given (null: the server's again). Not owned.
    void setIceServers(const TurnIceServers* servers) { m_iceServers = servers; }

    const PttFloor& floor() const { return m_floor; }
    const RtcLinks& links() const { return m_links; }

private:
    void onTalkTimeout(const PttTalk& talk);
    // Sends a new configuration to every socket.
    void resendPttConfig();
    std::optional<nlohmann::ordered_json> iceServerEntry(const LanClient& client) const;

    LanServerService& m_service;
    LanLiveChannel& m_channel;
    PttFloor m_floor;
    RtcLinks m_links;
    const TurnIceServers* m_iceServers = nullptr;
    QPropertyNotifier m_endpointsWatch;
};

} // namespace zavod
