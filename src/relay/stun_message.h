#pragma once

#include "relay/stun_attribute.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zavod {

// The message class; the value is the class's two bits in the message type (C1 C0).
enum class StunClass : quint8 { request = 0, indication = 1, success = 2, error = 3 };

// The methods the relay speaks. A parsed message may carry any 12-bit number, which this type
// holds as well.
enum class StunMethod : quint16 {
    binding = 0x001,
    allocate = 0x003,
    refresh = 0x004,
    send = 0x006,
    data = 0x007,
    createPermission = 0x008,
    channelBind = 0x009,
};

// The CRC-32 of zlib (reflected 0xEDB88320, initial and final XOR 0xFFFFFFFF).
quint32 stunCrc32(const char* bytes, qsizetype size);
// The FINGERPRINT value of the bytes before it: their CRC-32 XOR 0x5354554E.
quint32 stunFingerprint(const QByteArray& bytes);

// One STUN/TURN message: what the relay reads from a datagram or answers with. A value with no
// state beyond itself; building or parsing it does no input or output.
class StunMessage {
public:
    // Throws std::invalid_argument unless the transaction id has 12 bytes.
    StunMessage(StunMethod method, StunClass messageClass, QByteArray transactionId,
        QList<StunAttribute> attributes = {});

    // The message of a datagram, or nothing when it is not one the relay accepts. Never throws
    // and never reads outside the datagram. Attributes after MESSAGE-INTEGRITY are left out
    // (only FINGERPRINT may follow it with effect); FINGERPRINT itself is not listed.
    static std::optional<StunMessage> parse(const QByteArray& datagram);

    // The 16-bit message type of a method and class.
    static quint16 messageType(StunMethod method, StunClass messageClass);

    // The wire bytes: the attributes in order (any MESSAGE-INTEGRITY or FINGERPRINT among them is
    // left out), then MESSAGE-INTEGRITY with the key when one is given, then FINGERPRINT when
    // asked. Empty when the attributes do not fit the 16-bit lengths of the format.
    QByteArray encode(bool fingerprint, const std::optional<QByteArray>& integrityKey = std::nullopt) const;

    // True when the received MESSAGE-INTEGRITY is the HMAC-SHA1 with this key of the bytes it
    // covers; false for a message that was not parsed or carries none.
    bool checkIntegrity(const QByteArray& key) const;

    StunMethod method() const { return m_method; }
    StunClass messageClass() const { return m_class; }
    const QByteArray& transactionId() const { return m_transactionId; }
    const QList<StunAttribute>& attributes() const { return m_attributes; }

    // The first attribute of the type, its value, or its value as UTF-8 text (malformed
    // sequences replaced).
    std::optional<StunAttribute> attribute(quint16 type) const;
    std::optional<QByteArray> attributeValue(quint16 type) const;
    std::optional<QString> attributeText(quint16 type) const;

    // The first XOR-PEER-ADDRESS decoded, or nothing when there is none or it does not decode.
    std::optional<StunAddress> xorPeerAddress() const;
    // Every XOR-PEER-ADDRESS, in message order.
    QList<StunAttribute> peerAddressAttributes() const;
    // The distinct types below 0x8000 that the relay does not know, in order of first appearance.
    QList<quint16> unknownRequiredAttributes() const;

    // Of a parsed message only: the datagram, the offset of the MESSAGE-INTEGRITY header, and
    // whether a FINGERPRINT matched (nothing when there was none).
    const QByteArray& raw() const { return m_raw; }
    std::optional<qsizetype> integrityOffset() const { return m_integrityOffset; }
    std::optional<bool> fingerprint() const { return m_fingerprint; }

private:
    StunMessage() = default;

    StunMethod m_method = StunMethod::binding;
    StunClass m_class = StunClass::request;
    QByteArray m_transactionId;
    QList<StunAttribute> m_attributes;
    QByteArray m_raw;
    std::optional<qsizetype> m_integrityOffset;
    std::optional<bool> m_fingerprint;
};

} // namespace zavod
