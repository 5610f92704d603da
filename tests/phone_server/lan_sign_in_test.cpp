/*
 * Checks how the server answers sign-ins by password, PIN and pairing code: which requests use up
 * a place in the attempt limit of an address, what a refusal costs, and whether other requests are
 * answered meanwhile. Requests come from chosen loopback addresses, which keeps the cases apart,
 * and a test clock is moved instead of waiting out the minute. Counts of bcrypt checks started and
 * finished show whether a password was really checked. Where requests must be under way together,
 * raw clients send them all before a reply is read.
 */
#include "core/password_hasher.h"
#include "data/database_service.h"
#include "lan_session_fixture.h"
#include "phone_server/lan_api.h"
#include "support/database_gate.h"
#include "support/wait_for.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::await;

constexpr int kTooMany = 429;

class LanSignInTest : public test::LanSessionTest {
protected:
    void SetUp() override
    {
        LanSessionTest::SetUp();
        sara = addWaiter(u"sara"_s, u"secret1"_s, u"4321"_s);
    }

    quint64 bcryptStarted() const { return bcryptCounts().started; }

    // Wrong password attempts until one is refused; their statuses.
    std::vector<int> wrongPasswords(int count, const QHostAddress& source = QHostAddress())
    {
        // The loop makes count attempts whatever the answers are, so the result has one status for
        // each and the caller judges them.
        std::vector<int> statuses;
        for (int i = 0; i < count; ++i) {
            statuses.push_back(login(u"sara"_s, u"wrong"_s, {}, source).status);
        }
        return statuses;
    }

    Waiter sara;
};

TEST_F(LanSignInTest, TheSixthWrongPasswordWithinAMinuteIsRefusedWithoutCheckingIt)
{
    // The attempts fall at 0, 1, 2, 3 and 4 seconds, and the clock then stands at 5.
    for (int i = 0; i < 5; ++i) {
        const test::ApiReply wrong = login(u"sara"_s, u"wrong"_s);
        EXPECT_EQ(wrong.status, 401) << i;
        EXPECT_EQ(wrong.code(), "INVALID_CREDENTIALS");
        EXPECT_EQ(wrong.message(), "Wrong username or password.");
        clock.advanceMs(1000);
    }
    // The password is right this time, so the refusal comes from the limiter; the unchanged count
    // shows that it came before the bcrypt check.
    const quint64 before = bcryptStarted();
    const test::ApiReply refused = login(u"sara"_s, u"secret1"_s);
    EXPECT_EQ(refused.status, kTooMany);
    EXPECT_EQ(refused.code(), "TOO_MANY_ATTEMPTS");
    EXPECT_EQ(refused.message(), "Too many attempts. Wait a minute and try again.");
    EXPECT_EQ(bcryptStarted(), before);
    // More than a minute after the first wrong one, exactly that one place is free again.
    clock.advanceMs(60'000 - 5000 + 1);
    EXPECT_EQ(login(u"sara"_s, u"wrong"_s).status, 401);
    EXPECT_EQ(login(u"sara"_s, u"secret1"_s).status, kTooMany);
    // Another address was never held back.
    EXPECT_EQ(login(u"sara"_s, u"secret1"_s, {}, loopback(2)).status, 200);
}

TEST_F(LanSignInTest, WhatCountsAsAnAttempt)
{
    // Each case from an address of its own: four wrong passwords, the request, then wrong
    // passwords until one is refused. A request that does not count leaves one wrong password
    // before the refusal, as do those of the PIN limiter; one that counts leaves none; a success
    // starts the address again with five.
    using Request = std::function<test::ApiReply(const QHostAddress&)>;
    struct Case {
        const char* name;
        Request request;
        int status;
        std::string code;
        std::string message;
        int wrongAfter;
    };
    const Waiter off = addWaiter(u"omar"_s, u"secret2"_s);
    // With the right password he is told that the account is disabled, and no place is used. With
    // a wrong one he gets the same answer as an active waiter, so the state of the account is not
    // given away, and the attempt counts.
    await(waiters.disable(off.id));
    const Case cases[] = {
        {"a right password", [&](const QHostAddress& a) { return login(u"sara"_s, u"secret1"_s, {}, a); },
            200, "", "", 5},
        {"no password",
            [&](const QHostAddress& a) {
                return call("POST", "/api/v1/auth/waiter/login", Json{{"username", "sara"}}, std::nullopt, a);
            },
            400, "BAD_REQUEST", "Invalid value for \"password\".", 1},
        {"a password that is not a text",
            [&](const QHostAddress& a) {
                return call("POST", "/api/v1/auth/waiter/login", Json{{"username", "sara"}, {"password", 1}},
                    std::nullopt, a);
            },
            400, "BAD_REQUEST", "Invalid value for \"password\".", 1},
        {"a disabled waiter's right password",
            [&](const QHostAddress& a) { return login(u"omar"_s, u"secret2"_s, {}, a); }, 403,
            "ACCOUNT_DISABLED", "This waiter account is disabled. Ask the manager.", 1},
        {"a disabled waiter's wrong password",
            [&](const QHostAddress& a) { return login(u"omar"_s, u"nope"_s, {}, a); }, 401,
            "INVALID_CREDENTIALS", "Wrong username or password.", 0},
        {"a wrong PIN", [&](const QHostAddress& a) { return loginPin(u"9999"_s, {}, a); }, 401, "INVALID_PIN",
            "Wrong PIN.", 1},
        {"a wrong pairing code", [&](const QHostAddress& a) { return pair(u"x"_s, {}, a); }, 401,
            "INVALID_PAIRING_CODE",
            "Wrong pairing code. Check it on the POS: Settings → Café & local network.", 0},
    };
    // The first case uses loopback address 11 and each later one the next, so no attempts carry
    // over. The pairing case ends at 0, which shows that a wrong code takes a place in the same
    // limiter as wrong passwords, unlike a wrong PIN.
    int address = 10;
    for (const Case& c : cases) {
        const QHostAddress source = loopback(++address);
        for (const int status : wrongPasswords(4, source)) {
            ASSERT_EQ(status, 401) << c.name;
        }
        const test::ApiReply reply = c.request(source);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_EQ(reply.code(), c.code) << c.name;
        EXPECT_EQ(reply.message(), c.message) << c.name;
        int wrong = 0;
        // The bound of 8 lies above the highest expected value, 5, so a limiter that never refuses
        // ends in a failed comparison and not in an endless loop.
        while (wrong < 8 && login(u"sara"_s, u"wrong"_s, {}, source).status == 401) {
            ++wrong;
        }
        EXPECT_EQ(wrong, c.wrongAfter) << c.name;
    }
}

TEST_F(LanSignInTest, PinsHaveALimiterOfTheirOwn)
{
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(loginPin(u"9999"_s).status, 401) << i;
    }
    // Even the right PIN is refused as the sixth attempt, while a password from the same address
    // still gets through.
    EXPECT_EQ(loginPin(u"4321"_s).status, kTooMany);
    EXPECT_EQ(login(u"sara"_s, u"secret1"_s).status, 200);
}

TEST_F(LanSignInTest, SignInsInFlightFromOneAddressEachHoldAPlace)
{
    std::vector<std::unique_ptr<test::RawClient>> clients;
    const auto answered = [&] {
        return std::count_if(clients.begin(), clients.end(),
            [](const auto& client) { return client->socket().bytesAvailable() > 0; });
    };
    {
        // The database held: every sign-in that got a place waits on its lookup, so all six
        // are in flight together.
        test::DatabaseGate gate;
        const QByteArray body = R"({"username":"sara","password":"wrong"})";
        for (int i = 0; i < 6; ++i) {
            clients.push_back(std::make_unique<test::RawClient>(port));
            clients.back()->send(test::rawRequest("POST", "/api/v1/auth/waiter/login", body));
        }
        // The refused request needs no database, so its reply arrives while the gate is held. If a
        // place were taken only after a failed check, all six would wait on the lookup and none
        // would answer.
        ASSERT_TRUE(test::waitFor([&] { return answered() > 0; }));
        EXPECT_EQ(answered(), 1);
        gate.open();
    }
    std::vector<int> statuses;
    for (const auto& client : clients) {
        const std::optional<test::RawReply> reply = client->reply();
        statuses.push_back(reply ? reply->status : 0);
    }
    // Which of the six is refused does not matter; once sorted, the 429 stands last. A missing
    // reply counts as 0 and would stand first.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 401, 401, kTooMany}));
}

TEST_F(LanSignInTest, EveryRefusalCostsOneBcryptCheck)
{
    const Waiter blank = addWaiter(u"nohash"_s);
    // The hash is changed directly in the table, past the waiter service, and await lets the write
    // finish before the cases run.
    await(DatabaseService::instance().run([id = blank.id](Connection& c) {
        c.execute(u"UPDATE waiters SET password_hash = '' WHERE id = ?"_s, {id});
    }));
    struct Case {
        const char* name;
        QString username;
        QString password;
    };
    // The first two have no hash to compare with, yet must cost a check like the others. Bcrypt
    // uses at most 72 bytes of a password, and a C string ends at a NUL, which would turn the last
    // one into the right secret1; both must still be refused.
    const Case cases[] = {
        {"an unknown user name", u"nobody"_s, u"secret1"_s},
        {"a waiter without a password hash", u"nohash"_s, u"secret1"_s},
        {"a wrong password", u"sara"_s, u"wrong"_s},
        {"a password of 73 bytes", u"sara"_s, QString(73, u'a')},
        {"a password with a NUL", u"sara"_s, u"secret1\0"_s},
    };
    int address = 20;
    for (const Case& c : cases) {
        const quint64 before = bcryptStarted();
        const test::ApiReply reply = login(c.username, c.password, {}, loopback(++address));
        EXPECT_EQ(reply.status, 401) << c.name;
        EXPECT_EQ(reply.code(), "INVALID_CREDENTIALS") << c.name;
        EXPECT_EQ(bcryptStarted() - before, 1U) << c.name;
    }
}

TEST_F(LanSignInTest, AnUnknownNameTakesAsLongToRefuseAsAKnownOne)
{
    // Ten of each, taken by turns, so that a busy moment of the machine weighs on both alike;
    // each from an address of its own, so the limiter stays out of the way.
    std::vector<qint64> known;
    std::vector<qint64> unknown;
    const auto timed = [&](const QString& username, int address, std::vector<qint64>& into) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(login(username, u"wrong"_s, {}, loopback(address)).status, 401);
        into.push_back(timer.nsecsElapsed());
    };
    for (int i = 0; i < 10; ++i) {
        timed(u"sara"_s, 100 + 2 * i, known);
        timed(u"nobody"_s, 101 + 2 * i, unknown);
    }
    // Taken by value, so the sort works on a copy. Of ten times, index 5 is the sixth smallest,
    // and a single slow run cannot decide the result.
    const auto medianMs = [](std::vector<qint64> times) {
        std::sort(times.begin(), times.end());
        return static_cast<double>(times[times.size() / 2]) / 1e6;
    };
    // Fails when the unknown name is refused much faster: with a known median of 200 ms it must
    // take at least 100 ms. A slower refusal passes.
    EXPECT_GE(medianMs(unknown), medianMs(known) / 2)
        << "unknown " << medianMs(unknown) << " ms, known " << medianMs(known) << " ms";
}

TEST_F(LanSignInTest, CurlSignsInReadsItselfAndSignsOut)
{
    const QString base = u"http://127.0.0.1:"_s + QString::number(port);
    const auto post = [&](const QString& path, const QByteArray& body, const QString& token = {}) {
        QStringList arguments{u"--request"_s, u"POST"_s, u"--header"_s, u"content-type: application/json"_s,
            u"--data-binary"_s, QString::fromUtf8(body), u"--write-out"_s, u"\n%{http_code}"_s};
        if (!token.isEmpty()) {
            arguments << u"--header"_s << u"authorization: Bearer "_s + token;
        }
        return test::runCurl(arguments << base + path);
    };
    const auto get = [&](const QString& path, const QString& token) {
        return test::runCurl({u"--header"_s, u"authorization: Bearer "_s + token, u"--write-out"_s,
            u"\n%{http_code}"_s, base + path});
    };
    // The body, and the status curl wrote after it.
    const auto split = [](const test::CurlResult& result) {
        const qsizetype cut = result.out.lastIndexOf('\n');
        return std::pair{
            Json::parse(result.out.left(cut).toStdString(), nullptr, false), result.out.mid(cut + 1).toInt()};
    };

    // The name differs from sara by its spaces and a capital letter and must be accepted all the
    // same.
    const auto [byPassword, passwordStatus]
        = split(post(u"/api/v1/auth/waiter/login"_s, R"({"username":" Sara ","password":"secret1"})"));
    ASSERT_EQ(passwordStatus, 200) << byPassword.dump();
    const auto [byPin, pinStatus] = split(post(u"/api/v1/auth/waiter/pin"_s, R"({"pin":"4321"})"));
    ASSERT_EQ(pinStatus, 200) << byPin.dump();
    const QByteArray code = server().pairingCode().toUtf8();
    const auto [paired, pairStatus]
        = split(post(u"/api/v1/auth/device/pair"_s, R"({"code":")" + code + R"(","deviceName":"P1"})"));
    ASSERT_EQ(pairStatus, 200) << paired.dump();

    const QString tokens[] = {QString::fromStdString(byPassword["token"].get<std::string>()),
        QString::fromStdString(byPin["token"].get<std::string>()),
        QString::fromStdString(paired["token"].get<std::string>())};
    // In the order of the tokens above: password and PIN both give a waiter, pairing gives a
    // caller.
    const char* kinds[] = {"waiter", "waiter", "caller"};
    for (int i = 0; i < 3; ++i) {
        const auto [who, status] = split(get(u"/api/v1/me"_s, tokens[i]));
        EXPECT_EQ(status, 200) << i;
        EXPECT_EQ(who["kind"], kinds[i]) << i;
    }
    for (const QString& token : tokens) {
        const auto [out, status] = split(post(u"/api/v1/auth/logout"_s, {}, token));
        EXPECT_EQ(status, 200);
        EXPECT_EQ(out, Json({{"ok", true}}));
        const auto [after, afterStatus] = split(get(u"/api/v1/me"_s, token));
        EXPECT_EQ(afterStatus, 401);
        EXPECT_EQ(after["error"]["code"], "UNAUTHORIZED");
    }

    // The three successful sign-ins above came from this same address and left its five places
    // free.
    std::vector<int> statuses;
    for (int i = 0; i < 6; ++i) {
        statuses.push_back(
            split(post(u"/api/v1/auth/waiter/login"_s, R"({"username":"sara","password":"wrong"})")).second);
    }
    EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 401, 401, kTooMany}));
}

TEST_F(LanSignInTest, TheServerInformationAnswersWhileSignInsRunTheirChecks)
{
    std::vector<std::unique_ptr<test::RawClient>> clients;
    // Read before the first request is sent, so that no check can finish unnoticed.
    const quint64 before = bcryptCounts().finished;
    for (int i = 0; i < 5; ++i) {
        clients.push_back(std::make_unique<test::RawClient>(port, loopback(30 + i)));
        clients.back()->send(test::rawRequest(
            "POST", "/api/v1/auth/waiter/login", R"({"username":"sara","password":"wrong"})"));
    }
    // A check seen under way from this thread runs on another: one on the UI thread would
    // begin and end within one pass of the event loop.
    ASSERT_TRUE(test::waitFor([] {
        const BcryptCounts counts = bcryptCounts();
        return counts.started > counts.finished;
    }));
    QElapsedTimer timer;
    timer.start();
    test::RawClient info(port);
    info.send(test::rawRequest("GET", "/api/v1/info", {}));
    const std::optional<test::RawReply> reply = info.reply();
    const qint64 elapsedMs = timer.elapsed();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // Goes into the test report and is not held to a limit.
    RecordProperty("info_ms_during_sign_ins", static_cast<int>(elapsedMs));
    for (const auto& client : clients) {
        const std::optional<test::RawReply> refused = client->reply();
        EXPECT_TRUE(refused && refused->status == 401);
    }
    // One finished check for each of the five sign-ins. Their replies were read first, so the
    // checks are over by now.
    EXPECT_GE(bcryptCounts().finished - before, 5U);
}

} // namespace
} // namespace zavod
