#pragma once

#include "phone_server/lan_http_request.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zavod {

// The head of one request as the framer read it.
struct LanRequestHead {
    QString method;
    QByteArray target;
    LanHttpHeaders headers;
    bool keepAlive = true;
    bool expectContinue = false;
    std::optional<quint64> contentLength;
    // False when the head is the whole message.
    bool hasBody = false;
};

// Cuts HTTP/1.1 requests out of the bytes a connection receives, with the head limits applied
// before anything else: the head is parsed whole, the body only on request and within the
// caller's limit, so unread body bytes are never taken for the next request. No sockets, so
// that it can be fed anything.
class LanHttpFramer {
public:
    enum class HeadStatus { needMore, ready, tooLarge, malformed };

    LanHttpFramer(int maxHeadBytes, int maxHeaderFields);
    ~LanHttpFramer();
    LanHttpFramer(const LanHttpFramer&) = delete;
    LanHttpFramer& operator=(const LanHttpFramer&) = delete;

    void append(QByteArrayView bytes);
    qsizetype buffered() const { return m_buffer.size(); }

    // Reads the head of the current message from the buffer. After `ready`, `head` holds it.
    HeadStatus parseHead();
    const LanRequestHead& head() const { return m_head; }

    // Reads the current message's body from the buffer: the body once complete, tooLarge when
    // more than `limit` bytes are declared or arrive, malformed for a broken chunked coding,
    // nothing while more bytes are needed.
    std::optional<LanBody> parseBody(qint64 limit);
    // The current message was read to its end (head and body).
    bool messageDone() const;
    // Starts on the next message; the bytes already buffered stay for it.
    void nextMessage();

private:
    struct Parser;
    int m_maxHeadBytes;
    int m_maxHeaderFields;
    std::unique_ptr<Parser> m_parser;
    QByteArray m_buffer;
    LanRequestHead m_head;
    bool m_headDone = false;
    bool m_failed = false;
};

} // namespace zavod
