/*
 * Holds the parser and encoder against message bytes that were fixed in advance. Every vector is
 * parsed and checked with its key; further tests read the user names and mapped addresses out of
 * them. The last one goes the other way and rebuilds a vector from its parsed parts.
 */
#include "relay/stun_message.h"
#include "stun_samples.h"

#include <QHostAddress>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(StunVectors, EachParsesWithItsFingerprintAndIntegrity)
{
    for (const test::StunVector& vector : test::stunVectors()) {
        const auto message = StunMessage::parse(vector.bytes);
        ASSERT_TRUE(message) << vector.name;
        EXPECT_EQ(message->transactionId(), vector.bytes.mid(8, 12)) << vector.name;
        // FINGERPRINT is the last attribute and takes 8 bytes, so its type must stand 8 bytes
        // before the end. In the long-term request those two bytes are 2e 85, part of the HMAC,
        // and the expected state is empty.
        const bool hasFingerprint = vector.bytes.mid(vector.bytes.size() - 8, 2) == test::hexBytes("8028");
        EXPECT_EQ(message->fingerprint(), hasFingerprint ? std::optional(true) : std::nullopt) << vector.name;
        EXPECT_TRUE(message->checkIntegrity(vector.key)) << vector.name;

        // First, middle and last key byte: 0, 11 and 21 for the 22-byte password, 0, 8 and 15 for
        // the MD5 key. A check that used only part of the key would pass one of these.
        for (const qsizetype at : {qsizetype(0), vector.key.size() / 2, vector.key.size() - 1}) {
            QByteArray changed = vector.key;
            changed[at] = static_cast<char>(changed.at(at) ^ 0x20);
            EXPECT_FALSE(message->checkIntegrity(changed)) << vector.name << ", key byte " << at;
        }
    }
}

TEST(StunVectors, RequestsCarryTheirUserNamesAndKnownAttributes)
{
    const auto shortTerm = StunMessage::parse(test::sampleRequest().bytes);
    ASSERT_TRUE(shortTerm);
    EXPECT_EQ(shortTerm->method(), StunMethod::binding);
    EXPECT_EQ(shortTerm->messageClass(), StunClass::request);
    // The value ends at its 9 bytes; the three spaces of padding must not become part of the name.
    EXPECT_EQ(shortTerm->attributeText(stun::kUsername), u"evtj:h6vY"_s);
    // PRIORITY is known, SOFTWARE and ICE-CONTROLLED are optional: nothing to refuse.
    EXPECT_TRUE(shortTerm->unknownRequiredAttributes().isEmpty());

    const auto longTerm = StunMessage::parse(test::sampleLongTermRequest().bytes);
    ASSERT_TRUE(longTerm);
    EXPECT_EQ(longTerm->attributeText(stun::kUsername), u"\u30DE\u30C8\u30EA\u30C3\u30AF\u30B9"_s);
    EXPECT_EQ(longTerm->attributeText(stun::kRealm), u"example.org"_s);
    EXPECT_EQ(longTerm->attributeText(stun::kNonce), u"f//499k954d6OL34oL9FSTvy64sA"_s);
}

TEST(StunVectors, ResponsesMapTheirAddresses)
{
    const struct {
        test::StunVector vector;
        const char* address;
    } cases[] = {
        {test::sampleIpv4Response(), "192.0.2.1"},
        {test::sampleIpv6Response(), "2001:db8:1234:5678:11:2233:4455:6677"},
    };
    for (const auto& row : cases) {
        const auto message = StunMessage::parse(row.vector.bytes);
        ASSERT_TRUE(message) << row.vector.name;
        EXPECT_EQ(message->messageClass(), StunClass::success);
        const auto value = message->attributeValue(stun::kXorMappedAddress);
        ASSERT_TRUE(value) << row.vector.name;
        const QHostAddress expected(QString::fromLatin1(row.address));
        // The port is stored as 0xA147, which with 0x2112 gives 0x8055, or 32853. The message's
        // own id is needed for the IPv6 row, where it masks the last 12 address bytes.
        EXPECT_EQ(decodeXorAddress(*value, message->transactionId()), (StunAddress{expected, 32853}))
            << row.vector.name;
        // Written back, the address gives the vector's own bytes.
        EXPECT_EQ(
            StunAttribute::xorAddress(stun::kXorMappedAddress, expected, 32853, message->transactionId())
                .value,
            *value)
            << row.vector.name;
    }
}

TEST(StunVectors, LongTermRequestReencodesToItsOwnBytes)
{
    // This vector pads with zeros, as encode does; the others pad with spaces and are only read.
    const test::StunVector vector = test::sampleLongTermRequest();
    const auto parsed = StunMessage::parse(vector.bytes);
    ASSERT_TRUE(parsed);
    // The parsed list still contains the received MESSAGE-INTEGRITY, but encode leaves it out and
    // computes a new one.
    const StunMessage rebuilt(
        parsed->method(), parsed->messageClass(), parsed->transactionId(), parsed->attributes());
    // Equal bytes mean that attribute order, padding and HMAC all came out the same. The argument
    // is false because the vector has no FINGERPRINT; true would add 8 bytes.
    EXPECT_EQ(rebuilt.encode(false, vector.key), vector.bytes);
}

} // namespace
} // namespace zavod
