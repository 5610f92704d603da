/*
 * Compares the pairing links and QR cards of the phone server with literal expected texts. link()
 * fills in one sample shop so that a case names only what it changes, and runningShop() holds the
 * same values as a PairingQrSource, which lets a card's link be compared with link(). The first
 * tests need no server: they check encoding, address choice and which problem a card reports. The
 * last one starts a real listener and builds the payload from it, to show which port ends up in
 * the link.
 */
#include "lan_server_fixture.h"
#include "phone_server/pairing_link.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;

// Both are private addresses, so a card keeps the two of them, in this order.
const QStringList kShopAddresses{u"192.168.1.10"_s, u"10.0.0.5"_s};

// The id, port, name, Wi-Fi name and addresses must stay equal to those in runningShop(), because
// the card tests compare against this function's defaults. The code is left out unless a case
// passes one.
QString link(const QString& path, const QStringList& addresses = kShopAddresses,
    const QString& name = u"Café Central"_s, const std::optional<QString>& wifi = u"Shop WiFi"_s,
    const std::optional<QString>& code = std::nullopt)
{
    return pairingLink(path, addresses, name, 8787, u"a1b2"_s, wifi, code);
}

// Whole links are compared, so a change in parameter order fails as well as a wrong value. Blanks
// inside a value become "+" and other characters are percent-encoded as UTF-8, so é gives %C3%A9.
// The commas that separate addresses stay plain, while a comma inside the name becomes %2C.
TEST(PairingLinkTest, LinksCarryTheirParametersInOrderAndEncoded)
{
    struct Case {
        const char* what;
        QString link;
        QString expected;
    };
    // The emoji takes two UTF-16 units, so this text has 45 code points but a QString length of
    // 46. A cut at 40 units would end on "l"; the expected link ends on "m", which shows that code
    // points are counted.
    const QString fortyFive = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s + u"🙂"_s + u"abcdefghijklmnopqr"_s;
    const Case cases[] = {
        {"the caller's link", link(u"pair"_s, kShopAddresses, u"Café Central"_s, u"Shop WiFi"_s, u"123456"_s),
            u"zozidozo://pair?v=1&id=a1b2&name=Caf%C3%A9+Central&port=8787&ip=192.168.1.10,10.0.0.5"
            "&ssid=Shop+WiFi&code=123456"_s},
        {"the waiter's link", link(u"connect"_s),
            u"zozidozo://connect?v=1&id=a1b2&name=Caf%C3%A9+Central&port=8787&ip=192.168.1.10,10.0.0.5"
            "&ssid=Shop+WiFi"_s},
        {"no Wi-Fi name", link(u"connect"_s, kShopAddresses, u"Café Central"_s, std::nullopt),
            u"zozidozo://connect?v=1&id=a1b2&name=Caf%C3%A9+Central&port=8787&ip=192.168.1.10,10.0.0.5"_s},
        {"a Wi-Fi name of blanks", link(u"connect"_s, kShopAddresses, u"Café Central"_s, u"   "_s),
            u"zozidozo://connect?v=1&id=a1b2&name=Caf%C3%A9+Central&port=8787&ip=192.168.1.10,10.0.0.5"_s},
        // 26 letters, the emoji as one code point, then 13 more: 40 kept, the rest dropped.
        {"a name of 45 code points", link(u"connect"_s, {u"10.0.0.5"_s}, fortyFive, std::nullopt),
            u"zozidozo://connect?v=1&id=a1b2&name=ABCDEFGHIJKLMNOPQRSTUVWXYZ%F0%9F%99%82abcdefghijklm"
            "&port=8787&ip=10.0.0.5"_s},
        {"a cut that ends on a blank is trimmed again",
            link(u"connect"_s, {u"10.0.0.5"_s}, u"  "_s + QString(39, u'x') + u"  tail"_s, std::nullopt),
            u"zozidozo://connect?v=1&id=a1b2&name="_s + QString(39, u'x') + u"&port=8787&ip=10.0.0.5"_s},
        {"reserved characters inside values",
            link(u"pair"_s, {u" 10.0.0.5 "_s}, u"a-b._~c&d=e+f,g#h/i"_s, u"x&y"_s, u" 12&34 "_s),
            u"zozidozo://pair?v=1&id=a1b2&name=a-b._~c%26d%3De%2Bf%2Cg%23h%2Fi&port=8787&ip=10.0.0.5"
            "&ssid=x%26y&code=12%2634"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.link, c.expected) << c.what;
    }
}

// Private addresses push public ones out, but a public address is still used when nothing else is
// there. The order given is kept.
TEST(PairingLinkTest, PrivateAddressesAreKeptAloneAndAtMostSix)
{
    struct Case {
        const char* what;
        QStringList ranked;
        QStringList expected;
    };
    // Two more than the limit of six, so .7 and .8 must be dropped from the end.
    QStringList eight;
    for (int i = 1; i <= 8; ++i) {
        eight.append(u"192.168.1."_s + QString::number(i));
    }
    const Case cases[] = {
        {"eight private", eight, eight.mid(0, 6)},
        {"only a public one", {u"8.8.4.4"_s}, {u"8.8.4.4"_s}},
        {"private and public", {u"8.8.4.4"_s, u"10.0.0.5"_s, u"172.20.0.1"_s, u"172.32.0.1"_s},
            {u"10.0.0.5"_s, u"172.20.0.1"_s}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(preferredQrAddresses(c.ranked), c.expected) << c.what;
    }
}

// A source from which both cards get a link. Tests take a fresh copy and break one thing, so a
// reported problem can be traced to that change.
PairingQrSource runningShop()
{
    PairingQrSource source;
    source.enabled = true;
    source.state = PairingQrSource::State::running;
    source.serverId = u"a1b2"_s;
    source.serverName = u"Café Central"_s;
    source.wifiName = u"Shop WiFi"_s;
    source.port = 8787;
    source.lanAddresses = kShopAddresses;
    source.pairingCode = u"123456"_s;
    return source;
}

// Each case spoils the running shop and names the problem expected on either card. Where two
// things are wrong at once, the expected value shows which check comes first: a blank server id
// together with no addresses gives notRunning, not noAddress. A missing pairing code stops just
// the caller's card, since the waiter's link carries no code.
TEST(PairingQrPayloadTest, TheFirstProblemDecidesEachCard)
{
    using State = PairingQrSource::State;
    struct Case {
        const char* what;
        std::function<void(PairingQrSource&)> change;
        std::optional<LanQrProblem> waiter;
        std::optional<LanQrProblem> caller;
    };
    const Case cases[] = {
        {"running", [](PairingQrSource&) {}, std::nullopt, std::nullopt},
        // Off wins over every later reason, a failed start included.
        {"disabled", [](PairingQrSource& s) { s.enabled = false, s.state = State::error; }, LanQrProblem::off,
            LanQrProblem::off},
        {"stopped", [](PairingQrSource& s) { s.state = State::stopped; }, LanQrProblem::notRunning,
            LanQrProblem::notRunning},
        {"starting", [](PairingQrSource& s) { s.state = State::starting; }, LanQrProblem::starting,
            LanQrProblem::starting},
        {"failed", [](PairingQrSource& s) { s.state = State::error; }, LanQrProblem::failed,
            LanQrProblem::failed},
        {"no server id", [](PairingQrSource& s) { s.serverId = u" "_s, s.lanAddresses.clear(); },
            LanQrProblem::notRunning, LanQrProblem::notRunning},
        {"no pairing code", [](PairingQrSource& s) { s.pairingCode.clear(); }, std::nullopt,
            LanQrProblem::notRunning},
        {"no address", [](PairingQrSource& s) { s.lanAddresses.clear(); }, LanQrProblem::noAddress,
            LanQrProblem::noAddress},
    };
    for (const Case& c : cases) {
        PairingQrSource source = runningShop();
        c.change(source);
        const PairingQrPayload waiter = buildPairingQrPayload(source, LanQrTarget::waiter);
        const PairingQrPayload caller = buildPairingQrPayload(source, LanQrTarget::caller);
        EXPECT_EQ(waiter.problem, c.waiter) << c.what;
        EXPECT_EQ(caller.problem, c.caller) << c.what;
        // A link is there exactly when no problem is reported, so a card has one or the other.
        EXPECT_EQ(waiter.link.has_value(), !c.waiter) << c.what;
        EXPECT_EQ(caller.link.has_value(), !c.caller) << c.what;
    }
}

TEST(PairingQrPayloadTest, ACardCarriesItsTargetsLinkAndTheStartError)
{
    // Without a code the waiter's card must still be complete, and its pairingCode must be unset
    // rather than an empty text.
    PairingQrSource source = runningShop();
    source.pairingCode.clear();
    const PairingQrPayload waiter = buildPairingQrPayload(source, LanQrTarget::waiter);
    EXPECT_EQ(waiter.link, link(u"connect"_s));
    EXPECT_EQ(waiter.pairingCode, std::nullopt);
    EXPECT_EQ(waiter.addresses, kShopAddresses);

    // Starts from a fresh source again, because the code was cleared above and the caller's link
    // needs it.
    source = runningShop();
    const PairingQrPayload caller = buildPairingQrPayload(source, LanQrTarget::caller);
    EXPECT_EQ(caller.link, link(u"pair"_s, kShopAddresses, u"Café Central"_s, u"Shop WiFi"_s, u"123456"_s));
    EXPECT_EQ(caller.pairingCode, u"123456"_s);

    // The text of the failed start travels with the payload, next to the problem that the state
    // alone decides.
    source.state = PairingQrSource::State::error;
    source.startError = u"address in use"_s;
    EXPECT_EQ(buildPairingQrPayload(source, LanQrTarget::caller).error, u"address in use"_s);
}

class PairingQrServiceTest : public test::LanServerTest { };

// The stored setting says 8787 while the listener is started on another port. A phone can reach
// just the port that is open, so the payload and the link must follow the listener.
TEST_F(PairingQrServiceTest, TheRunningListenersPortWinsOverTheConfiguredOne)
{
    writeSetting(u"lan_server_port"_s, u"8787"_s);
    LanServerOptions options;
    options.portOverride = freePort();
    // A fixed list replaces the machine's own network interfaces, so the link can be built on a
    // computer with no network too.
    options.addressLister = [] { return QList<LanAddress>{{u"192.168.1.10"_s, u"wlan0"_s}}; };
    test::RecordingLanServer& server = startServer(options);
    ASSERT_EQ(server.serverState.value(), LanServerState::running);
    // If the free port happened to be 8787, the checks below could not tell the two sources apart.
    ASSERT_NE(server.listeningPort(), 8787);
    const PairingQrPayload payload = buildPairingQrPayload(server, LanQrTarget::caller);
    EXPECT_EQ(payload.port, server.listeningPort());
    ASSERT_TRUE(payload.link.has_value());
    // The closing "&" makes the match exact: without it, port 4000 would also be found in
    // "port=40001".
    EXPECT_TRUE(payload.link->contains(u"&port="_s + QString::number(server.listeningPort()) + u'&'));
    EXPECT_TRUE(payload.link->endsWith(u"&code="_s + server.pairingCode()));
}

} // namespace
} // namespace zavod
