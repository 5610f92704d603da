#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zavod::test {

// Bytes written as hexadecimal pairs; blanks and line breaks between them are skipped.
QByteArray hexBytes(const char* text);

// The published STUN test vectors, byte for byte, with what signs them.
struct StunVector {
    const char* name;
    QByteArray bytes;
    QByteArray key;
};
StunVector sampleRequest(); // short-term key; padding written as spaces
StunVector sampleIpv4Response(); // padding written as spaces
StunVector sampleIpv6Response(); // padding written as spaces
StunVector sampleLongTermRequest(); // long-term key; no FINGERPRINT
QList<StunVector> stunVectors();

// The relay's own kinds of message, encoded: Allocate (request, 401, success), Refresh,
// CreatePermission, ChannelBind, Send and Data indications and a 420. The signed ones carry
// MESSAGE-INTEGRITY with the key given; the others an empty key.
QList<StunVector> relayMessageSamples();

} // namespace zavod::test
