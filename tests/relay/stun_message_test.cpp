/*
 * Checks STUN messages in both directions: bytes put together by hand go through parse, and
 * messages built in code go through encode and are compared with hexadecimal written out in the
 * tests. The wire helpers below nest, attribute into message into fingerprinted message, and do
 * not call encode, so parse also meets input that encode would not produce, such as false lengths.
 * Later tests sign with a key and check the result after parsing, then cover the single attribute
 * values, the lookups and the long-term key.
 */
#include "relay/stun_message.h"
#include "relay/turn_credentials.h"
#include "stun_samples.h"

#include <QHostAddress>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::hexBytes;

// Several expected byte strings below contain this id or are masked with it, such as the IPv6
// address in the XOR table, so changing it means recomputing them.
const QByteArray kId = hexBytes("0102030405060708090a0b0c");

// One attribute as the wire carries it: header, value, zero padding. A length of its own
// writes a header that lies about the value.
QByteArray wireAttribute(quint16 type, const QByteArray& value, std::optional<int> length = std::nullopt)
{
    QByteArray out;
    const int written = length.value_or(static_cast<int>(value.size()));
    out.append(static_cast<char>(type >> 8)).append(static_cast<char>(type & 0xFF));
    out.append(static_cast<char>(written >> 8)).append(static_cast<char>(written & 0xFF));
    out.append(value);
    // Padding fills the value up to a multiple of 4 and is not counted in the length written
    // above: 5 bytes get 3 zeros, 8 bytes get none because of the outer remainder.
    out.append((4 - value.size() % 4) % 4, '\0');
    return out;
}

// A Binding request around the attribute bytes, its length field right unless one is given.
QByteArray wireMessage(const QByteArray& attributes, std::optional<int> length = std::nullopt)
{
    // The length counts the attributes alone, not the 20 header bytes: around a 12-byte attribute
    // it says 12 and the datagram has 32 bytes.
    const int written = length.value_or(static_cast<int>(attributes.size()));
    QByteArray out = hexBytes("0001");
    out.append(static_cast<char>(written >> 8)).append(static_cast<char>(written & 0xFF));
    out.append(hexBytes("2112a442")).append(kId).append(attributes);
    return out;
}

// The FINGERPRINT attribute that closes the bytes before it.
QByteArray fingerprintFor(const QByteArray& before)
{
    // The value goes out with its highest byte first, as STUN numbers do. The checksum covers the
    // header too, so the bytes passed in must already hold their final length field.
    const quint32 value = stunFingerprint(before);
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    }
    return wireAttribute(stun::kFingerprint, bytes);
}

// A message of the given attributes that ends in a correct FINGERPRINT.
QByteArray withFingerprint(const QByteArray& attributes)
{
    // The 8 is the FINGERPRINT still to come, 4 bytes of header and 4 of value. It has to be in
    // the length before the checksum is taken: for the 12 bytes of kUser the header says 20, and a
    // checksum over a header saying 12 would not match.
    QByteArray head = wireMessage(attributes, static_cast<int>(attributes.size()) + 8);
    return head + fingerprintFor(head);
}

const QByteArray kUser = wireAttribute(stun::kUsername, "alice");
// Twenty bytes of the right size but no real HMAC. That is enough here, since parse looks at the
// attribute's size and leaves the check to checkIntegrity.
const QByteArray kIntegrity20 = wireAttribute(stun::kMessageIntegrity, QByteArray(20, '\x5a'));

TEST(StunParse, RefusesDatagramsThatAreNotAcceptableMessages)
{
    const QByteArray good = wireMessage(kUser);
    ASSERT_TRUE(StunMessage::parse(good)) << "the table's base message must parse";

    QByteArray firstBit = good;
    firstBit[0] = '\x80';
    QByteArray noCookie = good;
    // Byte 4 is the first of the cookie, 0x21 in a valid message.
    noCookie[4] = '\x22';
    const QByteArray afterFingerprint = withFingerprint(kUser) + wireAttribute(0x8022, "late");
    QByteArray afterFingerprintSized = afterFingerprint;
    // Without this the row would be refused for its length field alone. The datagram has 20 + 12 +
    // 8 + 8 = 48 bytes, so the field becomes 28; the low byte suffices below 256. The changed
    // header also makes the FINGERPRINT wrong, but a wrong one does not stop parsing, so the late
    // attribute is what gets refused.
    afterFingerprintSized[3] = static_cast<char>(afterFingerprint.size() - 20);

    // Each row breaks one rule of the layout. The 22-byte datagram has a length field that agrees
    // with its size, but 2 is no multiple of 4. The "bob!" row claims 5 value bytes, 8 with
    // padding, where only 4 follow. The FINGERPRINT and MESSAGE-INTEGRITY rows are well padded and
    // fail on their value sizes, which must be 4 and 20.
    const struct {
        const char* why;
        QByteArray datagram;
    } cases[] = {
        {"19 bytes", good.left(19)},
        {"22 bytes", wireMessage(hexBytes("0000"))},
        {"first byte 0x80", firstBit},
        {"no magic cookie", noCookie},
        {"length field 4 too large", wireMessage(kUser, static_cast<int>(kUser.size()) + 4)},
        {"length field 4 too small", wireMessage(kUser, static_cast<int>(kUser.size()) - 4)},
        {"padded value past the end", wireMessage(wireAttribute(stun::kUsername, "bob!", 5))},
        {"value length past the end", wireMessage(wireAttribute(stun::kData, "data", 0x0100))},
        {"5-byte FINGERPRINT", wireMessage(wireAttribute(stun::kFingerprint, "\x01\x02\x03\x04\x05"))},
        {"an attribute after FINGERPRINT", afterFingerprintSized},
        {"16-byte MESSAGE-INTEGRITY",
            wireMessage(wireAttribute(stun::kMessageIntegrity, QByteArray(16, 'x')))},
        {"an empty datagram", {}},
    };
    for (const auto& row : cases) {
        EXPECT_FALSE(StunMessage::parse(row.datagram)) << row.why;
    }
}

TEST(StunParse, ReadsHeaderAttributesAndFingerprint)
{
    const QByteArray realm = wireAttribute(stun::kRealm, "zozidozo");
    // REALM sits between the two codes: outside MESSAGE-INTEGRITY, yet still under the
    // FINGERPRINT, which covers everything before itself.
    const QByteArray signedRequest = withFingerprint(kUser + kIntegrity20 + realm);
    const auto message = StunMessage::parse(signedRequest);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->method(), StunMethod::binding);
    EXPECT_EQ(message->messageClass(), StunClass::request);
    EXPECT_EQ(message->transactionId(), kId);
    // What follows MESSAGE-INTEGRITY is not covered by it, so it is dropped, not trusted.
    const QList<StunAttribute> expected
        = {{stun::kUsername, "alice"}, {stun::kMessageIntegrity, QByteArray(20, '\x5a')}};
    EXPECT_EQ(message->attributes(), expected);
    // The offset counts from the start of the datagram to the attribute's own header, here 20 + 12
    // = 32.
    EXPECT_EQ(message->integrityOffset(), 20 + kUser.size());
    EXPECT_EQ(message->fingerprint(), true);
    // The raw bytes stay whole, including the REALM that the attribute list leaves out.
    EXPECT_EQ(message->raw(), signedRequest);
}

TEST(StunParse, FingerprintStateOfEachKind)
{
    QByteArray wrong = withFingerprint(kUser);
    // The last byte belongs to the FINGERPRINT value, so the covered bytes stay as they were and
    // only the stored checksum is wrong.
    wrong[wrong.size() - 1] = static_cast<char>(wrong.at(wrong.size() - 1) ^ 1);
    const struct {
        const char* why;
        QByteArray datagram;
        // Three states: true for a match, false for a mismatch, empty when there is no
        // FINGERPRINT. A caller that only tests whether a value is present would take a mismatch
        // for a match.
        std::optional<bool> state;
    } cases[] = {
        {"correct", withFingerprint(kUser), true},
        {"one bit off", wrong, false},
        {"absent", wireMessage(kUser), std::nullopt},
        {"correct after MESSAGE-INTEGRITY", withFingerprint(kUser + kIntegrity20), true},
    };
    for (const auto& row : cases) {
        const auto message = StunMessage::parse(row.datagram);
        ASSERT_TRUE(message) << row.why;
        EXPECT_EQ(message->fingerprint(), row.state) << row.why;
    }
}

TEST(StunEncode, WritesHeaderValuesAndZeroPadding)
{
    const StunMessage message(StunMethod::allocate, StunClass::request, kId,
        {{stun::kData, "abcde"}, {stun::kLifetime, hexBytes("00000258")},
            // Codes in the list are never copied: encode computes its own.
            {stun::kMessageIntegrity, QByteArray(20, 'x')}, {stun::kFingerprint, "\0\0\0\0"}});
    // The length 0x0014 is 20: DATA takes 4 + 5 + 3 bytes and LIFETIME 4 + 4. With false and no
    // key, encode adds neither code, and the two in the list are not counted either.
    EXPECT_EQ(message.encode(false),
        hexBytes("0003 0014 2112a442 0102030405060708090a0b0c"
                 "0013 0005 6162636465 000000"
                 "000d 0004 00000258"));
}

TEST(StunEncode, RefusesValuesTheLengthFieldsCannotHold)
{
    const auto sized = [](qsizetype size) {
        return StunMessage(
            StunMethod::data, StunClass::indication, kId, {{stun::kData, QByteArray(size, 'v')}});
    };
    // The length field counts at most 65532 bytes of attributes, a multiple of 4.
    EXPECT_EQ(sized(65528).encode(false).size(), 20 + 65532);
    // One byte more pads to 65532, and with the attribute header makes 65536, just above what 16
    // bits hold. An empty result is how encode reports this.
    EXPECT_TRUE(sized(65529).encode(false).isEmpty());
    // The attributes fit by themselves, but the FINGERPRINT adds 8 bytes and brings the length to
    // 65540.
    EXPECT_TRUE(sized(65528).encode(true).isEmpty());
    // This value is too long even for the attribute's own 16-bit length field.
    EXPECT_TRUE(sized(70000).encode(false).isEmpty());
}

TEST(StunMessageType, EveryRelayMethodAndClassRoundTrips)
{
    using M = StunMethod;
    using C = StunClass;
    // The two class bits sit at bits 4 and 8 of the type, with the method bits spread around them.
    // For 0xA5A the low four bits give 0x000A, the next three move up one place to 0x00A0 and the
    // top five move up two to 0x2800; the indication class adds 0x0010, which makes 0x28BA.
    const struct {
        M method;
        C messageClass;
        quint16 type;
    } cases[] = {
        {M::binding, C::request, 0x0001},
        {M::binding, C::success, 0x0101},
        {M::binding, C::error, 0x0111},
        {M::allocate, C::request, 0x0003},
        {M::allocate, C::success, 0x0103},
        {M::allocate, C::error, 0x0113},
        {M::refresh, C::request, 0x0004},
        {M::refresh, C::success, 0x0104},
        {M::refresh, C::error, 0x0114},
        {M::send, C::indication, 0x0016},
        {M::data, C::indication, 0x0017},
        {M::createPermission, C::request, 0x0008},
        {M::createPermission, C::success, 0x0108},
        {M::createPermission, C::error, 0x0118},
        {M::channelBind, C::request, 0x0009},
        {M::channelBind, C::success, 0x0109},
        {M::channelBind, C::error, 0x0119},
        // The interleaving reaches every bit of a 12-bit method.
        {static_cast<M>(0xFFF), C::error, 0x3FFF},
        {static_cast<M>(0xA5A), C::indication, 0x28BA},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(StunMessage::messageType(row.method, row.messageClass), row.type) << std::hex << row.type;
        const QByteArray bytes = StunMessage(row.method, row.messageClass, kId).encode(false);
        ASSERT_EQ(bytes.size(), 20);
        // The casts to quint8 matter where char is signed: the byte 0xBA of the last row would
        // otherwise extend to a negative number and spoil the sum.
        EXPECT_EQ((static_cast<quint8>(bytes.at(0)) << 8) | static_cast<quint8>(bytes.at(1)), row.type);
        const auto parsed = StunMessage::parse(bytes);
        ASSERT_TRUE(parsed) << std::hex << row.type;
        EXPECT_EQ(parsed->method(), row.method) << std::hex << row.type;
        EXPECT_EQ(parsed->messageClass(), row.messageClass) << std::hex << row.type;
    }
}

TEST(StunMessage, TransactionIdMustHaveTwelveBytes)
{
    // The sizes are empty and one byte to either side of 12.
    for (const int size : {0, 11, 13}) {
        try {
            [[maybe_unused]] const StunMessage built(
                StunMethod::binding, StunClass::request, QByteArray(size, 'i'));
            // Reached only when the constructor returns. The try block, unlike a bare
            // EXPECT_THROW, also lets the exception's text be compared.
            ADD_FAILURE() << size << " bytes were accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "A STUN transaction id has 12 bytes");
        }
    }
}

TEST(StunIntegrity, SignedMessageChecksWithItsKeyOnly)
{
    const QByteArray key = longTermKey(u"1767225600:peer"_s, u"credential"_s);
    const StunMessage response(StunMethod::allocate, StunClass::success, kId,
        {StunAttribute::lifetime(600),
            StunAttribute::xorAddress(stun::kXorMappedAddress, QHostAddress(u"192.168.1.20"_s), 50000, kId)});
    // The true asks for a FINGERPRINT and the key for MESSAGE-INTEGRITY; the two are independent.
    // The check runs on the parsed copy because it works on received bytes.
    const auto parsed = StunMessage::parse(response.encode(true, key));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fingerprint(), true);
    EXPECT_TRUE(parsed->checkIntegrity(key));

    QByteArray oneByteOff = key;
    // The key is an MD5 digest of 16 bytes, so index 15 is its last.
    oneByteOff[15] = static_cast<char>(oneByteOff.at(15) ^ 0x01);
    // An empty key must fail as well and not count as "nothing to check". The longer key ends in
    // 'x' because HMAC fills short keys with zeros, so an added zero byte would give the same code
    // as the key itself.
    for (const QByteArray& other : {oneByteOff, key.left(15), QByteArray(), key + 'x'}) {
        EXPECT_FALSE(parsed->checkIntegrity(other)) << other.toHex().constData();
    }
    // An integrity check needs received bytes: a message built here has none.
    EXPECT_FALSE(response.checkIntegrity(key));
}

TEST(StunIntegrity, UnsignedMessageHasNoIntegrityToCheck)
{
    const QByteArray key = longTermKey(u"1767225600:peer"_s, u"credential"_s);
    const QByteArray bytes
        = StunMessage(StunMethod::refresh, StunClass::success, kId, {StunAttribute::lifetime(0)})
              .encode(true);
    const auto parsed = StunMessage::parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->attribute(stun::kMessageIntegrity));
    EXPECT_FALSE(parsed->integrityOffset());
    EXPECT_FALSE(parsed->checkIntegrity(key));
    // Header, LIFETIME and FINGERPRINT, 36 bytes in all: without a key no MESSAGE-INTEGRITY is
    // written.
    EXPECT_EQ(bytes.size(), 20 + 8 + 8);
}

TEST(StunIntegrity, CoversBytesBeforeItAndNothingAfter)
{
    const QByteArray key = "short-term key";
    const QByteArray signedBytes = StunMessage(
        StunMethod::binding, StunClass::request, kId, {StunAttribute::text(stun::kUsername, u"alice"_s)})
                                       .encode(false, key);
    // Attributes after MESSAGE-INTEGRITY, with the length field grown to hold them, leave it valid.
    QByteArray extended = signedBytes + wireAttribute(0x8022, "trailing text");
    // The signed message has 20 + 12 + 24 = 56 bytes and a length field of 36; the new attribute
    // adds 20, so the field becomes 56. The check must therefore compute the HMAC with the length
    // that ends at MESSAGE-INTEGRITY, 36, and not with the one received.
    extended[3] = static_cast<char>(extended.size() - 20);
    const auto parsed = StunMessage::parse(extended);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->checkIntegrity(key));
    // USERNAME and MESSAGE-INTEGRITY; the trailing attribute is dropped.
    EXPECT_EQ(parsed->attributes().size(), 2);

    // A change of one covered byte, header or value, breaks it.
    for (const qsizetype at : {qsizetype(1), qsizetype(8), qsizetype(24), signedBytes.size() - 1}) {
        QByteArray changed = signedBytes;
        changed[at] = static_cast<char>(changed.at(at) ^ 0x04);
        const auto message = StunMessage::parse(changed);
        ASSERT_TRUE(message) << at;
        EXPECT_FALSE(message->checkIntegrity(key)) << at;
    }
}

TEST(StunAttributes, XorAddressesAreWrittenAndReadBack)
{
    // The port is masked with the upper half of the cookie: 50000 is 0xC350, and with 0x2112 gives
    // 0xE242. An IPv4 address takes the whole cookie, 0xC0A80114 becoming 0xE1BAA556. The all-zero
    // row shows the mask itself.
    const struct {
        const char* address;
        quint16 port;
        QByteArray value;
    } cases[] = {
        {"192.168.1.20", 50000, hexBytes("0001 e242 e1baa556")},
        // IPv6 bytes meet the cookie and then the transaction id.
        {"fd00::1:2:3:4", 50000, hexBytes("0002 e242 dc12a442010203040507070a09090b08")},
        {"0.0.0.0", 0, hexBytes("0001 2112 2112a442")},
    };
    for (const auto& row : cases) {
        const QHostAddress address(QString::fromLatin1(row.address));
        const auto attribute = StunAttribute::xorAddress(stun::kXorPeerAddress, address, row.port, kId);
        EXPECT_EQ(attribute.type, stun::kXorPeerAddress);
        EXPECT_EQ(attribute.value, row.value) << row.address;
        const auto decoded = decodeXorAddress(row.value, kId);
        ASSERT_TRUE(decoded) << row.address;
        EXPECT_EQ(decoded->address, address) << row.address;
        EXPECT_EQ(decoded->port, row.port) << row.address;
    }
}

TEST(StunAttributes, MalformedXorAddressesDecodeToNothing)
{
    // The family decides the exact size, 8 bytes for IPv4 and 20 for IPv6, so a longer value is
    // refused just like a shorter one.
    const QByteArray cases[] = {
        hexBytes("0003 e242 e1baa556"), // family 3
        hexBytes("0001 e242 e1baa5"), // 7 bytes
        hexBytes("0002 e242 dc12a44201020304"), // IPv6 with 8 address bytes
        hexBytes("0001 e242 e1baa556 00"), // IPv4 with 5 address bytes
        hexBytes("0001 e2"), // not even a port
        {},
    };
    for (const QByteArray& value : cases) {
        EXPECT_FALSE(decodeXorAddress(value, kId)) << value.toHex().constData();
    }
}

TEST(StunAttributes, ErrorCodeCarriesClassNumberAndReason)
{
    // The code is split into its hundreds and the rest, each in a byte after two zero bytes: 438
    // becomes 4 and 38, written 04 26. It is not the decimal digits in hexadecimal, though 508
    // happens to look so.
    EXPECT_EQ(StunAttribute::errorCode(438),
        (StunAttribute{stun::kErrorCode, hexBytes("00000426") + "Stale Nonce"}));
    EXPECT_EQ(StunAttribute::errorCode(508),
        (StunAttribute{stun::kErrorCode, hexBytes("00000508") + "Insufficient Capacity"}));
    EXPECT_EQ(StunAttribute::errorCode(420, u"Unknown Attribute"_s).value,
        hexBytes("00000414") + "Unknown Attribute");

    // A code without a phrase of its own, like 500 and 404 here, falls back to "Error".
    const std::pair<int, const char*> phrases[] = {{400, "Bad Request"}, {401, "Unauthorized"},
        {403, "Forbidden"}, {420, "Unknown Attribute"}, {437, "Allocation Mismatch"}, {438, "Stale Nonce"},
        {440, "Address Family not Supported"}, {441, "Wrong Credentials"},
        {442, "Unsupported Transport Protocol"}, {486, "Allocation Quota Reached"},
        {508, "Insufficient Capacity"}, {500, "Error"}, {404, "Error"}};
    for (const auto& [code, phrase] : phrases) {
        EXPECT_EQ(StunAttribute::errorCode(code).value.mid(4), QByteArray(phrase)) << code;
    }
}

TEST(StunAttributes, UnknownAttributesListIsPaddedOnTheWire)
{
    const auto attribute = StunAttribute::unknownAttributes({0x0018, 0x001A, 0x0022});
    EXPECT_EQ(attribute.value, hexBytes("0018 001a 0022"));
    const QByteArray bytes
        = StunMessage(StunMethod::binding, StunClass::error, kId, {attribute}).encode(false);
    // Three types of 2 bytes give the length 6; the two zeros after them are padding and must stay
    // uncounted, or a reader would see a fourth type 0x0000.
    EXPECT_EQ(bytes.mid(20), hexBytes("000a 0006 0018001a0022 0000"));
}

TEST(StunAttributes, LifetimeAndTextValues)
{
    EXPECT_EQ(StunAttribute::lifetime(3600), (StunAttribute{stun::kLifetime, hexBytes("00000e10")}));
    EXPECT_EQ(StunAttribute::text(stun::kRealm, u"zozidozo"_s).value, QByteArray("zozidozo"));
    // The text is written as UTF-8, so U+0645 takes two bytes, d9 85.
    EXPECT_EQ(StunAttribute::text(stun::kUsername, u"\u0645:1"_s).value, hexBytes("d985 3a31"));
}

TEST(StunAttributes, UnknownRequiredTypesAreDistinctAndInOrder)
{
    // Only the types count for this lookup, so every attribute gets the same dummy value.
    const auto listed = [](QList<quint16> types) {
        QList<StunAttribute> attributes;
        for (const quint16 type : types) {
            attributes.append({type, "v"});
        }
        return StunMessage(StunMethod::allocate, StunClass::request, kId, attributes)
            .unknownRequiredAttributes();
    };
    // Types below 0x8000 must be understood by the receiver; those from 0x8000 up may be ignored.
    // In the second row 0x0006 is known and drops out, and the repeated 0x0022 keeps its first
    // place. The last row reaches both ends of the required range.
    const std::pair<QList<quint16>, QList<quint16>> cases[] = {
        {{0x0018, 0x0018, 0x8022}, {0x0018}},
        {{0x0022, 0x0006, 0x001A, 0x0022, 0x0018}, {0x0022, 0x001A, 0x0018}},
        // Every known type, and the optional range however high.
        {{0x0001, 0x0006, 0x0008, 0x0009, 0x000A, 0x000C, 0x000D, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016,
             0x0017, 0x0019, 0x0020, 0x0024, 0x0025, 0x8000, 0x8028, 0xFFFF},
            {}},
        {{0x0000, 0x0002, 0x0003, 0x7FFF}, {0x0000, 0x0002, 0x0003, 0x7FFF}},
    };
    for (const auto& [types, expected] : cases) {
        EXPECT_EQ(listed(types), expected);
    }
}

TEST(StunAttributes, LookupsReadTheFirstOfAType)
{
    const QHostAddress first(u"192.168.1.7"_s);
    const QHostAddress second(u"10.0.0.9"_s);
    const auto firstPeer = StunAttribute::xorAddress(stun::kXorPeerAddress, first, 4000, kId);
    const auto secondPeer = StunAttribute::xorAddress(stun::kXorPeerAddress, second, 5000, kId);
    // The nonce literal is split because a and b are hexadecimal digits and would otherwise be
    // read as part of the \xfe escape.
    const QByteArray bytes = StunMessage(StunMethod::createPermission, StunClass::request, kId,
        {firstPeer, {stun::kRealm, "one"}, secondPeer, {stun::kRealm, "two"},
            {stun::kNonce,
                "\xff\xfe"
                "ab"}}).encode(false);
    const auto message = StunMessage::parse(bytes);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->attributeText(stun::kRealm), u"one"_s);
    EXPECT_EQ(message->attributeValue(stun::kRealm), QByteArray("one"));
    // Malformed UTF-8 is replaced, not refused.
    EXPECT_EQ(message->attributeText(stun::kNonce), u"\uFFFD\uFFFDab"_s);
    EXPECT_FALSE(message->attribute(stun::kUsername));
    EXPECT_FALSE(message->attributeText(stun::kUsername));
    EXPECT_EQ(message->xorPeerAddress(), (StunAddress{first, 4000}));
    // The list holds every peer address still encoded and in message order, while xorPeerAddress
    // decodes the first alone.
    EXPECT_EQ(message->peerAddressAttributes(), (QList<StunAttribute>{firstPeer, secondPeer}));

    const auto broken = StunMessage(StunMethod::send, StunClass::indication, kId,
        {{stun::kXorPeerAddress, hexBytes("0003 0000 00000000")}});
    // An undecodable address gives nothing, yet its attribute is still listed, so a caller can
    // tell a malformed peer from a missing one.
    EXPECT_FALSE(broken.xorPeerAddress());
    EXPECT_EQ(broken.peerAddressAttributes().size(), 1);
}

TEST(TurnCredentials, LongTermKeyIsMd5OfUserRealmAndPassword)
{
    // MD5 of "alice:zozidozo:secret".
    EXPECT_EQ(longTermKey(u"alice"_s, u"secret"_s), hexBytes("3bdde4d89f18620e61a2a54c6ebcba9f"));
}

} // namespace
} // namespace zavod
