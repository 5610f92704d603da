/*
 * Checks StunMessage against itself, without expected bytes. One function runs the readers on
 * whatever parses, then encodes and parses again and compares the two messages. The other finds
 * where a changed copy of a signed message differs, and derives from the place what
 * checkIntegrity() and fingerprint() must answer. Both return the broken property as text and
 * leave the assertion to the caller.
 */
#include "stun_fuzz_harness.h"

#include <cstring>
#include <memory>

namespace zavod::test {

namespace {

// Touches every reader so that a bad read anywhere shows under the sanitizers.
void readEverything(const StunMessage& message)
{
    for (const StunAttribute& attribute : message.attributes()) {
        (void)decodeXorAddress(attribute.value, message.transactionId());
    }
    (void)message.attributeText(stun::kUsername);
    (void)message.xorPeerAddress();
    (void)message.peerAddressAttributes();
    (void)message.unknownRequiredAttributes();
    // Any key serves here, as the result is thrown away and only the reading matters.
    static const QByteArray someKey(16, '\x11');
    (void)message.checkIntegrity(someKey);
}

} // namespace

std::string checkStunDatagram(const QByteArray& input, bool* parsed)
{
    // A buffer of exactly the input's size, without the terminating zero a QByteArray keeps
    // behind its data, so that the sanitizers catch a read even one byte past the end.
    const auto exact = std::make_unique<char[]>(static_cast<std::size_t>(input.size()));
    std::memcpy(exact.get(), input.constData(), static_cast<std::size_t>(input.size()));
    // fromRawData does not copy, so `exact` has to outlive every use of `bytes`.
    const QByteArray bytes = QByteArray::fromRawData(exact.get(), input.size());
    const auto message = StunMessage::parse(bytes);
    if (parsed) {
        *parsed = message.has_value();
    }
    if (!message) {
        return {};
    }
    readEverything(*message);
    QList<StunAttribute> expected = message->attributes();
    // The message is rebuilt without its signature, so the attribute is left out of the comparison
    // as well.
    expected.removeIf([](const StunAttribute& a) { return a.type == stun::kMessageIntegrity; });

    const StunMessage rebuilt(message->method(), message->messageClass(), message->transactionId(), expected);
    const QByteArray again = rebuilt.encode(false);
    const auto reparsed = StunMessage::parse(again);
    if (!reparsed) {
        return "a parsed message re-encodes into bytes that do not parse";
    }
    if (reparsed->method() != message->method() || reparsed->messageClass() != message->messageClass()) {
        return "the re-encoded message has another type";
    }
    if (reparsed->transactionId() != message->transactionId()) {
        return "the re-encoded message has another transaction id";
    }
    if (reparsed->attributes() != expected) {
        return "the re-encoded message has other attributes";
    }
    if (reparsed->integrityOffset() || reparsed->fingerprint()) {
        return "the re-encoded message carries MESSAGE-INTEGRITY or FINGERPRINT";
    }
    return {};
}

std::string checkSignedChange(const StunMessage& before, const QByteArray& key, const QByteArray& changed)
{
    const QByteArray& original = before.raw();
    if (!before.integrityOffset() || changed.size() != original.size()) {
        return "the original is not a signed message of the same size";
    }
    // The attribute's 4-byte header and its 20-byte HMAC-SHA1 value: an attribute at offset 60
    // ends the covered part at 84.
    const qsizetype coveredEnd = *before.integrityOffset() + 24;
    // The value is the last 4 bytes. Without a fingerprint the limit is the full size, which no
    // index reaches, so insideFingerprint stays false.
    const qsizetype fingerprintValue = before.fingerprint() ? original.size() - 4 : original.size();
    bool insideCovered = false;
    bool insideFingerprint = false;
    bool elsewhere = false;
    for (qsizetype i = 0; i < original.size(); ++i) {
        if (original.at(i) == changed.at(i)) {
            continue;
        }
        if (i < coveredEnd) {
            insideCovered = true;
        } else if (i >= fingerprintValue) {
            insideFingerprint = true;
        } else {
            elsewhere = true;
        }
    }
    const auto after = StunMessage::parse(changed);
    // One covered byte decides the case, whatever else changed. A copy that no longer parses is
    // accepted.
    if (insideCovered) {
        if (after && after->checkIntegrity(key)) {
            return "a change inside the signed bytes kept MESSAGE-INTEGRITY valid";
        }
    } else if (insideFingerprint && !elsewhere) {
        // A change between the two areas, such as in the fingerprint's own header, leads to no
        // demand here.
        if (!after) {
            return "a change inside FINGERPRINT alone made the message unreadable";
        }
        if (!after->checkIntegrity(key)) {
            return "a change inside FINGERPRINT alone broke MESSAGE-INTEGRITY";
        }
        // The value is optional: true and absent both fail, as only a fingerprint that is present
        // and wrong equals false.
        if (after->fingerprint() != false) {
            return "a change inside FINGERPRINT left it marked correct";
        }
    }
    return {};
}

} // namespace zavod::test
