/*
 * Keeps a symmetric graph of peers: links are added and dropped in both directions, and a peer
 * left without partners loses its entry.
 */
#include "phone_server/rtc_links.h"

#include <algorithm>

namespace zavod {

void RtcLinks::link(const QString& a, const QString& b)
{
    // A self-link would make a leaving peer its own partner.
    if (a == b) {
        return;
    }
    m_partners[a].insert(b);
    m_partners[b].insert(a);
}

void RtcLinks::unlink(const QString& a, const QString& b)
{
    drop(a, b);
    drop(b, a);
}

QStringList RtcLinks::removePeer(const QString& peerId)
{
    // Taking the peer's set out first leaves only the partners' back references to drop.
    const QSet<QString> partners = m_partners.take(peerId);
    QStringList gone(partners.cbegin(), partners.cend());
    std::sort(gone.begin(), gone.end());
    for (const QString& partner : gone) {
        drop(partner, peerId);
    }
    return gone;
}

void RtcLinks::drop(const QString& from, const QString& partner)
{
    const auto it = m_partners.find(from);
    if (it == m_partners.end()) {
        return;
    }
    it->remove(partner);
    if (it->isEmpty()) {
        m_partners.erase(it);
    }
}

} // namespace zavod
