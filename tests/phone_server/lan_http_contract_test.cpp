/*
 * Drives the phone API over real connections and pins what a client sees: routing, body reading,
 * size limits, error bodies, reply language and connection reuse. The fixture starts a server and
 * puts small test handlers on a few routes, so the replies show what the server passed to them.
 * Most tests write raw request bytes and compare the status and the JSON body, while two use curl
 * as an independent client. Language and money settings are shared by the whole process, so the
 * fixture resets them before and after each test.
 */
#include "cafe/order_errors.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/settings_repository.h"
#include "lan_server_fixture.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_http_exception.h"
#include "phone_server/lan_http_request.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// extra holds whole header lines, each with its own CRLF, because the blank line that ends the
// head is added straight after it.
QByteArray get(const QByteArray& target, const QByteArray& extra = {})
{
    return "GET " + target + " HTTP/1.1\r\nhost: till\r\n" + extra + "\r\n";
}

// The length is counted from the body's bytes, so requests can be joined in one write and the
// server still finds where the next one begins. An empty body is sent with length 0.
QByteArray post(const QByteArray& target, const QByteArray& body, const QByteArray& extra = {})
{
    return "POST " + target + " HTTP/1.1\r\nhost: till\r\ncontent-type: application/json\r\ncontent-length: "
        + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
}

QByteArray chunked(const QByteArray& target, const QByteArray& body, qsizetype chunkSize)
{
    QByteArray out = "POST " + target + " HTTP/1.1\r\nhost: till\r\ntransfer-encoding: chunked\r\n\r\n";
    // Sizes are written in hexadecimal and the last piece may be shorter: 65537 bytes in chunks of
    // 1000 become sixty-five chunks marked 3e8 and one marked 219, which is 537. The zero chunk
    // after the loop ends the body.
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray piece = body.mid(at, chunkSize);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

Json errorOf(const QString& code, const QString& message)
{
    Json body;
    body["error"] = {{"code", code.toStdString()}, {"message", message.toStdString()}};
    return body;
}

// A handler that answers with its route number and the parameters it was given.
LanHandler echo(int route)
{
    // The request is a by-value parameter and so lives in the coroutine's frame, but route stays
    // in the lambda object. The lambda must therefore exist for as long as its coroutine runs.
    return [route](std::shared_ptr<LanApiRequest> request) -> QCoro::Task<> {
        Json params = Json::object();
        for (auto it = request->params.cbegin(); it != request->params.cend(); ++it) {
            params[it.key().toStdString()] = it.value().toStdString();
        }
        sendLanJson(*request->http, 200, {{"route", route}, {"params", params}});
        co_return;
    };
}

// Route 2 as sign-in handlers read their bodies: a required "username", an optional "note".
QCoro::Task<> readsUsername(std::shared_ptr<LanApiRequest> request)
{
    const Json body = co_await LanApi::readJsonBody(request);
    // A required field that is missing, blank or not text ends the request with a 400, which is
    // why username is dereferenced below without a check. An optional one comes back empty when
    // missing or blank, and is then sent as null.
    const std::optional<QString> username
        = LanApi::readField(body, u"username"_s, true, true, request->language);
    const std::optional<QString> note = LanApi::readField(body, u"note"_s, false, true, request->language);
    // The body is read once and kept.
    const Json again = co_await LanApi::readJsonBody(request);
    sendLanJson(*request->http, 200,
        {{"username", username->toStdString()}, {"note", note ? Json(note->toStdString()) : Json()},
            {"same", again == body}});
}

class LanHttpContractTest : public test::LanServerTest {
protected:
    void SetUp() override
    {
        LanServerTest::SetUp();
        // Known values before the server starts, since error texts and the currency in the server
        // information depend on them.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        setCurrentMoneySettings(MoneySettings());
        startServer();
        LanApi& api = server().api();
        // Handlers are set by route number. A route without one takes no requests, and the routing
        // test relies on that, so adding a handler here can change its expected statuses.
        api.setRouteHandler(2, readsUsername);
        api.setRouteHandler(11, echo(11));
        api.setRouteHandler(13, echo(13));
        api.setRouteHandler(15, echo(15));
    }

    void TearDown() override
    {
        // Some tests switch the language or the currency, and without this the next test in the
        // process would inherit the change.
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        setCurrentMoneySettings(MoneySettings());
        LanServerTest::TearDown();
    }

    QString url(const QString& path) const { return u"http://127.0.0.1:"_s + QString::number(port) + path; }

    // Applied to error replies as well as successful ones: both have to be JSON and neither may be
    // cached.
    static void expectApiHeaders(const test::RawReply& reply, const std::string& label)
    {
        EXPECT_EQ(reply.header("content-type"), QByteArray("application/json; charset=utf-8")) << label;
        EXPECT_EQ(reply.header("cache-control"), QByteArray("no-store")) << label;
    }

    static Json json(const test::RawReply& reply) { return Json::parse(reply.body.toStdString()); }
};

TEST_F(LanHttpContractTest, RequestsReachTheirRoutesByPathAndMethod)
{
    struct Case {
        QByteArray method;
        QByteArray target;
        int status;
        Json body;
    };
    const Json notFound = errorOf(u"NOT_FOUND"_s, u"Not found — it may have been closed or removed."_s);
    // Sent when the path has a handler under another method. If no method on the path has a
    // handler, the answer is 404 instead.
    const Json notAllowed = errorOf(u"BAD_REQUEST"_s, u"Method not allowed"_s);
    // Empty segments, a trailing slash and the query don't affect the match, and a full URL is cut
    // down to its path whatever the case of its scheme. Fixed segments are compared as sent, with
    // case: %74ables is not tables, though %74 is a t. Parameters are percent-decoded as UTF-8 and
    // a plus stays a plus, so a%20b gives "a b" and a+b stays as it is. A broken escape such as
    // %zz, or an incomplete character such as %E2%82, answers 404 and never reaches the handler.
    const Case cases[] = {
        {"GET", "/api/v1/tables", 200, {{"route", 11}, {"params", Json::object()}}},
        {"GET", "/api/v1/tables/", 200, {{"route", 11}, {"params", Json::object()}}},
        {"GET", "//api//v1/tables?x=1", 200, {{"route", 11}, {"params", Json::object()}}},
        {"GET", "http://till:8787/api/v1/tables", 200, {{"route", 11}, {"params", Json::object()}}},
        {"GET", "HTTP://till/api/v1/orders/x?y=1", 200, {{"route", 13}, {"params", {{"id", "x"}}}}},
        {"GET", "http://till?x=1", 404, notFound},
        {"PATCH", "/api/v1/tables", 405, notAllowed},
        {"POST", "/api/v1/orders/abc/items/", 200, {{"route", 15}, {"params", {{"id", "abc"}}}}},
        {"GET", "/api/v1/orders/a%20b", 200, {{"route", 13}, {"params", {{"id", "a b"}}}}},
        {"GET", "/api/v1/orders/a+b", 200, {{"route", 13}, {"params", {{"id", "a+b"}}}}},
        {"GET", "/api/v1/orders/%D8%B7%D8%A7", 200, {{"route", 13}, {"params", {{"id", "طا"}}}}},
        {"GET", "/api/v1/orders/%zz", 404, notFound},
        {"GET", "/api/v1/orders/%E2%82", 404, notFound},
        {"GET", "/api/v1/orders/%FF", 404, notFound},
        // Route 13 has the path; route 14 (PATCH) has no handler yet, so it takes nothing.
        {"DELETE", "/api/v1/orders/abc", 405, notAllowed},
        {"PATCH", "/api/v1/orders/abc", 405, notAllowed},
        {"POST", "/api/v1/tables/t1/open", 404, notFound},
        {"GET", "/API/v1/tables", 404, notFound},
        {"GET", "/api/v1/%74ables", 404, notFound},
        {"GET", "/api/v1/menu/categories", 404, notFound},
        {"GET", "/api/v1/nothing-here", 404, notFound},
        {"GET", "/ws/", 404, notFound},
        // The live channel's path, asked without an upgrade.
        {"GET", "/ws?token=abc", 400, errorOf(u"BAD_REQUEST"_s, u"WebSocket upgrade expected"_s)},
        {"GET", "/", 404, notFound},
    };
    // One kept-alive connection for the whole table.
    test::RawClient client(port);
    ASSERT_TRUE(client.connected());
    for (const Case& c : cases) {
        const std::string label = (c.method + " " + c.target).toStdString();
        client.send(c.method + " " + c.target + " HTTP/1.1\r\nhost: till\r\n\r\n");
        const std::optional<test::RawReply> reply = client.reply();
        // Checked before the reply is dereferenced. With one connection for all cases, a missing
        // reply would also put every later one out of step.
        ASSERT_TRUE(reply) << label;
        EXPECT_EQ(reply->status, c.status) << label;
        EXPECT_EQ(json(*reply), c.body) << label;
        expectApiHeaders(*reply, label);
    }
    EXPECT_TRUE(client.connected());
}

TEST_F(LanHttpContractTest, TextsMadeOutsideAHandlerAreInTheTillsLanguage)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    test::RawClient client(port);
    // The phone asks for English, but no route matches, so the request's own language is not used
    // and the till's Arabic decides.
    client.send(get("/api/v1/nothing-here", "accept-language: en\r\n"));
    const std::optional<test::RawReply> reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(json(*reply), errorOf(u"NOT_FOUND"_s, u"غير موجود — ربما أُغلق أو حُذف."_s));
}

TEST_F(LanHttpContractTest, BodiesAreReadAsJsonObjectsWithTextFields)
{
    struct Case {
        QByteArray body;
        QByteArray language;
        int status;
        Json reply;
    };
    // This text stays in English even when the request asks for Arabic, unlike the one about a
    // single field, which follows the request.
    const Json notObject = errorOf(u"BAD_REQUEST"_s, u"The request body must be a JSON object"_s);
    const auto bad = [](const char* field) {
        return errorOf(u"BAD_REQUEST"_s, u"Invalid value for \""_s + QString::fromLatin1(field) + u"\"."_s);
    };
    // Two hundred arrays opened and none closed. Whether the parser stops at the depth or at the
    // missing end, the answer must be the same plain 400.
    QByteArray deep(200, '[');
    // An empty body counts as an object without fields, so the complaint is about username and not
    // about the shape. Texts are trimmed: " bob " is read as bob, and a note of blanks becomes
    // null. An optional field still has to be text when it is given, so a note of 5 or false is
    // refused. Invalid UTF-8 and JSON that is cut short are treated like a body that is not an
    // object.
    const Case cases[] = {
        {"", "", 400, bad("username")},
        {"{}", "", 400, bad("username")},
        {R"({"username":"  "})", "", 400, bad("username")},
        {R"({"username":null})", "", 400, bad("username")},
        {R"({"username":5})", "", 400, bad("username")},
        {R"({"username":["bob"]})", "", 400, bad("username")},
        {R"({"username":"bob","note":5})", "", 400, bad("note")},
        {R"({"username":"bob","note":false})", "", 400, bad("note")},
        {R"({"username":" bob ","note":"  "})", "", 200,
            {{"username", "bob"}, {"note", nullptr}, {"same", true}}},
        {R"({"username":"bob","note":" hi "})", "", 200,
            {{"username", "bob"}, {"note", "hi"}, {"same", true}}},
        {"[]", "", 400, notObject},
        {R"("username")", "", 400, notObject},
        {"42", "", 400, notObject},
        {"null", "", 400, notObject},
        {"{\"username\":\"b\xff\"}", "", 400, notObject},
        {"{\"username\":", "", 400, notObject},
        {deep, "", 400, notObject},
        {"{}", "AR-iq", 400, errorOf(u"BAD_REQUEST"_s, u"قيمة غير صالحة للحقل \"username\"."_s)},
        {"{}", "  ar ", 400, errorOf(u"BAD_REQUEST"_s, u"قيمة غير صالحة للحقل \"username\"."_s)},
        {"{}", "fr, ar", 400, bad("username")},
        {"[]", "ar", 400, notObject},
    };
    test::RawClient client(port);
    for (const Case& c : cases) {
        // Shortened so that the body of two hundred brackets doesn't flood a failure message.
        const std::string label = c.body.left(40).toStdString() + " / " + c.language.toStdString();
        client.send(post("/api/v1/auth/waiter/login", c.body,
            c.language.isEmpty() ? QByteArray() : "accept-language: " + c.language + "\r\n"));
        const std::optional<test::RawReply> reply = client.reply();
        ASSERT_TRUE(reply) << label;
        EXPECT_EQ(reply->status, c.status) << label;
        EXPECT_EQ(json(*reply), c.reply) << label;
        expectApiHeaders(*reply, label);
    }
}

TEST_F(LanHttpContractTest, BodiesOverTheLimitAnswer413AndCloseTheConnection)
{
    // Builds valid JSON of exactly size bytes. The head takes 25 and the closing quote and brace
    // take 2, so 65536 leaves 65509 bytes of padding. The size must be at least 27.
    const auto bodyOf = [](qsizetype size) {
        const QByteArray head = R"({"username":"bob","pad":")";
        return head + QByteArray(size - head.size() - 2, 'x') + "\"}";
    };
    const QByteArray atLimit = bodyOf(65536);
    const QByteArray overLimit = bodyOf(65537);
    ASSERT_EQ(atLimit.size(), 65536);
    struct Case {
        const char* label;
        QByteArray request;
        int status;
    };
    // The same two bodies, at the limit and one byte over it, framed in different ways. A chunked
    // request declares no total, so its bytes have to be counted as they come: in chunks of 1000
    // the limit is passed in the 66th. With a chunk size of 70000 the whole body is a single chunk
    // that is too large by itself.
    const Case cases[] = {
        {"length at the limit", post("/api/v1/auth/waiter/login", atLimit), 200},
        {"chunked at the limit", chunked("/api/v1/auth/waiter/login", atLimit, 4096), 200},
        {"length over the limit", post("/api/v1/auth/waiter/login", overLimit), 413},
        {"chunked over the limit", chunked("/api/v1/auth/waiter/login", overLimit, 1000), 413},
        {"one chunk over the limit", chunked("/api/v1/auth/waiter/login", overLimit, 70000), 413},
    };
    for (const Case& c : cases) {
        // A connection for each case, because a refused body closes the one it came on.
        test::RawClient client(port);
        // The second request tests where the first one ends. After an accepted body it must be
        // answered, which shows that the body was read to its last byte and no further.
        client.send(c.request + get("/api/v1/info"));
        const std::optional<test::RawReply> reply = client.reply();
        ASSERT_TRUE(reply) << c.label;
        EXPECT_EQ(reply->status, c.status) << c.label;
        expectApiHeaders(*reply, c.label);
        if (c.status == 413) {
            EXPECT_EQ(json(*reply), errorOf(u"BAD_REQUEST"_s, u"Request body too large"_s)) << c.label;
            EXPECT_EQ(reply->header("connection"), QByteArray("close")) << c.label;
            // The unread rest is never taken for the request behind it.
            EXPECT_FALSE(client.reply(2000)) << c.label;
            EXPECT_TRUE(client.waitClosed()) << c.label;
        } else {
            const std::optional<test::RawReply> next = client.reply();
            ASSERT_TRUE(next) << c.label;
            EXPECT_EQ(json(*next)["service"], "zozidozo-cafe") << c.label;
        }
    }
}

TEST_F(LanHttpContractTest, ContinueIsSentOnlyForABodyWithinTheLimit)
{
    const QByteArray body = R"({"username":"bob"})";
    test::RawClient small(port);
    small.send(
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\nhost: till\r\nexpect: 100-continue\r\ncontent-length: "
        + QByteArray::number(body.size()) + "\r\n\r\n");
    // The body is held back until the interim answer is in. That answer is read straight from the
    // socket and compared whole, so a final reply sent too early would fail the test.
    ASSERT_TRUE(test::waitFor([&] { return small.socket().bytesAvailable() > 0; }));
    EXPECT_EQ(small.socket().readAll(), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    small.send(body);
    const std::optional<test::RawReply> accepted = small.reply();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 200);

    test::RawClient large(port);
    // Only the head is sent. The declared length alone has to bring the refusal, as no byte of the
    // body ever follows.
    large.send("POST /api/v1/auth/waiter/login HTTP/1.1\r\nhost: till\r\nexpect: 100-continue\r\n"
               "content-length: 10000000\r\n\r\n");
    const std::optional<test::RawReply> refused = large.reply();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_TRUE(large.waitClosed());
}

TEST_F(LanHttpContractTest, ThrownErrorsBecomeTheirStatusAndCode)
{
    struct Case {
        std::function<void()> raise;
        int status;
        QString code;
        QString message;
    };
    // Domain errors get their status and code from their type and keep their own message; a
    // changed order and a general conflict share the code CONFLICT. Any other exception, here a
    // runtime_error, becomes a 500 with a fixed text, so "disk on fire" reaches the log but not
    // the phone.
    const Case cases[] = {
        {[] { throw LanHttpException(418, u"TEAPOT"_s, u"short and stout"_s); }, 418, u"TEAPOT"_s,
            u"short and stout"_s},
        {[] { throw LanHttpException::forbidden(); }, 403, u"FORBIDDEN"_s,
            u"You are not allowed to do this."_s},
        {[] { throw LanHttpException::notFound(); }, 404, u"NOT_FOUND"_s,
            u"Not found — it may have been closed or removed."_s},
        {[] { throw LanHttpException::tooManyAttempts(); }, 429, u"TOO_MANY_ATTEMPTS"_s,
            u"Too many attempts. Wait a minute and try again."_s},
        {[] { throw LanHttpException::accountDisabled(); }, 403, u"ACCOUNT_DISABLED"_s,
            u"This waiter account is disabled. Ask the manager."_s},
        {[] { throw TableOccupiedException(); }, 409, u"TABLE_OCCUPIED"_s,
            TableOccupiedException().message()},
        {[] { throw OrderClosedException(u"ORD-1"_s); }, 409, u"ORDER_CLOSED"_s,
            OrderClosedException(u"ORD-1"_s).message()},
        {[] { throw OrderChangedException(); }, 409, u"CONFLICT"_s, OrderChangedException().message()},
        {[] { throw ConflictException(u"Shift is already closed"_s); }, 409, u"CONFLICT"_s,
            u"Shift is already closed"_s},
        {[] { throw NotFoundException(u"Order x not found"_s); }, 404, u"NOT_FOUND"_s,
            u"Order x not found"_s},
        {[] { throw PermissionDeniedException(u"manageTables"_s); }, 403, u"FORBIDDEN"_s,
            PermissionDeniedException(u"manageTables"_s).message()},
        {[] { throw AuthException(u"This account has been deactivated"_s); }, 401, u"UNAUTHORIZED"_s,
            u"This account has been deactivated"_s},
        {[] { throw ValidationException(u"Quantity must be positive"_s); }, 422, u"VALIDATION"_s,
            u"Quantity must be positive"_s},
        {[] { throw std::runtime_error("disk on fire"); }, 500, u"SERVER_ERROR"_s,
            u"Something went wrong on the POS. Try again."_s},
    };
    test::RawClient client(port);
    for (const Case& c : cases) {
        const std::string label = c.code.toStdString() + " " + std::to_string(c.status);
        std::function<void()> raise = c.raise;
        server().api().setRouteHandler(11, [raise](std::shared_ptr<LanApiRequest>) -> QCoro::Task<> {
            // After this the error is thrown from a resumed coroutine and has to travel through
            // the task. Throwing before any suspension would not test that path. raise is read
            // from the lambda object after the wait, so the handler may be replaced only once the
            // reply has come.
            co_await nextEventLoopTurn();
            raise();
        });
        // A new capture for each case, so the warnings counted below belong to this request alone.
        test::ScopedLogCapture log;
        // The token is in the query so that the check below has something to find. The warning for
        // a 500 must name the path without its query.
        client.send(get("/api/v1/tables?token=s3cret-token"));
        const std::optional<test::RawReply> reply = client.reply();
        ASSERT_TRUE(reply) << label;
        EXPECT_EQ(reply->status, c.status) << label;
        EXPECT_EQ(json(*reply), errorOf(c.code, c.message)) << label;
        expectApiHeaders(*reply, label);
        const QList<QString> warnings = log.texts(QtWarningMsg);
        if (c.status == 500) {
            ASSERT_EQ(warnings.size(), 1) << label;
            EXPECT_TRUE(warnings[0].startsWith(u"LAN API GET /api/v1/tables failed: disk on fire\n"_s))
                << label;
        } else {
            EXPECT_TRUE(warnings.isEmpty()) << label;
        }
        // Goes through the lines of every level that was captured, not only the warnings.
        for (const test::LogLine& line : log.lines()) {
            EXPECT_FALSE(line.text.contains(u"s3cret-token"_s)) << label;
        }
    }
    // Errors never end the connection.
    EXPECT_TRUE(client.connected());
}

TEST_F(LanHttpContractTest, HandlersSeeTheReplyLanguage)
{
    server().api().setRouteHandler(11, [](std::shared_ptr<LanApiRequest> request) -> QCoro::Task<> {
        throw LanHttpException::notFound(request->language);
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself and not the returned task.
        co_return;
    });
    struct Case {
        QByteArray header;
        QString message;
    };
    // Only the first language in the header counts, and its region and letter case are ignored:
    // AR-iq gives Arabic, while "fr, ar" gives English although Arabic comes second. English is
    // also the answer when the header is absent.
    const Case cases[] = {
        {"accept-language: AR-iq\r\n", u"غير موجود — ربما أُغلق أو حُذف."_s},
        {"accept-language: ar\r\n", u"غير موجود — ربما أُغلق أو حُذف."_s},
        {"accept-language: fr, ar\r\n", u"Not found — it may have been closed or removed."_s},
        {"accept-language: en-GB\r\n", u"Not found — it may have been closed or removed."_s},
        {"", u"Not found — it may have been closed or removed."_s},
    };
    test::RawClient client(port);
    for (const Case& c : cases) {
        client.send(get("/api/v1/tables", c.header));
        const std::optional<test::RawReply> reply = client.reply();
        ASSERT_TRUE(reply) << c.header.toStdString();
        EXPECT_EQ(json(*reply), errorOf(u"NOT_FOUND"_s, c.message)) << c.header.toStdString();
    }
}

TEST_F(LanHttpContractTest, ServerInformationHasItsTenMembersInOrderAndFollowsTheMoneySettings)
{
    const test::CurlResult first = test::runCurl({url(u"/api/v1/info"_s)});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Compared as text to pin the order of the members. It stops at the opening quote of
    // serverTime, whose value differs from run to run.
    const QByteArray expectedStart
        = R"({"service":"zozidozo-cafe","apiVersion":1,"version":"1.6.0","serverId":")"
        + server().serverId.value().toUtf8() + R"(","name":")" + server().serverName.value().toUtf8()
        + R"(","businessMode":"cafe","language":"en",)"
          R"("currency":{"symbol":"$","decimals":2,"symbolAfter":false},"pinLogin":true,"serverTime":")";
    EXPECT_TRUE(first.out.startsWith(expectedStart)) << first.out.toStdString();
    const Json info = Json::parse(first.out.toStdString());
    // The text above ends inside the tenth member, so the count is what shows that nothing follows
    // it.
    ASSERT_EQ(info.size(), 10U);
    const QDateTime serverTime = parseIso(QString::fromStdString(info["serverTime"].get<std::string>()));
    EXPECT_TRUE(serverTime.isValid());
    EXPECT_EQ(serverTime.timeSpec(), Qt::UTC);

    // As the settings screen saves a currency: the store, then the money settings reloaded.
    test::await(SettingsRepository().setMany({{u"currency_symbol"_s, u"ر.س"_s},
        {u"currency_decimal_places"_s, u"3"_s}, {u"currency_symbol_after"_s, u"1"_s}}));
    test::await(loadMoneySettings());
    const test::CurlResult second = test::runCurl({url(u"/api/v1/info"_s)});
    ASSERT_EQ(second.exitCode, 0);
    const Json updated = Json::parse(second.out.toStdString());
    // All three currency values differ from the defaults seen in the first reply, so none can pass
    // by being left unchanged.
    EXPECT_EQ(updated["currency"], Json({{"symbol", "ر.س"}, {"decimals", 3}, {"symbolAfter", true}}));
    // Saving settings must not give the server a new identity.
    EXPECT_EQ(updated["serverId"], info["serverId"]);
}

TEST_F(LanHttpContractTest, CurlKeepsOneConnectionForTwoRequests)
{
    // With --verbose curl writes its connection notes to the error stream and both bodies to the
    // output. The phrases checked below are curl's own wording, so they depend on the curl that is
    // installed.
    const test::CurlResult result
        = test::runCurl({u"--verbose"_s, url(u"/api/v1/info"_s), url(u"/api/v1/nothing-here"_s)});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("Re-using existing connection")) << result.err.toStdString();
    // The line about reuse doesn't exclude a further connection; a single connect message does.
    EXPECT_EQ(result.err.count("Connected to 127.0.0.1"), 1) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("zozidozo-cafe"));
    EXPECT_TRUE(result.out.contains("NOT_FOUND"));
}

TEST_F(LanHttpContractTest, PipelinedRequestsAreAnsweredInOrder)
{
    test::RawClient client(port);
    // All four requests leave in one write, before any reply is read. The third fails on its empty
    // object, and the fourth must still be answered after it. The route number and the ids show
    // which request each reply belongs to.
    client.send(get("/api/v1/tables") + get("/api/v1/orders/first") + post("/api/v1/auth/waiter/login", "{}")
        + get("/api/v1/orders/last"));
    const std::optional<test::RawReply> tables = client.reply();
    const std::optional<test::RawReply> first = client.reply();
    const std::optional<test::RawReply> login = client.reply();
    const std::optional<test::RawReply> last = client.reply();
    ASSERT_TRUE(tables && first && login && last);
    EXPECT_EQ(json(*tables)["route"], 11);
    EXPECT_EQ(json(*first)["params"]["id"], "first");
    EXPECT_EQ(login->status, 400);
    EXPECT_EQ(json(*last)["params"]["id"], "last");
}

} // namespace
} // namespace zavod
