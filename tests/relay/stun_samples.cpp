/*
 * Supplies ready-made STUN messages, each with a name for failure output and the key that signs
 * it. The first four are fixed bytes that the relay's own code did not write, so they test it
 * independently. The relay samples are the opposite: they are run through encode each time and
 * follow any change in it. An empty key marks a message without MESSAGE-INTEGRITY.
 */
#include "stun_samples.h"

#include "relay/stun_message.h"
#include "relay/turn_credentials.h"

#include <QHostAddress>

namespace zavod::test {

using namespace Qt::StringLiterals;

QByteArray hexBytes(const char* text)
{
    // fromHex skips whatever is not a hexadecimal digit, which lets the vectors be laid out in
    // groups. A mistyped letter is skipped just as silently, and the digits after it then pair up
    // differently.
    return QByteArray::fromHex(QByteArray(text));
}

StunVector sampleRequest()
{
    // The length 0x58 is 88, for a datagram of 108 bytes. USERNAME has 9 bytes and is followed by
    // three spaces, 20 20 20. Both closing codes cover that padding, so turning it into zeros
    // would make them wrong. The key is the password's bytes as they stand.
    return {"sample request",
        hexBytes("00 01 00 58  21 12 a4 42  b7 e7 a7 01  bc 34 d6 86  fa 87 df ae"
                 "80 22 00 10  53 54 55 4e  20 74 65 73  74 20 63 6c  69 65 6e 74"
                 "00 24 00 04  6e 00 01 ff"
                 "80 29 00 08  93 2f f9 b1  51 26 3b 36"
                 "00 06 00 09  65 76 74 6a  3a 68 36 76  59 20 20 20"
                 "00 08 00 14  9a ea a7 0c  bf d8 cb 56  78 1e f2 b5  b2 d3 f2 49  c1 b5 71 a2"
                 "80 28 00 04  e5 7a 3b cf"),
        QByteArray("VOkJxbRl1RmTxUk/WvJxBt")};
}

StunVector sampleIpv4Response()
{
    // SOFTWARE has 11 bytes and one space of padding, which the codes cover here too. The id and
    // key are those of the sample request.
    return {"sample IPv4 response",
        hexBytes("01 01 00 3c  21 12 a4 42  b7 e7 a7 01  bc 34 d6 86  fa 87 df ae"
                 "80 22 00 0b  74 65 73 74  20 76 65 63  74 6f 72 20"
                 "00 20 00 08  00 01 a1 47  e1 12 a6 43"
                 "00 08 00 14  2b 91 f5 99  fd 9e 90 c3  8c 74 89 f9  2a f9 ba 53  f0 6b e7 d7"
                 "80 28 00 04  c0 7d 4c 96"),
        QByteArray("VOkJxbRl1RmTxUk/WvJxBt")};
}

StunVector sampleIpv6Response()
{
    // It differs from the IPv4 response in the address, now family 2 with 16 bytes, and so in the
    // length, 72 instead of 60, and in both codes.
    return {"sample IPv6 response",
        hexBytes("01 01 00 48  21 12 a4 42  b7 e7 a7 01  bc 34 d6 86  fa 87 df ae"
                 "80 22 00 0b  74 65 73 74  20 76 65 63  74 6f 72 20"
                 "00 20 00 14  00 02 a1 47  01 13 a9 fa  a5 d3 f1 79  bc 25 f4 b5  be d2 b9 d9"
                 "00 08 00 14  a3 82 95 4e  4b e6 7b f1  17 84 c9 7c  82 92 c2 75  bf e3 ed 41"
                 "80 28 00 04  c8 fb 0b 4c"),
        QByteArray("VOkJxbRl1RmTxUk/WvJxBt")};
}

StunVector sampleLongTermRequest()
{
    // User name and password after SASLprep; the password as typed was "The\u00ADM\u00AAtr\u2168".
    return {"sample request with long-term authentication",
        hexBytes("00 01 00 60  21 12 a4 42  78 ad 34 33  c6 ad 72 c0  29 da 41 2e"
                 "00 06 00 12  e3 83 9e e3  83 88 e3 83  aa e3 83 83  e3 82 af e3  82 b9 00 00"
                 "00 15 00 1c  66 2f 2f 34  39 39 6b 39  35 34 64 36  4f 4c 33 34  6f 4c 39 46"
                 "             53 54 76 79  36 34 73 41"
                 "00 14 00 0b  65 78 61 6d  70 6c 65 2e  6f 72 67 00"
                 "00 08 00 14  f6 70 24 65  6d d6 4a 3e  02 b8 e0 71  2e 85 c9 a2  8c a8 96 66"),
        longTermKey(u"\u30DE\u30C8\u30EA\u30C3\u30AF\u30B9"_s, u"TheMatrIX"_s, u"example.org")};
}

QList<StunVector> stunVectors()
{
    return {sampleRequest(), sampleIpv4Response(), sampleIpv6Response(), sampleLongTermRequest()};
}

QList<StunVector> relayMessageSamples()
{
    // One id serves all samples. xorAddress has to get the same id as the message it goes into,
    // because IPv6 addresses are masked with it.
    const QByteArray id = hexBytes("0102030405060708090a0b0c");
    const QString user = u"1767225600:3f2a9c1e-7d4b-4e8a-9b1c-2d3e4f5a6b7c"_s;
    const QByteArray key = longTermKey(user, u"c2VjcmV0IGNyZWRlbnRpYWwgZm9yIHRlc3Rz"_s);
    const QString nonce = u"65f0a1b2c3d4e5f60718293a4b5c6d7e"_s;
    const QHostAddress phone(u"192.168.1.20"_s);
    const QHostAddress peer(u"192.168.1.33"_s);
    const QHostAddress peer6(u"fd00::1:2:3:4"_s);
    const QList<StunAttribute> credentials = {StunAttribute::text(stun::kUsername, user),
        StunAttribute::text(stun::kRealm, kTurnRealm.toString()), StunAttribute::text(stun::kNonce, nonce)};
    // The first byte is the IP protocol number, 0x11 or 17 for UDP; the other three are reserved
    // zeros.
    const auto udp = StunAttribute{stun::kRequestedTransport, hexBytes("11000000")};
    // The channel number takes the first two bytes, 0x4000; the other two are reserved.
    const auto channel = StunAttribute{stun::kChannelNumber, hexBytes("40000000")};
    // The 15 bytes are 12 of text and 3 of binary data, so on the wire the value needs one byte of
    // padding.
    const auto payload = StunAttribute{stun::kData, QByteArray("voice frame \x01\x02\x03", 15)};

    // Puts the user name, realm and nonce in front of the request's own attributes. encode then
    // adds MESSAGE-INTEGRITY after them all, so the credentials are covered by it, and FINGERPRINT
    // last.
    const auto signedOne = [&](const char* name, StunMethod method, QList<StunAttribute> attributes) {
        QList<StunAttribute> all = credentials;
        all.append(attributes);
        return StunVector{name, StunMessage(method, StunClass::request, id, all).encode(true, key), key};
    };
    // The Allocate success is signed but carries no credentials, so it is built without signedOne.
    // CreatePermission uses port 0 since a TURN permission is for an address, whatever the port.
    // The two indications are encoded with false and no key and have neither code.
    return {
        StunVector{"Allocate without credentials",
            StunMessage(StunMethod::allocate, StunClass::request, id, {udp}).encode(true), {}},
        StunVector{"Allocate 401",
            StunMessage(StunMethod::allocate, StunClass::error, id,
                {StunAttribute::errorCode(401), StunAttribute::text(stun::kRealm, kTurnRealm.toString()),
                    StunAttribute::text(stun::kNonce, nonce)})
                .encode(true),
            {}},
        signedOne(
            "Allocate", StunMethod::allocate, {udp, {stun::kRequestedAddressFamily, hexBytes("01000000")}}),
        StunVector{"Allocate success",
            StunMessage(StunMethod::allocate, StunClass::success, id,
                {StunAttribute::xorAddress(stun::kXorRelayedAddress, phone, 49152, id),
                    StunAttribute::lifetime(600),
                    StunAttribute::xorAddress(stun::kXorMappedAddress, phone, 50000, id)})
                .encode(true, key),
            key},
        signedOne("Refresh", StunMethod::refresh, {StunAttribute::lifetime(0)}),
        signedOne("CreatePermission", StunMethod::createPermission,
            {StunAttribute::xorAddress(stun::kXorPeerAddress, peer, 0, id),
                StunAttribute::xorAddress(stun::kXorPeerAddress, peer6, 0, id)}),
        signedOne("ChannelBind", StunMethod::channelBind,
            {channel, StunAttribute::xorAddress(stun::kXorPeerAddress, peer, 50002, id)}),
        StunVector{"Send indication",
            StunMessage(StunMethod::send, StunClass::indication, id,
                {StunAttribute::xorAddress(stun::kXorPeerAddress, peer, 50002, id), payload})
                .encode(false),
            {}},
        StunVector{"Data indication",
            StunMessage(StunMethod::data, StunClass::indication, id,
                {StunAttribute::xorAddress(stun::kXorPeerAddress, peer, 50002, id), payload})
                .encode(false),
            {}},
        StunVector{"Binding 420",
            StunMessage(StunMethod::binding, StunClass::error, id,
                {StunAttribute::errorCode(420), StunAttribute::unknownAttributes({0x0018, 0x001A, 0x0022})})
                .encode(true),
            {}},
    };
}

} // namespace zavod::test
