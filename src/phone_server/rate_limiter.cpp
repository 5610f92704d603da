/*
 * Counts sign-in attempts in a sliding window, holding each one in its key's queue and in a queue
 * over all keys. Acquiring drops what has passed and then checks both limits; the caller settles
 * the returned attempt once by keeping, releasing or clearing it, and later calls on it change
 * nothing.
 */
#include "phone_server/rate_limiter.h"

#include "core/clock.h"

#include <algorithm>
#include <utility>

namespace zavod {

RateLimiter::RateLimiter(int cap)
    : m_cap(cap)
{
}

void RateLimiter::dropPassed(std::deque<RateAttempt>& attempts, qint64 cutOff)
{
    // Attempts join in the order made, so the passed ones are at the front.
    while (!attempts.empty() && attempts.front()->madeAtMs < cutOff) {
        attempts.pop_front();
    }
}

void RateLimiter::erase(std::deque<RateAttempt>& attempts, const RateAttempt& attempt)
{
    const auto it = std::find(attempts.begin(), attempts.end(), attempt);
    if (it != attempts.end()) {
        attempts.erase(it);
    }
}

RateAttempt RateLimiter::acquire(const QString& key)
{
    const qint64 now = Clock::current().monotonicMs();
    // An attempt exactly one window old still counts: at 100000 ms the cut-off is 40000, so one
    // made at 40000 stays and one made at 39999 goes.
    const qint64 cutOff = now - kWindowMs;
    dropPassed(m_live, cutOff);
    if (m_byKey.size() > kPruneAbove) {
        for (auto it = m_byKey.begin(); it != m_byKey.end();) {
            dropPassed(it.value(), cutOff);
            it = it.value().empty() ? m_byKey.erase(it) : std::next(it);
        }
    }
    std::deque<RateAttempt>& own = m_byKey[key];
    dropPassed(own, cutOff);
    // `cmp_less` compares across signedness, so a negative cap admits nothing instead of turning
    // into a huge unsigned number.
    if (std::cmp_less(m_live.size(), m_cap) && own.size() < static_cast<std::size_t>(kPerKey)) {
        auto attempt = std::make_shared<RateWindow>(RateWindow{key, now, false});
        own.push_back(attempt);
        m_live.push_back(attempt);
        return attempt;
    }
    // The lookup above created an entry for an unknown key; a refusal by the cap must not leave it
    // behind empty.
    if (own.empty()) {
        m_byKey.remove(key);
    }
    return nullptr;
}

void RateLimiter::keep(const RateAttempt& attempt)
{
    if (attempt) {
        attempt->done = true;
    }
}

void RateLimiter::release(const RateAttempt& attempt)
{
    if (!attempt || attempt->done) {
        return;
    }
    attempt->done = true;
    erase(m_live, attempt);
    const auto it = m_byKey.find(attempt->key);
    if (it != m_byKey.end()) {
        erase(it.value(), attempt);
        if (it.value().empty()) {
            m_byKey.erase(it);
        }
    }
}

void RateLimiter::clearKey(const RateAttempt& attempt)
{
    if (!attempt || attempt->done) {
        return;
    }
    attempt->done = true;
    erase(m_live, attempt);
    // The key's older attempts go from here but stay in `m_live`.
    m_byKey.remove(attempt->key);
}

qsizetype RateLimiter::attemptsOf(const QString& key) const
{
    const auto it = m_byKey.constFind(key);
    return it == m_byKey.cend() ? 0 : static_cast<qsizetype>(it.value().size());
}

} // namespace zavod
