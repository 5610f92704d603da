/*
 * Gives the session tests a running phone server, waiters to sign in and a way to talk to it as a
 * phone would. A request travels from login, loginPin, pair or me through call, which builds the
 * bytes with rawRequest, sends them over a new connection and returns the status and the parsed
 * body. The fake clock stands still unless a test moves it, so rows written in between share one
 * timestamp.
 */
#include "lan_session_fixture.h"

#include "data/database_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// `extraHeaders` is pasted in as it stands, so each header in it must end with its own CRLF. An
// empty body gets no content-length, even for a POST.
QByteArray rawRequest(
    const QByteArray& method, const QByteArray& path, const QByteArray& body, const QByteArray& extraHeaders)
{
    QByteArray out = method + " " + path + " HTTP/1.1\r\nhost: till\r\n" + extraHeaders;
    if (!body.isEmpty()) {
        out += "content-type: application/json\r\ncontent-length: " + QByteArray::number(body.size())
            + "\r\n";
    }
    return out + "\r\n" + body;
}

void LanSessionTest::SetUp()
{
    LanServerTest::SetUp();
    // Installed after the first-run copy, so the database carries the fixture's own times.
    Clock::setCurrent(&clock);
    // Started last, so the server already runs on the fake clock.
    startServer();
}

void LanSessionTest::TearDown()
{
    // The clock is a member of this fixture, so it stays installed while the base class shuts down
    // and is unhooked before the fixture is destroyed.
    LanServerTest::TearDown();
    Clock::setCurrent(nullptr);
}

Waiter LanSessionTest::addWaiter(const QString& username, const QString& password,
    const std::optional<QString>& pin, const WaiterPermissions& permissions)
{
    // Hands back the waiter as the repository returns it, which is where tests take the id from.
    // The full name is derived: "sara" becomes "sara Full".
    Waiter waiter;
    waiter.username = username;
    waiter.fullName = username + u" Full"_s;
    waiter.permissions = permissions;
    return await(waiters.create(waiter, password, pin));
}

ApiReply LanSessionTest::call(const QByteArray& method, const QByteArray& path, const Json& body,
    const std::optional<QString>& token, const QHostAddress& source, const QByteArray& extraHeaders)
{
    QByteArray headers = extraHeaders;
    if (token) {
        headers += "authorization: Bearer " + token->toUtf8() + "\r\n";
    }
    QByteArray bytes;
    // A JSON text goes out as its bare characters, without quotes, which lets a test send a body
    // that is not valid JSON. A null value sends no body.
    if (body.is_string()) {
        bytes = QByteArray::fromStdString(body.get<std::string>());
    } else if (!body.is_null()) {
        bytes = QByteArray::fromStdString(body.dump());
    }
    RawClient client(port, source.isNull() ? QHostAddress(QHostAddress::LocalHost) : source);
    client.send(rawRequest(method, path, bytes, headers));
    ApiReply reply;
    const std::optional<RawReply> raw = client.reply();
    // ADD_FAILURE is used since ASSERT macros cannot return from a function with a result. The
    // caller then gets status 0 and a null body.
    if (!raw) {
        ADD_FAILURE() << "no reply to " << method.toStdString() << " " << path.toStdString();
        return reply;
    }
    reply.raw = *raw;
    reply.status = raw->status;
    // Parsing without exceptions turns a body that is not JSON into a discarded value, for which
    // code() and message() return "".
    reply.body = Json::parse(raw->body.toStdString(), nullptr, false);
    return reply;
}

ApiReply LanSessionTest::login(
    const QString& username, const QString& password, const Json& extra, const QHostAddress& source)
{
    // The default for `extra` is null, which becomes an empty object here. The credentials are set
    // afterwards and so win over fields of the same name in `extra`.
    Json body = extra.is_object() ? extra : Json::object();
    body["username"] = username.toStdString();
    body["password"] = password.toStdString();
    return call("POST", "/api/v1/auth/waiter/login", body, std::nullopt, source);
}

ApiReply LanSessionTest::loginPin(const QString& pin, const Json& extra, const QHostAddress& source)
{
    Json body = extra.is_object() ? extra : Json::object();
    body["pin"] = pin.toStdString();
    return call("POST", "/api/v1/auth/waiter/pin", body, std::nullopt, source);
}

ApiReply LanSessionTest::pair(const QString& code, const Json& extra, const QHostAddress& source)
{
    Json body = extra.is_object() ? extra : Json::object();
    body["code"] = code.toStdString();
    return call("POST", "/api/v1/auth/device/pair", body, std::nullopt, source);
}

ValueRows LanSessionTest::sessionRows()
{
    // rowid settles the order of sessions made at the same fake time.
    return await(DatabaseService::instance().run([](Connection& c) {
        return c.rawQuery(u"SELECT * FROM lan_sessions ORDER BY created_at, rowid"_s);
    }));
}

} // namespace zavod::test
