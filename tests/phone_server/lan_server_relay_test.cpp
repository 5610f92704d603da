// The relay beside the phone server: listeners on the till's private addresses at "turn_port",
// their errors, the endpoints change, the stop, and sessions that end. Runs in the relay's
// network namespace with the real address lister.
#include "cafe/lan_session_repository.h"
#include "lan_server_fixture.h"
#include "relay/stun_attribute.h"
#include "relay/turn_namespace.h"
#include "relay/turn_relay_server.h"
#include "relay/turn_test_client.h"
#include "support/log_capture.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test;

// Outside the namespace this calls runInsideTurnNamespace() and leaves the test, so the rest of
// the body runs only inside. It has to be a macro, because the return must end the test itself and
// not a helper.
#define ZAVOD_IN_TURN_NAMESPACE()                                                                            \
    if (!insideTurnNamespace()) {                                                                            \
        runInsideTurnNamespace();                                                                            \
        return;                                                                                              \
    }

const QStringList kPrivateAddresses
    = {u"10.203.0.1"_s, u"10.203.0.2"_s, u"10.203.0.3"_s, u"192.168.1.10"_s, u"10.0.0.4"_s};

// True when someone holds the UDP port on the address.
bool isHeld(const QString& address, quint16 port)
{
    // A failed bind is taken as held. The bind is exclusive, since a shared one could succeed
    // beside the holder, and the probe lets go of the port on return. The address has to exist on
    // the machine: binding to a foreign one fails too and would read as held.
    QUdpSocket probe;
    return !probe.bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress);
}

// Lets endpoint lists be compared without regard to their order.
QSet<QString> asSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

// A request of a phone to the relay on 10.0.0.4 with the credentials.
std::optional<StunMessage> allocate(LanServerService& lan, TurnTestClient& phone,
    const TurnCredentials& credentials, quint16 port, StunMethod method)
{
    // Only an allocate request names the transport to relay; a refresh starts with an empty list.
    QList<StunAttribute> attributes;
    if (method == StunMethod::allocate) {
        attributes.append(udpTransport());
    }
    // The nonce is taken straight from the relay for this phone's address, so the request is
    // signed at the first try instead of being refused once to learn it. turnRelay() must not be
    // null here, so the server has to be running with its turn secret loaded.
    const QByteArray bytes = signRequest(turnRequest(method, attributes), credentials.username, u"zozidozo"_s,
        lan.turnRelay()->newNonce(phone.address().toString()),
        longTermKey(credentials.username, credentials.credential));
    return phone.exchange(bytes, QHostAddress(u"10.0.0.4"_s), port);
}

class LanServerRelayTest : public LanServerTest {
protected:
    // Creates the session in the store and then reloads, so that the server counts the id as
    // active before credentials for it are used.
    QString newSession(LanServerService& lan)
    {
        const IssuedLanSession issued = await(
            LanSessionRepository().create(std::nullopt, u"Caller phone"_s, QString(LanSession::kCaller)));
        await(lan.reloadActiveSessions());
        return issued.session.id;
    }
};

TEST_F(LanServerRelayTest, BeforeTheTurnSecretIsLoadedThereIsNoRelayAndNoIceServer)
{
    // Made without startServer(), which would initialise it from the settings: start() opens the
    // listener, but no turn secret has been read.
    RecordingLanServer lan;
    await(lan.start());
    ASSERT_TRUE(lan.hasListener());
    EXPECT_EQ(lan.turnSigner(), nullptr);
    EXPECT_EQ(lan.turnRelay(), nullptr);
    EXPECT_TRUE(lan.relayEndpoints.value().isEmpty());
    // The answer keeps its shape without a relay: an empty list, and still the talk limit.
    EXPECT_EQ(
        lan.iceServersFor(u"s"_s, u"192.168.1.33"_s).dump(), R"({"iceServers":[],"maxTalkSeconds":60})");
    await(lan.stop());
}

TEST_F(LanServerRelayTest, TheRelayFollowsThePrivateAddressesAndTheTurnPort)
{
    ZAVOD_IN_TURN_NAMESPACE();
    RecordingLanServer& lan = startServer();
    settle();
    int changes = 0;
    // Connected once the first endpoints are out, so only later changes are counted.
    QObject::connect(&lan, &LanServerService::relayEndpointsChanged, [&] { ++changes; });
    QStringList expected;
    for (const QString& address : kPrivateAddresses) {
        expected.append(address + u":3478"_s);
    }
    EXPECT_EQ(asSet(lan.relayEndpoints.value()), asSet(expected));
    // The system is asked as well, because the published list alone would not prove that a socket
    // is bound.
    EXPECT_TRUE(isHeld(u"192.168.1.10"_s, 3478));
    EXPECT_TRUE(isHeld(u"10.0.0.4"_s, 3478));
    EXPECT_FALSE(isHeld(u"100.64.1.2"_s, 3478));
    EXPECT_EQ(lan.relayErrors.value(), std::nullopt);

    const QString session = newSession(lan);
    const TurnCredentials credentials = lan.turnSigner()->issue(session);
    TurnTestClient phone(u"10.203.0.3"_s);
    const std::optional<StunMessage> allocated
        = allocate(lan, phone, credentials, 3478, StunMethod::allocate);
    ASSERT_TRUE(allocated);
    ASSERT_EQ(allocated->messageClass(), StunClass::success) << errorCodeOf(*allocated);
    // STUN sends this address XORed, for IPv6 with the transaction id too, which is why the
    // decoder takes the id. A missing attribute becomes an empty array and is left to the
    // assertion below.
    const std::optional<StunAddress> relayed
        = decodeXorAddress(allocated->attributeValue(stun::kXorRelayedAddress).value_or(QByteArray()),
            allocated->transactionId());
    ASSERT_TRUE(relayed);
    EXPECT_TRUE(isHeld(u"10.0.0.4"_s, relayed->port));

    // The same addresses again change nothing.
    await(lan.refreshNetworkInfo(true));
    // Binding the same listeners anew would drop the allocation just made, so an unchanged address
    // list has to leave both the endpoints and the allocation alone.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(lan.turnRelay()->allocationCount(), 1);

    // Another port: every listener bound anew, the allocation gone, one endpoints change.
    saveSetting(u"turn_port"_s, u"3479"_s);
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(lan.turnRelay()->allocationCount(), 0);
    // The relayed port is freed with its allocation, not just the old listening port.
    EXPECT_FALSE(isHeld(u"10.0.0.4"_s, relayed->port));
    EXPECT_FALSE(isHeld(u"10.0.0.4"_s, 3478));
    EXPECT_TRUE(isHeld(u"10.0.0.4"_s, 3479));
    const nlohmann::ordered_json config = lan.iceServersFor(session, u"10.0.0.9"_s);
    ASSERT_EQ(config["iceServers"].size(), 1U);
    EXPECT_EQ(config["iceServers"][0]["urls"][0], "turn:10.0.0.4:3479?transport=udp");
    // The credentials issued before the change still work, as they belong to the session and not
    // to the port.
    const std::optional<StunMessage> again = allocate(lan, phone, credentials, 3479, StunMethod::allocate);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->messageClass(), StunClass::success);

    await(lan.stop());
    EXPECT_EQ(lan.turnRelay(), nullptr);
    EXPECT_TRUE(lan.relayEndpoints.value().isEmpty());
    for (const QString& address : kPrivateAddresses) {
        EXPECT_FALSE(isHeld(address, 3479)) << address.toStdString();
    }
    // The second allocation was still open at the stop, so a port of the relay's own range is
    // probed besides the listening ones.
    EXPECT_FALSE(isHeld(u"10.0.0.4"_s, TurnRelayConfig::kRelayPortFirst + 1));
    EXPECT_EQ(lan.iceServersFor(session, u"10.0.0.9"_s).dump(), R"({"iceServers":[],"maxTalkSeconds":60})");
}

TEST_F(LanServerRelayTest, APortHeldEverywhereIsShownAndLoggedOncePerAddress)
{
    ZAVOD_IN_TURN_NAMESPACE();
    // Held by pointer, as a QUdpSocket can be neither copied nor moved; each keeps its port until
    // the vector is cleared.
    std::vector<std::unique_ptr<QUdpSocket>> held;
    for (const QString& address : kPrivateAddresses) {
        held.push_back(std::make_unique<QUdpSocket>());
        ASSERT_TRUE(held.back()->bind(QHostAddress(address), 3478, QAbstractSocket::DontShareAddress));
    }
    ScopedLogCapture logs;
    RecordingLanServer& lan = startServer();
    settle();
    // Two more failing rounds, to show that a repeated failure neither adds to the error text nor
    // is logged again.
    await(lan.refreshNetworkInfo(true));
    await(lan.refreshNetworkInfo(true));
    EXPECT_TRUE(lan.relayEndpoints.value().isEmpty());
    ASSERT_TRUE(lan.relayErrors.value());
    // The text holds one piece per address that fails now, so it has five pieces after three
    // rounds.
    const QStringList pieces = lan.relayErrors.value()->split(u"; "_s);
    EXPECT_EQ(pieces.size(), kPrivateAddresses.size()) << lan.relayErrors.value()->toStdString();
    int logged = 0;
    for (const QString& line : logs.texts(QtWarningMsg)) {
        logged += line.startsWith(u"TURN relay could not listen on "_s) ? 1 : 0;
    }
    // Three rounds over five addresses give 5 lines and not 15.
    EXPECT_EQ(logged, kPrivateAddresses.size());
    EXPECT_EQ(lan.iceServersFor(u"s"_s, u"10.0.0.9"_s)["iceServers"].size(), 0U);

    // Freed, the port is taken at the next refresh and the error is gone.
    held.clear();
    await(lan.refreshNetworkInfo(true));
    EXPECT_EQ(lan.relayEndpoints.value().size(), kPrivateAddresses.size());
    EXPECT_EQ(lan.relayErrors.value(), std::nullopt);
}

TEST_F(LanServerRelayTest, AnEndedSessionLosesItsAllocationWithinOneSweep)
{
    ZAVOD_IN_TURN_NAMESPACE();
    ScopedFakeClock clock(QDateTime::currentDateTimeUtc());
    // advance() moves this same clock, so the sweep falls due without real waiting.
    ManualLanTimers timers(*clock);
    LanServerOptions options;
    options.timers = timers.factory();
    RecordingLanServer& lan = startServer(std::move(options));
    settle();
    const QString ending = newSession(lan);
    // The control: its allocation has to outlive the sweep that takes the other one.
    const QString staying = newSession(lan);
    const TurnCredentials endingCredentials = lan.turnSigner()->issue(ending);
    const TurnCredentials stayingCredentials = lan.turnSigner()->issue(staying);
    TurnTestClient endingPhone(u"10.203.0.3"_s);
    TurnTestClient stayingPhone(u"10.203.0.2"_s);
    ASSERT_EQ(allocate(lan, endingPhone, endingCredentials, 3478, StunMethod::allocate)->messageClass(),
        StunClass::success);
    ASSERT_EQ(allocate(lan, stayingPhone, stayingCredentials, 3478, StunMethod::allocate)->messageClass(),
        StunClass::success);

    // As the phone's sign-out does it.
    ASSERT_TRUE(await(LanSessionRepository().revoke(ending)));
    // The revoke changed the stored session; this tells the running server, so the sweep can act
    // on it before any reload.
    lan.noteSessionEnded(ending);
    // One whole interval, just enough for the sweep to fall due.
    timers.advance(TurnRelayConfig::kSweepInterval.count());
    EXPECT_EQ(lan.turnRelay()->allocationCount(), 1);
    // The same credentials that were accepted before are now refused with 401, because their
    // session has ended.
    const std::optional<StunMessage> refused
        = allocate(lan, endingPhone, endingCredentials, 3478, StunMethod::refresh);
    ASSERT_TRUE(refused);
    EXPECT_EQ(errorCodeOf(*refused), 401);

    // The stored state says the same after a reload.
    await(lan.reloadActiveSessions());
    EXPECT_FALSE(lan.isTurnPeerActive(ending));
    EXPECT_TRUE(lan.isTurnPeerActive(staying));
    // A refresh needs an existing allocation, so its success shows that the other session kept its
    // own through both the sweep and the reload.
    EXPECT_EQ(allocate(lan, stayingPhone, stayingCredentials, 3478, StunMethod::refresh)->messageClass(),
        StunClass::success);
}

} // namespace
} // namespace zavod
