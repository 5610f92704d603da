// Requests and their answers, from a real UDP client in the relay's namespace, checked through
// the codec.
#include "relay/stun_attribute.h"
#include "turn_namespace.h"
#include "turn_relay_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test;

// Folds the big-endian value byte by byte: 00 00 02 58 gives 2 * 256 + 88 = 600. A missing
// attribute reads as 4294967295, which no test expects, so it cannot pass for a lifetime of 0.
quint32 lifetimeOf(const StunMessage& message)
{
    const QByteArray value = message.attributeValue(stun::kLifetime).value_or(QByteArray(4, '\xff'));
    quint32 seconds = 0;
    for (const char byte : value) {
        // Without the cast to quint8 a byte from 0x80 up could be sign-extended and overwrite the
        // higher bits.
        seconds = (seconds << 8) | static_cast<quint8>(byte);
    }
    return seconds;
}

TEST(TurnRelayProtocolTest, BindingAnswersUnsignedWithTheMappedAddress)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnTestClient phone(kPhoneAddress);
    const StunMessage request = turnRequest(StunMethod::binding);
    // The request goes without a fingerprint, yet the answer must carry one.
    const std::optional<StunMessage> reply = phone.exchange(request.encode(false), fixture.till(), kTurnPort);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->messageClass(), StunClass::success);
    EXPECT_EQ(reply->fingerprint(), true);
    EXPECT_FALSE(reply->integrityOffset());
    // The address is decoded with the request's transaction id, so a reply built with another id
    // could not be relied on to give the phone's address.
    const std::optional<StunAddress> mapped = decodeXorAddress(
        reply->attributeValue(stun::kXorMappedAddress).value_or(QByteArray()), request.transactionId());
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, (StunAddress{phone.address(), phone.port()}));

    const StunMessage unknown
        = turnRequest(StunMethod::binding, {StunAttribute{0x0018, QByteArray(4, '\0')}});
    const std::optional<StunMessage> refused
        = phone.exchange(unknown.encode(true), fixture.till(), kTurnPort);
    ASSERT_TRUE(refused);
    EXPECT_EQ(errorCodeOf(*refused), 420);
    // The length is given because the value starts with a zero byte, at which a plain literal
    // would end.
    EXPECT_EQ(refused->attributeValue(stun::kUnknownAttributes), QByteArray("\x00\x18", 2));
    EXPECT_FALSE(refused->integrityOffset());
}

TEST(TurnRelayProtocolTest, AnAllocateWithoutIntegrityLearnsTheNonceAndThenSucceeds)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    const StunMessage bare = turnRequest(StunMethod::allocate, {udpTransport()});
    // Encoded without a key, so it carries no MESSAGE-INTEGRITY and draws the challenge with realm
    // and nonce.
    const std::optional<StunMessage> challenge = phone.sendRaw(bare.encode(true));
    ASSERT_TRUE(challenge);
    EXPECT_EQ(errorCodeOf(*challenge), 401);
    EXPECT_EQ(challenge->attributeText(stun::kRealm), u"zozidozo"_s);
    const QString nonce = challenge->attributeText(stun::kNonce).value_or(QString());
    EXPECT_EQ(nonce.size(), 32);
    EXPECT_FALSE(challenge->integrityOffset());

    // The retry is a new request with its own transaction id, carrying the nonce just learnt.
    const StunMessage request = turnRequest(StunMethod::allocate, {udpTransport()});
    const QByteArray bytes
        = signRequest(request, phone.credentials().username, u"zozidozo"_s, nonce, phone.key());
    const std::optional<StunMessage> reply = phone.sendRaw(bytes);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->messageClass(), StunClass::success) << errorCodeOf(*reply);
    EXPECT_TRUE(reply->checkIntegrity(phone.key()));
    EXPECT_EQ(reply->fingerprint(), true);
    // The fingerprint is reported by fingerprint() and is not in this list; the four are the three
    // answers and the integrity, in the order checked below.
    ASSERT_EQ(reply->attributes().size(), 4);
    EXPECT_EQ(reply->attributes()[3].type, stun::kMessageIntegrity);
    EXPECT_EQ(reply->attributes()[0].type, stun::kXorRelayedAddress);
    EXPECT_EQ(reply->attributes()[1].type, stun::kLifetime);
    EXPECT_EQ(reply->attributes()[2].type, stun::kXorMappedAddress);
    // A new relay hands out its ports from the first of the range.
    EXPECT_EQ(decodeXorAddress(reply->attributes()[0].value, request.transactionId()),
        (StunAddress{fixture.till(), TurnRelayConfig::kRelayPortFirst}));
    EXPECT_EQ(lifetimeOf(*reply), 600U);
    EXPECT_EQ(decodeXorAddress(reply->attributes()[2].value, request.transactionId()),
        (StunAddress{phone.client().address(), phone.client().port()}));

    // The same transaction again is a retransmission; another one on the 5-tuple a mismatch.
    phone.client().sendTo(bytes, fixture.till(), kTurnPort);
    const std::optional<QByteArray> again = phone.client().next();
    ASSERT_TRUE(again);
    // Compared byte for byte: a retransmission gets the earlier answer, not a newly built one.
    EXPECT_EQ(*again, reply->raw());
    const std::optional<StunMessage> other = phone.send(turnRequest(StunMethod::allocate, {udpTransport()}));
    ASSERT_TRUE(other);
    EXPECT_EQ(errorCodeOf(*other), 437);
    EXPECT_TRUE(other->checkIntegrity(phone.key()));
    // Neither the retransmission nor the refused request made a second allocation.
    EXPECT_EQ(fixture.relay().allocationCount(), 1);
}

TEST(TurnRelayProtocolTest, NoncesAreTiedToTheirRelayTheirAddressAndTheHour)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    // A second relay, never told to listen, that serves as a source of nonces the fixture's relay
    // did not issue.
    TurnRelayServer other(std::make_shared<TurnCredentialSigner>(QByteArray(32, '\x5a')));
    const QDateTime now = fixture.clock().now();
    // Moves the shared clock, takes a nonce and sets the clock back, so that every row is judged
    // at the same moment. A negative age gives a nonce from the future: -61 is issued 61 s ahead.
    const auto issuedAt = [&](qint64 secondsAgo, const QString& address) {
        fixture.clock().set(now.addSecs(-secondsAgo));
        const QString nonce = fixture.relay().newNonce(address);
        fixture.clock().set(now);
        return nonce;
    };
    const QString fresh = fixture.relay().newNonce(kPhoneAddress);
    // Expected 0 means no error code, thus success. The rows pin both edges of the time window: an
    // age of 3599 s holds and 3600 s does not, 60 s ahead holds and 61 s does not. Credentials and
    // key are good throughout, so a refusal is 438 and not 401.
    const struct {
        const char* name;
        QString nonce;
        int expected;
    } cases[] = {
        {"fresh", fresh, 0},
        {"another relay's", other.newNonce(kPhoneAddress), 438},
        {"upper case", fresh.left(8) + fresh.mid(8).toUpper(), 438},
        {"31 characters", fresh.left(31), 438},
        {"33 characters", fresh + u'0', 438},
        {"3599 s old", issuedAt(3599, kPhoneAddress), 0},
        {"3600 s old", issuedAt(3600, kPhoneAddress), 438},
        {"60 s ahead", issuedAt(-60, kPhoneAddress), 0},
        {"61 s ahead", issuedAt(-61, kPhoneAddress), 438},
        {"another phone's", issuedAt(0, kPeerAddress), 438},
    };
    for (const auto& row : cases) {
        // A fresh 5-tuple for each row, so that an accepted one's allocation does not answer the next.
        TurnTestClient client(kPhoneAddress);
        const QByteArray bytes = signRequest(turnRequest(StunMethod::allocate, {udpTransport()}),
            phone.credentials().username, u"zozidozo"_s, row.nonce, phone.key());
        const std::optional<StunMessage> reply = client.exchange(bytes, fixture.till(), kTurnPort);
        ASSERT_TRUE(reply) << row.name;
        EXPECT_EQ(errorCodeOf(*reply), row.expected) << row.name;
        if (row.expected == 438) {
            EXPECT_EQ(reply->attributeText(stun::kRealm), u"zozidozo"_s) << row.name;
            // The refusal must bring a nonce that works for this address, or the phone could not
            // simply try again.
            EXPECT_TRUE(fixture.relay().isNonceValid(
                reply->attributeText(stun::kNonce).value_or(QString()), kPhoneAddress))
                << row.name;
        }
    }
}

TEST(TurnRelayProtocolTest, CredentialsThatDoNotHoldAreRefused)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    const qint64 now = fixture.clock().now().toSecsSinceEpoch();
    const TurnCredentialSigner& signer = fixture.signer();
    const QString nonce = fixture.relay().newNonce(kPhoneAddress);
    const QString live = phone.credentials().username;
    // Signs whatever user name it is given, even a malformed one. The key then fits the name, and
    // a refusal must come from the check of the name itself.
    const auto keyFor = [&](const QString& username) { return longTermKey(username, signer.sign(username)); };
    // The expiry equals the present second, which already counts as expired.
    const QString atNow = QString::number(now) + u":phone-1"_s;
    // The leading zeros leave the numeric value 100 s in the future, so a comparison of times
    // alone would accept it; the number of digits is what is refused.
    const QString thirteen = u"000"_s + QString::number(now + 100) + u":phone-1"_s;
    const QString empty = QString::number(now + 100) + u':';
    // The credential issued below is correctly signed and differs from the good one in its
    // session, so the 401 comes from the revocation.
    fixture.revoked.insert(u"phone-2"_s);
    const QString revoked = signer.issue(u"phone-2"_s).username;
    // An empty optional leaves the attribute out of the request. A missing part is a bad request,
    // 400, while a part that is present but wrong is 401.
    const struct {
        const char* name;
        std::optional<QString> username;
        std::optional<QString> realm;
        std::optional<QString> nonce;
        QByteArray key;
        int expected;
    } cases[] = {
        {"good", live, u"zozidozo"_s, nonce, phone.key(), 0},
        {"no user name", std::nullopt, u"zozidozo"_s, nonce, phone.key(), 400},
        {"no realm", live, std::nullopt, nonce, phone.key(), 400},
        {"no nonce", live, u"zozidozo"_s, std::nullopt, phone.key(), 400},
        {"expiry now", atNow, u"zozidozo"_s, nonce, keyFor(atNow), 401},
        {"13 digits", thirteen, u"zozidozo"_s, nonce, keyFor(thirteen), 401},
        {"no peer id", empty, u"zozidozo"_s, nonce, keyFor(empty), 401},
        {"wrong realm", live, u"zozidozO"_s, nonce, longTermKey(live, signer.sign(live), u"zozidozO"), 401},
        {"wrong password", live, u"zozidozo"_s, nonce, longTermKey(live, u"guess"_s), 401},
        {"revoked session", revoked, u"zozidozo"_s, nonce, keyFor(revoked), 401},
    };
    for (const auto& row : cases) {
        TurnTestClient client(kPhoneAddress);
        const QByteArray bytes = signRequest(
            turnRequest(StunMethod::allocate, {udpTransport()}), row.username, row.realm, row.nonce, row.key);
        const std::optional<StunMessage> reply = client.exchange(bytes, fixture.till(), kTurnPort);
        ASSERT_TRUE(reply) << row.name;
        EXPECT_EQ(errorCodeOf(*reply), row.expected) << row.name;
        // A 401 is a challenge and carries a nonce for the next try; a 400 and a success do not.
        EXPECT_EQ(reply->attribute(stun::kNonce).has_value(), row.expected == 401) << row.name;
        // Refusals here go unsigned, since the request has not proved a key that both sides share.
        EXPECT_EQ(reply->integrityOffset().has_value(), row.expected == 0) << row.name;
    }
}

TEST(TurnRelayProtocolTest, AllocateChecksTransportFamilyAndLifetime)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    // The first byte is the IP protocol number, 6 for TCP and 17 (0x11) for UDP. The lengths are
    // explicit because of the zero bytes.
    const StunAttribute tcp{stun::kRequestedTransport, QByteArray("\x06\0\0\0", 4)};
    const StunAttribute shortTransport{stun::kRequestedTransport, QByteArray("\x11\0\0", 3)};
    const auto family = [](char value) {
        return StunAttribute{stun::kRequestedAddressFamily, QByteArray(1, value) + QByteArray(3, '\0')};
    };
    // A granted lifetime is held between 600 and 3600 s: 30 and 0 become 600, 1200 stays, 7200
    // becomes 3600. A lifetime of the wrong length is passed over and gives 600, whereas a
    // transport or family of the wrong length is refused. The last column counts for accepted rows
    // alone.
    const struct {
        const char* name;
        QList<StunAttribute> attributes;
        int expected;
        quint32 lifetime;
    } cases[] = {
        {"no transport", {}, 400, 0},
        {"tcp", {tcp}, 442, 0},
        {"3-byte transport", {shortTransport}, 400, 0},
        {"IPv6", {udpTransport(), family(2)}, 440, 0},
        {"family of 3 bytes",
            {udpTransport(), StunAttribute{stun::kRequestedAddressFamily, QByteArray(3, '\1')}}, 400, 0},
        {"IPv4", {udpTransport(), family(1)}, 0, 600},
        {"30 s", {udpTransport(), StunAttribute::lifetime(30)}, 0, 600},
        {"0 s", {udpTransport(), StunAttribute::lifetime(0)}, 0, 600},
        {"1200 s", {udpTransport(), StunAttribute::lifetime(1200)}, 0, 1200},
        {"7200 s", {udpTransport(), StunAttribute::lifetime(7200)}, 0, 3600},
        {"lifetime of 2 bytes", {udpTransport(), StunAttribute{stun::kLifetime, QByteArray(2, '\1')}}, 0,
            600},
    };
    for (const auto& row : cases) {
        // Each row has its own phone, so an allocation accepted earlier does not turn the next row
        // into a 437.
        TurnPhone phone(fixture);
        const std::optional<StunMessage> reply
            = phone.send(turnRequest(StunMethod::allocate, row.attributes));
        ASSERT_TRUE(reply) << row.name;
        EXPECT_EQ(errorCodeOf(*reply), row.expected) << row.name;
        // The credentials have been accepted by now, so refusals are signed too, unlike those for
        // bad credentials.
        EXPECT_TRUE(reply->checkIntegrity(phone.key())) << row.name;
        if (row.expected == 0) {
            EXPECT_EQ(lifetimeOf(*reply), row.lifetime) << row.name;
        }
    }
}

TEST(TurnRelayProtocolTest, TheQuotaCountsAllocationsAndPortsGoRoundRobin)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    // The phones stay alive in the vector; through the pointers, its growth does not move them.
    std::vector<std::unique_ptr<TurnPhone>> phones;
    for (int i = 0; i < TurnRelayConfig::kMaxAllocations; ++i) {
        phones.push_back(std::make_unique<TurnPhone>(fixture));
        // Ports are given out one after another, which the check at the end builds on.
        EXPECT_EQ(phones.back()->allocate(), TurnRelayConfig::kRelayPortFirst + i);
    }
    TurnPhone late(fixture);
    const std::optional<StunMessage> refused = late.send(turnRequest(StunMethod::allocate, {udpTransport()}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(errorCodeOf(*refused), 486);
    // A freed place goes to the next port of the range, not back to the freed one.
    ASSERT_TRUE(phones.front()->send(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(0)})));
    // With ports First to First + Max - 1 handed out, the next is First + Max. That also shows the
    // refused attempt used up no port.
    EXPECT_EQ(late.allocate(), TurnRelayConfig::kRelayPortFirst + TurnRelayConfig::kMaxAllocations);
}

TEST(TurnRelayProtocolTest, NoFreeRelayPortIsInsufficientCapacity)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    std::vector<std::unique_ptr<QUdpSocket>> held;
    // Every port of the range is taken at the relay's address. A failed bind would leave a gap for
    // the relay to find, hence the assertion.
    for (int i = 0; i < TurnRelayConfig::kRelayPortCount; ++i) {
        held.push_back(std::make_unique<QUdpSocket>());
        // An exclusive bind, so that the relay cannot share the port.
        ASSERT_TRUE(held.back()->bind(QHostAddress(kTillAddress), TurnRelayConfig::kRelayPortFirst + i,
            QAbstractSocket::DontShareAddress));
    }
    TurnPhone starved(fixture);
    const std::optional<StunMessage> none = starved.send(turnRequest(StunMethod::allocate, {udpTransport()}));
    ASSERT_TRUE(none);
    EXPECT_EQ(errorCodeOf(*none), 508);
    // Running out of ports is found after the credentials are accepted, so the answer is signed.
    EXPECT_TRUE(none->checkIntegrity(starved.key()));
    // One freed port, wherever it lies in the range, is found.
    held[57].reset();
    EXPECT_EQ(starved.allocate(), TurnRelayConfig::kRelayPortFirst + 57);
}

TEST(TurnRelayProtocolTest, RefreshRenewsOrEndsOnlyItsOwnAllocation)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    ASSERT_NE(phone.allocate(), 0);
    const std::optional<StunMessage> longer
        = phone.send(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(1800)}));
    ASSERT_TRUE(longer);
    EXPECT_EQ(lifetimeOf(*longer), 1800U);
    // 1700 s is past the default 600 s but short of the 1800 s just granted: the allocation
    // survives the sweep because the refresh took effect.
    fixture.clock().advanceMs(1700'000);
    fixture.sweep();
    EXPECT_EQ(fixture.relay().allocationCount(), 1);

    // Another valid user on the same 5-tuple.
    const TurnCredentials stranger = fixture.signer().issue(u"phone-9"_s);
    const QByteArray foreign = signRequest(turnRequest(StunMethod::refresh), stranger.username, u"zozidozo"_s,
        fixture.relay().newNonce(kPhoneAddress), longTermKey(stranger.username, stranger.credential));
    const std::optional<StunMessage> wrong = phone.sendRaw(foreign);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(errorCodeOf(*wrong), 441);

    const std::optional<StunMessage> ended
        = phone.send(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(0)}));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->messageClass(), StunClass::success);
    EXPECT_EQ(lifetimeOf(*ended), 0U);
    EXPECT_EQ(fixture.relay().allocationCount(), 0);
    const std::optional<StunMessage> gone = phone.send(turnRequest(StunMethod::refresh));
    ASSERT_TRUE(gone);
    // With the allocation gone, even its former user gets a mismatch.
    EXPECT_EQ(errorCodeOf(*gone), 437);
}

TEST(TurnRelayProtocolTest, PermissionsGoOnlyToPrivatePeersAndAreCounted)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    ASSERT_NE(phone.allocate(), 0);
    const auto permit = [&](const QStringList& peers) {
        // Made up front, since the addresses in the attributes and the message itself need the
        // same id.
        const QByteArray id = newTransactionId();
        QList<StunAttribute> attributes;
        for (const QString& peer : peers) {
            attributes.append(peerAttribute(peer, 9, id));
        }
        const std::optional<StunMessage> reply
            = phone.send(StunMessage(StunMethod::createPermission, StunClass::request, id, attributes));
        // No answer gives -1, which differs from every expected code, so silence cannot pass for
        // success.
        return reply ? errorCodeOf(*reply) : -1;
    };
    EXPECT_EQ(permit({u"8.8.8.8"_s}), 403);
    EXPECT_EQ(permit({u"127.0.0.1"_s}), 403);
    // One public peer refuses the whole request, though the other is private.
    EXPECT_EQ(permit({u"192.168.1.7"_s, u"8.8.8.8"_s}), 403);
    // A private IPv6 address is refused all the same.
    EXPECT_EQ(permit({u"fd00::1"_s}), 403);
    EXPECT_EQ(permit({}), 400);
    // The same peer twice in a request, and once more in the next, takes a single place; the count
    // below depends on it.
    EXPECT_EQ(permit({u"192.168.1.7"_s, u"192.168.1.7"_s}), 0);
    EXPECT_EQ(permit({u"192.168.1.7"_s}), 0);
    QStringList more;
    for (int i = 1; i <= 63; ++i) {
        more.append(u"10.1.0.%1"_s.arg(i));
    }
    EXPECT_EQ(permit(more), 0);
    EXPECT_EQ(permit({u"10.1.0.64"_s}), 508);
    // A peer already permitted can be renewed while the table is full.
    EXPECT_EQ(permit({u"10.1.0.1"_s}), 0);
}

TEST(TurnRelayProtocolTest, ChannelBindKeepsNumbersAndPeersOneToOne)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    ASSERT_NE(phone.allocate(), 0);
    // Without a number the request leaves the channel attribute out; no answer gives -1, as for
    // the permissions.
    const auto bind = [&](std::optional<quint16> number, const QString& peer, quint16 port) {
        const QByteArray id = newTransactionId();
        QList<StunAttribute> attributes;
        if (number) {
            attributes.append(channelAttribute(*number));
        }
        attributes.append(peerAttribute(peer, port, id));
        const std::optional<StunMessage> reply
            = phone.send(StunMessage(StunMethod::channelBind, StunClass::request, id, attributes));
        return reply ? errorCodeOf(*reply) : -1;
    };
    // One below and one above the channel range 0x4000 to 0x7FFF.
    EXPECT_EQ(bind(0x3FFF, kPeerAddress, 5000), 400);
    EXPECT_EQ(bind(0x8000, kPeerAddress, 5000), 400);
    EXPECT_EQ(bind(std::nullopt, kPeerAddress, 5000), 400);
    EXPECT_EQ(bind(0x4000, u"8.8.8.8"_s, 5000), 403);
    EXPECT_EQ(bind(0x4000, kPeerAddress, 5000), 0);
    // The same number with the same peer is a renewal, not a conflict.
    EXPECT_EQ(bind(0x4000, kPeerAddress, 5000), 0);
    // A second number for a bound peer and a bound number for a second peer are both refused.
    EXPECT_EQ(bind(0x4001, kPeerAddress, 5000), 400);
    EXPECT_EQ(bind(0x4000, kPeerAddress, 5001), 400);
    // The port is part of the peer: 5001 on the same address can have its own channel.
    EXPECT_EQ(bind(0x7FFF, kPeerAddress, 5001), 0);
    // Once expired, the number is free for another peer.
    ASSERT_EQ(phone.send(turnRequest(StunMethod::refresh, {StunAttribute::lifetime(3600)}))->messageClass(),
        StunClass::success);
    // Just past the 600 s of a channel. The refresh to 3600 s before it keeps the allocation
    // alive, which would otherwise have run out as well.
    fixture.clock().advanceMs(601'000);
    EXPECT_EQ(bind(0x4000, kPeerAddress, 5002), 0);
}

TEST(TurnRelayProtocolTest, WhatIsNotARequestOfOursGetsNoOrAPlainAnswer)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    ASSERT_NE(phone.allocate(), 0);
    const std::optional<StunMessage> unknown
        = phone.send(turnRequest(StunMethod::refresh, {StunAttribute{0x0018, QByteArray(4, '\0')}}));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(errorCodeOf(*unknown), 420);
    // Signed here, where the Binding's 420 was not, because this request came with valid
    // credentials.
    EXPECT_TRUE(unknown->checkIntegrity(phone.key()));
    const std::optional<StunMessage> method = phone.send(turnRequest(static_cast<StunMethod>(0x00A)));
    ASSERT_TRUE(method);
    EXPECT_EQ(errorCodeOf(*method), 400);
    // A method the relay does not know is refused without a signature, although the request was
    // signed.
    EXPECT_FALSE(method->integrityOffset());

    const QByteArray id = newTransactionId();
    QByteArray wrongFingerprint = phone.sign(turnRequest(StunMethod::refresh));
    // The fingerprint is the last attribute, so one flipped bit in the last byte breaks it and
    // leaves the rest intact.
    wrongFingerprint[wrongFingerprint.size() - 1] = static_cast<char>(wrongFingerprint.back() ^ 1);
    QByteArray high = StunMessage(StunMethod::binding, StunClass::request, id).encode(true);
    // STUN needs the two top bits clear and channel numbers begin with 01; 0x80 is neither.
    high[0] = '\x80';
    // Answers and an indication that a client has no business sending, broken or cut-off bytes,
    // and ChannelData on a number that was not bound.
    const QList<QByteArray> ignored = {
        StunMessage(StunMethod::binding, StunClass::success, id).encode(true),
        StunMessage(StunMethod::allocate, StunClass::error, id, {StunAttribute::errorCode(401)}).encode(true),
        StunMessage(StunMethod::data, StunClass::indication, id).encode(true),
        high,
        wrongFingerprint,
        QByteArray("\x00\x01\x00", 3),
        channelData(0x4000, "abc"),
    };
    for (const QByteArray& bytes : ignored) {
        phone.client().sendTo(bytes, fixture.till(), kTurnPort);
    }
    // The datagrams were sent without waiting. The Binding behind them is answered last, so an
    // empty list shows that none drew a reply.
    EXPECT_TRUE(phone.settle().isEmpty());
}

} // namespace
} // namespace zavod
