/*
 * Cuts a stream of bytes into HTTP requests with Beast's parser. `append` collects bytes in one
 * buffer, `parseHead` takes the head off its front, and `parseBody` then takes the body under the
 * caller's limit. Whatever is left belongs to the next request, so `nextMessage` replaces the
 * parser and the head but keeps the buffer. A parse failure sticks until then, because the place
 * where the next request would start is no longer known.
 */
#include "phone_server/lan_http_framer.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <limits>

namespace zavod {

namespace http = boost::beast::http;

// A Beast parser serves a single message, so `nextMessage` makes a new one of these each time.
struct LanHttpFramer::Parser {
    http::request_parser<http::string_body> parser;
};

namespace {

// Copies the text, since the view points into storage that goes away with the parser.
QByteArray bytesOf(boost::beast::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A target in absolute form ("http://till:8787/api/v1/info"), which servers must accept, as the
// path and query it names; any other target unchanged.
QByteArray originForm(const QByteArray& target)
{
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (target.size() >= scheme.size()
            && target.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0) {
            const qsizetype path = target.indexOf('/', scheme.size());
            const qsizetype query = target.indexOf('?', scheme.size());
            if (path >= 0 && (query < 0 || path < query)) {
                return target.mid(path);
            }
            return query >= 0 ? "/" + target.mid(query) : QByteArray("/");
        }
    }
    return target;
}

} // namespace

LanHttpFramer::LanHttpFramer(int maxHeadBytes, int maxHeaderFields)
    : m_maxHeadBytes(maxHeadBytes)
    , m_maxHeaderFields(maxHeaderFields)
{
    nextMessage();
}

LanHttpFramer::~LanHttpFramer() = default;

void LanHttpFramer::append(QByteArrayView bytes)
{
    m_buffer.append(bytes.data(), bytes.size());
}

void LanHttpFramer::nextMessage()
{
    m_parser = std::make_unique<Parser>();
    http::request_parser<http::string_body>& p = m_parser->parser;
    // Not eager: `put` stops at the end of the head, so body bytes stay in the buffer until
    // `parseBody` is called with its limit.
    p.eager(false);
    p.header_limit(static_cast<std::uint32_t>(m_maxHeadBytes));
    // The body's limit is the reader's, applied when the handler asks for the body: a gate that
    // refuses the request must come before any complaint about its size. (An empty limit would
    // refuse every declared length: the parser compares the length with the optional itself.)
    p.body_limit(std::numeric_limits<std::uint64_t>::max());
    m_head = LanRequestHead();
    m_headDone = false;
    m_failed = false;
}

LanHttpFramer::HeadStatus LanHttpFramer::parseHead()
{
    if (m_failed) {
        return HeadStatus::malformed;
    }
    // A repeated call must not reach `put` again, which would take body bytes as they come.
    if (m_headDone) {
        return HeadStatus::ready;
    }
    if (m_buffer.isEmpty()) {
        return HeadStatus::needMore;
    }
    http::request_parser<http::string_body>& p = m_parser->parser;
    boost::beast::error_code ec;
    const std::size_t used
        = p.put(boost::asio::buffer(m_buffer.constData(), static_cast<std::size_t>(m_buffer.size())), ec);
    if (ec == http::error::need_more) {
        // Measured only while the head is unfinished: behind a finished head the buffer may also
        // hold a body or pipelined requests, which do not count against this limit.
        if (m_buffer.size() > m_maxHeadBytes) {
            m_failed = true;
            return HeadStatus::tooLarge;
        }
        return HeadStatus::needMore;
    }
    if (ec) {
        m_failed = true;
        return ec == http::error::header_limit ? HeadStatus::tooLarge : HeadStatus::malformed;
    }
    m_buffer.remove(0, static_cast<qsizetype>(used));
    if (!p.is_header_done()) {
        return HeadStatus::needMore;
    }
    const auto& message = p.get();
    LanRequestHead head;
    head.method = QString::fromLatin1(bytesOf(message.method_string()));
    head.target = bytesOf(message.target());
    int fields = 0;
    for (const auto& field : message) {
        // With a limit of 3, the third field passes and the fourth refuses the request; a repeated
        // name counts each time.
        if (++fields > m_maxHeaderFields) {
            m_failed = true;
            return HeadStatus::tooLarge;
        }
        head.headers.append({bytesOf(field.name_string()), bytesOf(field.value()).trimmed()});
    }
    const auto encoding = message.find(http::field::transfer_encoding);
    if (encoding != message.end() && !boost::beast::iequals(encoding->value(), "chunked")) {
        // The parser takes "gzip, chunked" or "gzip" as well; the phones send neither, and a
        // coding we cannot undo would leave the body's end unknown.
        m_failed = true;
        return HeadStatus::malformed;
    }
    head.target = originForm(head.target);
    // Checked after the absolute form is reduced, so what fails here is a target such as "*" or
    // "till:8787".
    if (head.target.isEmpty() || head.target.front() != '/') {
        m_failed = true;
        return HeadStatus::malformed;
    }
    head.keepAlive = message.keep_alive();
    const auto expect = message.find(http::field::expect);
    head.expectContinue = expect != message.end() && boost::beast::iequals(expect->value(), "100-continue");
    if (const auto length = p.content_length()) {
        head.contentLength = *length;
    }
    // The parser is already done after the head when no body was announced or its length is 0; a
    // chunked request counts as having one even if it turns out empty.
    head.hasBody = !p.is_done();
    m_head = std::move(head);
    m_headDone = true;
    return HeadStatus::ready;
}

std::optional<LanBody> LanHttpFramer::parseBody(qint64 limit)
{
    if (!m_headDone || m_failed) {
        return LanBody{LanBodyStatus::malformed, {}};
    }
    http::request_parser<http::string_body>& p = m_parser->parser;
    // Refused on the declared length alone, before any body byte is taken; a length equal to the
    // limit passes. `messageDone` stays false, so the connection closes after its reply.
    if (m_head.contentLength && *m_head.contentLength > static_cast<quint64>(limit)) {
        return LanBody{LanBodyStatus::tooLarge, {}};
    }
    // What is left of the limit, as the parser counts down what it has taken.
    const quint64 taken = p.get().body().size();
    p.body_limit(static_cast<std::uint64_t>(limit) > taken ? static_cast<std::uint64_t>(limit) - taken : 0);
    // Without eager parsing one `put` may handle just one piece, such as a chunk's header, so a
    // chunked body needs several rounds.
    while (!p.is_done() && !m_buffer.isEmpty()) {
        boost::beast::error_code ec;
        const std::size_t used
            = p.put(boost::asio::buffer(m_buffer.constData(), static_cast<std::size_t>(m_buffer.size())), ec);
        // Taken off before the error is looked at, so that no byte is fed twice; an unfinished
        // piece stays for the next call.
        m_buffer.remove(0, static_cast<qsizetype>(used));
        if (ec == http::error::need_more) {
            break;
        }
        if (ec == http::error::body_limit) {
            m_failed = true;
            return LanBody{LanBodyStatus::tooLarge, {}};
        }
        if (ec) {
            m_failed = true;
            return LanBody{LanBodyStatus::malformed, {}};
        }
        if (used == 0) {
            break;
        }
    }
    // Not an error: the caller appends more bytes and calls again, and the parser keeps the part
    // it has.
    if (!p.is_done()) {
        return std::nullopt;
    }
    const std::string& body = p.get().body();
    return LanBody{LanBodyStatus::complete, QByteArray(body.data(), static_cast<qsizetype>(body.size()))};
}

bool LanHttpFramer::messageDone() const
{
    // True as soon as the head is ready when there is no body; after a failure it stays false,
    // which keeps the connection from being reused.
    return m_headDone && !m_failed && m_parser->parser.is_done();
}

} // namespace zavod
