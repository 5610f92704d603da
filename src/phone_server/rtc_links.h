#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zavod {

// Which peers have exchanged connection set-up messages, kept in both directions, so that a
// peer that goes away can say goodbye to each partner. No peer keeps an empty set.
class RtcLinks {
public:
    void link(const QString& a, const QString& b);
    // Drops the pair in both directions.
    void unlink(const QString& a, const QString& b);
    // Drops the peer and returns its former partners, sorted.
    QStringList removePeer(const QString& peerId);
    void clear() { m_partners.clear(); }

    QSet<QString> partnersOf(const QString& peerId) const { return m_partners.value(peerId); }
    const QHash<QString, QSet<QString>>& all() const { return m_partners; }

private:
    void drop(const QString& from, const QString& partner);

    QHash<QString, QSet<QString>> m_partners;
};

} // namespace zavod
