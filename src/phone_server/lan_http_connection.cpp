#include "phone_server/lan_http_connection.h"

#include "core/async.h"

#include <QMetaObject>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <algorithm>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Bytes taken off the socket beyond the current head: room for a whole body of the API's limit
// and some pipelined requests. Past it the socket's own buffer fills and TCP slows the peer.
constexpr qsizetype kReadAhead = qsizetype(96) * 1024;
// The socket's buffer inside Qt, so that a peer that sends without end meets TCP flow control.
constexpr qint64 kSocketReadBuffer = qint64(64) * 1024;
// Replies waiting to be taken by the peer before the next pipelined request is answered.
constexpr qint64 kOutputHighWater = qint64(64) * 1024;

QByteArray errorEnvelope(const char* code, const char* message)
{
    nlohmann::ordered_json body;
    body["error"] = {{"code", code}, {"message", message}};
    return QByteArray::fromStdString(body.dump());
}

} // namespace

QByteArray lanStatusReason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

LanHttpConnection::LanHttpConnection(
    QTcpSocket* socket, const LanHttpLimits& limits, Handler handler, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limits(limits)
    , m_handler(std::move(handler))
    , m_peerKey(socket->peerAddress().toString())
    , m_framer(limits.maxHeadBytes, limits.maxHeaderFields)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    // Replies go out whole in one write; waiting to merge them with more only adds latency.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_deadline.setSingleShot(true);
    m_stall.setSingleShot(true);
    connect(m_socket, &QTcpSocket::readyRead, this, &LanHttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &LanHttpConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &LanHttpConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &LanHttpConnection::finish);
    connect(&m_deadline, &QTimer::timeout, this, &LanHttpConnection::onDeadline);
    connect(&m_stall, &QTimer::timeout, this, &LanHttpConnection::abort);
    m_deadline.start(m_limits.idleTimeout);
    if (m_socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &LanHttpConnection::onReadyRead, Qt::QueuedConnection);
    }
}

LanHttpConnection::~LanHttpConnection()
{
    wakeBodyReader();
}

void LanHttpConnection::wakeBodyReader()
{
    // Queued: a body read resumed from inside a close or a destructor would run its handler on
    // a connection half taken down.
    if (m_current) {
        QMetaObject::invokeMethod(m_current.get(), &LanHttpRequest::progressed, Qt::QueuedConnection);
    }
}

void LanHttpConnection::abort()
{
    if (m_phase == Phase::done) {
        return;
    }
    if (m_phase == Phase::handedOver) {
        if (m_handedOver) {
            m_handedOver->abort();
        }
    } else {
        m_socket->abort();
    }
    finish();
}

QTcpSocket* LanHttpConnection::handOver(LanHttpRequest* request)
{
    if (request != m_current.get() || m_phase != Phase::handling || m_peeked == 0
        || m_framer.head().hasBody) {
        return nullptr;
    }
    m_phase = Phase::handedOver;
    m_deadline.stop();
    m_stall.stop();
    m_current.reset();
    m_peeked = 0;
    QTcpSocket* socket = m_socket;
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    m_socket = nullptr;
    m_handedOver = socket;
    connect(socket, &QTcpSocket::disconnected, this, &LanHttpConnection::finish);
    connect(socket, &QObject::destroyed, this, &LanHttpConnection::finish);
    return socket;
}

void LanHttpConnection::finish()
{
    if (m_phase == Phase::done) {
        return;
    }
    m_phase = Phase::done;
    m_deadline.stop();
    m_stall.stop();
    wakeBodyReader();
    Q_EMIT finished();
}

void LanHttpConnection::settlePeek()
{
    if (m_peeked > 0) {
        m_socket->skip(m_peeked);
        m_peeked = 0;
    }
}

void LanHttpConnection::fillBuffer()
{
    if (m_peeking) {
        // One byte past the head limit is enough to tell a head that is too large.
        const qint64 wanted = std::min<qint64>(m_limits.maxHeadBytes + 1, m_socket->bytesAvailable());
        if (wanted > m_peeked) {
            const QByteArray bytes = m_socket->peek(wanted);
            m_framer.append(QByteArrayView(bytes).sliced(m_peeked));
            m_peeked = bytes.size();
        }
        return;
    }
    settlePeek();
    const qint64 room = m_limits.maxHeadBytes + kReadAhead - m_framer.buffered();
    const qint64 available = m_socket->bytesAvailable();
    if (room > 0 && available > 0) {
        // What is there, not the room: a read of the room would allocate all of it every time.
        m_framer.append(m_socket->read(std::min(room, available)));
    }
}

void LanHttpConnection::onReadyRead()
{
    switch (m_phase) {
    case Phase::idle:
    case Phase::head:
        advanceHead();
        break;
    case Phase::handling:
        if (m_current) {
            Q_EMIT m_current->progressed();
        }
        break;
    case Phase::handedOver:
        break;
    case Phase::closing:
        // The peer still sends (the rest of a refused body): taken and dropped, so that the close
        // after the reply is not turned into a reset that could destroy the reply.
        m_socket->readAll();
        break;
    case Phase::done:
        break;
    }
}

void LanHttpConnection::advanceHead()
{
    if (m_phase != Phase::idle && m_phase != Phase::head) {
        return;
    }
    if (m_phase == Phase::idle && m_framer.buffered() == 0) {
        m_peeking = true;
    }
    fillBuffer();
    if (m_framer.buffered() == 0) {
        return;
    }
    if (m_phase == Phase::idle) {
        m_phase = Phase::head;
        m_deadline.start(m_limits.headTimeout);
    }
    switch (m_framer.parseHead()) {
    case LanHttpFramer::HeadStatus::needMore:
        return;
    case LanHttpFramer::HeadStatus::tooLarge:
        refuse(431, "Request header too large");
        return;
    case LanHttpFramer::HeadStatus::malformed:
        refuse(400, "Malformed request");
        return;
    case LanHttpFramer::HeadStatus::ready:
        startExchange();
        return;
    }
}

void LanHttpConnection::startExchange()
{
    const LanRequestHead& head = m_framer.head();
    m_phase = Phase::handling;
    m_peeking = false;
    m_continueSent = false;
    if (head.hasBody) {
        m_deadline.start(m_limits.bodyTimeout);
    } else {
        m_deadline.stop();
    }
    m_current = std::make_shared<LanHttpRequest>(
        this, head.method, head.target, head.headers, m_socket->peerAddress());
    runDetached(u"LanHttpConnection.handle"_s, runExchange(m_current));
}

QCoro::Task<> LanHttpConnection::runExchange(std::shared_ptr<LanHttpRequest> request)
{
    QPointer<LanHttpConnection> self(this);
    const Handler handler = m_handler;
    try {
        co_await handler(request);
    } catch (...) {
        // The handler's own errors are its business; the connection only needs to go on.
    }
    if (self) {
        self->exchangeDone(request.get());
    }
}

void LanHttpConnection::exchangeDone(LanHttpRequest* request)
{
    if (request != m_current.get() || m_phase != Phase::handling) {
        return;
    }
    if (!request->responded()) {
        // A handler that ended without a reply: nothing sensible can follow on this connection.
        m_closeAfterReply = true;
        writeReply(request, 500, {}, {});
    }
    m_current.reset();
    if (m_closeAfterReply) {
        closeGracefully();
        return;
    }
    settlePeek();
    m_framer.nextMessage();
    m_phase = Phase::idle;
    m_deadline.start(m_limits.idleTimeout);
    if (m_socket->bytesToWrite() > kOutputHighWater) {
        m_waitingForDrain = true;
        return;
    }
    // Queued: pipelined requests answered straight away would otherwise nest one call per request.
    QMetaObject::invokeMethod(this, &LanHttpConnection::advanceHead, Qt::QueuedConnection);
}

std::optional<LanBody> LanHttpConnection::pullBody(LanHttpRequest* request, qint64 limit)
{
    if (request != m_current.get() || m_phase != Phase::handling) {
        throw LanConnectionClosed();
    }
    const LanRequestHead& head = m_framer.head();
    const bool withinLimit = !head.contentLength || *head.contentLength <= static_cast<quint64>(limit);
    if (head.hasBody && head.expectContinue && withinLimit && !m_continueSent && !m_framer.messageDone()) {
        m_continueSent = true;
        write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    fillBuffer();
    std::optional<LanBody> body = m_framer.parseBody(limit);
    if (body) {
        if (body->status == LanBodyStatus::complete) {
            m_deadline.stop();
        }
        // The socket may hold more than the buffer took in before.
        fillBuffer();
    }
    return body;
}

bool LanHttpConnection::writeReply(
    LanHttpRequest* request, int status, const LanHttpHeaders& headers, const QByteArray& body)
{
    if (request != m_current.get() || m_phase != Phase::handling) {
        return false;
    }
    // Unread body bytes must never be parsed as the next request.
    if (!m_framer.head().keepAlive || !m_framer.messageDone()) {
        m_closeAfterReply = true;
    }
    QByteArray bytes;
    bytes.reserve(256 + body.size());
    bytes += "HTTP/1.1 " + QByteArray::number(status) + ' ' + lanStatusReason(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    if (m_closeAfterReply) {
        bytes += "connection: close\r\n";
    }
    bytes += "\r\n";
    bytes += body;
    write(bytes);
    return true;
}

void LanHttpConnection::refuse(int status, const char* message)
{
    m_peeking = false;
    settlePeek();
    m_deadline.stop();
    QByteArray bytes;
    const QByteArray body = errorEnvelope("BAD_REQUEST", message);
    bytes += "HTTP/1.1 " + QByteArray::number(status) + ' ' + lanStatusReason(status) + "\r\n";
    bytes += "content-type: application/json; charset=utf-8\r\ncache-control: no-store\r\n";
    bytes += "content-length: " + QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n";
    bytes += body;
    write(bytes);
    closeGracefully();
}

void LanHttpConnection::write(const QByteArray& bytes)
{
    m_socket->write(bytes);
    armStall();
}

void LanHttpConnection::armStall()
{
    if (m_socket->bytesToWrite() > 0) {
        if (!m_stall.isActive()) {
            m_stall.start(m_limits.writeStallTimeout);
        }
    } else {
        m_stall.stop();
    }
}

void LanHttpConnection::onBytesWritten()
{
    // Progress: the peer takes the reply, so its time starts again.
    m_stall.stop();
    armStall();
    if (m_phase == Phase::closing && !m_writeShut && m_socket->bytesToWrite() == 0) {
        shutdownWrite();
    }
    if (m_waitingForDrain && m_socket->bytesToWrite() <= kOutputHighWater) {
        m_waitingForDrain = false;
        QMetaObject::invokeMethod(this, &LanHttpConnection::advanceHead, Qt::QueuedConnection);
    }
}

void LanHttpConnection::closeGracefully()
{
    if (m_phase == Phase::done) {
        return;
    }
    m_phase = Phase::closing;
    m_peeking = false;
    settlePeek();
    m_deadline.stop();
    m_framer.nextMessage();
    if (m_socket->bytesToWrite() == 0) {
        shutdownWrite();
    }
    // Else the reply drains first (`onBytesWritten`), within the stall limit.
}

void LanHttpConnection::shutdownWrite()
{
    m_writeShut = true;
    m_socket->flush();
    // Half-close: the peer reads the reply to its end and hangs up; bytes it still sends are
    // dropped until then, so the close never resets a reply it has not read.
    ::shutdown(static_cast<int>(m_socket->socketDescriptor()),
#ifdef Q_OS_WIN
        SD_SEND
#else
        SHUT_WR
#endif
    );
    m_socket->readAll();
    m_deadline.start(m_limits.lingerTimeout);
}

void LanHttpConnection::onDeadline()
{
    if (m_phase == Phase::idle) {
        // A kept-alive connection that stayed quiet.
        closeGracefully();
        return;
    }
    // A head or body that did not arrive in time, or a peer that does not hang up after the last reply.
    abort();
}

} // namespace zavod
