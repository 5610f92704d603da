/*
 * Checks TURN credentials from signing through to the JSON a phone is given. The first tests pin
 * the signature, the one-day lifetime and the form of the username under a fake clock; the next
 * cover the choice and order of relay URLs and the rounding of the talk limit. The last joins
 * these in a TurnIceServers whose sources the test changes between calls, so it also shows that
 * they are asked anew each time.
 */
#include "relay/turn_credentials.h"
#include "relay/turn_ice_servers.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::ScopedFakeClock;

// 00 01 02 ... 1f.
QByteArray fixedSecret()
{
    QByteArray secret;
    for (int i = 0; i < 32; ++i) {
        secret.append(static_cast<char>(i));
    }
    return secret;
}

// Expected usernames are counted from this second: 1767225600 + 86400 gives the 1767312000 seen
// below.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC);

TEST(TurnCredentialSignerTest, SignsLikeAnIndependentHmacSha1)
{
    // printf '%s' '1767225600:5f0c2a4e-8b1d-4c3a-9e7f-2d6b1a0c9e31' | openssl mac -digest SHA1 \
    //   -macopt hexkey:000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f -binary HMAC | base64
    const TurnCredentialSigner signer(fixedSecret());
    EXPECT_EQ(
        signer.sign(u"1767225600:5f0c2a4e-8b1d-4c3a-9e7f-2d6b1a0c9e31"_s), u"ovSMU7Gcz9SoO9850NmDSwCKQsE="_s);
    // The same username under another secret must give another signature, so the secret really
    // enters the result.
    EXPECT_NE(
        TurnCredentialSigner(QByteArray(32, 'x')).sign(u"1767225600:a"_s), signer.sign(u"1767225600:a"_s));
}

TEST(TurnCredentialSignerTest, IssuesForADayFromTheWholeSecond)
{
    // Starting 400 ms into the second shows that the fraction is dropped: the expiry is still
    // exactly 86400 s after kStart.
    ScopedFakeClock clock(kStart.addMSecs(400));
    const TurnCredentialSigner signer(fixedSecret());
    const TurnCredentials issued = signer.issue(u"session-1"_s);
    EXPECT_EQ(issued.username, u"1767312000:session-1"_s);
    EXPECT_EQ(issued.credential, signer.sign(issued.username));
    // HMAC-SHA1 yields 20 bytes, which Base64 writes as 28 characters, padding included.
    EXPECT_EQ(issued.credential.size(), 28);
    EXPECT_TRUE(isTurnUsernameLive(issued.username));
    // The expiry second itself no longer counts: live at 86399 s, ended at 86400 s.
    clock->set(kStart.addSecs(86'399));
    EXPECT_TRUE(isTurnUsernameLive(issued.username));
    clock->set(kStart.addSecs(86'400));
    EXPECT_FALSE(isTurnUsernameLive(issued.username));
}

TEST(TurnCredentialSignerTest, LivenessFollowsTheUsernameForm)
{
    // At 999 ms past the second, 1767225600 has expired while 1767225601, a single millisecond
    // ahead, is still live.
    ScopedFakeClock clock(kStart.addMSecs(999));
    // Form decides before value. The 13-digit row has the same value as the accepted 12-digit one
    // and fails for its length alone, and the non-ASCII digits spell 1767225601, which would be
    // live in ASCII.
    const struct {
        QString username;
        bool live;
    } cases[] = {
        {u"1767225600:p"_s, false}, // expires at this very second
        {u"1767225601:p"_s, true},
        {u"99999999999:p"_s, true}, // 11 digits, far ahead
        {u"999999999999:p"_s, true}, // 12 digits
        {u"0999999999999:p"_s, false}, // 13 digits
        {u"1767225601:"_s, false}, // no peer id
        {u":p"_s, false},
        {u"17672256O1:p"_s, false},
        {u"\u0661\u0667\u0666\u0667\u0662\u0662\u0665\u0666\u0660\u0661:p"_s, false}, // other digits
        {u"1767225601:a:b"_s, true},
        {u"-1767225601:p"_s, false},
        {u" 1767225601:p"_s, false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(isTurnUsernameLive(row.username), row.live) << row.username.toStdString();
    }
    // The split is at the first colon, so a peer id may hold colons itself.
    const std::optional<TurnUsername> parsed = parseTurnUsername(u"1767225601:a:b"_s);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->expiry, 1'767'225'601);
    EXPECT_EQ(parsed->peerId, u"a:b"_s);
}

TEST(TurnUrlsTest, PhoneSubnetFirstThenRankedOrderAtMostSix)
{
    const QList<TurnEndpoint> two = {{u"10.0.0.5"_s, 3478}, {u"192.168.1.2"_s, 3478}};
    const QStringList ranked = {u"10.0.0.5"_s, u"192.168.1.2"_s};
    EXPECT_EQ(buildTurnUrls(u"192.168.1.33"_s, two, ranked),
        QStringList({u"turn:192.168.1.2:3478?transport=udp"_s, u"turn:10.0.0.5:3478?transport=udp"_s}));
    // An IPv6 phone matches neither subnet, so the ranking stands unchanged.
    EXPECT_EQ(buildTurnUrls(u"fe80::1"_s, two, ranked),
        QStringList({u"turn:10.0.0.5:3478?transport=udp"_s, u"turn:192.168.1.2:3478?transport=udp"_s}));
    // A ranked address without a listener gives no URL, a listener off the list neither.
    EXPECT_EQ(buildTurnUrls(u"10.0.0.9"_s, {{u"172.16.0.1"_s, 3479}, {u"10.0.0.5"_s, 3479}},
                  {u"192.168.1.2"_s, u"10.0.0.5"_s}),
        QStringList({u"turn:10.0.0.5:3479?transport=udp"_s}));

    QList<TurnEndpoint> eight;
    QStringList eightRanked;
    for (int i = 1; i <= 8; ++i) {
        eight.append({u"10.0.%1.1"_s.arg(i), 3478});
        eightRanked.append(u"10.0.%1.1"_s.arg(i));
    }
    const QStringList six = buildTurnUrls(u"10.0.8.20"_s, eight, eightRanked);
    ASSERT_EQ(six.size(), 6);
    EXPECT_EQ(six.front(), u"turn:10.0.8.1:3478?transport=udp"_s);
    EXPECT_EQ(six.back(), u"turn:10.0.5.1:3478?transport=udp"_s);
    EXPECT_TRUE(buildTurnUrls(u"10.0.0.9"_s, {}, ranked).isEmpty());
}

TEST(TurnUrlsTest, TalkSecondsRoundUpToAtLeastOne)
{
    using std::chrono::milliseconds;
    EXPECT_EQ(maxTalkSeconds(milliseconds(60'000)), 60);
    // One millisecond over a full minute already costs a whole second more, and zero is raised to
    // 1.
    EXPECT_EQ(maxTalkSeconds(milliseconds(60'001)), 61);
    EXPECT_EQ(maxTalkSeconds(milliseconds(1)), 1);
    EXPECT_EQ(maxTalkSeconds(milliseconds(0)), 1);
}

// The sources a phone server would give, each switched on or off by the case.
struct IceState {
    std::unique_ptr<TurnCredentialSigner> signer;
    std::optional<QList<TurnEndpoint>> endpoints;
    QStringList ranked;

    // The callbacks capture this, so the state must stay in place and outlive the returned object.
    // In exchange, later edits to the fields show up in an object already made.
    TurnIceServers servers()
    {
        return TurnIceServers(
            {[this] { return signer.get(); }, [this] { return endpoints; }, [this] { return ranked; }});
    }
};

TEST(TurnIceServersTest, OneEntryWithFreshCredentialsOrNone)
{
    ScopedFakeClock clock(kStart);
    IceState state;
    state.signer = std::make_unique<TurnCredentialSigner>(fixedSecret());
    state.endpoints = QList<TurnEndpoint>{{u"192.168.1.2"_s, 3478}};
    state.ranked = {u"192.168.1.2"_s};
    const TurnIceServers servers = state.servers();

    const nlohmann::ordered_json config = servers.iceServersFor(u"s-1"_s, u"192.168.1.33"_s);
    const TurnCredentialSigner check(fixedSecret());
    // Comparing the dumped text fixes the order of the keys as well as their values. The
    // credential comes from a second signer with the same secret.
    EXPECT_EQ(config.dump(),
        R"({"iceServers":[{"urls":["turn:192.168.1.2:3478?transport=udp"],"username":"1767312000:s-1","credential":")"
            + check.sign(u"1767312000:s-1"_s).toStdString() + R"("}],"maxTalkSeconds":60})");

    const std::string empty = R"({"iceServers":[],"maxTalkSeconds":60})";
    // An empty list and no list at all give the same answer: no servers, but still the talk limit.
    state.endpoints = QList<TurnEndpoint>{};
    EXPECT_EQ(servers.iceServersFor(u"s-1"_s, u"192.168.1.33"_s).dump(), empty);
    state.endpoints.reset();
    EXPECT_EQ(servers.iceServersFor(u"s-1"_s, u"192.168.1.33"_s).dump(), empty);
    EXPECT_TRUE(servers.urlsFor(u"192.168.1.33"_s).isEmpty());
    state.endpoints = QList<TurnEndpoint>{{u"192.168.1.2"_s, 3478}};
    // URLs don't depend on the signer, but an entry does: without credentials it is left out
    // though its URL is still found.
    state.signer.reset();
    EXPECT_EQ(servers.signer(), nullptr);
    EXPECT_EQ(servers.iceServersFor(u"s-1"_s, u"192.168.1.33"_s).dump(), empty);
    EXPECT_EQ(servers.urlsFor(u"192.168.1.33"_s).size(), 1);
}

} // namespace
} // namespace zavod
