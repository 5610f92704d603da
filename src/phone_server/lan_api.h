#pragma once

#include "phone_server/lan_router.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zavod {

class LanHttpRequest;
class LanServerService;

// The phone API: the route table, the reply language and the error mapping around every
// handler, and the readers of the request body. Made by the service at its first request.
class LanApi {
public:
    static constexpr qint64 kMaxBodyBytes = 65536;
    static constexpr int kRouteCount = 23;

    explicit LanApi(LanServerService& service);

    // Fills the route table on first use, then routes the request. False when no route took it.
    QCoro::Task<bool> dispatch(std::shared_ptr<LanHttpRequest> request);
    // Runs `handler` under the request's reply language; what it throws becomes an error reply.
    QCoro::Task<> runHandler(std::shared_ptr<LanApiRequest> request, LanHandler handler);
    // The error reply for `error`, thrown while serving `request`.
    static void handleErrors(LanApiRequest& request, std::exception_ptr error);

    // GET /api/v1/info: the server information.
    QCoro::Task<> info(std::shared_ptr<LanApiRequest> request);

    // The route table in order; routes whose handler is not built yet have none.
    const LanRouter& router();
    // Gives route `number` (1-based, in table order) a handler.
    void setRouteHandler(int number, LanHandler handler);

    // The body as a JSON object: {} when empty; 413 above the limit; 400 when it is not a JSON
    // object in UTF-8. Read once; later calls give the same map.
    static QCoro::Task<nlohmann::ordered_json> readJsonBody(std::shared_ptr<LanApiRequest> request);
    // A text field of `body`: nothing when missing, null or empty (after trimming when `trim`),
    // 400 badField when then `required`, and always for a value that is not a text.
    static std::optional<QString> readField(const nlohmann::ordered_json& body, const QString& name,
        bool required = false, bool trim = true, const std::optional<QString>& language = std::nullopt);
    // "ar" when the accept-language header, trimmed and lower-cased, begins with "ar"; else "en".
    static QString requestLanguage(const LanHttpRequest& request);
    // The remote address, or "unknown".
    static QString clientKey(const LanHttpRequest& request);

private:
    void fillRoutes();

    LanServerService& m_service;
    LanRouter m_router;
};

// The JSON reply: status, content-type application/json; charset=utf-8, cache-control no-store.
void sendLanJson(LanHttpRequest& request, int status, const nlohmann::ordered_json& value);
// {"error": {"code": code, "message": message}}
void sendLanError(LanHttpRequest& request, int status, const QString& code, const QString& message);

} // namespace zavod
