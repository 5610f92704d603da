/*
 * Builds the values of STUN attributes and decodes the XOR address kind, beside lookups for known
 * types and reason phrases. xorAddress and decodeXorAddress are inverses: both take their mask
 * from addressMask and the port mask, so an IPv6 address comes back only with the transaction id
 * it was built with. Values leave here without attribute header or padding, which
 * StunMessage::encode adds. Nothing keeps state between calls.
 */
#include "relay/stun_attribute.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// A required type missing from this list is reported by StunMessage::unknownRequiredAttributes.
// kFingerprint is absent because it lies above 0x8000, in the optional range.
constexpr std::array kKnownRequired = {stun::kMappedAddress, stun::kUsername, stun::kMessageIntegrity,
    stun::kErrorCode, stun::kUnknownAttributes, stun::kChannelNumber, stun::kLifetime, stun::kXorPeerAddress,
    stun::kData, stun::kRealm, stun::kNonce, stun::kXorRelayedAddress, stun::kRequestedAddressFamily,
    stun::kRequestedTransport, stun::kXorMappedAddress, stun::kPriority, stun::kUseCandidate};

constexpr quint8 kFamilyIpv4 = 1;
constexpr quint8 kFamilyIpv6 = 2;
// The top half of the cookie, 0x2112. XOR undoes itself, so encoding and decoding use the same
// constant.
constexpr quint16 kPortMask = stun::kMagicCookie >> 16;

void appendBigEndian16(QByteArray& out, quint16 value)
{
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value & 0xFF));
}

quint8 byteAt(const QByteArray& bytes, qsizetype index)
{
    return static_cast<quint8>(bytes.at(index));
}

// The 16 bytes an address is XORed with: the cookie, then the transaction id (an IPv4 address
// only meets the cookie). An id of the wrong size is cut or filled with zeros so that nothing
// reads past it.
std::array<quint8, 16> addressMask(const QByteArray& transactionId)
{
    std::array<quint8, 16> mask{};
    // Big-endian order gives 21 12 A4 42 on any host, matching the byte order of the addresses it
    // is applied to.
    qToBigEndian(stun::kMagicCookie, mask.data());
    const auto idBytes = std::min<qsizetype>(transactionId.size(), stun::kTransactionIdSize);
    for (qsizetype i = 0; i < idBytes; ++i) {
        mask.at(static_cast<std::size_t>(4 + i)) = byteAt(transactionId, i);
    }
    return mask;
}

} // namespace

bool isKnownRequiredStunAttribute(quint16 type)
{
    return std::find(kKnownRequired.begin(), kKnownRequired.end(), type) != kKnownRequired.end();
}

QString stunReasonPhrase(int code)
{
    switch (code) {
    case 400:
        return u"Bad Request"_s;
    case 401:
        return u"Unauthorized"_s;
    case 403:
        return u"Forbidden"_s;
    case 420:
        return u"Unknown Attribute"_s;
    case 437:
        return u"Allocation Mismatch"_s;
    case 438:
        return u"Stale Nonce"_s;
    case 440:
        return u"Address Family not Supported"_s;
    case 441:
        return u"Wrong Credentials"_s;
    case 442:
        return u"Unsupported Transport Protocol"_s;
    case 486:
        return u"Allocation Quota Reached"_s;
    case 508:
        return u"Insufficient Capacity"_s;
    default:
        return u"Error"_s;
    }
}

StunAttribute StunAttribute::text(quint16 type, const QString& text)
{
    return {type, text.toUtf8()};
}

StunAttribute StunAttribute::lifetime(quint32 seconds)
{
    // The four bytes must exist before the write below, which stores through the raw pointer and
    // does not grow the array.
    QByteArray value(4, '\0');
    qToBigEndian(seconds, value.data());
    return {stun::kLifetime, value};
}

StunAttribute StunAttribute::xorAddress(
    quint16 type, const QHostAddress& address, quint16 port, const QByteArray& transactionId)
{
    const auto mask = addressMask(transactionId);
    // The protocol alone picks the family, so an IPv4-mapped IPv6 address is written as family 2
    // with 16 bytes.
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    QByteArray value;
    value.reserve(ipv6 ? 20 : 8);
    value.append('\0');
    value.append(static_cast<char>(ipv6 ? kFamilyIpv6 : kFamilyIpv4));
    // Port 3478 is 0x0D96; XOR 0x2112 gives 0x2C84, written as 2C 84.
    appendBigEndian16(value, port ^ kPortMask);
    std::array<quint8, 16> bytes{};
    std::size_t size = 4;
    if (ipv6) {
        const Q_IPV6ADDR raw = address.toIPv6Address();
        std::copy(std::begin(raw.c), std::end(raw.c), bytes.begin());
        size = 16;
    } else {
        qToBigEndian(address.toIPv4Address(), bytes.data());
    }
    for (std::size_t i = 0; i < size; ++i) {
        value.append(static_cast<char>(bytes.at(i) ^ mask.at(i)));
    }
    return {type, value};
}

StunAttribute StunAttribute::unknownAttributes(const QList<quint16>& types)
{
    QByteArray value;
    value.reserve(types.size() * 2);
    for (const quint16 type : types) {
        appendBigEndian16(value, type);
    }
    return {stun::kUnknownAttributes, value};
}

StunAttribute StunAttribute::errorCode(int code)
{
    return errorCode(code, stunReasonPhrase(code));
}

StunAttribute StunAttribute::errorCode(int code, const QString& reasonPhrase)
{
    QByteArray value(2, '\0');
    // The code travels as hundreds and remainder in separate bytes: 438 becomes 4 and 38. The mask
    // keeps the hundreds within three bits, so codes are expected to stay below 800.
    value.append(static_cast<char>((code / 100) & 7));
    value.append(static_cast<char>(code % 100));
    value.append(reasonPhrase.toUtf8());
    return {stun::kErrorCode, value};
}

std::optional<StunAddress> decodeXorAddress(const QByteArray& value, const QByteArray& transactionId)
{
    if (value.size() < 4) {
        return std::nullopt;
    }
    // Byte 0 is skipped unchecked; the family sits in byte 1, the port in bytes 2 and 3, and the
    // address from byte 4.
    const quint8 family = byteAt(value, 1);
    qsizetype addressSize = 0;
    if (family == kFamilyIpv4) {
        addressSize = 4;
    } else if (family == kFamilyIpv6) {
        addressSize = 16;
    } else {
        return std::nullopt;
    }
    // An exact match keeps the loop below inside the value and also turns away trailing bytes.
    if (value.size() != 4 + addressSize) {
        return std::nullopt;
    }
    const auto mask = addressMask(transactionId);
    std::array<quint8, 16> bytes{};
    for (qsizetype i = 0; i < addressSize; ++i) {
        const auto at = static_cast<std::size_t>(i);
        bytes.at(at) = byteAt(value, 4 + i) ^ mask.at(at);
    }
    const auto port = static_cast<quint16>(((byteAt(value, 2) << 8) | byteAt(value, 3)) ^ kPortMask);
    if (family == kFamilyIpv4) {
        // QHostAddress takes an IPv4 address as a host-order number, hence the conversion, but an
        // IPv6 address as 16 bytes in network order.
        return StunAddress{QHostAddress(qFromBigEndian<quint32>(bytes.data())), port};
    }
    return StunAddress{QHostAddress(bytes.data()), port};
}

} // namespace zavod
