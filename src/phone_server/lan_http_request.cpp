/*
 * Answers a handler's questions about one request and carries its reply back to the connection.
 * The lookups cut path and query out of the stored target anew on each call, and only query keys
 * and values are percent-decoded. Replying, reading the body and taking the socket first require
 * connectionOpen(), and m_responded lets at most one reply or handover go through.
 */
#include "phone_server/lan_http_request.h"

#include "phone_server/lan_http_connection.h"

#include <qcoro/qcorosignal.h>

namespace zavod {

LanConnectionClosed::LanConnectionClosed()
    : std::runtime_error("The connection is closed")
{
}

std::optional<QByteArray> percentDecode(QByteArrayView text, bool plusIsBlank)
{
    QByteArray out;
    out.reserve(text.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it
            // before the reads below could run past the end.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hex(text[i + 1]);
            const int low = hex(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // "%41" gives 4 * 16 + 1 = 65, "A". The extra step of 2 skips the digits, the loop's
            // own step the "%".
            out.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    return out;
}

LanHttpRequest::LanHttpRequest(LanHttpConnection* connection, QString method, QByteArray target,
    LanHttpHeaders headers, const QHostAddress& peer)
    : m_connection(connection)
    , m_method(std::move(method))
    , m_target(std::move(target))
    , m_headers(std::move(headers))
    , m_peer(peer)
{
}

QByteArray LanHttpRequest::rawPath() const
{
    const qsizetype query = m_target.indexOf('?');
    return query < 0 ? m_target : m_target.left(query);
}

QString LanHttpRequest::logPath() const
{
    return QString::fromUtf8(rawPath());
}

QList<QByteArray> LanHttpRequest::pathSegments() const
{
    QList<QByteArray> segments;
    // "/api//v1/" splits into five parts, three of them empty, and leaves "api" and "v1". As
    // nothing is decoded, a "%2F" stays inside its segment.
    for (const QByteArray& segment : rawPath().split('/')) {
        if (!segment.isEmpty()) {
            segments.append(segment);
        }
    }
    return segments;
}

std::optional<QString> LanHttpRequest::queryValue(const QString& name) const
{
    const qsizetype start = m_target.indexOf('?');
    if (start < 0) {
        return std::nullopt;
    }
    const QByteArray query = m_target.mid(start + 1);
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const std::optional<QByteArray> key = percentDecode(equals < 0 ? pair : pair.left(equals), true);
        // A key with a broken escape is passed over like a foreign one. A broken value under the
        // right key ends the search with nothing, even if a later pair of that name is well
        // formed.
        if (!key || QString::fromUtf8(*key) != name) {
            continue;
        }
        // "?flag" and "?flag=" both give an empty text, which differs from the nothing returned
        // for an absent key.
        const std::optional<QByteArray> value
            = percentDecode(equals < 0 ? QByteArray() : pair.mid(equals + 1), true);
        return value ? std::optional<QString>(QString::fromUtf8(*value)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> LanHttpRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

bool LanHttpRequest::connectionOpen() const
{
    // A handler may keep its request after the connection has moved on; comparing with m_current
    // keeps a late reply from landing in another request's exchange.
    return !m_connection.isNull() && m_connection->m_phase == LanHttpConnection::Phase::handling
        && m_connection->m_current.get() == this;
}

QTcpSocket* LanHttpRequest::takeSocket()
{
    if (m_responded || !connectionOpen()) {
        return nullptr;
    }
    QTcpSocket* socket = m_connection->handOver(this);
    // Set only on success, so a request whose socket could not be taken can still be answered with
    // respond().
    if (socket) {
        m_responded = true;
    }
    return socket;
}

QCoro::Task<LanBody> LanHttpRequest::readBody(qint64 limit)
{
    // The first outcome is kept, tooLarge and malformed included; a later call gets it again
    // whatever its limit.
    if (m_body) {
        co_return *m_body;
    }
    for (;;) {
        if (!connectionOpen()) {
            throw LanConnectionClosed();
        }
        std::optional<LanBody> body = m_connection->pullBody(this, limit);
        if (body) {
            m_body = body;
            co_return *body;
        }
        co_await qCoro(this, &LanHttpRequest::progressed);
    }
}

bool LanHttpRequest::respond(int status, const LanHttpHeaders& headers, const QByteArray& body)
{
    if (m_responded || !connectionOpen()) {
        return false;
    }
    // Set before the write, so a nested call is refused and a failed write is not tried again.
    m_responded = true;
    return m_connection->writeReply(this, status, headers, body);
}

} // namespace zavod
