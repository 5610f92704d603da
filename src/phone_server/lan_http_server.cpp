/*
 * Takes TCP connections off the listening socket, drops those from foreign addresses or above the
 * caps, and wraps the rest in `LanHttpConnection` objects. m_connections and m_perPeer change
 * together: accepting adds to both, the finished signal takes out of both, and close() empties
 * both before it deletes the connections.
 */
#include "phone_server/lan_http_server.h"

#include "core/clock.h"
#include "data/serving_peers.h"
#include "phone_server/lan_address_rules.h"

#include <QDebug>
#include <QTcpSocket>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kRefusalLogIntervalMs = 60'000;
// The refusal log's memory of addresses is kept small against a sweep of many addresses.
constexpr qsizetype kRefusalMemory = 1024;

} // namespace

LanHttpServer::LanHttpServer(LanHttpLimits limits, LanHttpConnection::Handler handler, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
    , m_handler(std::move(handler))
{
    m_server.setMaxPendingConnections(m_limits.maxConnections);
    m_server.setListenBacklogSize(m_limits.maxConnections);
    connect(&m_server, &QTcpServer::newConnection, this, &LanHttpServer::acceptPending);
    connect(&m_server, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        const QString error = m_server.errorString();
        qWarning().noquote() << u"LAN server error: "_s + error;
        Q_EMIT failed(error);
    });
}

LanHttpServer::~LanHttpServer()
{
    close();
}

bool LanHttpServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    // Serving is announced only on the change from not listening to listening, so that it pairs
    // with the one endServingPeers() in close().
    const bool wasListening = m_server.isListening();
    if (m_server.listen(address, port)) {
        if (!wasListening) {
            beginServingPeers();
        }
        return true;
    }
    if (error) {
        *error = m_server.errorString();
    }
    return false;
}

void LanHttpServer::close()
{
    // Asked before m_server.close() clears the state. A second close(), as from the destructor,
    // finds no listener and does not end the serving twice.
    if (m_server.isListening()) {
        endServingPeers();
    }
    m_server.close();
    // The members are emptied and the signals cut before the aborts, so a connection reporting its
    // end cannot reach connectionFinished() and be deleted twice.
    const QList<LanHttpConnection*> open = m_connections;
    m_connections.clear();
    m_perPeer.clear();
    for (LanHttpConnection* connection : open) {
        disconnect(connection, nullptr, this, nullptr);
        connection->abort();
        delete connection;
    }
}

void LanHttpServer::acceptPending()
{
    while (m_server.hasPendingConnections()) {
        QTcpSocket* socket = m_server.nextPendingConnection();
        if (!socket) {
            return;
        }
        const QHostAddress peer = socket->peerAddress();
        // The address without its port, so all connections of one phone share a counter.
        // connectionFinished() lowers it through peerKey(), which has to give this same text.
        const QString key = peer.toString();
        bool refused = false;
        if (!isLocalPeer(peer)) {
            logRefusal(key);
            refused = true;
        } else if (m_connections.size() >= m_limits.maxConnections
            || m_perPeer.value(key) >= m_limits.maxConnectionsPerPeer) {
            // With a cap of 64 per peer, the 65th connection finds 64 >= 64 and is dropped. Only
            // foreign addresses are logged, not this case.
            refused = true;
        }
        if (refused) {
            // The socket would otherwise live on as a child of m_server until the listener is
            // destroyed.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new LanHttpConnection(socket, m_limits, m_handler, this);
        m_connections.append(connection);
        ++m_perPeer[key];
        connect(connection, &LanHttpConnection::finished, this,
            [this, connection] { connectionFinished(connection); });
    }
}

void LanHttpServer::connectionFinished(LanHttpConnection* connection)
{
    // A repeated finished signal stops here; counting it again would let the peer exceed its cap.
    if (!m_connections.removeOne(connection)) {
        return;
    }
    const QString key = connection->peerKey();
    if (--m_perPeer[key] <= 0) {
        m_perPeer.remove(key);
    }
    // Deleted later because the connection is still inside its own signal.
    connection->deleteLater();
}

void LanHttpServer::logRefusal(const QString& address)
{
    const qint64 now = Clock::current().monotonicMs();
    const auto it = m_refusalLogged.constFind(address);
    // After a line logged at 0 ms, a refusal at 59,999 ms is silent and one at 60,000 ms is logged
    // again. Silent refusals do not move the stored time.
    if (it != m_refusalLogged.constEnd() && now - *it < kRefusalLogIntervalMs) {
        return;
    }
    // Only entries past the interval are swept out; forgetting a fresh one would let its address
    // be logged again too early.
    if (m_refusalLogged.size() >= kRefusalMemory) {
        m_refusalLogged.removeIf(
            [now](const auto& entry) { return now - entry.value() >= kRefusalLogIntervalMs; });
    }
    m_refusalLogged.insert(address, now);
    qWarning().noquote() << u"LAN connection refused from "_s + address;
}

} // namespace zavod
