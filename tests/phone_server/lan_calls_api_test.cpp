/*
 * Sends call reports and reads call lists over HTTP, then checks the JSON replies and, where a
 * reply cannot show it, the database rows. The main fixture registers the call service and pairs
 * one caller device, whose token most tests pass to report() and list(). Its database helpers
 * write customers, old calls and orders directly, so a test can set up a state without going
 * through the routes. A second fixture leaves the service out to see how a report then fails.
 */
#include "cafe/incoming_call_service.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "data/database_service.h"
#include "lan_session_fixture.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// A reply object without a token gives an empty text, so a refused sign-in can be caught by an
// isEmpty check instead of an exception here.
QString tokenOf(const test::ApiReply& reply)
{
    return QString::fromStdString(reply.body.value("token", ""));
}

// The phone server on loopback with the call service registered as start-up registers it, and
// a caller-ID phone paired as "Front phone".
class LanCallsApiTest : public test::LanSessionTest {
protected:
    // The base set-up goes first because pairing needs its server. The service finishes init()
    // before it is registered, so a request cannot find it half initialised.
    void SetUp() override
    {
        LanSessionTest::SetUp();
        auto service = std::make_shared<IncomingCallService>();
        test::await(service->init());
        services().registerPermanent(service);
        caller = pairAs(u"Front phone"_s);
    }

    // The check is an EXPECT because gtest allows ASSERT only in functions that return void; a
    // failed pairing therefore still returns its empty token.
    QString pairAs(const QString& deviceName)
    {
        const QString token
            = tokenOf(pair(server().pairingCode(), {{"deviceName", deviceName.toStdString()}}));
        EXPECT_FALSE(token.isEmpty());
        return token;
    }

    test::ApiReply report(const Json& body, const std::optional<QString>& token)
    {
        return call("POST", "/api/v1/calls", body, token);
    }
    // The query is appended as it stands, so it must bring its own "?" and be percent-encoded
    // already, as "?scope=%20all%20" is.
    test::ApiReply list(const QByteArray& query, const std::optional<QString>& token)
    {
        return call("GET", "/api/v1/calls" + query, {}, token);
    }
    // Sends no client id. A status other than 200 is recorded without ending the test, and a
    // missing callId comes back as an empty text.
    QString reportedId(const std::string& phone, const std::optional<QString>& token)
    {
        const test::ApiReply reply = report({{"phone", phone}}, token);
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return QString::fromStdString(reply.body.value("callId", ""));
    }

    // Fills phone_key as well as phone, since a caller's number may be written differently from
    // the stored one. The key is dereferenced directly, so the phone must be one that phoneKey()
    // can turn into a key.
    QString insertCustomer(const QString& name, const QString& phone)
    {
        const QString id = newId();
        const QString now = nowIso();
        const QVariantMap values{{u"id"_s, id}, {u"name"_s, name}, {u"phone"_s, phone},
            {u"phone_key"_s, *phoneKey(phone)}, {u"created_at"_s, now}, {u"updated_at"_s, now}};
        test::await(
            DatabaseService::instance().run([values](Connection& c) { c.insert(u"customers"_s, values); }));
        return id;
    }
    // Each row is received one second after the one before: 120 calls from 08:00:00 end at
    // 08:01:59. The index is padded to four digits, so i = 7 gives the phone "0770 000 0007".
    void insertCall(const QString& device, const QDateTime& at, int count = 1)
    {
        test::await(DatabaseService::instance().run([device, at, count](Connection& c) {
            for (int i = 0; i < count; ++i) {
                c.insert(u"call_logs"_s,
                    {{u"id"_s, newId()}, {u"phone"_s, u"0770 000 %1"_s.arg(i, 4, 10, QChar(u'0'))},
                        {u"device_name"_s, device}, {u"created_at"_s, dateParam(at.addSecs(i))},
                        {u"updated_at"_s, dateParam(at)}});
            }
        }));
    }
    // The statement runs as written with no bound parameters, so values must already be quoted
    // inside it.
    void exec(const QString& sql)
    {
        test::await(DatabaseService::instance().run([sql](Connection& c) { c.rawQuery(sql); }));
    }

    QString caller;
};

TEST_F(LanCallsApiTest, OnlyCallerSessionsReachTheCallRoutes)
{
    // The waiter really signs in, so the last case carries a live session of the wrong kind. That
    // separates 403 from the 401 of a missing or unknown token.
    addWaiter(u"sam"_s);
    const QString waiter = tokenOf(login(u"sam"_s, u"secret1"_s));
    ASSERT_FALSE(waiter.isEmpty());
    struct Case {
        const char* what;
        std::optional<QString> token;
        int status;
        std::string code;
    };
    const Case cases[] = {
        {"no token", std::nullopt, 401, "UNAUTHORIZED"},
        {"an unknown token", u"nope"_s, 401, "UNAUTHORIZED"},
        {"a waiter's token", waiter, 403, "FORBIDDEN"},
    };
    for (const Case& c : cases) {
        // The body is a valid report, so the refusal can come only from the token.
        const test::ApiReply posted = report({{"phone", "0770 123 4567"}}, c.token);
        EXPECT_EQ(posted.status, c.status) << c.what;
        EXPECT_EQ(posted.code(), c.code) << c.what;
        const test::ApiReply listed = list({}, c.token);
        EXPECT_EQ(listed.status, c.status) << c.what;
        EXPECT_EQ(listed.code(), c.code) << c.what;
    }
    // Counted after all the refused posts: none of them may have left a row.
    EXPECT_EQ(test::await(DatabaseService::instance().run(
                  [](Connection& c) { return c.rawQuery(u"SELECT id FROM call_logs"_s).size(); })),
        0);
}

TEST_F(LanCallsApiTest, AReportNeedsAPhoneTextAndAnIdThatIsText)
{
    struct Case {
        const char* what;
        Json body;
        std::string field;
    };
    // The last case has a good phone, so only its id can be at fault. An id may be left out, but
    // one that is sent has to be text.
    const Case cases[] = {
        {"no phone", Json::object(), "phone"},
        {"a blank phone", {{"phone", "   "}}, "phone"},
        {"a numeric phone", {{"phone", 7701234567}}, "phone"},
        {"a null phone", {{"phone", nullptr}}, "phone"},
        {"a numeric id", {{"phone", "0770 123 4567"}, {"id", 12}}, "id"},
    };
    for (const Case& c : cases) {
        const test::ApiReply reply = report(c.body, caller);
        EXPECT_EQ(reply.status, 400) << c.what;
        EXPECT_EQ(reply.code(), "BAD_REQUEST") << c.what;
        EXPECT_EQ(reply.message(), "Invalid value for \"" + c.field + "\".") << c.what;
    }
}

TEST_F(LanCallsApiTest, TheSameClientIdTwiceGivesTheSameCallIdAndOneRow)
{
    const test::ApiReply first = report({{"phone", "0770 123 4567"}, {"id", "c1"}}, caller);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body.value("ok", false), true);
    // The repeat comes 30 seconds later and with spaces around both values, so it must be
    // recognised by its trimmed id and not by an equal time or an identical body.
    clock.advanceMs(30'000);
    const test::ApiReply again = report({{"phone", " 0770 123 4567 "}, {"id", " c1 "}}, caller);
    // The two fallbacks differ on purpose: if both replies lacked a callId, "" against "x" would
    // still fail.
    EXPECT_EQ(again.body.value("callId", ""), first.body.value("callId", "x"));
    const Json listed = list({}, caller).body;
    ASSERT_EQ(listed.at("data").size(), 1u);
    EXPECT_EQ(listed.at("data").at(0).at("deviceName"), "Front phone");
}

TEST_F(LanCallsApiTest, TheListReadsItsScopePageAndLimitLeniently)
{
    // The three "Back phone" calls are a day newer, yet the default scope must leave them out: 120
    // calls for the device, 123 for all.
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    insertCall(u"Front phone"_s, at, 120);
    insertCall(u"Back phone"_s, at.addDays(1), 3);
    struct Case {
        QByteArray query;
        int status;
        int page;
        int limit;
        int total;
        int rows;
    };
    // Limits are clamped to 1..100 and unreadable ones become 30; a page below 1 or unreadable
    // becomes 1. Page 3 of 50 skips 100 of the 120 calls and shows 20, while page 4 of 40 skips
    // all 120 and is still a 200 with no rows. Scope ignores case and outer spaces, and an empty
    // one means the device.
    const Case cases[] = {
        {"", 200, 1, 30, 120, 30},
        {"?limit=0", 200, 1, 1, 120, 1},
        {"?limit=500", 200, 1, 100, 120, 100},
        {"?limit=x", 200, 1, 30, 120, 30},
        {"?page=0", 200, 1, 30, 120, 30},
        {"?page=x", 200, 1, 30, 120, 30},
        {"?page=4&limit=40", 200, 4, 40, 120, 0},
        {"?page=3&limit=50", 200, 3, 50, 120, 20},
        {"?scope=ALL", 200, 1, 30, 123, 30},
        {"?scope=%20all%20&limit=100&page=2", 200, 2, 100, 123, 23},
        {"?scope=Device", 200, 1, 30, 120, 30},
        {"?scope=", 200, 1, 30, 120, 30},
    };
    for (const Case& c : cases) {
        const test::ApiReply reply = list(c.query, caller);
        ASSERT_EQ(reply.status, c.status) << c.query.toStdString() << reply.body.dump();
        EXPECT_EQ(reply.body.value("page", -1), c.page) << c.query.toStdString();
        EXPECT_EQ(reply.body.value("limit", -1), c.limit) << c.query.toStdString();
        EXPECT_EQ(reply.body.value("total", -1), c.total) << c.query.toStdString();
        // Integer division rounded up: 120 calls at 30 a page give 149 / 30 = 4 pages, and 123 at
        // 100 give 222 / 100 = 2.
        EXPECT_EQ(reply.body.value("totalPages", -1), (c.total + c.limit - 1) / c.limit)
            << c.query.toStdString();
        EXPECT_EQ(int(reply.body.at("data").size()), c.rows) << c.query.toStdString();
    }
    // Unlike page and limit, an unknown scope is refused and not replaced by the default.
    const test::ApiReply refused = list("?scope=foo", caller);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.message(), "Invalid value for \"scope\".");
}

TEST_F(LanCallsApiTest, PhonesUnderOneDeviceNameShareTheirCallsAndAnEmptyLogHasNoPages)
{
    // Read before any report is made: an empty log has zero pages, not one empty page.
    const Json empty = list({}, caller).body;
    EXPECT_EQ(empty.value("totalPages", -1), 0);
    EXPECT_EQ(empty.value("total", -1), 0);
    EXPECT_TRUE(empty.at("data").empty());

    // The twin has a token of its own but the same device name, so finding the first phone's call
    // in its list shows that the device scope goes by name and not by session.
    const QString twin = pairAs(u"Front phone"_s);
    const QString other = pairAs(u"Back phone"_s);
    const QString mine = reportedId("0770 123 4567", caller);
    EXPECT_EQ(list({}, twin).body.at("data").at(0).value("id", ""), mine.toStdString());
    EXPECT_TRUE(list({}, other).body.at("data").empty());
    EXPECT_EQ(list("?scope=all", other).body.at("data").size(), 1u);
}

TEST_F(LanCallsApiTest, CallsOfOneMomentListTheLaterInsertFirst)
{
    // The clock stands still: every row has the same received time.
    const QString first = reportedId("0770 111 1111", caller);
    const QString second = reportedId("0770 222 2222", caller);
    const QString third = reportedId("0770 333 3333", caller);
    // With equal times the order rests on insertion alone, so the last report must come first.
    const Json data = list({}, caller).body.at("data");
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data.at(0).value("id", ""), third.toStdString());
    EXPECT_EQ(data.at(1).value("id", ""), second.toStdString());
    EXPECT_EQ(data.at(2).value("id", ""), first.toStdString());
}

TEST_F(LanCallsApiTest, ACallListsItsCustomerOnlyWhenMatchedAndTheOrderItLedTo)
{
    // Reported before the customer exists. It has to stay without a customer later, which shows
    // that matching happens when the call is reported and not when the list is read.
    const QString unmatched = reportedId("0770 123 4567", caller);
    const QString sara = insertCustomer(u"Sara"_s, u"0770 123 4567"_s);
    clock.advanceMs(20'000);
    // The international form has to match the customer stored as "0770 123 4567". The 20 seconds
    // added above put this call first in the list and give receivedAt its 20.000Z ending.
    const QString matched = reportedId("+964 770 123 4567", caller);
    const QString orderId = newId();
    const QString opened = dateParam(clock.now());
    exec(u"INSERT INTO orders (id, order_no, order_type, status, created_by_type, created_by_name, total,"
         u" opened_at, created_at, updated_at) VALUES ('"_s
        + orderId + u"', 'ORD-20260314-0003', 'delivery', 'open', 'user', 'Till', 12500, '"_s + opened
        + u"', '"_s + opened + u"', '"_s + opened + u"')"_s);
    // Links the call to the order by hand, so the list is tested without the selling screen.
    exec(u"UPDATE call_logs SET status = 'handled', order_id = '"_s + orderId + u"' WHERE id = '"_s + matched
        + u"'"_s);

    const Json data = list({}, caller).body.at("data");
    ASSERT_EQ(data.size(), 2u);
    Json expected;
    expected["id"] = matched.toStdString();
    expected["phone"] = "+964 770 123 4567";
    expected["receivedAt"] = "2026-03-14T09:30:20.000Z";
    expected["deviceName"] = "Front phone";
    expected["status"] = "handled";
    expected["customer"] = {{"id", sara.toStdString()}, {"name", "Sara"}};
    // shortNo is the tail of the order number: ORD-20260314-0003 gives #0003.
    expected["order"]
        = {{"id", orderId.toStdString()}, {"orderNo", "ORD-20260314-0003"}, {"shortNo", "#0003"},
            {"type", "delivery"}, {"status", "open"}, {"total", 12500}, {"openedAt", opened.toStdString()}};
    // Comparing the dumped texts checks the key order too, because ordered_json keeps keys as they
    // were inserted. The assignments above must therefore follow the order on the wire.
    EXPECT_EQ(data.at(0).dump(), expected.dump());
    EXPECT_EQ(data.at(1).value("id", ""), unmatched.toStdString());
    // at() throws on a missing key, so both keys have to be present and hold null.
    EXPECT_TRUE(data.at(1).at("customer").is_null());
    EXPECT_TRUE(data.at(1).at("order").is_null());
}

// Without the call service, as a till whose start-up never registered it.
class LanCallsWithoutServiceTest : public test::LanSessionTest { };

TEST_F(LanCallsWithoutServiceTest, AReportIsAServerError)
{
    const QString token = tokenOf(pair(server().pairingCode(), {{"deviceName", "Front phone"}}));
    test::ScopedLogCapture log;
    // Token and body are both valid, so the absent service is the only thing left to fail; the
    // reply must still be a well-formed error with a code.
    const test::ApiReply reply = call("POST", "/api/v1/calls", {{"phone", "0770 123 4567"}}, token);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.code(), "SERVER_ERROR");
}

} // namespace
} // namespace zavod
