/*
 * Signs phones in to a running server by password, PIN or pairing code and checks what becomes of
 * their sessions: the token in the reply, the row in lan_sessions, the audit trail, the log and
 * later requests. A token is known in clear only from the sign-in reply; tests get from it to its
 * row by hashing it. Requests go over real loopback connections, while time moves only when a test
 * advances the fake clock. Work done beside a reply, such as the last-seen stamp, is read after
 * settle().
 */
#include "cafe/lan_session.h"
#include "data/database_service.h"
#include "lan_session_fixture.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_http_exception.h"
#include "phone_server/lan_http_request.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::await;

// Returns an empty text when the reply has no token, so a refused sign-in shows up in the checks
// that follow. The body must be a JSON object, because value() throws on anything else.
QString tokenOf(const test::ApiReply& reply)
{
    return QString::fromStdString(reply.body.value("token", ""));
}

// Takes a copy, so the caller's object keeps its time. Without that field, two descriptions made
// at different moments can be compared.
Json withoutTime(Json info)
{
    info.erase("serverTime");
    return info;
}

class LanSessionsTest : public test::LanSessionTest {
protected:
    void SetUp() override
    {
        LanSessionTest::SetUp();
        // The missing transferTable permission matters: the test of the routes relies on sara
        // being refused for it.
        sara = addWaiter(u"sara"_s, u"secret1"_s, u"4321"_s,
            {WaiterPermission::viewAllTables, WaiterPermission::openTable, WaiterPermission::requestBill});
    }

    QString code() { return server().pairingCode(); }

    // A NULL column and an unknown session both give no value, but the unknown session also fails
    // the test.
    std::optional<QString> column(const QString& sessionId, const QString& name)
    {
        for (const ValueRow& row : sessionRows()) {
            if (row.value(u"id"_s).toString() == sessionId) {
                const QVariant value = row.value(name);
                return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
            }
        }
        ADD_FAILURE() << "no session " << sessionId.toStdString();
        return std::nullopt;
    }

    // The table holds no token, so the row is found by its digest. An unknown token gives an empty
    // id without failing by itself.
    QString sessionIdOf(const QString& token)
    {
        const QString digest = hashSessionToken(token);
        for (const ValueRow& row : sessionRows()) {
            if (row.value(u"token_hash"_s).toString() == digest) {
                return row.value(u"id"_s).toString();
            }
        }
        return {};
    }

    Waiter sara;
};

TEST(LanBearerTokenTest, TheTokenIsWhatFollowsBearerAndABlank)
{
    // No header at all and an empty header are separate cases.
    struct Case {
        std::optional<QByteArray> header;
        std::optional<QString> token;
    };
    // The scheme is matched in any letter case and blanks around the token are dropped, but a
    // blank inside it stays: "Bearer a b" gives "a b". A tab does not count as the blank after the
    // scheme, and "bearerabc" has none.
    const Case cases[] = {
        {"Bearer abc", u"abc"_s},
        {"bearer    abc   ", u"abc"_s},
        {"BEARER abc", u"abc"_s},
        {"Bearer a b", u"a b"_s},
        {"Bearer", std::nullopt},
        {"Bearer  ", std::nullopt},
        {"Basic abc", std::nullopt},
        {"bearerabc", std::nullopt},
        {"Bearer\tabc", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        LanHttpHeaders headers{{"host", "till"}};
        if (c.header) {
            headers.append({"authorization", *c.header});
        }
        const LanHttpRequest request(nullptr, u"GET"_s, "/api/v1/me", headers, QHostAddress::LocalHost);
        EXPECT_EQ(LanApi::bearerToken(request), c.token) << c.header.value_or("(none)").toStdString();
    }
}

TEST_F(LanSessionsTest, OnlyTheHeaderOfARealSessionLetsThePhoneIn)
{
    const QString token = tokenOf(login(u"sara"_s, u"secret1"_s));
    ASSERT_FALSE(token.isEmpty());
    struct Case {
        QByteArray headers;
        int status;
        std::string message;
    };
    const QByteArray t = token.toUtf8();
    // A wrong token, another scheme and a missing header all get the same status, code and text,
    // so the reply does not tell which it was. The language of the text follows accept-language.
    const Case cases[] = {
        {"authorization: Bearer " + t + "\r\n", 200, ""},
        {"authorization: bearer    " + t + "   \r\n", 200, ""},
        {"authorization: BEARER " + t + "\r\n", 200, ""},
        {"authorization: Bearer abc\r\n", 401, "Please sign in again."},
        {"authorization: Bearer\r\n", 401, "Please sign in again."},
        {"authorization: Basic " + t + "\r\n", 401, "Please sign in again."},
        {"authorization: bearer" + t + "\r\n", 401, "Please sign in again."},
        {"", 401, "Please sign in again."},
        {"accept-language: ar\r\n", 401, "يرجى تسجيل الدخول مرة أخرى."},
    };
    for (const Case& c : cases) {
        // The header goes in as an extra header and not as the token argument, because call()
        // would write it in its one fixed form.
        const test::ApiReply reply = call("GET", "/api/v1/me", {}, std::nullopt, {}, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.headers.toStdString();
        if (c.status == 401) {
            EXPECT_EQ(reply.code(), "UNAUTHORIZED") << c.headers.toStdString();
            EXPECT_EQ(reply.message(), c.message) << c.headers.toStdString();
            EXPECT_EQ(reply.raw.header("cache-control"), QByteArray("no-store"));
        } else {
            EXPECT_EQ(reply.body["kind"], "waiter");
        }
    }
}

TEST_F(LanSessionsTest, TheTokenIsKeptOnlyAsItsDigest)
{
    // The order of the sign-ins matters: sessionRows() lists the oldest first, and token i is
    // later compared with row i.
    std::vector<QString> tokens;
    {
        test::ScopedLogCapture logs;
        tokens.push_back(tokenOf(login(u"sara"_s, u"secret1"_s)));
        tokens.push_back(tokenOf(loginPin(u"4321"_s)));
        tokens.push_back(tokenOf(pair(code())));
        for (const QString& token : tokens) {
            EXPECT_EQ(me(token).status, 200);
        }
        settle();
        // Nothing secret reaches the log.
        for (const test::LogLine& line : logs.lines()) {
            for (const QString& secret : {tokens[0], tokens[1], tokens[2], u"secret1"_s, u"4321"_s, code()}) {
                EXPECT_FALSE(line.text.contains(secret)) << line.text.toStdString();
            }
        }
    }
    // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters of URL-safe base64
    // without padding.
    const QRegularExpression urlSafe(u"^[A-Za-z0-9_-]{43}$"_s);
    const ValueRows rows = sessionRows();
    ASSERT_EQ(rows.size(), 3);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_TRUE(urlSafe.match(tokens[i]).hasMatch()) << tokens[i].toStdString();
        // Worked out here without hashSessionToken, so a change to that function is noticed. The
        // hash covers the token's text, not the bytes it encodes, and is stored as hex.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(tokens[i].toUtf8(), QCryptographicHash::Sha256).toHex());
        EXPECT_EQ(rows[static_cast<qsizetype>(i)].value(u"token_hash"_s).toString(), digest);
    }
    // Nor the file, nor its log, nor the audit trail, ever hold the token itself.
    QByteArray files;
    // SQLite in write-ahead mode keeps recent changes in the -wal file until a checkpoint, so the
    // main file alone could miss them. A file that cannot be opened is skipped, and the check
    // after the loop makes sure that something was read.
    for (const QString& name : {u"pos.db"_s, u"pos.db-wal"_s}) {
        QFile file(QDir(appDataPath()).filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            files += file.readAll();
        }
    }
    ASSERT_FALSE(files.isEmpty());
    for (const QString& token : tokens) {
        EXPECT_FALSE(files.contains(token.toLatin1()));
    }
    // The digest has to be found in the same bytes, which proves that the search for the tokens
    // looked in the right place.
    EXPECT_TRUE(files.contains(rows[0].value(u"token_hash"_s).toString().toLatin1()));
}

TEST_F(LanSessionsTest, ADeviceSigningInAgainEndsItsEarlierSessionOfThatKind)
{
    struct Case {
        const char* name;
        std::function<test::ApiReply(const Json&)> signIn;
        Json extra;
        bool firstStays;
    };
    // The cases share one database and run in order, so D1 first pairs as a caller and then signs
    // in as a waiter by password and by PIN. A blank device id counts as none, and such sign-ins
    // leave each other alone.
    const Case cases[] = {
        {"pairing with a device id", [&](const Json& e) { return pair(code(), e); }, {{"deviceId", "D1"}},
            false},
        {"pairing without one", [&](const Json& e) { return pair(code(), e); }, Json::object(), true},
        {"pairing with a blank one", [&](const Json& e) { return pair(code(), e); }, {{"deviceId", "  "}},
            true},
        {"a waiter with a device id", [&](const Json& e) { return login(u"sara"_s, u"secret1"_s, e); },
            {{"deviceId", "D1"}}, false},
        {"a waiter by PIN with the same id", [&](const Json& e) { return loginPin(u"4321"_s, e); },
            {{"deviceId", "D1"}}, false},
    };
    for (const Case& c : cases) {
        const QString first = tokenOf(c.signIn(c.extra));
        const QString second = tokenOf(c.signIn(c.extra));
        ASSERT_FALSE(first.isEmpty() || second.isEmpty()) << c.name;
        EXPECT_EQ(me(first).status, c.firstStays ? 200 : 401) << c.name;
        EXPECT_EQ(me(second).status, 200) << c.name;
    }
    // The caller session of device D1 outlived the waiter sessions of the same device.
    int active = 0;
    // Two remain for D1: the last caller session and the last PIN session. The PIN sign-in also
    // ended the password session before it, as both are of the waiter kind; were they kept apart,
    // three would be active, and if kinds were ignored, one.
    for (const ValueRow& row : sessionRows()) {
        if (row.value(u"device_id"_s).toString() == u"D1"_s && row.value(u"revoked_at"_s).isNull()) {
            ++active;
        }
    }
    EXPECT_EQ(active, 2);
}

TEST_F(LanSessionsTest, TwoSignInsOfOneDeviceAtOnceLeaveTheLaterOne)
{
    // call() waits for its reply, so two overlapping requests need clients of their own, with both
    // requests sent before either reply is read.
    const QByteArray body = R"({"username":"sara","password":"secret1","deviceId":"D9"})";
    test::RawClient a(port);
    test::RawClient b(port);
    a.send(test::rawRequest("POST", "/api/v1/auth/waiter/login", body));
    b.send(test::rawRequest("POST", "/api/v1/auth/waiter/login", body));
    const std::optional<test::RawReply> first = a.reply();
    const std::optional<test::RawReply> second = b.reply();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->status, 200);
    ASSERT_EQ(second->status, 200);
    const ValueRows rows = sessionRows();
    ASSERT_EQ(rows.size(), 2);
    // Both rows carry the same fake time, so rowid tells the earlier one, which must be the one
    // that was ended.
    EXPECT_FALSE(rows[0].value(u"revoked_at"_s).isNull());
    EXPECT_TRUE(rows[1].value(u"revoked_at"_s).isNull());
    int working = 0;
    // Either connection may have been served last, so the test counts working tokens instead of
    // naming one.
    for (const auto* reply : {&*first, &*second}) {
        const QString token
            = QString::fromStdString(Json::parse(reply->body.toStdString())["token"].get<std::string>());
        working += me(token).status == 200 ? 1 : 0;
    }
    EXPECT_EQ(working, 1);
}

TEST_F(LanSessionsTest, DeviceTextsAreTrimmedAndCutAtEightyCharacters)
{
    // 79 letters and a character outside the basic plane: the cut keeps it whole.
    const QString astral = QString(79, u'n') + u"😀"_s + u"tail"_s;
    struct Case {
        Json extra;
        std::optional<QString> deviceId;
        std::optional<QString> deviceName;
    };
    // The limit counts characters and not UTF-16 units: 79 letters and the emoji are 80 characters
    // but 81 units, and a cut at 80 units would leave half a surrogate pair. Texts that are blank
    // after trimming are stored as NULL.
    const Case cases[] = {
        {{{"deviceId", std::string(100, 'd')}, {"deviceName", "  Sara's phone  "}}, QString(80, u'd'),
            u"Sara's phone"_s},
        {{{"deviceId", "   "}, {"deviceName", ""}}, std::nullopt, std::nullopt},
        {{{"deviceId", "x"}, {"deviceName", astral.toStdString()}}, u"x"_s, QString(79, u'n') + u"😀"_s},
    };
    for (const Case& c : cases) {
        const test::ApiReply reply = login(u"sara"_s, u"secret1"_s, c.extra);
        ASSERT_EQ(reply.status, 200) << c.extra.dump();
        // The session is looked up by the token of this very reply, since the loop leaves several
        // sessions of sara behind.
        const QString id = sessionIdOf(tokenOf(reply));
        EXPECT_EQ(column(id, u"device_id"_s), c.deviceId) << c.extra.dump();
        EXPECT_EQ(column(id, u"device_name"_s), c.deviceName) << c.extra.dump();
    }
    // A caller's name is what it is kept as, in the reply too.
    const test::ApiReply paired = pair(code(), {{"deviceName", std::string(90, 'p')}});
    // The name of 90 letters comes back with 80, so the phone sees what was stored and not what it
    // sent.
    EXPECT_EQ(paired.body["device"]["name"], std::string(80, 'p'));
}

TEST_F(LanSessionsTest, LogoutEndsTheSessionOfItsToken)
{
    // Neither sign-in names a device, so the second does not end the first and both tokens work at
    // the start.
    const QString token = tokenOf(login(u"sara"_s, u"secret1"_s));
    const QString other = tokenOf(login(u"sara"_s, u"secret1"_s));
    const test::ApiReply out = call("POST", "/api/v1/auth/logout", {}, token);
    EXPECT_EQ(out.status, 200);
    EXPECT_EQ(out.body, Json({{"ok", true}}));
    EXPECT_EQ(me(token).status, 401);
    // A token that is already signed out is refused just like a missing one; logging out twice
    // does not answer with ok.
    EXPECT_EQ(call("POST", "/api/v1/auth/logout", {}, token).status, 401);
    EXPECT_EQ(call("POST", "/api/v1/auth/logout").status, 401);
    // The same waiter's other phone stays signed in.
    EXPECT_EQ(me(other).status, 200);
    EXPECT_TRUE(column(sessionIdOf(token), u"revoked_at"_s).has_value());
    // The live channel is told to close the sockets of that session only.
    const QList<std::pair<QString, QString>> told{{sessionIdOf(token), u"logged_out"_s}};
    // The whole list is compared, so the two refused logouts must not have added entries.
    EXPECT_EQ(server().revokedSockets, told);
}

TEST_F(LanSessionsTest, PairedPhonesAreListedNewestFirstWhileActive)
{
    QStringList callers;
    // A second between the pairings gives them different times, so that newest first has one right
    // answer.
    for (const char* name : {"P1", "P2", "P3"}) {
        callers << sessionIdOf(tokenOf(pair(code(), {{"deviceName", name}})));
        clock.advanceMs(1000);
    }
    // This session is there to be left out: the list is for paired callers, not for waiters.
    login(u"sara"_s, u"secret1"_s);
    const LanSessionRepository& sessions = server().api().sessions();
    // The result tells whether the call ended an active session, so repeating it gives false.
    EXPECT_TRUE(await(sessions.revoke(callers[1])));
    EXPECT_FALSE(await(sessions.revoke(callers[1])));
    QStringList listed;
    for (const LanSession& session : await(sessions.listPairedCallerDevices())) {
        listed << session.id;
    }
    // P2 is gone, which leaves P3 before P1.
    EXPECT_EQ(listed, (QStringList{callers[2], callers[0]}));
    // A revoked session is still read by its id, with the time it ended.
    const std::optional<LanSession> revoked = await(sessions.getById(callers[1]));
    ASSERT_TRUE(revoked);
    EXPECT_EQ(revoked->deviceName, u"P2"_s);
    // The clock has not moved since the revoke, so the times match exactly.
    EXPECT_EQ(revoked->revokedAt, clock.now());
    EXPECT_FALSE(revoked->isActive());
}

TEST_F(LanSessionsTest, AWaiterDisabledAfterSigningInIsRefusedAtOnce)
{
    const QString token = tokenOf(login(u"sara"_s, u"secret1"_s));
    ASSERT_EQ(me(token).status, 200);
    // The flag alone, as if his sessions had not been revoked yet.
    await(DatabaseService::instance().run([id = sara.id](Connection& c) {
        // Written straight to the table because the test needs the flag changed while the session
        // row stays as it was.
        c.execute(u"UPDATE waiters SET is_active = 0 WHERE id = ?"_s, {id});
    }));
    EXPECT_EQ(me(token).status, 401);
    // The refusal comes from the waiter's flag, checked on the request, and does not end the
    // session. That is why the same token works again once the flag is back.
    EXPECT_FALSE(column(sessionIdOf(token), u"revoked_at"_s).has_value());
    await(DatabaseService::instance().run([id = sara.id](Connection& c) {
        c.execute(u"UPDATE waiters SET is_active = 1 WHERE id = ?"_s, {id});
    }));
    EXPECT_EQ(me(token).status, 200);
}

TEST_F(LanSessionsTest, MeDescribesTheWaiterOrTheCallerDevice)
{
    const test::ApiReply signedIn = login(u"sara"_s, u"secret1"_s);
    // The permissions come in alphabetical order, not in the order in which SetUp lists them.
    const Json waiter = {{"id", sara.id.toStdString()}, {"username", "sara"}, {"fullName", "sara Full"},
        {"permissions", {"open_table", "request_bill", "view_all_tables"}}};
    EXPECT_EQ(signedIn.body["waiter"], waiter);
    EXPECT_EQ(me(tokenOf(signedIn)).body, Json({{"kind", "waiter"}, {"waiter", waiter}}));

    const test::ApiReply paired = pair(code(), {{"deviceId", "phone-7"}});
    const QString sessionId = sessionIdOf(tokenOf(paired));
    // The id given to the phone is that of its session, not the device id it sent. Without a
    // device name the address it connects from takes its place.
    const Json device = {{"id", sessionId.toStdString()}, {"name", "127.0.0.1"}};
    EXPECT_EQ(paired.body["device"], device);
    EXPECT_EQ(me(tokenOf(paired)).body, Json({{"kind", "caller"}, {"device", device}}));
}

TEST_F(LanSessionsTest, EverySignInReplyCarriesTheServerInformation)
{
    // The time is left out on both sides, as it may differ between this call and the replies.
    const Json expected = withoutTime(server().buildServerInfo());
    for (const test::ApiReply& reply : {login(u"sara"_s, u"secret1"_s), loginPin(u"4321"_s), pair(code())}) {
        ASSERT_EQ(reply.status, 200) << reply.body.dump();
        EXPECT_EQ(withoutTime(reply.body["server"]), expected);
        // ordered_json keeps the fields in the order of the reply, so this checks that the token
        // is really written first.
        EXPECT_EQ(reply.body.begin().key(), "token");
    }
}

TEST_F(LanSessionsTest, SignInsAreAuditedUnderTheWaiterOrTheDevice)
{
    // A second between them, so the trail has them in order.
    loginPin(u"4321"_s, {{"deviceName", "P1"}});
    clock.advanceMs(1000);
    login(u"sara"_s, u"secret1"_s);
    const test::ApiReply paired = pair(code(), {{"deviceName", "P1"}});
    settle();
    const QList<AuditLogEntry> logins = auditRows(u"waiter.login"_s);
    ASSERT_EQ(logins.size(), 2);
    // The text tells a PIN sign-in from a password one and names the device, or its address when
    // it gave no name.
    EXPECT_EQ(logins[0].details, u"Waiter App PIN sign-in on P1"_s);
    EXPECT_EQ(logins[1].details, u"Waiter App login on 127.0.0.1"_s);
    for (const AuditLogEntry& entry : logins) {
        EXPECT_EQ(entry.username, u"waiter:sara"_s);
        EXPECT_EQ(entry.entity, u"waiter"_s);
        EXPECT_EQ(entry.entityId, sara.id);
    }
    const QList<AuditLogEntry> pairings = auditRows(u"device.pair"_s);
    ASSERT_EQ(pairings.size(), 1);
    EXPECT_EQ(pairings[0].details, u"Caller-ID phone \"P1\" paired"_s);
    EXPECT_EQ(pairings[0].username, u"device:P1"_s);
    EXPECT_EQ(pairings[0].entity, u"lan_session"_s);
    // A pairing has no waiter, so its entry points to the new session instead.
    EXPECT_EQ(pairings[0].entityId, sessionIdOf(tokenOf(paired)));
    // The sign-in stamps the waiter.
    const std::optional<Waiter> stamped = await(waiters.getById(sara.id));
    ASSERT_TRUE(stamped && stamped->lastLoginAt);
    // The password sign-in came after the clock moved, so this is its time and not that of the PIN
    // sign-in a second earlier.
    EXPECT_EQ(*stamped->lastLoginAt, clock.now());
}

TEST_F(LanSessionsTest, LastSeenIsWrittenAtMostOnceAMinute)
{
    const QDateTime start = clock.now();
    const QString token = tokenOf(login(u"sara"_s, u"secret1"_s));
    const QString id = sessionIdOf(token);
    // settle() goes first, as the stamp is not part of what the reply waits for. A NULL column
    // would be parsed as an empty text and so fail the comparison.
    const auto lastSeen = [&] {
        settle();
        return parseIso(column(id, u"last_seen_at"_s).value_or(QString()));
    };
    EXPECT_EQ(lastSeen(), start);
    // (advance, then a request): the time last_seen_at then holds, in seconds after the start.
    const std::pair<qint64, qint64> steps[] = {{10, 10}, {30, 10}, {29, 10}, {1, 70}, {59, 70}, {61, 190}};
    qint64 at = 0;
    for (const auto& [advance, expected] : steps) {
        clock.advanceMs(advance * 1000);
        at += advance;
        ASSERT_EQ(me(token).status, 200);
        EXPECT_EQ(lastSeen(), start.addSecs(expected)) << "at " << at << " s";
    }
}

TEST_F(LanSessionsTest, AFailedTouchIsLoggedAndTheRequestStillSucceeds)
{
    const QString token = tokenOf(login(u"sara"_s, u"secret1"_s));
    await(DatabaseService::instance().run([](Connection& c) {
        // The trigger makes SQLite abort updates of last_seen_at with this message and leaves
        // other writes to the table alone. Being TEMP, it belongs to the connection that created
        // it, so it works because the touch runs on that same connection.
        c.execute(u"CREATE TEMP TRIGGER refuse_touch BEFORE UPDATE OF last_seen_at ON lan_sessions "
                  u"BEGIN SELECT RAISE(ABORT, 'disk unplugged'); END"_s);
    }));
    // Capture starts after the sign-in, so the single warning counted below belongs to the one
    // request that follows. The clock need not move first, as a new session is touched by its
    // first request.
    test::ScopedLogCapture logs;
    EXPECT_EQ(me(token).status, 200);
    settle();
    const QList<QString> warnings = logs.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(u"LAN session touch failed: "_s)) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(u"disk unplugged"_s));
}

TEST_F(LanSessionsTest, RoutesForOneKindOfPhoneRefuseTheOther)
{
    LanApi& api = server().api();
    // Builds a handler that makes the same checks as a real route and answers ok if they pass. A
    // check that refuses has to leave the coroutine before sendLanJson, since its outcome is not
    // tested here. The request is taken by value, so the coroutine shares ownership of it across
    // co_await.
    const auto answer = [&api](bool waiterRoute) {
        return [&api, waiterRoute](std::shared_ptr<LanApiRequest> request) -> QCoro::Task<> {
            if (waiterRoute) {
                const LanPrincipal principal = co_await api.requireWaiter(request);
                LanApi::requireWaiterPermission(
                    *principal.waiter, WaiterPermission::transferTable, request->language);
            } else {
                co_await api.requireCaller(request);
            }
            sendLanJson(*request->http, 200, {{"ok", true}});
        };
    };
    // The cases reach the waiter handler as /api/v1/tables and the caller handler as
    // /api/v1/calls.
    api.setRouteHandler(11, answer(true));
    api.setRouteHandler(23, answer(false));
    const QString waiter = tokenOf(login(u"sara"_s, u"secret1"_s));
    const QString caller = tokenOf(pair(code()));
    struct Case {
        QByteArray path;
        QString token;
        int status;
        std::string code;
    };
    // An unknown token is 401, since nobody is signed in; a good token of the wrong kind, or of a
    // waiter without the permission, is 403. A phone can thus tell when signing in again would
    // help.
    const Case cases[] = {
        {"/api/v1/tables", waiter, 403, "FORBIDDEN"}, // sara may not transfer tables
        {"/api/v1/tables", caller, 403, "FORBIDDEN"},
        {"/api/v1/tables", u"nothing"_s, 401, "UNAUTHORIZED"},
        {"/api/v1/calls", caller, 200, ""},
        {"/api/v1/calls", waiter, 403, "FORBIDDEN"},
    };
    for (const Case& c : cases) {
        const test::ApiReply reply = call("GET", c.path, {}, c.token);
        EXPECT_EQ(reply.status, c.status) << c.path.toStdString();
        EXPECT_EQ(reply.code(), c.code) << c.path.toStdString();
    }
    // The token from before the change is used again: permissions are looked up for the request
    // and not fixed at sign-in, so a new permission counts without a new sign-in.
    await(waiters.update(sara.copyWith(sara.username, sara.fullName, std::nullopt, false, std::nullopt,
        WaiterPermissions{WaiterPermission::transferTable})));
    EXPECT_EQ(call("GET", "/api/v1/tables", {}, waiter).status, 200);
}

} // namespace
} // namespace zavod
