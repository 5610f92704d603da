#pragma once

#include "cafe/lan_session_repository.h"
#include "cafe/waiter_permission.h"
#include "cafe/waiter_repository.h"
#include "phone_server/lan_principal.h"
#include "phone_server/lan_router.h"
#include "phone_server/rate_limiter.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zavod {

class LanHttpRequest;
class LanMenuApi;
class LanOrderApi;
class LanServerService;

// The phone API: the route table, the reply language and the error mapping around every
// handler, the readers of the request body, and the phones' sign-in and sessions. Made by the
// service at its first request. UI thread.
class LanApi {
public:
    static constexpr qint64 kMaxBodyBytes = 65536;
    static constexpr int kRouteCount = 23;
    // Live attempts over all addresses: password sign-in and pairing share one limiter, PIN
    // sign-in has its own.
    static constexpr int kPasswordAttemptCap = 50;
    static constexpr int kPinAttemptCap = 20;
    // A session's last_seen_at is written at most this often.
    static constexpr qint64 kTouchIntervalMs = 60'000;

    explicit LanApi(LanServerService& service);
    ~LanApi();
    LanApi(const LanApi&) = delete;
    LanApi& operator=(const LanApi&) = delete;

    // Fills the route table on first use, then routes the request. False when no route took it.
    QCoro::Task<bool> dispatch(std::shared_ptr<LanHttpRequest> request);
    // Runs `handler` under the request's reply language; what it throws becomes an error reply.
    QCoro::Task<> runHandler(std::shared_ptr<LanApiRequest> request, LanHandler handler);
    // The error reply for `error`, thrown while serving `request`.
    static void handleErrors(LanApiRequest& request, std::exception_ptr error);

    // GET /api/v1/info: the server information.
    QCoro::Task<> info(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/auth/waiter/login {"username", "password", "deviceId"?, "deviceName"?}
    QCoro::Task<> loginWithPassword(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/auth/waiter/pin {"pin", "deviceId"?, "deviceName"?}
    QCoro::Task<> loginWithPin(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/auth/device/pair {"code", "deviceId"?, "deviceName"?}: a caller-ID phone.
    QCoro::Task<> pairDevice(std::shared_ptr<LanApiRequest> request);
    // POST /api/v1/auth/logout: the session of the token ends.
    QCoro::Task<> logout(std::shared_ptr<LanApiRequest> request);
    // GET /api/v1/me
    QCoro::Task<> me(std::shared_ptr<LanApiRequest> request);

    // --- sessions, for every handler that needs a signed-in phone ---
    // The token of the "authorization" header: "bearer " in any letter case, then the rest
    // trimmed; nothing when that is empty or the header is anything else.
    static std::optional<QString> bearerToken(const LanHttpRequest& request);
    // The principal of an active session, with its waiter when that is still active; notes the
    // use (`touchSession`). Nothing otherwise.
    QCoro::Task<std::optional<LanPrincipal>> authenticate(std::optional<QString> token);
    // The principal of the request's token, else 401 UNAUTHORIZED "Please sign in again.".
    QCoro::Task<LanPrincipal> requirePrincipal(std::shared_ptr<LanApiRequest> request);
    // `requirePrincipal` for the routes of waiter phones: a caller session gets 403 FORBIDDEN.
    QCoro::Task<LanPrincipal> requireWaiter(std::shared_ptr<LanApiRequest> request);
    // `requirePrincipal` for the routes of caller-ID phones: a waiter session gets 403 FORBIDDEN.
    QCoro::Task<LanPrincipal> requireCaller(std::shared_ptr<LanApiRequest> request);
    // Writes last_seen_at unless this run wrote it for the session less than a minute ago; not
    // awaited, and a failure is only logged.
    void touchSession(const QString& sessionId);
    // 403 FORBIDDEN when the waiter lacks the permission.
    static void requireWaiterPermission(const Waiter& waiter, WaiterPermission permission,
        const std::optional<QString>& language = std::nullopt);
    // {"id", "username", "fullName", "permissions"} with the permissions in their fixed order.
    static nlohmann::ordered_json meJson(const Waiter& waiter);

    // The waiter whose password this is, active or not; one bcrypt check off the UI thread
    // whether or not the name exists.
    QCoro::Task<std::optional<Waiter>> verifyWaiterPassword(QString username, QString password) const;

    RateLimiter& passwordLimiter() { return m_passwordLimiter; }
    RateLimiter& pinLimiter() { return m_pinLimiter; }
    const LanSessionRepository& sessions() const { return m_sessions; }
    const WaiterRepository& waiters() const { return m_waiters; }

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
    // Creates the session, stamps the sign-in, writes the audit entry and replies.
    QCoro::Task<> issueWaiterSession(std::shared_ptr<LanApiRequest> request, Waiter waiter, QString method,
        std::optional<QString> deviceId, std::optional<QString> deviceName);

    LanServerService& m_service;
    LanRouter m_router;
    RateLimiter m_passwordLimiter{kPasswordAttemptCap};
    RateLimiter m_pinLimiter{kPinAttemptCap};
    LanSessionRepository m_sessions;
    WaiterRepository m_waiters;
    // Session id -> monotonic time of its last touch in this run.
    QHash<QString, qint64> m_touchedAt;
    std::unique_ptr<LanMenuApi> m_menu;
    std::unique_ptr<LanOrderApi> m_orders;
};

// The JSON reply: status, content-type application/json; charset=utf-8, cache-control no-store.
void sendLanJson(LanHttpRequest& request, int status, const nlohmann::ordered_json& value);
// The same reply for JSON already written out.
void sendLanJsonText(LanHttpRequest& request, int status, const QByteArray& json);
// {"error": {"code": code, "message": message}}
void sendLanError(LanHttpRequest& request, int status, const QString& code, const QString& message);

} // namespace zavod
