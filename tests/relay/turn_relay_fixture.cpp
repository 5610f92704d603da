/*
 * Sets up a relay in the test's own process and gives tests a phone that speaks TURN to it over
 * UDP. The fixture replaces the relay's timer and session check with ones the test controls. Each
 * phone signs with credentials from the fixture's signer and takes its nonces straight from the
 * relay object, so the fixture must outlive its phones.
 */
#include "turn_relay_fixture.h"

#include "relay/stun_attribute.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

TurnRelayFixture::TurnRelayFixture()
    : m_clock(QDateTime::currentDateTimeUtc())
    , m_signer(std::make_shared<TurnCredentialSigner>(QByteArray(32, '\x5a')))
{
    TurnRelayOptions options;
    // Looks in the set at each call, so an id inserted in mid-test counts from the relay's next
    // check.
    options.isPeerActive = [this](const QString& peerId) { return !revoked.contains(peerId); };
    // The interval is ignored and the callback kept for sweep() to run; the plain QObject merely
    // fills the timer's place. Only the latest callback is held.
    options.startTimer = [this](std::chrono::milliseconds, std::function<void()> fired) {
        m_sweep = std::move(fired);
        return std::make_unique<QObject>();
    };
    m_relay = std::make_unique<TurnRelayServer>(m_signer, options);
    // EXPECT, since ASSERT returns from the function and can't be used in a constructor.
    EXPECT_EQ(
        m_relay->applySync({kTillAddress}, kTurnPort), QList<TurnEndpoint>({{kTillAddress, kTurnPort}}));
}

TurnPhone::TurnPhone(TurnRelayFixture& fixture, const QString& address, const QString& peerId)
    : m_fixture(fixture)
    , m_client(address)
    , m_credentials(fixture.signer().issue(peerId))
{
}

QByteArray TurnPhone::key() const
{
    return longTermKey(m_credentials.username, m_credentials.credential);
}

QByteArray TurnPhone::sign(const StunMessage& request) const
{
    // Taking a new nonce for each request spares the usual first round that ends in 401, and keeps
    // requests valid after the test moves the clock.
    return signRequest(request, m_credentials.username, kTurnRealm.toString(),
        m_fixture.relay().newNonce(m_client.address().toString()), key());
}

std::optional<StunMessage> TurnPhone::send(const StunMessage& request)
{
    return sendRaw(sign(request));
}

std::optional<StunMessage> TurnPhone::sendRaw(const QByteArray& bytes)
{
    return m_client.exchange(bytes, m_fixture.till(), kTurnPort);
}

quint16 TurnPhone::allocate()
{
    const StunMessage request = turnRequest(StunMethod::allocate, {udpTransport()});
    const std::optional<StunMessage> reply = send(request);
    // Prints the STUN error code on failure, or -1 when no reply came.
    EXPECT_TRUE(reply && reply->messageClass() == StunClass::success) << (reply ? errorCodeOf(*reply) : -1);
    if (!reply) {
        return 0;
    }
    const std::optional<QByteArray> relayed = reply->attributeValue(stun::kXorRelayedAddress);
    // An error reply carries no relayed address; the test is then marked failed and the port
    // returned is 0.
    const std::optional<StunAddress> address
        = relayed ? decodeXorAddress(*relayed, reply->transactionId()) : std::nullopt;
    EXPECT_TRUE(address);
    return address ? address->port : 0;
}

void TurnPhone::permit(const QString& peer)
{
    const StunMessage request = turnRequest(StunMethod::createPermission);
    // The peer address is encoded with the transaction id, so the first request serves only to
    // supply one. Port 0 will do because a permission covers an address, not a port.
    const StunMessage withPeer(StunMethod::createPermission, StunClass::request, request.transactionId(),
        {peerAttribute(peer, 0, request.transactionId())});
    const std::optional<StunMessage> reply = send(withPeer);
    EXPECT_TRUE(reply && reply->messageClass() == StunClass::success) << (reply ? errorCodeOf(*reply) : -1);
}

void TurnPhone::bindChannel(quint16 number, const QString& peer, quint16 port)
{
    const QByteArray id = newTransactionId();
    const StunMessage request(StunMethod::channelBind, StunClass::request, id,
        {channelAttribute(number), peerAttribute(peer, port, id)});
    const std::optional<StunMessage> reply = send(request);
    EXPECT_TRUE(reply && reply->messageClass() == StunClass::success) << (reply ? errorCodeOf(*reply) : -1);
}

StunAttribute peerAttribute(const QString& address, quint16 port, const QByteArray& transactionId)
{
    return StunAttribute::xorAddress(stun::kXorPeerAddress, QHostAddress(address), port, transactionId);
}

StunAttribute channelAttribute(quint16 number)
{
    // The number takes the first two bytes in network order and the rest stay zero: 0x4001 becomes
    // 40 01 00 00.
    QByteArray value(4, '\0');
    value[0] = static_cast<char>(number >> 8);
    value[1] = static_cast<char>(number & 0xFF);
    return StunAttribute{stun::kChannelNumber, value};
}

QByteArray channelData(quint16 number, const QByteArray& payload, int padding)
{
    QByteArray out;
    out.append(static_cast<char>(number >> 8)).append(static_cast<char>(number & 0xFF));
    // The length counts the payload without padding: "abc" on 0x4000 with one padding byte is 40
    // 00 00 03 61 62 63 00. It has 16 bits, so a payload may not exceed 65535 bytes.
    out.append(static_cast<char>((payload.size() >> 8) & 0xFF))
        .append(static_cast<char>(payload.size() & 0xFF));
    out.append(payload);
    out.append(padding, '\0');
    return out;
}

} // namespace zavod::test
