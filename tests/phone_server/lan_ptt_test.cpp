/*
 * Plays fixed conversations between callers and waiters against the running server and compares
 * the exact texts that reach each socket. SetUp connects six sockets of four sessions and empties
 * their inboxes, so a test sees just what it causes. Most checks go through expectSteps, whose
 * steps run in order and build on the floors and links left by the earlier ones. Time is a fake
 * clock: passTime moves it and fires the due timers, which lets the tests check deadlines to the
 * millisecond. Later tests cover peer lists, server stop and the relay configuration that a socket
 * receives.
 */
#include "lan_ptt_fixture.h"
#include "phone_server/lan_ptt_peers.h"
#include "phone_server/lan_ptt_signalling.h"
#include "phone_server/lan_server_service.h"
#include "relay/turn_credentials.h"
#include "relay/turn_ice_servers.h"
#include "support/wait_for.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test::ptt;
using Json = nlohmann::ordered_json;
using test::PttPhone;
using test::PttStep;

class LanPttSignallingTest : public test::LanPttTest {
protected:
    void SetUp() override
    {
        LanPttTest::SetUp();
        caller = callerPeer(u"Front desk"_s);
        caller2 = callerPeer(u"Bar phone"_s);
        waiter = waiterPeer(u"rana"_s);
        waiter2 = waiterPeer(u"omar"_s);
        // Two sockets of one session, here and for the waiter below, show whether a text goes to
        // the socket that asked or to the whole session.
        c1 = &connectSocket(caller, u"caller"_s);
        c1b = &connectSocket(caller, u"caller, second socket"_s);
        c2 = &connectSocket(caller2, u"caller2"_s);
        w1 = &connectSocket(waiter, u"waiter"_s);
        w1b = &connectSocket(waiter, u"waiter, second socket"_s);
        w2 = &connectSocket(waiter2, u"waiter2"_s);
        // The callers' peer list that the waiters' connects asked for goes out first.
        passTime(LanPttPeers::kPeersDelay.count());
        // Connect messages and the first peer list are dropped here; otherwise they would turn up
        // in the first comparison of each test.
        clearAll();
    }

    // Sessions as opposed to sockets: messages address a session's id, and info is what the other
    // side is shown as the sender.
    test::PttPeer caller, caller2, waiter, waiter2;
    PttPhone* c1 = nullptr;
    PttPhone* c1b = nullptr;
    PttPhone* c2 = nullptr;
    PttPhone* w1 = nullptr;
    PttPhone* w1b = nullptr;
    PttPhone* w2 = nullptr;
};

TEST_F(LanPttSignallingTest, PressesAreJudgedAgainstTheTargetsOpenSockets)
{
    // The refusals come first and must leave no floor behind, or the later grant would be answered
    // busy. A denial or a grant goes to the pressing socket alone, while talking reaches both
    // sockets of the target. A missing, empty or non-text target gets no answer at all. The last
    // step shows that a floor blocks one pair, not the caller: the same caller may hold a second
    // floor towards another waiter.
    expectSteps({
        {"waiter to waiter", w1, press(waiter2.id), {{w1, {denied(waiter2.id, "forbidden")}}}},
        {"caller to caller", c1, press(caller2.id), {{c1, {denied(caller2.id, "forbidden")}}}},
        {"caller to its own session", c1, press(caller.id), {{c1, {denied(caller.id, "forbidden")}}}},
        {"waiter to its own session", w1b, press(waiter.id), {{w1b, {denied(waiter.id, "forbidden")}}}},
        {"to nobody online", c1, press(u"no-such-session"_s),
            {{c1, {denied(u"no-such-session"_s, "offline")}}}},
        {"without to", c1, u"{\"type\":\"ptt.press\"}"_s, {}},
        {"empty to", c1, u"{\"type\":\"ptt.press\",\"to\":\"\"}"_s, {}},
        {"numeric to", c1, u"{\"type\":\"ptt.press\",\"to\":5}"_s, {}},
        {"caller to waiter", c1, press(waiter.id),
            {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}},
        {"waiter back while held", w1, press(caller.id), {{w1, {denied(caller.id, "busy")}}}},
        {"the same pair from the other waiter socket", w1b, press(caller.id),
            {{w1b, {denied(caller.id, "busy")}}}},
        {"another pair of the caller is free", c1b, press(waiter2.id),
            {{c1b, {granted(waiter2.id)}}, {w2, {talking(caller.info)}}}},
    });
}

TEST_F(LanPttSignallingTest, FloorTimesOutSixtySecondsAfterItsFirstGrant)
{
    expectSteps({{"grant", c1, press(waiter.id),
        {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}}});
    passTime(20'000);
    // A press by the present talker is granted and announced again, but the deadline stays that of
    // the first grant.
    expectSteps({{"pressed again", c1, press(waiter.id),
        {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}}});
    // 20'000 + 39'999 = 59'999 ms since the first grant, one short of the limit. Had the second
    // press restarted the count, nothing would end at the next millisecond either.
    passTime(39'999);
    for (PttPhone* phone : phones) {
        EXPECT_TRUE(phone->take().isEmpty()) << phone->label().toStdString();
    }
    passTime(1);
    // Unlike the grant, the end is told to both sockets of the talker, not just to the one that
    // pressed.
    EXPECT_EQ(c1->take(), QStringList{released(waiter.id, "timeout")});
    EXPECT_EQ(c1b->take(), QStringList{released(waiter.id, "timeout")});
    EXPECT_EQ(w1->take(), QStringList{silent(caller.info)});
    EXPECT_EQ(w1b->take(), QStringList{silent(caller.info)});
    EXPECT_TRUE(c2->take().isEmpty());
    EXPECT_TRUE(w2->take().isEmpty());
    EXPECT_TRUE(signalling().floor().talks().isEmpty());
    // The pair is free again for either side.
    expectSteps({{"waiter after the time-out", w1, press(caller.id),
        {{w1, {granted(caller.id)}}, {c1, {talking(waiter.info)}}, {c1b, {talking(waiter.info)}}}}});
}

TEST_F(LanPttSignallingTest, OnlyTheTalkerReleasesAndTheReleaserHearsNothing)
{
    // The listener's release gets no answer, so the press after it proves the floor is still held:
    // it is refused as busy. The floor belongs to the session, which is why the caller's second
    // socket can release what the first one was granted.
    expectSteps({
        {"grant", c1, press(waiter.id),
            {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}},
        {"release by the listener", w1, release(caller.id), {}},
        {"still held", w1, press(caller.id), {{w1, {denied(caller.id, "busy")}}}},
        {"release towards another peer", c1, release(waiter2.id), {}},
        {"release without to", c1, u"{\"type\":\"ptt.release\",\"to\":[]}"_s, {}},
        {"release by the talker, from its other socket", c1b, release(waiter.id),
            {{w1, {silent(caller.info)}}, {w1b, {silent(caller.info)}}}},
        {"released twice", c1, release(waiter.id), {}},
    });
    // More than the full 60 s after the grant: a floor that was released must not be reported as
    // timed out later.
    passTime(61'000);
    for (PttPhone* phone : phones) {
        EXPECT_TRUE(phone->take().isEmpty()) << phone->label().toStdString();
    }
}

// A grant after a release is a new floor with a full minute of its own, unlike a repeated press on
// a floor still held. A time-out left over from the first grant would cut the second one off after
// 20 s.
TEST_F(LanPttSignallingTest, FloorGrantedAgainKeepsItsOwnSixtySeconds)
{
    expectSteps({{"grant", c1, press(waiter.id),
        {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}}});
    passTime(30'000);
    expectSteps(
        {{"release", c1, release(waiter.id), {{w1, {silent(caller.info)}}, {w1b, {silent(caller.info)}}}}});
    passTime(10'000);
    expectSteps({{"grant again", c1, press(waiter.id),
        {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}}});
    // The first grant's 60 s pass at 60 s; the second's at 100 s.
    passTime(59'000);
    for (PttPhone* phone : phones) {
        EXPECT_TRUE(phone->take().isEmpty()) << phone->label().toStdString();
    }
    passTime(1'000);
    EXPECT_EQ(c1->take(), QStringList{released(waiter.id, "timeout")});
    EXPECT_EQ(w1->take(), QStringList{silent(caller.info)});
}

TEST_F(LanPttSignallingTest, RtcIsRelayedUnchangedOnlyBetweenACallerAndAWaiter)
{
    // Keys out of order, nested, with numbers of both kinds: the waiter reads the data as sent.
    const QString offer = u"{\"type\":\"rtc\",\"to\":\"%1\",\"data\":{\"sdp\":\"v=0\\r\\no=- 1 2 IN IP4 "
                          u"127.0.0.1\",\"kind\":\"offer\","
                          "\"z\":{\"b\":[1,2.5,{\"y\":null,\"a\":true}],\"a\":-3}}}"_s.arg(waiter.id);
    // The expected text differs from the sent one just in its envelope: the target is replaced by
    // the sender's info. The comparison is on text, so reordered keys or 2.5 written another way
    // would fail it.
    const QString relayedOffer
        = u"{\"type\":\"rtc\",\"from\":%1,\"data\":{\"sdp\":\"v=0\\r\\no=- 1 2 IN IP4 "
          "127.0.0.1\",\"kind\":\"offer\",\"z\":{\"b\":[1,2.5,{\"y\":null,\"a\":true}],\"a\":-3}}}"_s.arg(
              QString::fromStdString(caller.info.dump()));
    // A braced list of pairs that each start with a text becomes a JSON object, with its keys kept
    // in this order.
    const Json answer = {{"kind", "answer"}, {"sdp", "v=0"}};
    // Messages without a target or whose data is not an object are dropped in silence; well-formed
    // ones that may not pass get an error at the sending socket. What passes goes to both sockets
    // of the target session.
    expectSteps({
        {"without to", c1, u"{\"type\":\"rtc\",\"data\":{\"kind\":\"offer\"}}"_s, {}},
        {"data a text", c1, u"{\"type\":\"rtc\",\"to\":\"%1\",\"data\":\"offer\"}"_s.arg(waiter.id), {}},
        {"data a list", c1, u"{\"type\":\"rtc\",\"to\":\"%1\",\"data\":[]}"_s.arg(waiter.id), {}},
        {"data null", c1, u"{\"type\":\"rtc\",\"to\":\"%1\",\"data\":null}"_s.arg(waiter.id), {}},
        {"data missing", c1, u"{\"type\":\"rtc\",\"to\":\"%1\"}"_s.arg(waiter.id), {}},
        {"to nobody online", c1, rtcTo(u"gone"_s, answer), {{c1, {rtcError(u"gone"_s, "PEER_OFFLINE")}}}},
        {"waiter to waiter", w1, rtcTo(waiter2.id, answer), {{w1, {rtcError(waiter2.id, "FORBIDDEN")}}}},
        {"caller to caller", c1, rtcTo(caller2.id, answer), {{c1, {rtcError(caller2.id, "FORBIDDEN")}}}},
        {"to its own session", w1b, rtcTo(waiter.id, answer), {{w1b, {rtcError(waiter.id, "FORBIDDEN")}}}},
        {"caller to waiter", c1, offer, {{w1, {relayedOffer}}, {w1b, {relayedOffer}}}},
        {"waiter answers", w1b, rtcTo(caller.id, answer),
            {{c1, {rtc(waiter.info, answer)}}, {c1b, {rtc(waiter.info, answer)}}}},
    });
    EXPECT_EQ(signalling().links().partnersOf(caller.id), QSet<QString>{waiter.id});
    EXPECT_EQ(signalling().links().partnersOf(waiter.id), QSet<QString>{caller.id});
    // One link is stored as two entries, one under each partner, so 2 also shows that the refused
    // messages above linked nobody.
    EXPECT_EQ(signalling().links().all().size(), 2);

    const Json bye = {{"kind", "bye"}};
    expectSteps({{"bye", w1, rtcTo(caller.id, bye),
        {{c1, {rtc(waiter.info, bye)}}, {c1b, {rtc(waiter.info, bye)}}}}});
    // A bye from either side removes both entries, not just the sender's.
    EXPECT_TRUE(signalling().links().all().isEmpty());
    // Unlinked, the waiter's going says goodbye to nobody.
    disconnect(*w1);
    // This was the session's last socket, the moment at which a linked partner would be sent a
    // bye.
    disconnect(*w1b);
    syncAll();
    EXPECT_TRUE(c1->take({u"rtc"_s}).isEmpty());
}

TEST_F(LanPttSignallingTest, GonePeerEndsItsFloorsAndSaysGoodbyeOnItsLastSocket)
{
    const Json offer = {{"kind", "offer"}};
    // The waiter ends up as listener of one floor and talker of another, so its going has to end
    // both kinds. The caller's second link, to the other waiter, is there to show that it
    // survives.
    expectSteps({
        {"caller talks to the waiter", c1, press(waiter.id),
            {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}},
        {"the waiter talks to the other caller", w1, press(caller2.id),
            {{w1, {granted(caller2.id)}}, {c2, {talking(waiter.info)}}}},
        {"link", c1, rtcTo(waiter.id, offer),
            {{w1, {rtc(caller.info, offer)}}, {w1b, {rtc(caller.info, offer)}}}},
        {"link the other waiter", c1, rtcTo(waiter2.id, offer), {{w2, {rtc(caller.info, offer)}}}},
    });

    // A session counts as present while one of its sockets is open, so closing the first of two
    // must change nothing.
    disconnect(*w1);
    syncAll();
    for (PttPhone* phone : phones) {
        EXPECT_TRUE(phone->take().isEmpty())
            << "one of two sockets closed, at " << phone->label().toStdString();
    }
    EXPECT_EQ(signalling().floor().talks().size(), 2);

    disconnect(*w1b);
    syncAll();
    const QString bye = rtc(waiter.info, Json{{"kind", "bye"}});
    // The order is checked too: the end of the floor comes before the goodbye. The caller was
    // talking and gets released, while the second caller was listening and gets silent.
    EXPECT_EQ(c1->take(), (QStringList{released(waiter.id, "offline"), bye}));
    EXPECT_EQ(c1b->take(), (QStringList{released(waiter.id, "offline"), bye}));
    EXPECT_EQ(c2->take(), QStringList{silent(waiter.info)});
    EXPECT_TRUE(w2->take().isEmpty());
    EXPECT_TRUE(signalling().floor().talks().isEmpty());
    // Just the pair with the gone waiter is unlinked. The waiter's own entry has to disappear as a
    // whole, not stay behind as an empty set.
    EXPECT_EQ(signalling().links().partnersOf(caller.id), QSet<QString>{waiter2.id});
    EXPECT_FALSE(signalling().links().all().contains(waiter.id));

    // The callers hear of the waiter's going with the next peer list, 300 ms later.
    passTime(299);
    EXPECT_TRUE(c1->take().isEmpty());
    passTime(1);
    const QStringList lists = c1->take({u"ptt.peers"_s});
    ASSERT_EQ(lists.size(), 1);
    const Json peers = Json::parse(lists[0].toStdString())["peers"];
    // Of the two waiters only the one still connected is left in the list.
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0]["peerId"], waiter2.id.toStdString());
}

// The first change starts the 300 ms wait and later ones join it. The waiters connect at 0, 100
// and 200 ms and the list is due at 300; if each connect restarted the wait, it would be due at
// 500 and none would have arrived yet.
TEST_F(LanPttSignallingTest, PeerListsFollowWaitersInOneSendAndOnlyWhenChanged)
{
    const test::PttPeer a = waiterPeer(u"alia"_s);
    const test::PttPeer b = waiterPeer(u"basel"_s);
    const test::PttPeer c = waiterPeer(u"carim"_s);
    connectSocket(a);
    passTime(100);
    connectSocket(b);
    passTime(100);
    connectSocket(c);
    passTime(100);
    for (PttPhone* caller : {c1, c1b, c2}) {
        const QStringList lists = caller->take({u"ptt.peers"_s});
        ASSERT_EQ(lists.size(), 1) << caller->label().toStdString();
        // The two waiters from SetUp and the three connected here.
        EXPECT_EQ(Json::parse(lists[0].toStdString())["peers"].size(), 5u);
    }
    // A second socket of a listed session changes nothing in the list: nothing is sent.
    connectSocket(a);
    // Well past the 300 ms, so a list that was merely waiting to be sent would have arrived.
    passTime(1'000);
    for (PttPhone* caller : {c1, c1b, c2}) {
        EXPECT_TRUE(caller->take({u"ptt.peers"_s}).isEmpty()) << caller->label().toStdString();
    }
}

// A stop ends every floor and link without telling the phones, in contrast to a peer that leaves,
// whose partners are told. The phones learn of it from the close of their socket.
TEST_F(LanPttSignallingTest, StoppingServerSendsNoEndOfTalkAndNoGoodbye)
{
    expectSteps({
        {"grant", c1, press(waiter.id),
            {{c1, {granted(waiter.id)}}, {w1, {talking(caller.info)}}, {w1b, {talking(caller.info)}}}},
        {"grant the other way", w2, press(caller2.id),
            {{w2, {granted(caller2.id)}}, {c2, {talking(waiter2.info)}}}},
        {"link", c1, rtcTo(waiter.id, Json{{"kind", "offer"}}),
            {{w1, {rtc(caller.info, Json{{"kind", "offer"}})}},
                {w1b, {rtc(caller.info, Json{{"kind", "offer"}})}}}},
    });
    test::await(lan().stop());
    for (PttPhone* phone : phones) {
        // 1001 is the WebSocket close code for an endpoint that is going away.
        EXPECT_EQ(phone->waitClosed(), 1001) << phone->label().toStdString();
        EXPECT_EQ(phone->take({u"ptt.silent"_s, u"ptt.released"_s, u"rtc"_s, u"ptt.peers"_s}), QStringList())
            << phone->label().toStdString();
    }
    EXPECT_TRUE(signalling().floor().talks().isEmpty());
    EXPECT_TRUE(signalling().links().all().isEmpty());
    // Twice the talk limit. The timers are moved directly because passTime also keeps the phones
    // answering, and their sockets are closed by now.
    timers->advance(120'000);
    EXPECT_TRUE(signalling().floor().talks().isEmpty());
}

TEST_F(LanPttSignallingTest, ConfigWithoutRelayAndItsTwelveHourRefresh)
{
    const QString config = u"{\"type\":\"ptt.config\",\"iceServers\":[],\"maxTalkSeconds\":60}"_s;
    PttPhone& fresh = connectSocket(waiter2, u"fresh"_s);
    const QStringList first = fresh.take({u"ptt.config"_s});
    EXPECT_EQ(first, QStringList{config});

    // Jumped, not stepped: no keep-alive runs in between.
    clock.advanceMs(qint64(12) * 3600 * 1000 - 60'000);
    // The config's age is looked at when a ping comes in, so the jump alone sends nothing and each
    // check needs a ping of its own.
    fresh.send(Json{{"type", "ping"}, {"t", 1}});
    fresh.sync();
    EXPECT_EQ(fresh.take(), QStringList{u"{\"type\":\"pong\",\"t\":1}"_s}) << "at 11 h 59 min";
    clock.advanceMs(60'000);
    fresh.send(Json{{"type", "ping"}, {"t", 2}});
    fresh.sync();
    // At exactly 12 h the config is due, and it follows the pong in the same answer. The next ping
    // shows that the count started again.
    EXPECT_EQ(fresh.take(), (QStringList{u"{\"type\":\"pong\",\"t\":2}"_s, config})) << "at 12 h";
    fresh.send(Json{{"type", "ping"}, {"t", 3}});
    fresh.sync();
    EXPECT_EQ(fresh.take(), QStringList{u"{\"type\":\"pong\",\"t\":3}"_s}) << "right after a new one";
}

TEST_F(LanPttSignallingTest, ConfigWithARelayCarriesCredentialsForTheSocketsSession)
{
    const TurnCredentialSigner signer(QByteArrayLiteral("relay secret for the test"));
    // The relay takes its signer, endpoints and local addresses from callables. The signer is
    // captured by reference, so it has to be declared first and outlive the relay.
    const TurnIceServers relay({[&signer] { return &signer; },
        [] {
            return std::optional<QList<TurnEndpoint>>({{u"127.0.0.1"_s, 3478}, {u"10.1.2.3"_s, 3478}});
        },
        [] {
            return QStringList{u"10.1.2.3"_s, u"127.0.0.1"_s};
        }});
    // The signalling goes on using this local object for later configs, so the pointer has to be
    // taken back before the test returns.
    signalling().setIceServers(&relay);
    PttPhone& fresh = connectSocket(waiter2, u"fresh"_s);
    const QStringList configs = fresh.take({u"ptt.config"_s});
    ASSERT_EQ(configs.size(), 1);
    const Json config = Json::parse(configs[0].toStdString());
    EXPECT_EQ(config["maxTalkSeconds"], 60);
    ASSERT_EQ(config["iceServers"].size(), 1u) << config.dump();
    const Json& entry = config["iceServers"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) {
        // The JSON type keeps the order in which keys arrived, so the comparison below covers
        // their order as well as their names.
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"urls", "username", "credential"}));
    // Both endpoints share one entry, in the order of the endpoint list rather than that of the
    // address list, which names them the other way round.
    EXPECT_EQ(entry["urls"], (Json{"turn:127.0.0.1:3478?transport=udp", "turn:10.1.2.3:3478?transport=udp"}));
    const QString username = QString::fromStdString(entry["username"].get<std::string>());
    // The username is digits, a colon and the session's id. The id is escaped so that its
    // characters are matched literally.
    EXPECT_TRUE(QRegularExpression(u"^\\d+:"_s + QRegularExpression::escape(waiter2.id) + u"$"_s)
                    .match(username)
                    .hasMatch())
        << username.toStdString();
    // Signing the received username again gives the expected credential without knowing the digits
    // in advance.
    EXPECT_EQ(entry["credential"], signer.sign(username).toStdString());

    // The server's own relay has no endpoints yet: back to the relay-less form.
    signalling().setIceServers(nullptr);
    PttPhone& plain = connectSocket(waiter2, u"plain"_s);
    EXPECT_EQ(plain.take({u"ptt.config"_s}),
        QStringList{u"{\"type\":\"ptt.config\",\"iceServers\":[],\"maxTalkSeconds\":60}"_s});
}

TEST_F(LanPttSignallingTest, RelayEndpointsChangeSendsEverySocketANewConfig)
{
    // Assigning the list is enough: the open sockets get the new config without reconnecting or
    // sending a ping.
    lan().relayEndpoints = QStringList{u"127.0.0.1:3478"_s};
    syncAll();
    for (PttPhone* phone : phones) {
        EXPECT_EQ(phone->take({u"ptt.config"_s}).size(), 1) << phone->label().toStdString();
    }
    // An equal list is not a change, so the same assignment must send nothing the second time.
    lan().relayEndpoints = QStringList{u"127.0.0.1:3478"_s};
    syncAll();
    for (PttPhone* phone : phones) {
        EXPECT_TRUE(phone->take({u"ptt.config"_s}).isEmpty()) << phone->label().toStdString();
    }
}

} // namespace
} // namespace zavod
