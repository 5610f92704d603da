#pragma once

#include "phone_server/lan_http_connection.h"
#include "phone_server/lan_http_limits.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace zavod {

// The phone listener: accepts connections from peers on the local network only, within the
// connection caps, and runs each as a `LanHttpConnection` that hands its requests to the
// handler. UI thread.
class LanHttpServer : public QObject {
    Q_OBJECT
public:
    LanHttpServer(LanHttpLimits limits, LanHttpConnection::Handler handler, QObject* parent = nullptr);
    ~LanHttpServer() override;

    // False with the system's message in `error` when the address cannot be bound.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 serverPort() const { return m_server.serverPort(); }
    bool isListening() const { return m_server.isListening(); }
    // Stops accepting and drops every open connection.
    void close();
    int connectionCount() const { return static_cast<int>(m_connections.size()); }

Q_SIGNALS:
    // The listener's own failure (accepting), already logged.
    void failed(const QString& error);

private:
    void acceptPending();
    void logRefusal(const QString& address);
    void connectionFinished(LanHttpConnection* connection);

    QTcpServer m_server;
    LanHttpLimits m_limits;
    LanHttpConnection::Handler m_handler;
    QList<LanHttpConnection*> m_connections;
    QHash<QString, int> m_perPeer;
    // When each refused address was last logged (monotonic ms).
    QHash<QString, qint64> m_refusalLogged;
};

} // namespace zavod
