#pragma once

#include <QHostAddress>
#include <QString>

#include <array>
#include <optional>

namespace zavod {

// The four octets of a dotted IPv4 text: exactly four parts of one to three decimal digits,
// each 0..255. Nothing for anything else (IPv6, blanks, signs, a fifth part).
std::optional<std::array<int, 4>> parseIpv4Octets(const QString& text);

// 192.168.0.0/16, 10.0.0.0/8 or 172.16.0.0/12; the text is trimmed first.
bool isPrivateIpv4(const QString& text);

// A peer the phone server talks to: loopback, link-local or a private IPv4 range. Everything
// else is refused at accept, since the till serves only phones on the café's own network.
bool isLocalPeer(const QHostAddress& address);

} // namespace zavod
