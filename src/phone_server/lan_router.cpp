/*
 * Picks the handler for a phone API request by method and path, and runs it. LanRoute splits its
 * pattern once and tests a request segment by segment; LanRouter walks its routes in order and
 * remembers whether the path fitted under another method. dispatch turns that into a handler run,
 * a 405 reply, or false, which leaves the answer to the caller.
 */
#include "phone_server/lan_router.h"

#include "phone_server/lan_api.h"
#include "phone_server/lan_http_request.h"

#include <QStringDecoder>

namespace zavod {

using namespace Qt::StringLiterals;

LanRoute::LanRoute(QString method, const QString& pattern, LanHandler handler)
    : method(std::move(method))
    , segments(pattern.split(u'/', Qt::SkipEmptyParts))
    , handler(std::move(handler))
{
}

std::optional<QHash<QString, QString>> LanRoute::matchPath(const QList<QByteArray>& request) const
{
    if (request.size() != segments.size()) {
        return std::nullopt;
    }
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString& pattern = segments[i];
        if (!pattern.startsWith(u':')) {
            // The request side is still percent-encoded here, so "t%61bles" does not match the
            // literal "tables".
            if (pattern.toUtf8() != request[i]) {
                return std::nullopt;
            }
            continue;
        }
        const std::optional<QByteArray> decoded = percentDecode(request[i], false);
        if (!decoded) {
            return std::nullopt;
        }
        // Stateless makes a character cut off at the end count as an error instead of waiting for
        // more input. Decoding happens when the result becomes a QString, so hasError() must be
        // asked after that.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(*decoded);
        if (utf8.hasError()) {
            return std::nullopt;
        }
        params.insert(pattern.mid(1), text);
    }
    return params;
}

LanRouter::Match LanRouter::match(const QString& method, const QList<QByteArray>& segments) const
{
    Match result;
    for (const LanRoute& route : m_routes) {
        if (!route.handler) {
            continue;
        }
        std::optional<QHash<QString, QString>> params = route.matchPath(segments);
        if (!params) {
            continue;
        }
        if (route.method == method) {
            // Points into m_routes, so the match is good only while the table is unchanged.
            result.route = &route;
            result.params = std::move(*params);
            return result;
        }
        // The search goes on: with GET and then POST on one path, a POST request sets this at the
        // first route and is still taken by the second.
        result.otherMethod = true;
    }
    return result;
}

QCoro::Task<bool> LanRouter::dispatch(std::shared_ptr<LanHttpRequest> request, Runner run) const
{
    Match found = match(request->method(), request->pathSegments());
    if (found.route) {
        auto apiRequest = std::make_shared<LanApiRequest>();
        apiRequest->http = request;
        apiRequest->params = std::move(found.params);
        // A copy: the handler runs on while the table may be read by other requests.
        co_await run(apiRequest, found.route->handler);
        co_return true;
    }
    if (found.otherMethod) {
        sendLanError(*request, 405, u"BAD_REQUEST"_s, u"Method not allowed"_s);
        co_return true;
    }
    co_return false;
}

} // namespace zavod
