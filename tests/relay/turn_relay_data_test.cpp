// Datagrams relayed between phones and peers: Send and Data indications, ChannelData both ways,
// and what is dropped. Peers are sockets on other addresses of the relay's namespace.
#include "relay/stun_attribute.h"
#include "turn_namespace.h"
#include "turn_relay_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test;

StunMessage sendIndication(const QString& peer, quint16 port, const QByteArray& payload)
{
    const QByteArray id = newTransactionId();
    return StunMessage(StunMethod::send, StunClass::indication, id,
        {peerAttribute(peer, port, id), StunAttribute{stun::kData, payload}});
}

// A peer's socket on another address of the namespace.
struct Peer {
    explicit Peer(const QString& address = kPeerAddress)
        : client(address)
    {
    }

    quint16 port() { return client.port(); }

    TurnTestClient client;
};

// An allocation and a permission for the peer address; the relay port.
quint16 allocateForPeer(TurnPhone& phone)
{
    const quint16 relayPort = phone.allocate();
    phone.permit(kPeerAddress);
    return relayPort;
}

// What the phone got from peers before a marker that a witness at another permitted address
// sends last to the same relay port: the relay reads one relay socket in order, so this is all
// that the peers' earlier datagrams caused.
QList<QByteArray> beforeMarker(TurnRelayFixture& fixture, TurnPhone& phone, quint16 relayPort)
{
    const QString witnessAddress = u"10.203.0.3"_s;
    phone.permit(witnessAddress);
    Peer witness(witnessAddress);
    witness.client.sendTo("marker", fixture.till(), relayPort);
    QList<QByteArray> got;
    while (const std::optional<QByteArray> datagram = phone.client().next(3s)) {
        const std::optional<StunMessage> message = StunMessage::parse(*datagram);
        if (message && message->attributeValue(stun::kData) == QByteArray("marker")) {
            return got;
        }
        got.append(*datagram);
    }
    ADD_FAILURE() << "the witness's marker did not arrive";
    return got;
}

TEST(TurnRelayDataTest, SendAndDataIndicationsCarryPayloadsOfPermittedPeers)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    const quint16 relayPort = allocateForPeer(phone);
    Peer peer;

    phone.client().sendTo(
        sendIndication(kPeerAddress, peer.port(), "hello").encode(true), fixture.till(), kTurnPort);
    const std::optional<QByteArray> hello = peer.client.next(3s);
    EXPECT_EQ(hello, QByteArray("hello"));
    peer.client.sendTo("world", fixture.till(), relayPort);
    peer.client.sendTo("again", fixture.till(), relayPort);
    const QList<QByteArray> data = beforeMarker(fixture, phone, relayPort);
    ASSERT_EQ(data.size(), 2);
    QList<QByteArray> ids;
    for (const QByteArray& bytes : data) {
        const std::optional<StunMessage> indication = StunMessage::parse(bytes);
        ASSERT_TRUE(indication);
        EXPECT_EQ(indication->messageClass(), StunClass::indication);
        EXPECT_EQ(indication->method(), StunMethod::data);
        EXPECT_FALSE(indication->integrityOffset());
        EXPECT_FALSE(indication->fingerprint().has_value());
        EXPECT_EQ(indication->xorPeerAddress(), (StunAddress{QHostAddress(kPeerAddress), peer.port()}));
        ids.append(indication->transactionId());
    }
    EXPECT_EQ(StunMessage::parse(data[0])->attributeValue(stun::kData), QByteArray("world"));
    EXPECT_EQ(StunMessage::parse(data[1])->attributeValue(stun::kData), QByteArray("again"));
    EXPECT_NE(ids[0], ids[1]);

    // A peer without a permission reaches nobody, and nobody reaches it.
    Peer stranger(u"10.0.0.4"_s);
    stranger.client.sendTo("let me in", fixture.till(), relayPort);
    EXPECT_TRUE(beforeMarker(fixture, phone, relayPort).isEmpty());
    phone.client().sendTo(
        sendIndication(u"10.0.0.4"_s, stranger.port(), "psst").encode(true), fixture.till(), kTurnPort);
    EXPECT_TRUE(phone.settle().isEmpty());
    // Anything relayed would have been sent before the answer to the settling Binding.
    EXPECT_FALSE(stranger.client.socket().hasPendingDatagrams());
}

TEST(TurnRelayDataTest, ChannelDataGoesBothWaysWithoutPadding)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    const quint16 relayPort = allocateForPeer(phone);
    Peer peer;
    phone.bindChannel(0x4000, kPeerAddress, peer.port());
    // What reaches the peer before a marker sent through the channel after the bytes.
    const auto throughChannel = [&](const QByteArray& bytes) {
        phone.client().sendTo(bytes, fixture.till(), kTurnPort);
        phone.client().sendTo(channelData(0x4000, "marker"), fixture.till(), kTurnPort);
        QList<QByteArray> got;
        while (std::optional<QByteArray> datagram = peer.client.next(3s)) {
            if (*datagram == "marker") {
                return got;
            }
            got.append(*datagram);
        }
        ADD_FAILURE() << "the marker did not arrive";
        return got;
    };
    EXPECT_EQ(throughChannel(channelData(0x4000, "abc", 1)), QList<QByteArray>({"abc"}));
    // A length beyond the datagram, and a channel never bound, are dropped.
    EXPECT_TRUE(throughChannel(channelData(0x4000, "abc").left(6)).isEmpty());
    EXPECT_TRUE(throughChannel(channelData(0x4001, "abc")).isEmpty());

    peer.client.sendTo("xyz12", fixture.till(), relayPort);
    EXPECT_EQ(beforeMarker(fixture, phone, relayPort), QList<QByteArray>({channelData(0x4000, "xyz12")}));

    // Past the permission's 300 s, the channel still bound: nothing passes either way.
    ASSERT_TRUE(phone.send(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(3600)})));
    fixture.clock().advanceMs(301'000);
    peer.client.sendTo("late", fixture.till(), relayPort);
    EXPECT_TRUE(beforeMarker(fixture, phone, relayPort).isEmpty());
    phone.client().sendTo(channelData(0x4000, "late"), fixture.till(), kTurnPort);
    phone.permit(kPeerAddress);
    EXPECT_EQ(throughChannel(channelData(0x4000, "renewed")), QList<QByteArray>({"renewed"}));

    // Past the channel's 600 s with a fresh permission: ChannelData is dropped and the peer comes
    // back as a Data indication.
    fixture.clock().advanceMs(300'000);
    phone.permit(kPeerAddress);
    phone.client().sendTo(channelData(0x4000, "expired"), fixture.till(), kTurnPort);
    phone.client().sendTo(
        sendIndication(kPeerAddress, peer.port(), "marker").encode(true), fixture.till(), kTurnPort);
    EXPECT_EQ(peer.client.next(3s), QByteArray("marker"));
    peer.client.sendTo("unbound", fixture.till(), relayPort);
    const QList<QByteArray> back = beforeMarker(fixture, phone, relayPort);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(StunMessage::parse(back[0])->attributeValue(stun::kData), QByteArray("unbound"));
}

TEST(TurnRelayDataTest, APayloadTooBigForDataStillFitsAChannel)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    const quint16 relayPort = allocateForPeer(phone);
    Peer peer;
    phone.client().socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
    const QByteArray largest(TurnRelayConfig::kMaxDataIndicationPayload, 'd');
    const QByteArray overByOne(TurnRelayConfig::kMaxDataIndicationPayload + 1, 'o');
    const QByteArray tooBig(65'472, 'c');
    peer.client.sendTo(largest, fixture.till(), relayPort);
    peer.client.sendTo(overByOne, fixture.till(), relayPort);
    peer.client.sendTo(tooBig, fixture.till(), relayPort);
    const QList<QByteArray> asData = beforeMarker(fixture, phone, relayPort);
    ASSERT_EQ(asData.size(), 1);
    EXPECT_EQ(StunMessage::parse(asData[0])->attributeValue(stun::kData), largest);

    phone.bindChannel(0x5000, kPeerAddress, peer.port());
    peer.client.sendTo(tooBig, fixture.till(), relayPort);
    EXPECT_EQ(phone.client().next(3s), channelData(0x5000, tooBig));
}

TEST(TurnRelayDataTest, NothingIsRelayedToTheRelaysOwnListener)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    const quint16 relayPort = phone.allocate();
    phone.permit(kTillAddress);
    // Were it relayed, the listener would answer the relay socket and the answer come back as Data.
    const QByteArray binding = turnRequest(StunMethod::binding).encode(true);
    phone.client().sendTo(
        sendIndication(kTillAddress, kTurnPort, binding).encode(true), fixture.till(), kTurnPort);
    phone.bindChannel(0x4000, kTillAddress, kTurnPort);
    phone.client().sendTo(channelData(0x4000, binding), fixture.till(), kTurnPort);
    // Had the relay sent them, the listener would have read them by the second settling Binding,
    // and its answers would lie at the relay port before the witness's marker.
    EXPECT_TRUE(phone.settle().isEmpty());
    EXPECT_TRUE(phone.settle().isEmpty());
    EXPECT_TRUE(beforeMarker(fixture, phone, relayPort).isEmpty());
}

TEST(TurnRelayDataTest, TwoPhonesRelayToEachOther)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone caller(fixture, kPhoneAddress, u"caller"_s);
    TurnPhone waiter(fixture, kPeerAddress, u"waiter"_s);
    const quint16 callerRelay = caller.allocate();
    const quint16 waiterRelay = waiter.allocate();
    caller.permit(kTillAddress);
    waiter.permit(kTillAddress);
    caller.bindChannel(0x4000, kTillAddress, waiterRelay);
    waiter.bindChannel(0x4001, kTillAddress, callerRelay);
    caller.client().sendTo(channelData(0x4000, "over"), fixture.till(), kTurnPort);
    EXPECT_EQ(waiter.client().next(3s), channelData(0x4001, "over"));
    waiter.client().sendTo(channelData(0x4001, "roger"), fixture.till(), kTurnPort);
    EXPECT_EQ(caller.client().next(3s), channelData(0x4000, "roger"));
}

TEST(TurnRelayDataTest, TheSweepEndsExpiredAllocationsAndThoseOfEndedSessions)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone staying(fixture, kPhoneAddress, u"staying"_s);
    TurnPhone revoked(fixture, kPhoneAddress, u"revoked"_s);
    TurnPhone idle(fixture, kPeerAddress, u"idle"_s);
    ASSERT_NE(staying.allocate(), 0);
    ASSERT_NE(revoked.allocate(), 0);
    const quint16 idlePort = idle.allocate();
    ASSERT_TRUE(staying.send(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(3600)})));
    ASSERT_TRUE(revoked.send(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(3600)})));
    fixture.clock().advanceMs(600'000);
    fixture.revoked.insert(u"revoked"_s);
    EXPECT_EQ(fixture.relay().allocationCount(), 3);
    fixture.sweep();
    EXPECT_EQ(fixture.relay().allocationCount(), 1);
    // The idle allocation's relay port is free again.
    QUdpSocket reuse;
    EXPECT_TRUE(reuse.bind(fixture.till(), idlePort, QAbstractSocket::DontShareAddress));
    const std::optional<StunMessage> refused = revoked.send(turnRequest(StunMethod::refresh));
    ASSERT_TRUE(refused);
    EXPECT_EQ(errorCodeOf(*refused), 401);
    EXPECT_TRUE(refused->attribute(stun::kNonce));
}

} // namespace
} // namespace zavod
