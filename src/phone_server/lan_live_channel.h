#pragma once

#include "cafe/lan_session.h"
#include "cafe/waiter.h"
#include "core/change_event_bus.h"
#include "phone_server/lan_timer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QWebSocket;

namespace zavod {

class LanHttpRequest;
class LanPttPeers;
class LanServerService;
struct LanPrincipal;

// One open phone WebSocket and what the server knows of it. Shared: pushes and handlers hold it
// while they await, so a socket that closes meanwhile stays readable. UI thread.
class LanClient : public QObject {
    Q_OBJECT
public:
    LanClient() = default;
    ~LanClient() override;

    // Null once the socket is gone.
    QPointer<QWebSocket> socket;
    // The session that authenticated the upgrade.
    LanSession session;
    // The waiter as last sent to this socket; none for a caller session.
    std::optional<Waiter> waiter;
    // The peer's IP address text, or "unknown".
    QString remoteAddress;
    // Local time of the upgrade.
    QDateTime connectedAt;
    // Monotonic time of the last "ptt.config" sent here.
    std::optional<qint64> pttConfigSentAtMs;
    // The last "ptt.peers" text sent here.
    QString lastPeerList;

    bool isWaiter() const { return session.isWaiter(); }
    bool isCaller() const { return session.isCaller(); }
    // The socket takes text frames now.
    bool isOpen() const;

Q_SIGNALS:
    // The socket ended, by either side; emitted once.
    void closed();

private:
    friend class LanLiveChannel;

    std::unique_ptr<LanTimer> m_pingTimer;
    qint64 m_lastPongMs = 0;
    bool m_gone = false;
};

using LanClientPtr = std::shared_ptr<LanClient>;

// Handles one message type from the phones; `message` is the whole JSON object.
using LanSocketHandler
    = std::function<void(const LanClientPtr& client, const nlohmann::ordered_json& message)>;
// Told that the last socket of a session closed while the server was not stopping.
using LanPeerGoneHandler = std::function<void(const LanClientPtr& lastSocket)>;

// The phones' live channel on "/ws": the upgrade behind the token, the list of open sockets in
// connection order, the messages the phones send, and the pushes the server sends them. Owned
// by the phone server. UI thread.
class LanLiveChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxTextLength = 65536;
    // What the socket accepts at all, per frame and per message; more closes it with 1009.
    static constexpr qint64 kMaxIncomingBytes = qint64(1024) * 1024;
    // Unsent output past this means the phone stopped reading: it is dropped.
    static constexpr qint64 kMaxUnsentBytes = qint64(4) * 1024 * 1024;
    static constexpr std::chrono::milliseconds kPingInterval{20'000};
    // A socket that answered no ping for this long is aborted.
    static constexpr std::chrono::milliseconds kPongTimeout{40'000};
    // An awaited close that the phone does not complete in this time is cut.
    static constexpr std::chrono::milliseconds kCloseTimeout{1'000};
    static constexpr int kRevokedCloseCode = 4001;

    explicit LanLiveChannel(LanServerService& service);
    ~LanLiveChannel() override;

    // "/ws": 400 without an upgrade, 401 without a valid token, else the upgrade.
    QCoro::Task<> handleWebSocket(std::shared_ptr<LanHttpRequest> request);
    // One text frame from a phone.
    void handleSocketMessage(const LanClientPtr& client, const QString& text);
    // Where the message types of other features plug in ("call", "ptt.press", "rtc", ...);
    // "ping" is answered here. Types without a handler are ignored.
    void setMessageHandler(const QString& type, LanSocketHandler handler);
    // Run, after the list and the connected phones are updated, when a session's last socket
    // closed and the server is not stopping, before the callers' peer list is rescheduled.
    void addPeerGoneHandler(LanPeerGoneHandler handler);

    // The open sockets in connection order (a copy: closes change the list).
    QList<LanClientPtr> clients() const { return m_clients; }
    bool hasCallerSocket() const;
    bool hasWaiterSocket() const;

    // One text frame when the socket is open; dropped otherwise.
    void sendToLanClient(const LanClientPtr& client, const QString& text);
    // Closes the socket and waits for the close, at most `kCloseTimeout`; errors are ignored.
    QCoro::Task<> closeLanClient(LanClientPtr client, int code, QString reason);
    void sendToWaiterSockets(const QString& text);
    void sendToCallerSockets(const QString& text);

    // "session.revoked" with the reason to every socket of the session, then a 4001 close that
    // is not awaited.
    void revokeClientSockets(const QString& sessionId, const QString& reason);
    // The "hello" of a socket; the server information is read now.
    QString helloText(const LanClient& client) const;
    void sendHelloToAll();
    // Every socket closed with 1001 "server stopping", one after another; the list is then empty.
    QCoro::Task<> closeAllForStop();

    // {"type": "tables", "data": [...], "serverTime"}: the active tables with their open orders.
    QCoro::Task<QString> tablesSnapshot();
    // The snapshot to one socket; a failure is logged and leaves the socket open.
    QCoro::Task<> sendTablesTo(LanClientPtr client);
    // The changed dine-in orders waiting for a push, then the tables, to every waiter socket.
    // Single-flight: asked for while one runs, it runs once more after it.
    QCoro::Task<> pushOrderChanges();
    bool orderPushRunning() const { return m_orderPushRunning; }
    // A waiters event: revokes, or updates the profile of, the sockets of that waiter.
    QCoro::Task<> pushWaiterChange(DataChangeEvent event);

    // The end of a socket's stream or its error; a second call for one socket does nothing.
    void onSocketClosed(const LanClientPtr& client);

    LanPttPeers& pttPeers() { return *m_peers; }

private:
    struct PendingUpgrade {
        std::shared_ptr<LanPrincipal> principal;
        QString remoteAddress;
        QPointer<QTcpSocket> tcp;
    };

    void takeUpgraded();
    void onUpgraded(QWebSocket* socket, PendingUpgrade pending);
    void connectSequence(const LanClientPtr& client);
    void onPingTimer(const LanClientPtr& client);
    void answerPing(const LanClientPtr& client, const nlohmann::ordered_json& message);
    void sendToMatching(const QString& text, bool waiters);

    LanServerService& m_service;
    QWebSocketServer m_upgrader;
    // Sockets between their hand-over and the end of the WebSocket handshake, by peer.
    QHash<QString, PendingUpgrade> m_pending;
    QList<LanClientPtr> m_clients;
    QHash<QString, LanSocketHandler> m_handlers;
    QList<LanPeerGoneHandler> m_peerGoneHandlers;
    std::unique_ptr<LanPttPeers> m_peers;
    bool m_orderPushRunning = false;
    bool m_orderPushAgain = false;
};

// The waiter's full name, user name or permission set differs: his phones redraw their profile.
bool waiterProfileChanged(const Waiter& before, const Waiter& after);

// The JSON text of `value`, as sent.
QString lanMessageText(const nlohmann::ordered_json& value);

} // namespace zavod
