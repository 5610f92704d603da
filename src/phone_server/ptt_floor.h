#pragma once

#include "phone_server/lan_timer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zavod {

enum class PttPress { granted, alreadyHeld, busy };

// One held talk floor: who talks to whom, the talker as the listener was told about him when
// the floor was granted, and when that was (monotonic ms).
struct PttTalk {
    QString from;
    QString to;
    nlohmann::ordered_json fromInfo;
    qint64 grantedAtMs = 0;
};

// The talk floors of the phone server: at most one talker per pair of peers, for at most the
// talk limit from the first grant. Owned by the phone server; UI thread.
class PttFloor {
public:
    static constexpr std::chrono::milliseconds kTalkLimit{60'000};

    // Runs after a timed-out floor has been removed, with that floor.
    using TimeoutAction = std::function<void(const PttTalk&)>;

    explicit PttFloor(LanTimerFactory timers, std::chrono::milliseconds limit = kTalkLimit);
    ~PttFloor();
    PttFloor(const PttFloor&) = delete;
    PttFloor& operator=(const PttFloor&) = delete;

    void setTimeoutAction(TimeoutAction action) { m_onTimeout = std::move(action); }

    // Both directions of a pair share one key: the smaller id, "|", the larger one.
    static QString pairKey(const QString& a, const QString& b);

    // A free pair is granted to `from` and its timer starts; a pair held by `from` stays as it
    // is (its timer keeps running); a pair held by the other side is busy.
    PttPress acquire(const QString& from, const QString& to, nlohmann::ordered_json fromInfo);
    // Ends the floor of the pair only when `from` is its talker; returns the ended floor.
    std::optional<PttTalk> release(const QString& from, const QString& to);
    // Ends every floor in which the peer talks or listens, in grant order.
    QList<PttTalk> releaseAllOf(const QString& peerId);
    // Ends every floor without telling anyone.
    void clear();

    std::optional<PttTalk> talkOf(const QString& a, const QString& b) const;
    QList<PttTalk> talks() const;
    std::chrono::milliseconds limit() const { return m_limit; }

private:
    struct Held {
        PttTalk talk;
        quint64 grant = 0;
        // Owned by `m_timerOwner`; deleted later, since it may be the one firing right now.
        LanTimer* timer = nullptr;
    };

    void retire(Held& held);
    void onTimer(const QString& key, quint64 grant);

    LanTimerFactory m_timers;
    std::chrono::milliseconds m_limit;
    TimeoutAction m_onTimeout;
    QObject m_timerOwner;
    QHash<QString, Held> m_held;
    quint64 m_lastGrant = 0;
};

} // namespace zavod
