#include "phone_server/lan_api.h"

#include "cafe/order_errors.h"
#include "core/errors.h"
#include "core/stack_trace.h"
#include "core/translations.h"
#include "phone_server/lan_http_exception.h"
#include "phone_server/lan_http_request.h"
#include "phone_server/lan_server_service.h"

#include <QDebug>
#include <QStringDecoder>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Deeper bodies than any phone sends are refused before the parser recurses into them.
constexpr int kMaxJsonDepth = 64;

bool nestingWithin(const QByteArray& bytes, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

LanHttpException notAnObject()
{
    return {400, u"BAD_REQUEST"_s, u"The request body must be a JSON object"_s};
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LanHttpException& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

} // namespace

void sendLanJson(LanHttpRequest& request, int status, const Json& value)
{
    request.respond(status,
        {{"content-type", "application/json; charset=utf-8"}, {"cache-control", "no-store"}},
        QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void sendLanError(LanHttpRequest& request, int status, const QString& code, const QString& message)
{
    Json body;
    body["error"] = {{"code", code.toStdString()}, {"message", message.toStdString()}};
    sendLanJson(request, status, body);
}

LanApi::LanApi(LanServerService& service)
    : m_service(service)
{
}

void LanApi::fillRoutes()
{
    if (!m_router.isEmpty()) {
        return;
    }
    const auto route = [this](QStringView method, QStringView path, LanHandler handler = {}) {
        m_router.add(LanRoute(method.toString(), path.toString(), std::move(handler)));
    };
    route(u"GET", u"/api/v1/info", [this](std::shared_ptr<LanApiRequest> r) { return info(std::move(r)); });
    route(u"POST", u"/api/v1/auth/waiter/login");
    route(u"POST", u"/api/v1/auth/waiter/pin");
    route(u"POST", u"/api/v1/auth/device/pair");
    route(u"POST", u"/api/v1/auth/logout");
    route(u"GET", u"/api/v1/me");
    route(u"GET", u"/api/v1/menu/categories");
    route(u"GET", u"/api/v1/menu/products");
    route(u"GET", u"/api/v1/menu/products/:id/options");
    route(u"GET", u"/api/v1/menu/products/:id/image");
    route(u"GET", u"/api/v1/tables");
    route(u"POST", u"/api/v1/tables/:id/open");
    route(u"GET", u"/api/v1/orders/:id");
    route(u"PATCH", u"/api/v1/orders/:id");
    route(u"POST", u"/api/v1/orders/:id/items");
    route(u"PATCH", u"/api/v1/orders/:id/items/:itemId");
    route(u"DELETE", u"/api/v1/orders/:id/items/:itemId");
    route(u"POST", u"/api/v1/orders/:id/request-bill");
    route(u"POST", u"/api/v1/orders/:id/transfer");
    route(u"POST", u"/api/v1/orders/:id/assign-me");
    route(u"POST", u"/api/v1/orders/:id/cancel");
    route(u"POST", u"/api/v1/calls");
    route(u"GET", u"/api/v1/calls");
}

const LanRouter& LanApi::router()
{
    fillRoutes();
    return m_router;
}

void LanApi::setRouteHandler(int number, LanHandler handler)
{
    fillRoutes();
    m_router.routes()[number - 1].handler = std::move(handler);
}

QCoro::Task<bool> LanApi::dispatch(std::shared_ptr<LanHttpRequest> request)
{
    fillRoutes();
    co_return co_await m_router.dispatch(
        std::move(request), [this](std::shared_ptr<LanApiRequest> r, LanHandler h) {
            return runHandler(std::move(r), std::move(h));
        });
}

QCoro::Task<> LanApi::runHandler(std::shared_ptr<LanApiRequest> request, LanHandler handler)
{
    request->language = requestLanguage(*request->http);
    std::exception_ptr failure;
    try {
        co_await handler(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        handleErrors(*request, failure);
    }
}

void LanApi::handleErrors(LanApiRequest& request, std::exception_ptr error)
{
    LanHttpRequest& http = *request.http;
    try {
        std::rethrow_exception(error);
    } catch (const LanConnectionClosed&) {
        // Nobody is left to answer.
    } catch (const LanHttpException& e) {
        sendLanError(http, e.status(), e.code(), e.message());
    } catch (const TableOccupiedException& e) {
        sendLanError(http, 409, u"TABLE_OCCUPIED"_s, e.message());
    } catch (const OrderClosedException& e) {
        sendLanError(http, 409, u"ORDER_CLOSED"_s, e.message());
    } catch (const ConflictException& e) {
        sendLanError(http, 409, u"CONFLICT"_s, e.message());
    } catch (const NotFoundException& e) {
        sendLanError(http, 404, u"NOT_FOUND"_s, e.message());
    } catch (const PermissionDeniedException& e) {
        sendLanError(http, 403, u"FORBIDDEN"_s, e.message());
    } catch (const AuthException& e) {
        sendLanError(http, 401, u"UNAUTHORIZED"_s, e.message());
    } catch (const AppException& e) {
        sendLanError(http, 422, u"VALIDATION"_s, e.message());
    } catch (...) {
        qWarning().noquote() << u"LAN API "_s + http.method() + u" "_s + http.logPath() + u" failed: "_s
                + describe(std::current_exception()) + u"\n"_s + stackTrace();
        sendLanError(http, 500, u"SERVER_ERROR"_s,
            trWithFallback(
                u"lan.error.server"_s, u"Something went wrong on the POS."_s, {}, request.language));
    }
}

QCoro::Task<> LanApi::info(std::shared_ptr<LanApiRequest> request)
{
    sendLanJson(*request->http, 200, m_service.buildServerInfo());
    co_return;
}

QCoro::Task<Json> LanApi::readJsonBody(std::shared_ptr<LanApiRequest> request)
{
    if (request->body) {
        co_return *request->body;
    }
    const LanBody body = co_await request->http->readBody(kMaxBodyBytes);
    if (body.status == LanBodyStatus::tooLarge) {
        throw LanHttpException(413, u"BAD_REQUEST"_s, u"Request body too large"_s);
    }
    if (body.status == LanBodyStatus::malformed) {
        throw LanHttpException(400, u"BAD_REQUEST"_s, u"Malformed request"_s);
    }
    Json parsed = Json::object();
    if (!body.bytes.isEmpty()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)utf8(body.bytes);
        if (utf8.hasError() || !nestingWithin(body.bytes, kMaxJsonDepth)) {
            throw notAnObject();
        }
        parsed = Json::parse(body.bytes.begin(), body.bytes.end(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            throw notAnObject();
        }
    }
    request->body = parsed;
    co_return parsed;
}

std::optional<QString> LanApi::readField(
    const Json& body, const QString& name, bool required, bool trim, const std::optional<QString>& language)
{
    const auto it = body.find(name.toStdString());
    if (it == body.end() || it->is_null()) {
        if (required) {
            throw LanHttpException::badField(name, language);
        }
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw LanHttpException::badField(name, language);
    }
    QString text = QString::fromStdString(it->get<std::string>());
    if (trim) {
        text = text.trimmed();
    }
    if (text.isEmpty()) {
        if (required) {
            throw LanHttpException::badField(name, language);
        }
        return std::nullopt;
    }
    return text;
}

QString LanApi::requestLanguage(const LanHttpRequest& request)
{
    const std::optional<QByteArray> header = request.header("accept-language");
    if (header && header->trimmed().toLower().startsWith("ar")) {
        return u"ar"_s;
    }
    return u"en"_s;
}

QString LanApi::clientKey(const LanHttpRequest& request)
{
    return request.peerAddress().isNull() ? u"unknown"_s : request.peerAddress().toString();
}

} // namespace zavod
