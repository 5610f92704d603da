#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <utility>

class QTcpSocket;

namespace zavod {

class LanHttpConnection;

// The connection of a request went away (the peer hung up, a deadline passed, the server
// stopped) while its handler still worked on it.
class LanConnectionClosed : public std::runtime_error {
public:
    LanConnectionClosed();
};

using LanHttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

enum class LanBodyStatus { complete, tooLarge, malformed };

struct LanBody {
    LanBodyStatus status = LanBodyStatus::complete;
    QByteArray bytes;
};

// One HTTP request on its connection, handed to the handler that answers it. The body stays on
// the socket until the handler asks for it. Shared between the connection and the handler; once
// the connection is gone, replies go nowhere and body reads throw `LanConnectionClosed`. UI thread.
class LanHttpRequest : public QObject {
    Q_OBJECT
public:
    LanHttpRequest(LanHttpConnection* connection, QString method, QByteArray target, LanHttpHeaders headers,
        const QHostAddress& peer);

    // As sent, upper case for the usual methods ("GET", "POST").
    const QString& method() const { return m_method; }
    // The request target as sent, with its query.
    const QByteArray& target() const { return m_target; }
    // The target without its query, undecoded.
    QByteArray rawPath() const;
    // The path for log lines: no query, since it may carry a token.
    QString logPath() const;
    // The path's segments, undecoded, empty ones dropped.
    QList<QByteArray> pathSegments() const;
    // The first query parameter of that name, percent-decoded with "+" read as a blank.
    std::optional<QString> queryValue(const QString& name) const;
    // The first header of that name (any letter case), its value trimmed.
    std::optional<QByteArray> header(QByteArrayView name) const;
    const LanHttpHeaders& headers() const { return m_headers; }
    // The remote address; null when the connection has none.
    const QHostAddress& peerAddress() const { return m_peer; }

    // The whole body, read at most `limit` bytes: tooLarge without reading when the declared
    // length is above it, or as soon as more arrive. Throws `LanConnectionClosed`.
    QCoro::Task<LanBody> readBody(qint64 limit);

    // Writes the reply: status, the given headers, then content-length and the body. A second
    // reply is ignored. False when nothing was written (answered before, or the connection is gone).
    bool respond(int status, const LanHttpHeaders& headers, const QByteArray& body);
    bool responded() const { return m_responded; }
    bool connectionOpen() const;
    // The connection's socket with this request's head still unread on it, for the WebSocket
    // upgrade (`LanHttpConnection::handOver`); the request counts as answered. Null when the
    // connection cannot give it up.
    QTcpSocket* takeSocket();

Q_SIGNALS:
    // Body bytes arrived or the connection ended: a waiting body read looks again.
    void progressed();

private:
    friend class LanHttpConnection;

    QPointer<LanHttpConnection> m_connection;
    QString m_method;
    QByteArray m_target;
    LanHttpHeaders m_headers;
    QHostAddress m_peer;
    std::optional<LanBody> m_body;
    bool m_responded = false;
};

// "%41" → "A". Nothing for a malformed escape; `plusIsBlank` reads "+" as a blank.
std::optional<QByteArray> percentDecode(QByteArrayView text, bool plusIsBlank);

} // namespace zavod
