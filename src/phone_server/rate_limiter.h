#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <memory>

namespace zavod {

// One sign-in attempt: who made it, when (monotonic milliseconds), and whether it was settled
// (released or cleared).
struct RateWindow {
    QString key;
    qint64 madeAtMs = 0;
    bool done = false;
};

using RateAttempt = std::shared_ptr<RateWindow>;

// Sign-in attempts limited per key (the phone's address) and over all keys: at most kPerKey
// within kWindowMs per key, and at most `cap` live attempts altogether. An attempt counts from
// the moment it is acquired, so requests in flight hold their places. Runs on the monotonic clock
// of `Clock::current()`, so a change of the system time neither frees nor blocks attempts.
// In memory only; UI thread.
class RateLimiter {
public:
    static constexpr int kPerKey = 5;
    static constexpr qint64 kWindowMs = 60'000;
    // Above this many keys, each acquire drops the keys whose attempts have all passed.
    static constexpr int kPruneAbove = 64;

    explicit RateLimiter(int cap);

    // A new attempt, or nothing when the key or the whole limiter is full.
    RateAttempt acquire(const QString& key);
    // The attempt stays counted (a wrong secret): settled, it can no longer be released.
    void keep(const RateAttempt& attempt);
    // The attempt does not count (a bad request, a disabled account, a failure of the till).
    void release(const RateAttempt& attempt);
    // The sign-in succeeded: the key starts again from nothing. Its older attempts still count
    // towards the cap until they pass.
    void clearKey(const RateAttempt& attempt);

    int cap() const { return m_cap; }
    qsizetype keyCount() const { return m_byKey.size(); }
    qsizetype liveCount() const { return static_cast<qsizetype>(m_live.size()); }
    // The attempts the key holds now, passed ones included until the next acquire drops them.
    qsizetype attemptsOf(const QString& key) const;

private:
    static void dropPassed(std::deque<RateAttempt>& attempts, qint64 cutOff);
    static void erase(std::deque<RateAttempt>& attempts, const RateAttempt& attempt);

    int m_cap;
    QHash<QString, std::deque<RateAttempt>> m_byKey;
    // Every live attempt in the order made.
    std::deque<RateAttempt> m_live;
};

} // namespace zavod
