/*
 * Reports incoming calls over a phone's live socket and checks the answer on the socket and over
 * HTTP, the rows in call_logs and the warnings logged. The first fixture registers the call
 * service before a caller session connects, so its tests begin with one open socket and no texts
 * waiting. Tests that expect silence first let pending database work and events run, because an
 * early look would prove nothing. The second fixture leaves the service out.
 */
#include "cafe/incoming_call_service.h"
#include "core/service_registry.h"
#include "data/database_service.h"
#include "lan_live_fixture.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// The real phone server with the call service, a caller-ID phone's socket open on it.
class LanCallsLiveTest : public test::LiveChannelTest {
protected:
    void SetUp() override
    {
        LiveChannelTest::SetUp();
        auto service = std::make_shared<IncomingCallService>();
        // Finished before the service is registered, so a report can't find it half set up.
        test::await(service->init());
        services().registerPermanent(service);
        callerToken = callerSession().token;
        caller = connectPhone(callerToken);
        // Drops whatever came while connecting, so message(0) in a test is the first text after
        // that.
        caller->clearTexts();
    }
    void TearDown() override
    {
        caller.reset();
        LiveChannelTest::TearDown();
    }

    int callRows()
    {
        return int(test::await(DatabaseService::instance().run(
            [](Connection& c) { return c.rawQuery(u"SELECT id FROM call_logs"_s).size(); })));
    }
    // Lets the report run and its answer arrive.
    void settle()
    {
        // One pass awaits an empty database job, then runs the events it may have queued. A report
        // can hop between the two more than once, hence the repeats.
        for (int i = 0; i < 5; ++i) {
            test::await(DatabaseService::instance().run([](Connection&) {}));
            test::drainEvents();
        }
    }

    QString callerToken;
    std::unique_ptr<test::WsClient> caller;
};

TEST_F(LanCallsLiveTest, OneCallOverTheSocketThenOverHttpIsOneCallIdAndOneRow)
{
    caller->send({{"type", "call"}, {"phone", "0770 123 4567"}, {"id", "c1"}});
    ASSERT_TRUE(caller->waitTexts(1));
    const Json ack = caller->message(0);
    EXPECT_EQ(ack.at("type"), "call.ack");
    EXPECT_EQ(ack.at("id"), "c1");
    const std::string callId = ack.value("callId", "");
    EXPECT_FALSE(callId.empty());

    // The same id thirty seconds later must give back the first callId and add no row, whichever
    // way it comes in.
    clock.advanceMs(30'000);
    const test::ApiReply posted
        = call("POST", "/api/v1/calls", {{"phone", "0770 123 4567"}, {"id", "c1"}}, callerToken);
    EXPECT_EQ(posted.body.value("callId", ""), callId);
    EXPECT_EQ(callRows(), 1);

    // The phones hear of the change to the log.
    advance(1'000);
    EXPECT_TRUE(caller->types().contains(u"calls.changed"_s)) << caller->types().join(u',').toStdString();
}

TEST_F(LanCallsLiveTest, ACallWithoutAnIdIsAcknowledgedWithANullId)
{
    caller->send({{"type", "call"}, {"phone", " 0770 999 0000 "}});
    ASSERT_TRUE(caller->waitTexts(1));
    // at() throws if the member is absent, so the id must be there as an explicit null.
    EXPECT_TRUE(caller->message(0).at("id").is_null());
    EXPECT_EQ(callRows(), 1);
}

TEST_F(LanCallsLiveTest, WaitersBlankPhonesAndNumericIdsGetNoAcknowledgement)
{
    const Waiter sam = test::await(waiters.create(
        [] {
            Waiter w;
            w.username = u"sam"_s;
            w.fullName = u"Sam"_s;
            return w;
        }(),
        u"secret1"_s, std::nullopt));
    std::unique_ptr<test::WsClient> waiter = connectPhone(waiterSession(sam).token);
    waiter->clearTexts();
    test::ScopedLogCapture log;
    waiter->send({{"type", "call"}, {"phone", "0770 123 4567"}, {"id", "w1"}});
    caller->send({{"type", "call"}, {"phone", "   "}, {"id", "b1"}});
    caller->send({{"type", "call"}, {"phone", 7701234567}});
    settle();
    // The waiter's report, the blank phone and the numeric phone are dropped without a warning.
    // Checking before the numeric id goes out ties the one warning below to that message.
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
    caller->send({{"type", "call"}, {"phone", "0770 123 4567"}, {"id", 12}});
    settle();
    const QList<QString> warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(u"LAN call report failed: "_s));
    EXPECT_TRUE(caller->texts().isEmpty());
    EXPECT_TRUE(waiter->texts().isEmpty());
    EXPECT_EQ(callRows(), 0);
}

// Without the call service the report fails and is only logged.
class LanCallsLiveWithoutServiceTest : public test::LiveChannelTest { };

TEST_F(LanCallsLiveWithoutServiceTest, ACallIsLoggedAsFailedAndNotAnswered)
{
    std::unique_ptr<test::WsClient> caller = connectPhone(callerSession().token);
    caller->clearTexts();
    test::ScopedLogCapture log;
    caller->send({{"type", "call"}, {"phone", "0770 123 4567"}, {"id", "c1"}});
    // The warning shows that the report was handled. Looking for texts before it would pass even
    // with an answer on its way.
    ASSERT_TRUE(test::waitFor([&] { return !log.texts(QtWarningMsg).isEmpty(); }));
    EXPECT_EQ(
        log.texts(QtWarningMsg).first(), u"LAN call report failed: IncomingCallService is not registered"_s);
    test::drainEvents();
    EXPECT_TRUE(caller->texts().isEmpty());
}

} // namespace
} // namespace zavod
