#pragma once

#include "phone_server/lan_live_channel.h"
#include "phone_server/lan_timer.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zavod {

class LanServerService;

// What every socket needs of push-to-talk from its connect to its close: who a peer is, the
// relay configuration a phone is handed, the list of online waiters the caller-ID phones are
// kept up to date with, and the address refresh a connect may call for. UI thread.
class LanPttPeers : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeersDelay{300};
    static constexpr std::chrono::seconds kMaxTalk{60};
    // A socket that pings with a configuration this old gets a new one.
    static constexpr qint64 kConfigRefreshMs = qint64(12) * 3600 * 1000;
    static constexpr qint64 kAddressRefreshQuietMs = 5000;

    LanPttPeers(LanServerService& service, LanLiveChannel& channel);
    ~LanPttPeers() override;

    // {"peerId", "kind", "name"}: the waiter's full name, else the device name, else the address.
    static nlohmann::ordered_json peerInfo(const LanClient& client);
    static QString peerName(const LanClient& client);

    // The "ptt.config" of a socket; notes that it was made now.
    nlohmann::ordered_json buildPttConfig(LanClient& client);
    // The relay's entry of "iceServers" for a socket; nothing while no relay runs. The relay
    // plugs in here.
    void setIceServerSource(std::function<std::optional<nlohmann::ordered_json>(const LanClient&)> source);
    void sendPttConfig(const LanClientPtr& client);
    // After a ping: a new configuration when the last one is 12 hours old or more.
    void refreshPttConfigIfStale(const LanClientPtr& client);

    // {"type": "ptt.peers", "peers": [...]}: one entry per waiter session, sorted by name.
    QString buildPttPeers() const;
    void sendPttPeersTo(const LanClientPtr& client);
    // The callers' list in 300 ms, unless one is pending or the server stops.
    void schedulePttPeers();
    // The list to every caller socket whose last one differs.
    void sendPttPeers();
    bool peersPending() const;
    void cancel();

    // The LAN addresses, when no relay endpoint is known, at most once in 5 s.
    void refreshAddressesThrottled();

private:
    LanServerService& m_service;
    LanLiveChannel& m_channel;
    std::unique_ptr<LanTimer> m_peersTimer;
    std::optional<qint64> m_lastAddressRefreshMs;
    std::function<std::optional<nlohmann::ordered_json>(const LanClient&)> m_iceServers;
};

} // namespace zavod
