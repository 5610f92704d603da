/*
 * Runs the live WebSocket connections of the phones. An upgrade request is authenticated, its TCP
 * socket goes to `QWebSocketServer`, and m_pending keeps the principal until the finished
 * handshake is matched to it by peer address and port. From then on a `LanClient` in m_clients
 * stands for the phone: pushes go out over that list, and incoming messages are dispatched by
 * their "type". Disconnects, errors, missed pongs and stalled sends all end in onSocketClosed(),
 * where m_gone makes the cleanup run once.
 */
#include "phone_server/lan_live_channel.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/translations.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_http_request.h"
#include "phone_server/lan_principal.h"
#include "phone_server/lan_ptt_peers.h"
#include "phone_server/lan_server_service.h"

#include <QDebug>
#include <QTcpSocket>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// One token of a comma-separated header value, in any letter case.
bool headerHasToken(const std::optional<QByteArray>& value, QByteArrayView token)
{
    if (!value) {
        return false;
    }
    // Whole tokens are compared: "keep-alive, Upgrade" contains "upgrade", but "upgrade-x" would
    // not match it.
    for (const QByteArray& part : value->split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool isUpgradeRequest(const LanHttpRequest& request)
{
    // Only the intent to upgrade is checked. The handshake's other headers are left to m_upgrader,
    // which reads the head from the socket itself.
    return request.method() == u"GET"_s && headerHasToken(request.header("upgrade"), "websocket")
        && headerHasToken(request.header("connection"), "upgrade");
}

// Computed once from the TCP socket and once from the finished WebSocket. Both report the same
// remote end, and no two open connections to the listener share address and port.
QString peerKeyOf(const QHostAddress& address, quint16 port)
{
    return address.toString() + u'|' + QString::number(port);
}

} // namespace

QString lanMessageText(const Json& value)
{
    // Compact output. Bytes that are not valid UTF-8 are replaced; with the default handler dump()
    // would throw on them.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

LanClient::~LanClient()
{
    // The socket may be inside one of its own signals when the last holder lets go.
    if (socket) {
        socket->deleteLater();
    }
}

bool LanClient::isOpen() const
{
    // m_gone is checked as well, because a client under cleanup may still have a socket that
    // reports itself connected.
    return socket && !m_gone && socket->state() == QAbstractSocket::ConnectedState;
}

LanLiveChannel::LanLiveChannel(LanServerService& service)
    : m_service(service)
    , m_upgrader(u"ZAVOD POS"_s, QWebSocketServer::NonSecureMode)
    , m_peers(std::make_unique<LanPttPeers>(service, *this))
{
    connect(&m_upgrader, &QWebSocketServer::newConnection, this, &LanLiveChannel::takeUpgraded);
}

LanLiveChannel::~LanLiveChannel()
{
    // The list is emptied, m_gone set and the signals cut before each abort, so that no
    // onSocketClosed() runs on a channel that is being destroyed.
    const QList<LanClientPtr> open = std::exchange(m_clients, {});
    for (const LanClientPtr& client : open) {
        client->m_gone = true;
        if (client->socket) {
            disconnect(client->socket, nullptr, this, nullptr);
            client->socket->abort();
        }
    }
    for (const PendingUpgrade& pending : std::as_const(m_pending)) {
        if (pending.tcp) {
            pending.tcp->abort();
        }
    }
}

void LanLiveChannel::setMessageHandler(const QString& type, LanSocketHandler handler)
{
    // A second handler for the same type replaces the first, whereas peer-gone handlers add up and
    // run in the order they were added.
    m_handlers.insert(type, std::move(handler));
}

void LanLiveChannel::addPeerGoneHandler(LanPeerGoneHandler handler)
{
    m_peerGoneHandlers.append(std::move(handler));
}

QCoro::Task<> LanLiveChannel::handleWebSocket(std::shared_ptr<LanHttpRequest> request)
{
    if (!isUpgradeRequest(*request)) {
        sendLanError(*request, 400, u"BAD_REQUEST"_s, u"WebSocket upgrade expected"_s);
        co_return;
    }
    // The channel may be destroyed while authentication is awaited, so it is checked before any
    // member is touched again. The request is held by the coroutine's own shared pointer.
    QPointer<LanLiveChannel> self(this);
    std::optional<LanPrincipal> principal
        = co_await m_service.api().authenticate(request->queryValue(u"token"_s));
    if (!self) {
        co_return;
    }
    if (!principal) {
        sendLanError(*request, 401, u"UNAUTHORIZED"_s,
            trWithFallback(u"lan.error.unauthorized"_s, u"Please sign in again."_s));
        co_return;
    }
    const QString remote = LanApi::clientKey(*request);
    // Once this succeeds the request counts as answered, and no HTTP reply can be sent through it
    // any more.
    QTcpSocket* tcp = request->takeSocket();
    if (!tcp) {
        // The connection went away, or the upgrade came behind another request in one packet,
        // where its head is no longer on the socket.
        sendLanError(*request, 400, u"BAD_REQUEST"_s, u"WebSocket upgrade expected"_s);
        co_return;
    }
    // The channel owns the socket during the handshake; onUpgraded() passes it on to the
    // WebSocket.
    tcp->setParent(this);
    // Whole frames wait in the socket's buffer until they are read: room for the largest one.
    tcp->setReadBufferSize(kMaxIncomingBytes + 64);
    // Worked out now and captured by value, since a destroyed socket can no longer be asked for
    // its peer.
    const QString key = peerKeyOf(tcp->peerAddress(), tcp->peerPort());
    m_pending.insert(key, {std::make_shared<LanPrincipal>(*std::move(principal)), remote, tcp});
    // A handshake the library refuses ends with the socket; its entry goes with it.
    connect(tcp, &QObject::destroyed, this, [this, key] {
        // The same address and port may already belong to a newer upgrade. Its entry holds a live
        // socket and is left alone; after a completed handshake there is normally no entry to
        // find.
        const auto it = m_pending.constFind(key);
        if (it != m_pending.constEnd() && it->tcp.isNull()) {
            m_pending.erase(it);
        }
    });
    // Comes after the insert because takeUpgraded() looks the finished socket up in m_pending.
    m_upgrader.handleConnection(tcp);
}

void LanLiveChannel::takeUpgraded()
{
    while (m_upgrader.hasPendingConnections()) {
        QWebSocket* socket = m_upgrader.nextPendingConnection();
        if (!socket) {
            return;
        }
        const auto it = m_pending.find(peerKeyOf(socket->peerAddress(), socket->peerPort()));
        // Without an entry there is no principal for this socket, so it is dropped and never
        // becomes a client.
        if (it == m_pending.end()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        PendingUpgrade pending = std::move(*it);
        m_pending.erase(it);
        onUpgraded(socket, std::move(pending));
    }
}

void LanLiveChannel::onUpgraded(QWebSocket* socket, PendingUpgrade pending)
{
    auto client = std::make_shared<LanClient>();
    client->socket = socket;
    if (pending.tcp) {
        // The TCP socket now lives and dies with its WebSocket.
        pending.tcp->setParent(socket);
    }
    client->session = pending.principal->session;
    client->waiter = pending.principal->waiter;
    client->remoteAddress = pending.remoteAddress;
    client->connectedAt = Clock::current().now().toLocalTime();
    // Counts as a first pong, so that the silence measured in onPingTimer() begins with the
    // connection.
    client->m_lastPongMs = Clock::current().monotonicMs();
    // Both limits matter: a large message split into small frames passes the first and is stopped
    // by the second.
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(kMaxIncomingBytes));
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(kMaxIncomingBytes));

    m_clients.append(client);
    m_service.refreshConnectedPhones();

    // The lambdas hold the client weakly. A strong pointer would form a cycle, as the socket's
    // connections would keep alive the client that disposes of the socket.
    const std::weak_ptr<LanClient> weak = client;
    connect(socket, &QWebSocket::textMessageReceived, this, [this, weak](const QString& text) {
        if (const LanClientPtr c = weak.lock()) {
            handleSocketMessage(c, text);
        }
    });
    connect(socket, &QWebSocket::pong, this, [weak](quint64, const QByteArray&) {
        if (const LanClientPtr c = weak.lock()) {
            c->m_lastPongMs = Clock::current().monotonicMs();
        }
    });
    connect(socket, &QWebSocket::disconnected, this, [this, weak] {
        if (const LanClientPtr c = weak.lock()) {
            onSocketClosed(c);
        }
    });
    // One failure can raise both this signal and disconnected; the second call to onSocketClosed()
    // returns at once.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, weak](QAbstractSocket::SocketError) {
            if (const LanClientPtr c = weak.lock()) {
                onSocketClosed(c);
            }
        });
    client->m_pingTimer = m_service.makeTimer(true);
    connect(client->m_pingTimer.get(), &LanTimer::fired, this, [this, weak] {
        if (const LanClientPtr c = weak.lock()) {
            onPingTimer(c);
        }
    });
    client->m_pingTimer->start(kPingInterval);

    connectSequence(client);
}

void LanLiveChannel::connectSequence(const LanClientPtr& client)
{
    // Hello is the first message a client is sent, ahead of the push-to-talk configuration and the
    // tables.
    sendToLanClient(client, helloText(*client));
    m_peers->sendPttConfig(client);
    // A caller is sent the peer list directly; another client schedules an update instead, as does
    // the loss of a waiter's last socket in onSocketClosed().
    if (client->isCaller()) {
        m_peers->sendPttPeersTo(client);
    } else {
        m_peers->schedulePttPeers();
    }
    m_peers->refreshAddressesThrottled();
    if (client->isWaiter()) {
        runDetached(u"LanLiveChannel.sendTablesTo"_s, sendTablesTo(client));
    }
}

void LanLiveChannel::onPingTimer(const LanClientPtr& client)
{
    if (!client->isOpen()) {
        return;
    }
    // The time is monotonic, so setting the system clock cannot drop phones. The check runs only
    // on timer ticks, so a silent phone is noticed at the first tick at or after kPongTimeout.
    if (Clock::current().monotonicMs() - client->m_lastPongMs >= kPongTimeout.count()) {
        // The phone is gone without a word: its end is handled as any other.
        client->socket->abort();
        // The abort may already have led there through disconnected; the direct call ensures the
        // cleanup in either case.
        onSocketClosed(client);
        return;
    }
    client->socket->ping();
}

QString LanLiveChannel::helloText(const LanClient& client) const
{
    Json hello;
    hello["type"] = "hello";
    hello["kind"] = client.session.kind.toStdString();
    hello["apiVersion"] = 1;
    hello["serverTime"] = nowIso().toStdString();
    hello["server"] = m_service.buildServerInfo();
    return lanMessageText(hello);
}

void LanLiveChannel::sendHelloToAll()
{
    for (const LanClientPtr& client : clients()) {
        sendToLanClient(client, helloText(*client));
    }
}

void LanLiveChannel::handleSocketMessage(const LanClientPtr& client, const QString& text)
{
    // Checked before the parse, so that an oversized text costs no parsing. Here and below,
    // unusable input is dropped without a reply and the connection stays open.
    if (text.size() > kMaxTextLength) {
        return;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value.
    const Json message = Json::parse(text.toStdString(), nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        return;
    }
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string()) {
        return;
    }
    const QString name = QString::fromStdString(type->get<std::string>());
    // Answered ahead of the lookup, so a handler registered for "ping" would not be called. Types
    // without a handler are ignored.
    if (name == u"ping"_s) {
        answerPing(client, message);
        return;
    }
    // The other features' messages ("call", "ptt.press", "ptt.release", "rtc").
    const auto handler = m_handlers.constFind(name);
    if (handler != m_handlers.constEnd()) {
        (*handler)(client, message);
    }
}

void LanLiveChannel::answerPing(const LanClientPtr& client, const Json& message)
{
    Json pong;
    pong["type"] = "pong";
    const auto t = message.find("t");
    // Echoed unchanged, whatever its JSON type, so the phone can match the answer to its ping.
    // This exchange does not touch m_lastPongMs, which only WebSocket pongs renew.
    pong["t"] = t == message.end() ? Json(nullptr) : *t;
    sendToLanClient(client, lanMessageText(pong));
    m_peers->refreshPttConfigIfStale(client);
}

void LanLiveChannel::sendToLanClient(const LanClientPtr& client, const QString& text)
{
    if (!client->isOpen()) {
        return;
    }
    QWebSocket* socket = client->socket;
    if (socket->sendTextMessage(text) < 0) {
        qWarning().noquote() << u"LAN send failed: "_s + socket->errorString();
        return;
    }
    // Measured after the send, so the message just queued counts towards the limit.
    if (socket->bytesToWrite() > kMaxUnsentBytes) {
        // A phone that stopped reading would have every later push buffered for it.
        qWarning().noquote() << u"LAN send failed: the phone at "_s + client->remoteAddress
                + u" takes no data; its socket is dropped"_s;
        // Aborted rather than closed, since a close frame would have to wait behind the data the
        // phone is not taking.
        socket->abort();
        onSocketClosed(client);
    }
}

// The client is taken by value, so the coroutine keeps it alive while it waits for its closed
// signal.
QCoro::Task<> LanLiveChannel::closeLanClient(LanClientPtr client, int code, QString reason)
{
    QPointer<QWebSocket> socket = client->socket;
    if (!socket || client->m_gone || socket->state() == QAbstractSocket::UnconnectedState) {
        co_return;
    }
    socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    // close() may finish the connection at once. Its closed signal would then be past, and the
    // wait below would run for the whole timeout.
    if (client->m_gone || !socket || socket->state() == QAbstractSocket::UnconnectedState) {
        co_return;
    }
    co_await qCoro(client.get(), &LanClient::closed, kCloseTimeout);
    // Still not gone means the phone did not complete the close in time, so the connection is cut.
    if (!client->m_gone && socket) {
        socket->abort();
    }
}

void LanLiveChannel::sendToMatching(const QString& text, bool waiters)
{
    // A send can end in onSocketClosed() and take its client out of m_clients in mid-loop, so the
    // loop needs a list that this removal leaves untouched.
    for (const LanClientPtr& client : clients()) {
        if (waiters ? client->isWaiter() : client->isCaller()) {
            sendToLanClient(client, text);
        }
    }
}

void LanLiveChannel::sendToWaiterSockets(const QString& text)
{
    sendToMatching(text, true);
}

void LanLiveChannel::sendToCallerSockets(const QString& text)
{
    sendToMatching(text, false);
}

bool LanLiveChannel::hasCallerSocket() const
{
    return std::any_of(
        m_clients.cbegin(), m_clients.cend(), [](const LanClientPtr& c) { return c->isCaller(); });
}

bool LanLiveChannel::hasWaiterSocket() const
{
    return std::any_of(
        m_clients.cbegin(), m_clients.cend(), [](const LanClientPtr& c) { return c->isWaiter(); });
}

void LanLiveChannel::revokeClientSockets(const QString& sessionId, const QString& reason)
{
    const QString text = lanMessageText({{"type", "session.revoked"}, {"reason", reason.toStdString()}});
    for (const LanClientPtr& client : clients()) {
        if (client->session.id != sessionId) {
            continue;
        }
        // A session may have several sockets. Each gets the message before its close frame, and
        // the closes run detached so that one slow phone does not hold up the others.
        sendToLanClient(client, text);
        runDetached(u"LanLiveChannel.closeLanClient"_s, closeLanClient(client, kRevokedCloseCode, reason));
    }
}

QCoro::Task<> LanLiveChannel::closeAllForStop()
{
    QPointer<LanLiveChannel> self(this);
    for (const LanClientPtr& client : clients()) {
        // Closed one after another, each wait bounded by kCloseTimeout: three phones that do not
        // answer can take three timeouts.
        co_await closeLanClient(client, QWebSocketProtocol::CloseCodeGoingAway, u"server stopping"_s);
        if (!self) {
            co_return;
        }
    }
    // Clients still listed, such as one that connected during the waits, are ended by hand. The
    // closed signal also wakes any closeLanClient() still waiting on them; peer-gone handlers are
    // not run.
    for (const LanClientPtr& client : std::exchange(m_clients, {})) {
        client->m_gone = true;
        if (client->m_pingTimer) {
            client->m_pingTimer->stop();
        }
        Q_EMIT client->closed();
    }
}

void LanLiveChannel::onSocketClosed(const LanClientPtr& client)
{
    if (client->m_gone) {
        return;
    }
    // Set first, because the calls below may lead back here.
    client->m_gone = true;
    if (client->m_pingTimer) {
        client->m_pingTimer->stop();
    }
    // Removed before the phones are refreshed and the session is searched for, so both see only
    // the remaining clients.
    m_clients.removeOne(client);
    m_service.refreshConnectedPhones();
    Q_EMIT client->closed();
    if (m_service.isStopping()) {
        return;
    }
    const bool sessionLeft = std::any_of(m_clients.cbegin(), m_clients.cend(),
        [&](const LanClientPtr& other) { return other->session.id == client->session.id; });
    // After a reconnect, one session can have an old and a new socket. Losing the old one stops
    // here; only the loss of the last one reaches the peer-gone handlers.
    if (sessionLeft) {
        return;
    }
    for (const LanPeerGoneHandler& handler : std::as_const(m_peerGoneHandlers)) {
        handler(client);
    }
    if (client->isWaiter()) {
        m_peers->schedulePttPeers();
    }
}

} // namespace zavod
