#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zavod {

// Attribute types of the relay's STUN/TURN messages. The comment says how the relay treats each:
// read, written, or only accepted (known, so its presence fails nothing, but never used).
namespace stun {
inline constexpr quint16 kMappedAddress = 0x0001; // accepted
inline constexpr quint16 kUsername = 0x0006; // read: UTF-8
inline constexpr quint16 kMessageIntegrity = 0x0008; // read and written: HMAC-SHA1, 20 bytes
inline constexpr quint16 kErrorCode = 0x0009; // written
inline constexpr quint16 kUnknownAttributes = 0x000A; // written
inline constexpr quint16 kChannelNumber = 0x000C; // read: number in the first 2 of 4 bytes
inline constexpr quint16 kLifetime = 0x000D; // read and written: 4 bytes of seconds
inline constexpr quint16 kXorPeerAddress = 0x0012; // read and written
inline constexpr quint16 kData = 0x0013; // read and written: the payload
inline constexpr quint16 kRealm = 0x0014; // read and written: UTF-8
inline constexpr quint16 kNonce = 0x0015; // read and written: UTF-8
inline constexpr quint16 kXorRelayedAddress = 0x0016; // written
inline constexpr quint16 kRequestedAddressFamily = 0x0017; // read: family in the first of 4 bytes
inline constexpr quint16 kRequestedTransport = 0x0019; // read: protocol in the first of 4 bytes
inline constexpr quint16 kXorMappedAddress = 0x0020; // written
inline constexpr quint16 kPriority = 0x0024; // accepted
inline constexpr quint16 kUseCandidate = 0x0025; // accepted
inline constexpr quint16 kFingerprint = 0x8028; // read and written: CRC-32 XOR 0x5354554E

// Types from here up may be ignored by a receiver that does not know them.
inline constexpr quint16 kFirstOptionalType = 0x8000;
// The first four bytes of every message after its type and length, and the top half of the
// mask of XOR addresses.
inline constexpr quint32 kMagicCookie = 0x2112A442;
inline constexpr int kTransactionIdSize = 12;
} // namespace stun

// True for the comprehension-required types above, the only ones below 0x8000 that the relay
// understands; every other type below 0x8000 makes a request fail with 420.
bool isKnownRequiredStunAttribute(quint16 type);

// The reason phrase the relay writes with an error code, "Error" for a code it never sends.
QString stunReasonPhrase(int code);

// A decoded XOR address: an IPv4 or IPv6 address and a port.
struct StunAddress {
    QHostAddress address;
    quint16 port = 0;

    bool operator==(const StunAddress& other) const = default;
};

// One attribute of a message: its type and its value, without the padding of the wire.
struct StunAttribute {
    quint16 type = 0;
    QByteArray value;

    bool operator==(const StunAttribute& other) const = default;

    // A text value in UTF-8 (REALM, NONCE).
    static StunAttribute text(quint16 type, const QString& text);
    // LIFETIME of the given seconds.
    static StunAttribute lifetime(quint32 seconds);
    // An XOR address (XOR-MAPPED-ADDRESS, XOR-RELAYED-ADDRESS, XOR-PEER-ADDRESS): family 2 for an
    // IPv6 address, else family 1 with the IPv4 address (0.0.0.0 for one that has none). The
    // transaction id masks an IPv6 address; missing id bytes count as zero.
    static StunAttribute xorAddress(
        quint16 type, const QHostAddress& address, quint16 port, const QByteArray& transactionId);
    // UNKNOWN-ATTRIBUTES listing the types in the given order.
    static StunAttribute unknownAttributes(const QList<quint16>& types);
    // ERROR-CODE with the relay's reason phrase for the code, or with the given one.
    static StunAttribute errorCode(int code);
    static StunAttribute errorCode(int code, const QString& reasonPhrase);
};

// The address of an XOR address value, or nothing unless the value holds family 1 with exactly
// 4 address bytes or family 2 with exactly 16.
std::optional<StunAddress> decodeXorAddress(const QByteArray& value, const QByteArray& transactionId);

} // namespace zavod
