/*
 * Decides whether a peer address is local, working from the address alone: text is split into four
 * octets, and the octets are matched against the private ranges.
 */
#include "phone_server/lan_address_rules.h"

#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

std::optional<std::array<int, 4>> parseIpv4Octets(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::array<int, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        // Three digits at most keep the value at 999 or below, so it cannot overflow. An empty
        // part comes from two dots in a row.
        if (part.isEmpty() || part.size() > 3) {
            return std::nullopt;
        }
        int value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        octets[static_cast<std::size_t>(i)] = value;
    }
    return octets;
}

bool isPrivateIpv4(const QString& text)
{
    const auto octets = parseIpv4Octets(text.trimmed());
    if (!octets) {
        return false;
    }
    const int a = (*octets)[0];
    const int b = (*octets)[1];
    // For the 172 range the second octet decides: 172.31 is inside, 172.32 is not.
    return (a == 192 && b == 168) || a == 10 || (a == 172 && b >= 16 && b <= 31);
}

bool isLocalPeer(const QHostAddress& address)
{
    if (address.isNull()) {
        return false;
    }
    bool isV4 = false;
    // Also succeeds for an IPv4 address mapped into IPv6, as a dual-stack socket reports it, so
    // both forms get the same answer.
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        const QHostAddress plain(v4);
        return plain.isLoopback() || plain.isLinkLocal() || isPrivateIpv4(plain.toString());
    }
    return address.isLoopback() || address.isLinkLocal();
}

} // namespace zavod
