/*
 * Parses datagrams into STUN messages, encodes messages into wire bytes, and computes the two
 * codes that protect them, an HMAC-SHA1 and a CRC-32. parse checks the framing and FINGERPRINT at
 * once but only notes where MESSAGE-INTEGRITY starts, since it has no key; checkIntegrity later
 * recomputes the HMAC from the kept datagram. encode works the other way round, appending the
 * attributes, then the HMAC, then the CRC, because each code covers what precedes it. The lookup
 * methods scan the attribute list in message order.
 */
#include "relay/stun_message.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <zlib.h>

namespace zavod {

namespace {

constexpr qsizetype kHeaderSize = 20;
constexpr qsizetype kIntegritySize = 20;
constexpr qsizetype kFingerprintSize = 4;
constexpr quint32 kFingerprintXor = 0x5354554E;
constexpr qsizetype kMaxLengthField = 0xFFFF;

quint16 read16(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

quint32 read32(const QByteArray& bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

void write16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}

// The length field holds the unpadded size, while zeros fill the value up to a multiple of four: a
// 5-byte value is written with length 5 and three zeros. The cast would cut a size above 0xFFFF,
// so encode refuses such values first.
void appendAttribute(QByteArray& out, quint16 type, const QByteArray& value)
{
    char header[4];
    qToBigEndian(type, header);
    qToBigEndian(static_cast<quint16>(value.size()), header + 2);
    out.append(header, sizeof header);
    out.append(value);
    out.append((4 - value.size() % 4) % 4, '\0');
}

qsizetype padded(qsizetype size)
{
    // Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
    return (size + 3) & ~qsizetype(3);
}

QByteArray hmacSha1(const QByteArray& bytes, const QByteArray& key)
{
    return QMessageAuthenticationCode::hash(bytes, key, QCryptographicHash::Sha1);
}

// Every byte pair is compared whatever the earlier ones gave, so that the time taken says
// nothing about how much of a forged code was right.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Differing bits gather here through OR, so one mismatch anywhere leaves it nonzero to the
    // end.
    unsigned difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned>(static_cast<quint8>(a.at(i)) ^ static_cast<quint8>(b.at(i)));
    }
    return difference == 0;
}

} // namespace

quint32 stunCrc32(const char* bytes, qsizetype size)
{
    // This call yields zlib's starting value, which is also the result for empty input.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time; a datagram is far below that, a caller's buffer need not be.
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<qsizetype>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<quint32>(crc);
}

quint32 stunFingerprint(const QByteArray& bytes)
{
    return stunCrc32(bytes.constData(), bytes.size()) ^ kFingerprintXor;
}

StunMessage::StunMessage(
    StunMethod method, StunClass messageClass, QByteArray transactionId, QList<StunAttribute> attributes)
    : m_method(method)
    , m_class(messageClass)
    , m_transactionId(std::move(transactionId))
    , m_attributes(std::move(attributes))
{
    // The member is checked because the parameter has already been moved from. parse skips this
    // constructor, but its header check guarantees the 12 bytes.
    if (m_transactionId.size() != stun::kTransactionIdSize) {
        throw std::invalid_argument("A STUN transaction id has 12 bytes");
    }
}

quint16 StunMessage::messageType(StunMethod method, StunClass messageClass)
{
    const auto m = static_cast<unsigned>(method);
    const auto c = static_cast<unsigned>(messageClass);
    // The class bits sit between the method bits, at bits 4 and 8, so the method is split into
    // three pieces around them. Allocate (3) with class error (3) gives 0x003 | 0x010 | 0x100 =
    // 0x113.
    return static_cast<quint16>(
        (m & 0x000F) | ((m & 0x0070) << 1) | ((m & 0x0F80) << 2) | ((c & 1) << 4) | ((c & 2) << 7));
}

std::optional<StunMessage> StunMessage::parse(const QByteArray& datagram)
{
    const qsizetype size = datagram.size();
    // The size test must come first, as the reads after it rely on a full 20-byte header. The top
    // two bits of a STUN message are zero, and the cookie sets it apart from other traffic on the
    // same port.
    if (size < kHeaderSize || size % 4 != 0 || (static_cast<quint8>(datagram.at(0)) & 0xC0) != 0
        || read32(datagram, 4) != stun::kMagicCookie) {
        return std::nullopt;
    }
    // The length field excludes the header and must account for the whole datagram, so trailing
    // bytes or a cut message are refused.
    if (read16(datagram, 2) + kHeaderSize != size) {
        return std::nullopt;
    }

    const unsigned type = read16(datagram, 0);
    StunMessage message;
    // Undoes messageType: 0x113 gives method 3 here and class 1 | 2 = 3 below.
    message.m_method
        = static_cast<StunMethod>((type & 0x000F) | ((type & 0x00E0) >> 1) | ((type & 0x3E00) >> 2));
    message.m_class = static_cast<StunClass>(((type >> 4) & 1) | ((type >> 7) & 2));
    message.m_transactionId = datagram.mid(8, stun::kTransactionIdSize);
    // Enough for the relay's requests, so that the list seldom grows while it is read.
    message.m_attributes.reserve(8);

    qsizetype offset = kHeaderSize;
    while (offset < size) {
        // A FINGERPRINT has been read, matching or not, so anything after it makes the message
        // invalid.
        if (message.m_fingerprint) {
            return std::nullopt;
        }
        if (size - offset < 4) {
            return std::nullopt;
        }
        const quint16 attributeType = read16(datagram, offset);
        const qsizetype length = read16(datagram, offset + 2);
        const qsizetype valueAt = offset + 4;
        // The padding must fit as well as the value. This keeps the offset from passing the end,
        // and with it the reads of later rounds inside the datagram.
        if (padded(length) > size - valueAt) {
            return std::nullopt;
        }
        if (attributeType == stun::kFingerprint) {
            if (length != kFingerprintSize) {
                return std::nullopt;
            }
            // The CRC covers everything before this attribute's header. The length field is used
            // as received: FINGERPRINT has to come last, so that field already counts it.
            const quint32 expected = stunCrc32(datagram.constData(), offset) ^ kFingerprintXor;
            // A mismatch does not reject the message; it is stored as false for the caller to
            // judge.
            message.m_fingerprint = read32(datagram, valueAt) == expected;
        } else if (!message.m_integrityOffset) {
            if (attributeType == stun::kMessageIntegrity) {
                if (length != kIntegritySize) {
                    return std::nullopt;
                }
                message.m_integrityOffset = offset;
            }
            message.m_attributes.append({attributeType, datagram.mid(valueAt, length)});
        }
        offset = valueAt + padded(length);
    }
    // checkIntegrity needs the exact bytes received, which encoding the parsed attributes again
    // might not reproduce.
    message.m_raw = datagram;
    return message;
}

QByteArray StunMessage::encode(bool fingerprint, const std::optional<QByteArray>& integrityKey) const
{
    qsizetype total = kHeaderSize;
    for (const StunAttribute& attribute : m_attributes) {
        // Codes carried over from a parsed message would not fit the new bytes, so they are
        // neither counted here nor written below.
        if (attribute.type == stun::kMessageIntegrity || attribute.type == stun::kFingerprint) {
            continue;
        }
        if (attribute.value.size() > kMaxLengthField) {
            return {};
        }
        total += 4 + padded(attribute.value.size());
    }
    const qsizetype bodyEnd = total;
    if (integrityKey) {
        total += 4 + kIntegritySize;
    }
    if (fingerprint) {
        total += 4 + kFingerprintSize;
    }
    // The sum is tested before anything is written, which keeps the 16-bit casts of the length
    // field below from cutting it.
    if (total - kHeaderSize > kMaxLengthField) {
        return {};
    }

    QByteArray out(kHeaderSize, '\0');
    out.reserve(total);
    for (const StunAttribute& attribute : m_attributes) {
        if (attribute.type != stun::kMessageIntegrity && attribute.type != stun::kFingerprint) {
            appendAttribute(out, attribute.type, attribute.value);
        }
    }
    write16(out, 0, messageType(m_method, m_class));
    qToBigEndian(stun::kMagicCookie, out.data() + 4);
    // A message built here always has a 12-byte id; the copy keeps the header's size regardless.
    out.replace(
        8, stun::kTransactionIdSize, m_transactionId.leftJustified(stun::kTransactionIdSize, '\0', true));
    // This length stands when neither code is asked for; otherwise it is overwritten below.
    write16(out, 2, static_cast<quint16>(bodyEnd - kHeaderSize));

    // Each code covers a header whose length already counts the attribute that carries it.
    if (integrityKey) {
        // With an 8-byte body the field becomes 32 before the HMAC is taken, and 40 before the CRC
        // if a fingerprint follows. The receiver computes over the same lengths, so setting them
        // afterwards would make both codes mismatch.
        write16(out, 2, static_cast<quint16>(out.size() - kHeaderSize + 4 + kIntegritySize));
        // The HMAC is computed as an argument, so it is finished before the attribute is appended
        // to the same array.
        appendAttribute(out, stun::kMessageIntegrity, hmacSha1(out, *integrityKey));
    }
    if (fingerprint) {
        write16(out, 2, static_cast<quint16>(out.size() - kHeaderSize + 4 + kFingerprintSize));
        QByteArray value(kFingerprintSize, '\0');
        qToBigEndian(stunFingerprint(out), value.data());
        appendAttribute(out, stun::kFingerprint, value);
    }
    return out;
}

bool StunMessage::checkIntegrity(const QByteArray& key) const
{
    if (m_raw.isEmpty() || !m_integrityOffset) {
        return false;
    }
    const qsizetype offset = *m_integrityOffset;
    if (offset < kHeaderSize || offset + 4 + kIntegritySize > m_raw.size()) {
        return false;
    }
    QByteArray covered = m_raw.left(offset);
    // The HMAC was made when the message ended with MESSAGE-INTEGRITY, so a later FINGERPRINT must
    // not count. The length is offset - 20 + 24, or offset + 4: an attribute at 28 gives 32. Only
    // the copy changes.
    write16(covered, 2, static_cast<quint16>(offset + 4));
    const QByteArray received = m_raw.mid(offset + 4, kIntegritySize);
    return equalInConstantTime(hmacSha1(covered, key), received);
}

std::optional<StunAttribute> StunMessage::attribute(quint16 type) const
{
    for (const StunAttribute& attribute : m_attributes) {
        if (attribute.type == type) {
            return attribute;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> StunMessage::attributeValue(quint16 type) const
{
    if (const auto found = attribute(type)) {
        return found->value;
    }
    return std::nullopt;
}

std::optional<QString> StunMessage::attributeText(quint16 type) const
{
    if (const auto value = attributeValue(type)) {
        return QString::fromUtf8(*value);
    }
    return std::nullopt;
}

std::optional<StunAddress> StunMessage::xorPeerAddress() const
{
    // Only the first peer address is tried; if it does not decode, a later valid one is not used.
    if (const auto value = attributeValue(stun::kXorPeerAddress)) {
        return decodeXorAddress(*value, m_transactionId);
    }
    return std::nullopt;
}

QList<StunAttribute> StunMessage::peerAddressAttributes() const
{
    // The values stay masked, so the caller needs decodeXorAddress with this message's transaction
    // id to read them.
    QList<StunAttribute> found;
    for (const StunAttribute& attribute : m_attributes) {
        if (attribute.type == stun::kXorPeerAddress) {
            found.append(attribute);
        }
    }
    return found;
}

QList<quint16> StunMessage::unknownRequiredAttributes() const
{
    QList<quint16> unknown;
    for (const StunAttribute& attribute : m_attributes) {
        // Attributes that parse dropped after MESSAGE-INTEGRITY are not in the list and so are
        // never reported here.
        if (attribute.type < stun::kFirstOptionalType && !isKnownRequiredStunAttribute(attribute.type)
            && !unknown.contains(attribute.type)) {
            unknown.append(attribute.type);
        }
    }
    return unknown;
}

} // namespace zavod
