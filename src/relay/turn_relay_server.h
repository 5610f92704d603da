#pragma once

#include "relay/datagram_batch.h"
#include "relay/turn_ice_servers.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUdpSocket;

namespace zavod {

struct StunAttribute;
class StunMessage;
class TurnCredentialSigner;

// The fixed settings of the relay.
struct TurnRelayConfig {
    static constexpr quint16 kRelayPortFirst = 49152;
    static constexpr int kRelayPortCount = 100;
    static constexpr qint64 kDefaultLifetimeSeconds = 600;
    static constexpr qint64 kMaxLifetimeSeconds = 3600;
    static constexpr qint64 kPermissionLifetimeSeconds = 300;
    static constexpr qint64 kChannelLifetimeSeconds = 600;
    static constexpr qint64 kNonceLifetimeSeconds = 3600;
    // How far ahead of the relay's clock a nonce's time may lie (a phone's clock does not sign it,
    // but a relay restarted within the same second range may be slightly behind).
    static constexpr qint64 kNonceFutureSeconds = 60;
    static constexpr int kMaxAllocations = 64;
    static constexpr int kMaxPermissions = 64;
    static constexpr int kMaxChannels = 64;
    static constexpr std::chrono::milliseconds kSweepInterval{10'000};
    // The largest payload that still fits one IPv4 UDP datagram (65,507 bytes) as a Data
    // indication: 20 bytes of header, 12 of XOR-PEER-ADDRESS, 4 of DATA's header and the payload
    // padded to a multiple of 4.
    static constexpr qsizetype kMaxDataIndicationPayload = 65'468;
};

// What the owner may change of a relay; the defaults are the program's.
struct TurnRelayOptions {
    // The relay ports handed out round robin. Tests move them off the ports other programs use.
    quint16 relayPortFirst = TurnRelayConfig::kRelayPortFirst;
    int relayPortCount = TurnRelayConfig::kRelayPortCount;
    // Whether the session named by a user name's peer id is still active; every one when empty.
    std::function<bool(const QString& peerId)> isPeerActive;
    // Starts the repeating sweep timer that calls the function; the returned object stops it when
    // destroyed. A QTimer when empty.
    std::function<std::unique_ptr<QObject>(std::chrono::milliseconds interval, std::function<void()> fired)>
        startTimer;
};

// Private IPv4 (192.168.0.0/16, 10.0.0.0/8, 172.16.0.0/12), and so never loopback: the only peers
// the relay sends to or accepts from.
bool isAllowedTurnPeer(const QHostAddress& address);

// The till's TURN/STUN relay over UDP: one listener per local address it is told, allocations
// with a relay socket each, permissions and channels, and the relaying both ways. Authenticates
// with the credentials of `TurnCredentialSigner` and nonces of its own. Owned by the phone
// server; UI thread. Never throws into its caller; failures become log lines.
class TurnRelayServer : public QObject {
    Q_OBJECT
public:
    explicit TurnRelayServer(
        std::shared_ptr<const TurnCredentialSigner> signer, TurnRelayOptions options = {});
    ~TurnRelayServer() override;
    TurnRelayServer(const TurnRelayServer&) = delete;
    TurnRelayServer& operator=(const TurnRelayServer&) = delete;

    // Listens on exactly the given addresses at the port: closes the listeners of addresses no
    // longer wanted or bound for another port (with their allocations), binds the missing ones
    // and starts the sweep. Returns the listening endpoints; nothing after a stop.
    QCoro::Task<QList<TurnEndpoint>> sync(QStringList addresses, quint16 port);
    QList<TurnEndpoint> applySync(const QStringList& addresses, quint16 port);
    // Closes every allocation and listener; the relay stays stopped.
    QCoro::Task<> stop();
    bool isStopped() const { return m_stopped; }

    // In the order the listeners were opened.
    QList<TurnEndpoint> listeningEndpoints() const;
    // The last bind failure of each wanted address without a listener.
    QMap<QString, QString> listenErrors() const { return m_listenErrors; }
    int allocationCount() const;
    bool isSweepRunning() const { return bool(m_sweepTimer); }

    // Drops what has expired: allocations, permissions, channels; closes the allocations of
    // sessions that are no longer active.
    void sweep();

    QString newNonce(const QString& clientAddress) const;
    QString nonceMac(const QString& timeDigits, const QString& clientAddress) const;
    bool isNonceValid(const QString& nonce, const QString& clientAddress) const;

    // One datagram as if the listener on `listenerAddress` had received it; for driving the
    // protocol without a socket in between. Nothing without such a listener.
    void receiveClientDatagram(const QString& listenerAddress, const QByteArray& datagram,
        const QHostAddress& from, quint16 fromPort);

private:
    struct Listener;
    struct Allocation;
    struct Channel {
        quint16 number = 0;
        quint32 peer = 0;
        quint16 port = 0;
        qint64 expiryMs = 0;
    };
    struct Auth {
        QString username;
        QByteArray key;
    };

    void readListener(const std::shared_ptr<Listener>& listener);
    void readRelay(const std::shared_ptr<Allocation>& allocation);
    void onClientDatagram(
        const std::shared_ptr<Listener>& listener, const char* data, qsizetype size, Ipv4Endpoint from);
    void onChannelData(Listener& listener, const char* data, qsizetype size, Ipv4Endpoint from);
    void onPeerDatagram(
        const std::shared_ptr<Allocation>& allocation, char* payload, qsizetype size, Ipv4Endpoint from);
    void handleRequest(const std::shared_ptr<Listener>& listener, const StunMessage& request,
        const QHostAddress& from, quint16 port);
    void onSendIndication(
        Listener& listener, const StunMessage& indication, const QHostAddress& from, quint16 port);
    std::optional<Auth> authenticate(
        Listener& listener, const StunMessage& request, const QHostAddress& from, quint16 port);
    std::shared_ptr<Allocation> allocationForRequest(Listener& listener, const StunMessage& request,
        const Auth& auth, const QHostAddress& from, quint16 port);
    void handleAllocate(const std::shared_ptr<Listener>& listener, const StunMessage& request,
        const Auth& auth, const QHostAddress& from, quint16 port);
    void handleRefresh(Listener& listener, const StunMessage& request, const Auth& auth,
        const QHostAddress& from, quint16 port);
    void handleCreatePermission(Listener& listener, const StunMessage& request, const Auth& auth,
        const QHostAddress& from, quint16 port);
    void handleChannelBind(Listener& listener, const StunMessage& request, const Auth& auth,
        const QHostAddress& from, quint16 port);
    qint64 grantedLifetime(const StunMessage& request, bool allocating) const;
    std::unique_ptr<QUdpSocket> bindRelaySocket(const QHostAddress& address, quint16* boundPort);

    std::shared_ptr<Allocation> liveAllocation(Listener& listener, quint64 clientKey);
    bool peerAllowed(const Allocation& allocation, quint32 peer, qint64 nowMs) const;
    // Whether the allocation may send to the peer now: a permission, and not one of our listeners.
    bool mayRelayTo(const Allocation& allocation, Ipv4Endpoint peer, qint64 nowMs) const;
    void sendToClient(Listener& listener, const QByteArray& bytes, const QHostAddress& to, quint16 port);
    // Sends what the datagrams just handled gave to send; the failures become log lines.
    void flushSends();
    void sendSuccess(Listener& listener, const StunMessage& request, QList<StunAttribute> attributes,
        const std::optional<QByteArray>& key, const QHostAddress& to, quint16 port);
    void sendError(Listener& listener, const StunMessage& request, int code, QList<StunAttribute> extra,
        const std::optional<QByteArray>& key, const QHostAddress& to, quint16 port);
    void sendAuthError(
        Listener& listener, const StunMessage& request, int code, const QHostAddress& to, quint16 port);
    void closeAllocation(std::shared_ptr<Allocation> allocation);
    void closeListener(std::shared_ptr<Listener> listener);
    static void dropExpiredChannels(Allocation& allocation, qint64 nowMs);
    // Logs at most once a minute per key, saying how many lines it held back.
    void warnThrottled(const QString& key, const QString& line);

    std::shared_ptr<const TurnCredentialSigner> m_signer;
    TurnRelayOptions m_options;
    std::vector<std::shared_ptr<Listener>> m_listeners;
    QMap<QString, QString> m_listenErrors;
    QByteArray m_nonceKey;
    QRandomGenerator m_random;
    std::unique_ptr<QObject> m_sweepTimer;
    int m_nextRelayOffset = 0;
    bool m_stopped = false;
    // Datagrams are read a burst at a time, and what they cause is sent in one go afterwards.
    DatagramReceiver m_receiver;
    DatagramSender m_sender;
    struct Throttle {
        qint64 lastMs = 0;
        int held = 0;
    };
    QHash<QString, Throttle> m_throttles;
};

} // namespace zavod
