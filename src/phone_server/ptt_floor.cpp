/*
 * Grants, times and ends talk floors, kept in a hash with one entry per pair of peers. A granted
 * floor gets its own timer and a rising grant number; it leaves the hash by release, by a clear or
 * by its timer, and each way retires the timer first. The grant number also gives the lists their
 * order, which the hash does not keep.
 */
#include "phone_server/ptt_floor.h"

#include "core/clock.h"

#include <algorithm>

namespace zavod {

PttFloor::PttFloor(LanTimerFactory timers, std::chrono::milliseconds limit)
    : m_timers(timers ? std::move(timers) : LanTimerFactory(&makeSystemLanTimer))
    , m_limit(limit)
{
}

PttFloor::~PttFloor() = default;

QString PttFloor::pairKey(const QString& a, const QString& b)
{
    // Ordering the ids makes the key independent of who talks: ("b", "a") and ("a", "b") both give
    // "a|b".
    return a < b ? a + u'|' + b : b + u'|' + a;
}

PttPress PttFloor::acquire(const QString& from, const QString& to, nlohmann::ordered_json fromInfo)
{
    const QString key = pairKey(from, to);
    if (const auto it = m_held.constFind(key); it != m_held.cend()) {
        // Pressing again neither restarts the timer nor replaces the stored talker info, so
        // repeated presses cannot stretch a talk past the limit.
        return it->talk.from == from ? PttPress::alreadyHeld : PttPress::busy;
    }
    Held held;
    held.talk = PttTalk{from, to, std::move(fromInfo), Clock::current().monotonicMs()};
    held.grant = ++m_lastGrant;
    std::unique_ptr<LanTimer> timer = m_timers(false);
    // Ownership passes from the unique pointer to `m_timerOwner`, since the hash copies its
    // entries and can hold only a plain pointer.
    held.timer = timer.release();
    held.timer->setParent(&m_timerOwner);
    // The timer names the grant it belongs to, so that one which fires after its floor ended
    // (and the pair was granted again) cannot end the newer floor.
    QObject::connect(held.timer, &LanTimer::fired, &m_timerOwner,
        [this, key, grant = held.grant] { onTimer(key, grant); });
    held.timer->start(m_limit);
    m_held.insert(key, held);
    return PttPress::granted;
}

std::optional<PttTalk> PttFloor::release(const QString& from, const QString& to)
{
    const auto it = m_held.find(pairKey(from, to));
    if (it == m_held.end() || it->talk.from != from) {
        return std::nullopt;
    }
    PttTalk talk = it->talk;
    retire(*it);
    m_held.erase(it);
    return talk;
}

QList<PttTalk> PttFloor::releaseAllOf(const QString& peerId)
{
    QList<Held> ended;
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->talk.from == peerId || it->talk.to == peerId) {
            retire(*it);
            // Copied after retiring, so the copy carries no timer pointer.
            ended.append(*it);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(ended.begin(), ended.end(), [](const Held& a, const Held& b) { return a.grant < b.grant; });
    QList<PttTalk> talks;
    talks.reserve(ended.size());
    for (const Held& held : ended) {
        talks.append(held.talk);
    }
    return talks;
}

void PttFloor::clear()
{
    for (Held& held : m_held) {
        retire(held);
    }
    m_held.clear();
}

std::optional<PttTalk> PttFloor::talkOf(const QString& a, const QString& b) const
{
    const auto it = m_held.constFind(pairKey(a, b));
    if (it == m_held.cend()) {
        return std::nullopt;
    }
    return it->talk;
}

QList<PttTalk> PttFloor::talks() const
{
    QList<Held> held = m_held.values();
    std::sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.grant < b.grant; });
    QList<PttTalk> talks;
    talks.reserve(held.size());
    for (const Held& h : held) {
        talks.append(h.talk);
    }
    return talks;
}

void PttFloor::retire(Held& held)
{
    // The null check and the reset below make a second call on the same entry harmless.
    if (held.timer) {
        held.timer->stop();
        held.timer->deleteLater();
        held.timer = nullptr;
    }
}

void PttFloor::onTimer(const QString& key, quint64 grant)
{
    const auto it = m_held.find(key);
    if (it == m_held.end() || it->grant != grant) {
        return;
    }
    // Copied because the entry is erased before the action runs; the action thus finds the pair
    // free and may grant it again.
    const PttTalk talk = it->talk;
    retire(*it);
    m_held.erase(it);
    if (m_onTimeout) {
        m_onTimeout(talk);
    }
}

} // namespace zavod
