#pragma once

#include "phone_server/lan_http_framer.h"
#include "phone_server/lan_http_limits.h"
#include "phone_server/lan_http_request.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace zavod {

// One accepted phone connection: reads HTTP/1.1 requests off the socket within the limits,
// hands each to the handler and writes its reply, one request at a time in arrival order
// (pipelined requests wait in the buffer), keeps the connection alive between requests and
// closes it at the first limit passed. Owns the socket. UI thread.
class LanHttpConnection : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<>(std::shared_ptr<LanHttpRequest>)>;

    LanHttpConnection(
        QTcpSocket* socket, const LanHttpLimits& limits, Handler handler, QObject* parent = nullptr);
    ~LanHttpConnection() override;

    QString peerKey() const { return m_peerKey; }
    // Drops the connection at once; `finished` follows.
    void abort();
    // Gives up the socket of `request` with the request's head still unread on it, for a
    // protocol that reads the head itself (the WebSocket upgrade). The connection reads and
    // writes nothing more, but stays open (and counted by its server) until the socket
    // disconnects or is deleted. Null when the head did not come straight off the socket (it
    // followed another request in the same packet), when it has a body, or when the request
    // is not the one being served.
    QTcpSocket* handOver(LanHttpRequest* request);

Q_SIGNALS:
    // The socket is closed; the owner deletes the connection.
    void finished();

private:
    friend class LanHttpRequest;
    enum class Phase { idle, head, handling, closing, handedOver, done };

    void onReadyRead();
    void onBytesWritten();
    void onDeadline();
    void fillBuffer();
    // Takes the peeked head off the socket, once it is certain that nobody else will read it.
    void settlePeek();
    void armStall();
    void advanceHead();
    void startExchange();
    QCoro::Task<> runExchange(std::shared_ptr<LanHttpRequest> request);
    void exchangeDone(LanHttpRequest* request);
    // For the request's body read: the body when it is complete (or refused), nothing while
    // more bytes are needed.
    std::optional<LanBody> pullBody(LanHttpRequest* request, qint64 limit);
    bool writeReply(
        LanHttpRequest* request, int status, const LanHttpHeaders& headers, const QByteArray& body);
    void refuse(int status, const char* message);
    void write(const QByteArray& bytes);
    void closeGracefully();
    void shutdownWrite();
    void finish();
    void wakeBodyReader();

    QTcpSocket* m_socket;
    // The socket after `handOver`, which no longer belongs to the connection.
    QPointer<QTcpSocket> m_handedOver;
    LanHttpLimits m_limits;
    Handler m_handler;
    QString m_peerKey;
    LanHttpFramer m_framer;
    Phase m_phase = Phase::idle;
    QTimer m_deadline;
    QTimer m_stall;
    std::shared_ptr<LanHttpRequest> m_current;
    bool m_closeAfterReply = false;
    bool m_continueSent = false;
    bool m_waitingForDrain = false;
    bool m_writeShut = false;
    // A head that starts on the socket is peeked, not read, so that it is still there for a
    // `handOver`; the bytes peeked so far, also given to the framer.
    bool m_peeking = false;
    qint64 m_peeked = 0;
};

// The reason phrase of a status ("Not Found").
QByteArray lanStatusReason(int status);

} // namespace zavod
