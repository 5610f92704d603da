#pragma once

#include "relay/stun_message.h"

#include <QByteArray>

#include <string>

namespace zavod::test {

// Parses the bytes and checks what must hold of anything that parses: it re-encodes, without
// MESSAGE-INTEGRITY and FINGERPRINT, into a message that parses back to the same method, class,
// transaction id and attributes. Every reader of the message is called on the way, so that the
// sanitizers see them all. Gives the first broken property, or an empty text; `parsed`, when
// given, tells whether the bytes parsed at all.
std::string checkStunDatagram(const QByteArray& bytes, bool* parsed = nullptr);

// For a signed message and a copy of the same length with some bytes changed: a change inside
// the bytes MESSAGE-INTEGRITY covers, or inside its value, must fail the check with the right key
// (or the copy must not parse); a change inside the FINGERPRINT value alone must leave the check
// true and mark the fingerprint wrong. Gives the broken property, or an empty text.
// The original is given parsed, as it is checked against many changed copies.
std::string checkSignedChange(const StunMessage& original, const QByteArray& key, const QByteArray& changed);

} // namespace zavod::test
