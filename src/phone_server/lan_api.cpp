/*
 * Answers the phones' HTTP requests: it holds the route table, runs the handler the router picks
 * and turns whatever that handler throws into a JSON error. Sign-in, pairing, sign-out and the
 * session checks live here, while menu, order and call routes are passed on to other classes.
 * Handlers are coroutines and the service may disappear during any wait, so those that go on to
 * use members afterwards hold a QPointer to it and call ensureAlive first. A sign-in takes a
 * rate-limit attempt, reads the body, checks the secret, creates a session and replies with its
 * token.
 */
#include "phone_server/lan_api.h"

#include "cafe/order_errors.h"
#include "core/async.h"
#include "core/audit_sink.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/password_hasher.h"
#include "core/stack_trace.h"
#include "core/translations.h"
#include "phone_server/lan_calls_api.h"
#include "phone_server/lan_http_exception.h"
#include "phone_server/lan_http_request.h"
#include "phone_server/lan_menu_api.h"
#include "phone_server/lan_order_api.h"
#include "phone_server/lan_server_service.h"

#include <QDebug>
#include <QPointer>
#include <QStringDecoder>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Deeper bodies than any phone sends are refused before the parser recurses into them.
constexpr int kMaxJsonDepth = 64;

// Counts open brackets in one pass without recursion. With the limit of 64, a 64th level passes
// and a 65th is refused. Brackets inside strings are skipped, so a note such as "[[[" adds no
// depth. Whether the brackets match is left to the parser.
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
    // One answer for bad UTF-8, too deep nesting, broken syntax and a body that is valid JSON but
    // not an object.
    return {400, u"BAD_REQUEST"_s, u"The request body must be a JSON object"_s};
}

QString describe(std::exception_ptr error)
{
    // Throwing the stored exception again is the way to get at its type and so at its text.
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

QString describeCurrent()
{
    // Only for use inside a catch block; elsewhere there is no current exception to throw again.
    return describe(std::current_exception());
}

// A sign-in attempt held by a handler: released when the handler ends without settling it (a bad
// body, a disabled account, a failure of the till), unless the service is gone by then.
class HeldAttempt {
public:
    HeldAttempt(RateLimiter& limiter, RateAttempt attempt, QPointer<LanServerService> owner)
        : m_limiter(limiter)
        , m_attempt(std::move(attempt))
        , m_owner(std::move(owner))
    {
    }
    ~HeldAttempt()
    {
        // The limiter is a member of the API and goes with the service, so the reference must not
        // be used once the owner is gone. The destructor also runs after keep or clear.
        if (m_owner) {
            m_limiter.release(m_attempt);
        }
    }
    // Not copyable: a copy would release the same attempt a second time.
    HeldAttempt(const HeldAttempt&) = delete;
    HeldAttempt& operator=(const HeldAttempt&) = delete;

    // A wrong secret: the attempt counts.
    void keep() { m_limiter.keep(m_attempt); }
    // The sign-in succeeded: the address starts again.
    void clear() { m_limiter.clearKey(m_attempt); }

private:
    RateLimiter& m_limiter;
    RateAttempt m_attempt;
    QPointer<LanServerService> m_owner;
};

// After a wait: the service (and with it this API) may have gone meanwhile, and with it the
// request's connection.
void ensureAlive(const QPointer<LanServerService>& service)
{
    // To be called after a co_await and before the next use of a member. The exception ends the
    // handler, and handleErrors answers it with silence.
    if (!service) {
        throw LanConnectionClosed();
    }
}

// Equal lengths, and every pair of characters compared before the result is read.
bool sameCode(const QString& given, const QString& expected)
{
    if (given.size() != expected.size()) {
        return false;
    }
    // Collects the differing bits of all pairs: '1' and '3' give 2, equal characters give 0. With
    // no early exit the time does not tell where the first difference is.
    char16_t difference = 0;
    for (qsizetype i = 0; i < given.size(); ++i) {
        difference |= static_cast<char16_t>(given[i].unicode() ^ expected[i].unicode());
    }
    return difference == 0;
}

Json optionalText(const std::optional<QString>& text)
{
    // Gives JSON null for a missing text, so the key is still present in the reply.
    return text ? Json(text->toStdString()) : Json(nullptr);
}

QCoro::Task<> touchQuietly(LanSessionRepository sessions, QString sessionId)
{
    // Runs detached, so it takes its arguments by value. A failure is only logged, since the
    // request that caused it must not suffer from it.
    try {
        co_await sessions.touch(std::move(sessionId));
    } catch (...) {
        qWarning().noquote() << u"LAN session touch failed: "_s + describeCurrent();
    }
}

LanHttpException unauthorized(const QString& language)
{
    // The 401 for a missing, unknown or no longer valid session; the same text for each, so the
    // phone cannot tell them apart.
    return {401, u"UNAUTHORIZED"_s,
        trWithFallback(u"lan.error.unauthorized"_s, u"Please sign in again."_s, {}, language)};
}

} // namespace

void sendLanJson(LanHttpRequest& request, int status, const Json& value)
{
    // Invalid UTF-8 in a value is replaced, where the default handler would throw while the reply
    // is being written. The -1 gives compact output without line breaks.
    sendLanJsonText(request, status,
        QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void sendLanJsonText(LanHttpRequest& request, int status, const QByteArray& json)
{
    // The no-store header keeps session tokens and quickly changing orders out of caches on the
    // way.
    request.respond(
        status, {{"content-type", "application/json; charset=utf-8"}, {"cache-control", "no-store"}}, json);
}

void sendLanError(LanHttpRequest& request, int status, const QString& code, const QString& message)
{
    // Every error has the same shape: an object "error" with a fixed code for the program and a
    // message for the person.
    Json body;
    body["error"] = {{"code", code.toStdString()}, {"message", message.toStdString()}};
    sendLanJson(request, status, body);
}

LanApi::LanApi(LanServerService& service)
    : m_service(service)
    , m_menu(std::make_unique<LanMenuApi>(*this, service))
    , m_orders(std::make_unique<LanOrderApi>(*this, service))
{
    // Numbers 22 and 23 are the two calls routes. The first of these lines also fills the whole
    // table, because setRouteHandler calls fillRoutes.
    setRouteHandler(22, [this](std::shared_ptr<LanApiRequest> r) { return reportCall(*this, std::move(r)); });
    setRouteHandler(23, [this](std::shared_ptr<LanApiRequest> r) { return listCalls(*this, std::move(r)); });
}

LanApi::~LanApi() = default;

void LanApi::fillRoutes()
{
    // Fills the table once. The check also ends a recursion: the setRouteHandler calls below come
    // back into this method, which by then finds the table filled and returns.
    if (!m_router.isEmpty()) {
        return;
    }
    // The order of these calls gives each route its number, counted from 1: info is 1, me is 6,
    // the menu categories are 7. A route inserted in the middle shifts all later numbers, and the
    // setRouteHandler calls here and in the constructor must shift with it.
    const auto route = [this](QStringView method, QStringView path, LanHandler handler = {}) {
        m_router.add(LanRoute(method.toString(), path.toString(), std::move(handler)));
    };
    route(u"GET", u"/api/v1/info", [this](std::shared_ptr<LanApiRequest> r) { return info(std::move(r)); });
    route(u"POST", u"/api/v1/auth/waiter/login",
        [this](std::shared_ptr<LanApiRequest> r) { return loginWithPassword(std::move(r)); });
    route(u"POST", u"/api/v1/auth/waiter/pin",
        [this](std::shared_ptr<LanApiRequest> r) { return loginWithPin(std::move(r)); });
    route(u"POST", u"/api/v1/auth/device/pair",
        [this](std::shared_ptr<LanApiRequest> r) { return pairDevice(std::move(r)); });
    route(u"POST", u"/api/v1/auth/logout",
        [this](std::shared_ptr<LanApiRequest> r) { return logout(std::move(r)); });
    route(u"GET", u"/api/v1/me", [this](std::shared_ptr<LanApiRequest> r) { return me(std::move(r)); });
    // From here on the routes are added without a handler; it is set by number afterwards.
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
    setRouteHandler(
        7, [this](std::shared_ptr<LanApiRequest> r) { return m_menu->listCategories(std::move(r)); });
    setRouteHandler(
        8, [this](std::shared_ptr<LanApiRequest> r) { return m_menu->listProducts(std::move(r)); });
    setRouteHandler(
        9, [this](std::shared_ptr<LanApiRequest> r) { return m_menu->productOptions(std::move(r)); });
    setRouteHandler(
        10, [this](std::shared_ptr<LanApiRequest> r) { return m_menu->productImage(std::move(r)); });
    setRouteHandler(
        11, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->listTables(std::move(r)); });
    setRouteHandler(
        12, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->openTable(std::move(r)); });
    setRouteHandler(
        13, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->getOrder(std::move(r)); });
    setRouteHandler(
        14, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->updateOrder(std::move(r)); });
    setRouteHandler(
        15, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->addItems(std::move(r)); });
    setRouteHandler(
        16, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->updateItem(std::move(r)); });
    setRouteHandler(
        17, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->removeItem(std::move(r)); });
    setRouteHandler(
        18, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->requestBill(std::move(r)); });
    setRouteHandler(
        19, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->transferOrder(std::move(r)); });
    setRouteHandler(
        20, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->assignMe(std::move(r)); });
    setRouteHandler(
        21, [this](std::shared_ptr<LanApiRequest> r) { return m_orders->cancelOrder(std::move(r)); });
}

const LanRouter& LanApi::router()
{
    // Filled on demand, so the caller gets the complete table.
    fillRoutes();
    return m_router;
}

void LanApi::setRouteHandler(int number, LanHandler handler)
{
    fillRoutes();
    // Numbers start at 1 and the list at 0, hence the subtraction. The number is not checked, so
    // it must be between 1 and 23. An earlier handler is replaced.
    m_router.routes()[number - 1].handler = std::move(handler);
}

QCoro::Task<bool> LanApi::dispatch(std::shared_ptr<LanHttpRequest> request)
{
    fillRoutes();
    // The router finds the route; running its handler comes back here through the callback, so
    // every handler gets its language and its error handling in runHandler.
    co_return co_await m_router.dispatch(
        std::move(request), [this](std::shared_ptr<LanApiRequest> r, LanHandler h) {
            return runHandler(std::move(r), std::move(h));
        });
}

QCoro::Task<> LanApi::runHandler(std::shared_ptr<LanApiRequest> request, LanHandler handler)
{
    // Set before the handler starts, because handlers read it for their messages and handleErrors
    // needs it for the general one.
    request->language = requestLanguage(*request->http);
    std::exception_ptr failure;
    try {
        co_await handler(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled outside the catch block, from the stored pointer, which keeps the exception alive
    // until the answer is written.
    if (failure) {
        handleErrors(*request, failure);
    }
}

void LanApi::handleErrors(LanApiRequest& request, std::exception_ptr error)
{
    LanHttpRequest& http = *request.http;
    try {
        // The first clause that fits wins, so a clause for a base class must stay below those for
        // its subclasses. AppException comes after the named errors and turns what is left of the
        // till's own errors into 422.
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
        // The cause and the stack trace go to the log only; the phone gets a general message with
        // the 500.
        qWarning().noquote() << u"LAN API "_s + http.method() + u" "_s + http.logPath() + u" failed: "_s
                + describe(std::current_exception()) + u"\n"_s + stackTrace();
        sendLanError(http, 500, u"SERVER_ERROR"_s,
            trWithFallback(
                u"lan.error.server"_s, u"Something went wrong on the POS."_s, {}, request.language));
    }
}

QCoro::Task<> LanApi::info(std::shared_ptr<LanApiRequest> request)
{
    // Needs no session, so a phone can ask before it has signed in.
    sendLanJson(*request->http, 200, m_service.buildServerInfo());
    co_return;
}

std::optional<QString> LanApi::bearerToken(const LanHttpRequest& request)
{
    const QString header = QString::fromLatin1(request.header("authorization").value_or(QByteArray()));
    // The word "bearer" and a space take 7 characters, so 8 is the shortest header with a token.
    // "Bearer abc" gives "abc", in any letter case of the first word; "Bearer" followed by blanks
    // alone gives nothing, as does a missing header.
    if (header.size() < 8 || header.left(7).toLower() != u"bearer "_s) {
        return std::nullopt;
    }
    QString token = header.mid(7).trimmed();
    if (token.isEmpty()) {
        return std::nullopt;
    }
    return token;
}

QCoro::Task<std::optional<LanPrincipal>> LanApi::authenticate(std::optional<QString> token)
{
    // Gives nothing for each way of not being signed in: no session for the token, a waiter
    // session without its waiter, a disabled waiter or an unknown kind of session. An error of the
    // database is thrown instead, so it does not look like a sign-out.
    QPointer<LanServerService> alive(&m_service);
    std::optional<LanSession> session = co_await m_sessions.findByTokenHash(std::move(token));
    ensureAlive(alive);
    if (!session) {
        co_return std::nullopt;
    }
    std::optional<Waiter> waiter;
    if (session->isWaiter()) {
        if (!session->waiterId) {
            co_return std::nullopt;
        }
        waiter = co_await m_waiters.getById(*session->waiterId);
        ensureAlive(alive);
        // A waiter disabled (or gone) since the sign-in stops at once, before his sessions end.
        if (!waiter || !waiter->isActive) {
            co_return std::nullopt;
        }
    } else if (!session->isCaller()) {
        co_return std::nullopt;
    }
    // Only reached by a session that passed all checks, so refused requests do not refresh it.
    touchSession(session->id);
    co_return LanPrincipal{*std::move(session), std::move(waiter)};
}

QCoro::Task<LanPrincipal> LanApi::requirePrincipal(std::shared_ptr<LanApiRequest> request)
{
    std::optional<LanPrincipal> principal = co_await authenticate(bearerToken(*request->http));
    if (!principal) {
        // Lets handlers go on with a principal that is certain to exist; the exception becomes the
        // 401.
        throw unauthorized(request->language);
    }
    co_return *std::move(principal);
}

QCoro::Task<LanPrincipal> LanApi::requireWaiter(std::shared_ptr<LanApiRequest> request)
{
    LanPrincipal principal = co_await requirePrincipal(request);
    if (!principal.isWaiter()) {
        // The phone is signed in but of the wrong kind, so this is 403 and not 401: signing in
        // again with the same role would not help.
        throw LanHttpException::forbidden(request->language);
    }
    co_return principal;
}

QCoro::Task<LanPrincipal> LanApi::requireCaller(std::shared_ptr<LanApiRequest> request)
{
    LanPrincipal principal = co_await requirePrincipal(request);
    // The counterpart of requireWaiter, for phones paired with the code.
    if (!principal.isCaller()) {
        throw LanHttpException::forbidden(request->language);
    }
    co_return principal;
}

void LanApi::touchSession(const QString& sessionId)
{
    const qint64 now = Clock::current().monotonicMs();
    const auto last = m_touchedAt.constFind(sessionId);
    // Limits the writes to one per session and interval, however many requests come. The monotonic
    // clock keeps a change of the system time from stretching or shortening it.
    if (last != m_touchedAt.cend() && now - *last < kTouchIntervalMs) {
        return;
    }
    // Noted before the write has finished, so requests arriving meanwhile do not start another.
    // After a failed write the next try waits for the interval too.
    m_touchedAt.insert(sessionId, now);
    runDetached(u"LanApi.touchSession"_s, touchQuietly(m_sessions, sessionId));
}

void LanApi::requireWaiterPermission(
    const Waiter& waiter, WaiterPermission permission, const std::optional<QString>& language)
{
    // Returns quietly when the permission is there; the exception becomes a 403 in the given
    // language.
    if (!waiter.can(permission)) {
        throw LanHttpException::forbidden(language);
    }
}

Json LanApi::meJson(const Waiter& waiter)
{
    Json permissions = Json::array();
    // Lists the names of the permissions held, and an empty array when there are none, so the
    // phone can rely on the key.
    for (const WaiterPermission permission : allWaiterPermissions()) {
        if (waiter.can(permission)) {
            permissions.push_back(waiterPermissionName(permission).toStdString());
        }
    }
    return {{"id", waiter.id.toStdString()}, {"username", waiter.username.toStdString()},
        {"fullName", waiter.fullName.toStdString()}, {"permissions", permissions}};
}

QCoro::Task<std::optional<Waiter>> LanApi::verifyWaiterPassword(QString username, QString password) const
{
    std::optional<Waiter> waiter = co_await m_waiters.findByUsername(std::move(username));
    std::optional<QString> hash;
    // An unknown username and an account without a password both leave the hash empty. The check
    // below still runs, so these cases take the same path as a wrong password.
    if (waiter && !waiter->passwordHash.isEmpty()) {
        hash = waiter->passwordHash;
    }
    bool matches = false;
    try {
        // Hashing is slow by design, so it runs on a worker and does not hold up the till's own
        // thread.
        matches = co_await runOnWorker(
            [password = std::move(password), hash] { return verifySignInSecret(password, hash); });
    } catch (...) {
        // A check that fails with an error counts as a wrong password, never as a match.
        matches = false;
    }
    // Says nothing about a disabled account; the caller looks at isActive afterwards, so only
    // someone with the right password learns of it.
    co_return matches ? waiter : std::nullopt;
}

QCoro::Task<> LanApi::loginWithPassword(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    // A reference into the request; it stays valid across the waits because the coroutine holds
    // the shared pointer.
    const QString& language = request->language;
    // Taken before the body is read, so requests sent at the same time already count against each
    // other while they wait.
    RateAttempt attempt = m_passwordLimiter.acquire(clientKey(*request->http));
    if (!attempt) {
        throw LanHttpException::tooManyAttempts(language);
    }
    // From here each way out settles the attempt: a wrong password keeps it, a success clears the
    // address, and a missing field, a disabled account or an error gives it back.
    HeldAttempt held(m_passwordLimiter, std::move(attempt), alive);
    const Json body = co_await readJsonBody(request);
    ensureAlive(alive);
    const QString username = *readField(body, u"username"_s, true, true, language);
    // Not trimmed, since blanks can be part of a password. Reading the result directly is allowed
    // because a required field either has a value or throws.
    const QString password = *readField(body, u"password"_s, true, false, language);
    std::optional<QString> deviceId = readField(body, u"deviceId"_s, false, true, language);
    std::optional<QString> deviceName = readField(body, u"deviceName"_s, false, true, language);
    std::optional<Waiter> waiter = co_await verifyWaiterPassword(username, password);
    ensureAlive(alive);
    if (!waiter) {
        held.keep();
        throw LanHttpException(401, u"INVALID_CREDENTIALS"_s,
            trWithFallback(
                u"lan.error.invalidCredentials"_s, u"Wrong username or password."_s, {}, language));
    }
    if (!waiter->isActive) {
        throw LanHttpException::accountDisabled(language);
    }
    // Before the session is created, as the secret has been proved by now.
    held.clear();
    co_await issueWaiterSession(
        request, *std::move(waiter), u"login"_s, std::move(deviceId), std::move(deviceName));
}

QCoro::Task<> LanApi::loginWithPin(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const QString& language = request->language;
    // PINs have a limiter of their own, so wrong PINs do not use up the attempts for passwords
    // from the same address.
    RateAttempt attempt = m_pinLimiter.acquire(clientKey(*request->http));
    if (!attempt) {
        throw LanHttpException::tooManyAttempts(language);
    }
    HeldAttempt held(m_pinLimiter, std::move(attempt), alive);
    const Json body = co_await readJsonBody(request);
    ensureAlive(alive);
    const QString pin = *readField(body, u"pin"_s, true, false, language);
    std::optional<QString> deviceId = readField(body, u"deviceId"_s, false, true, language);
    std::optional<QString> deviceName = readField(body, u"deviceName"_s, false, true, language);
    // The PIN alone picks the waiter; no username is sent.
    std::optional<Waiter> waiter = co_await m_waiters.findByPin(pin);
    ensureAlive(alive);
    if (!waiter) {
        held.keep();
        throw LanHttpException(401, u"INVALID_PIN"_s,
            trWithFallback(u"waiters.error.invalidPin"_s, u"Wrong PIN."_s, {}, language));
    }
    if (!waiter->isActive) {
        throw LanHttpException::accountDisabled(language);
    }
    held.clear();
    co_await issueWaiterSession(
        request, *std::move(waiter), u"PIN sign-in"_s, std::move(deviceId), std::move(deviceName));
}

QCoro::Task<> LanApi::issueWaiterSession(std::shared_ptr<LanApiRequest> request, Waiter waiter,
    QString method, std::optional<QString> deviceId, std::optional<QString> deviceName)
{
    // Shared by both sign-ins. The session comes first, since the service, the audit entry and the
    // reply need it; the reply comes last, after the login stamp and the audit entry are written.
    QPointer<LanServerService> alive(&m_service);
    const IssuedLanSession issued = co_await m_sessions.create(
        std::move(deviceId), std::move(deviceName), LanSession::kWaiter, waiter.id);
    ensureAlive(alive);
    m_service.noteSessionStarted(issued.session.id);
    co_await m_waiters.stampWaiterLogin(waiter.id);
    ensureAlive(alive);
    // Only the audit text falls back to the phone's address; the session keeps its name empty.
    const QString where = issued.session.deviceName.value_or(clientKey(*request->http));
    co_await logAudit({u"waiter.login"_s, u"Waiter App "_s + method + u" on "_s + where, u"waiter"_s,
        waiter.id, u"waiter:"_s + waiter.username});
    ensureAlive(alive);
    Json reply;
    reply["token"] = issued.token.toStdString();
    reply["waiter"] = meJson(waiter);
    reply["server"] = m_service.buildServerInfo();
    sendLanJson(*request->http, 200, reply);
}

QCoro::Task<> LanApi::pairDevice(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const QString& language = request->language;
    // Shares the limiter with the password sign-in, so wrong codes and wrong passwords from one
    // address add up.
    RateAttempt attempt = m_passwordLimiter.acquire(clientKey(*request->http));
    if (!attempt) {
        throw LanHttpException::tooManyAttempts(language);
    }
    HeldAttempt held(m_passwordLimiter, std::move(attempt), alive);
    const Json body = co_await readJsonBody(request);
    ensureAlive(alive);
    const QString code = *readField(body, u"code"_s, true, true, language);
    std::optional<QString> deviceId = readField(body, u"deviceId"_s, false, true, language);
    const std::optional<QString> deviceName = readField(body, u"deviceName"_s, false, true, language);
    // The code is read from the service after the body has arrived, so the one valid at this
    // moment counts.
    if (!sameCode(code, m_service.pairingCode())) {
        held.keep();
        throw LanHttpException(401, u"INVALID_PAIRING_CODE"_s,
            trWithFallback(u"lan.error.invalidPairingCode"_s, u"Wrong pairing code."_s, {}, language));
    }
    held.clear();
    const IssuedLanSession issued = co_await m_sessions.create(
        std::move(deviceId), deviceName.value_or(clientKey(*request->http)), LanSession::kCaller);
    ensureAlive(alive);
    m_service.noteSessionStarted(issued.session.id);
    // As kept: a long name is cut.
    const QString name = issued.session.deviceName.value_or(QString());
    co_await logAudit({u"device.pair"_s, u"Caller-ID phone \""_s + name + u"\" paired"_s, u"lan_session"_s,
        issued.session.id, u"device:"_s + name});
    ensureAlive(alive);
    Json reply;
    reply["token"] = issued.token.toStdString();
    reply["device"] = {{"id", issued.session.id.toStdString()}, {"name", name.toStdString()}};
    reply["server"] = m_service.buildServerInfo();
    sendLanJson(*request->http, 200, reply);
}

QCoro::Task<> LanApi::logout(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    const LanPrincipal principal = co_await requirePrincipal(request);
    // Revoked in the store first, so the token no longer works by the time the open sockets are
    // closed.
    co_await m_sessions.revoke(principal.session.id);
    ensureAlive(alive);
    m_service.noteSessionEnded(principal.session.id);
    m_service.revokeClientSockets(principal.session.id, u"logged_out"_s);
    sendLanJson(*request->http, 200, {{"ok", true}});
}

QCoro::Task<> LanApi::me(std::shared_ptr<LanApiRequest> request)
{
    const LanPrincipal principal = co_await requirePrincipal(request);
    Json reply;
    if (principal.isWaiter()) {
        reply["kind"] = "waiter";
        // The waiter is present here: authenticate gives no principal for a waiter session without
        // one.
        reply["waiter"] = meJson(*principal.waiter);
    } else {
        reply["kind"] = "caller";
        reply["device"] = {
            {"id", principal.session.id.toStdString()}, {"name", optionalText(principal.session.deviceName)}};
    }
    sendLanJson(*request->http, 200, reply);
}

QCoro::Task<Json> LanApi::readJsonBody(std::shared_ptr<LanApiRequest> request)
{
    // A body already parsed is kept in the request, so a second call gives the same object and
    // does not read the connection again.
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
    // An empty body counts as an empty object, so a missing required field is reported by its name
    // and not as broken JSON.
    Json parsed = Json::object();
    if (!body.bytes.isEmpty()) {
        // Decodes only to find invalid bytes; the text is dropped, and the parser works on the
        // bytes themselves.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)utf8(body.bytes);
        if (utf8.hasError() || !nestingWithin(body.bytes, kMaxJsonDepth)) {
            throw notAnObject();
        }
        // With exceptions switched off, a syntax error gives a discarded value, which is turned
        // into the same 400 as a body that is no object.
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
    // Null is treated like a missing key. A value of another type, such as the number 1234 for a
    // PIN, is refused even when the field is optional.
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
    // Checked after trimming: three blanks are empty for a username but stay three blanks for a
    // password. An empty optional field gives nothing, so the caller's fallback applies.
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
    // Only the start of the header counts: "ar-SA,en" gives Arabic, "en,ar" gives English, and so
    // does a missing header.
    if (header && header->trimmed().toLower().startsWith("ar")) {
        return u"ar"_s;
    }
    return u"en"_s;
}

QString LanApi::clientKey(const LanHttpRequest& request)
{
    // The key for the rate limiters and the fallback name in the log. It has no port, so all
    // connections of one phone count together; peers without an address share the key "unknown".
    return request.peerAddress().isNull() ? u"unknown"_s : request.peerAddress().toString();
}

} // namespace zavod
