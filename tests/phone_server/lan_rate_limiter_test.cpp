#include "phone_server/rate_limiter.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class RateLimiterTest : public ::testing::Test {
protected:
    test::ScopedFakeClock clock;

    static QString key(int n) { return u"10.0.0."_s + QString::number(n); }
};

TEST_F(RateLimiterTest, AKeyHasFivePlacesAMinuteEachFreedWhenItsAttemptPasses)
{
    RateLimiter limiter(50);
    // One attempt a second, so the places free one by one.
    for (int i = 0; i < RateLimiter::kPerKey; ++i) {
        ASSERT_TRUE(limiter.acquire(u"a"_s)) << i;
        clock->advanceMs(1000);
    }
    EXPECT_FALSE(limiter.acquire(u"a"_s));
    // The first is exactly a minute old now: still within the window.
    clock->advanceMs(60'000 - 5000);
    EXPECT_FALSE(limiter.acquire(u"a"_s));
    clock->advanceMs(1);
    EXPECT_TRUE(limiter.acquire(u"a"_s));
    EXPECT_FALSE(limiter.acquire(u"a"_s));
    // Other keys never noticed.
    EXPECT_TRUE(limiter.acquire(u"b"_s));
}

TEST_F(RateLimiterTest, SettlingAnAttemptDecidesWhetherItKeepsItsPlace)
{
    struct Case {
        const char* name;
        void (RateLimiter::*settle)(const RateAttempt&);
        // Attempts the key may still make after four settled this way.
        int left;
        qsizetype live;
    };
    const Case cases[] = {
        {"keep", &RateLimiter::keep, 1, 4},
        {"release", &RateLimiter::release, 5, 0},
    };
    for (const Case& c : cases) {
        RateLimiter limiter(50);
        for (int i = 0; i < 4; ++i) {
            (limiter.*c.settle)(limiter.acquire(u"a"_s));
        }
        EXPECT_EQ(limiter.liveCount(), c.live) << c.name;
        int allowed = 0;
        while (limiter.acquire(u"a"_s) && allowed < 10) {
            ++allowed;
        }
        EXPECT_EQ(allowed, c.left) << c.name;
    }
}

TEST_F(RateLimiterTest, ASuccessStartsTheKeyAgainWhileItsOlderAttemptsStillFillTheCap)
{
    RateLimiter limiter(6);
    for (int i = 0; i < 4; ++i) {
        limiter.keep(limiter.acquire(u"a"_s));
    }
    const RateAttempt right = limiter.acquire(u"a"_s);
    limiter.clearKey(right);
    EXPECT_EQ(limiter.attemptsOf(u"a"_s), 0);
    // A settled attempt is settled for good: a late release changes nothing.
    limiter.release(right);
    EXPECT_EQ(limiter.liveCount(), 4);
    // Four wrong ones still count towards the cap of six: two places are left, for anyone.
    EXPECT_TRUE(limiter.acquire(u"a"_s));
    EXPECT_TRUE(limiter.acquire(u"b"_s));
    EXPECT_FALSE(limiter.acquire(u"c"_s));
    EXPECT_EQ(limiter.keyCount(), 2);
}

TEST_F(RateLimiterTest, TheCapHoldsOverAllKeys)
{
    for (const int cap : {50, 20}) {
        RateLimiter limiter(cap);
        std::vector<RateAttempt> held;
        for (int i = 0; i < cap; ++i) {
            held.push_back(limiter.acquire(key(i)));
            ASSERT_TRUE(held.back()) << cap << " " << i;
        }
        EXPECT_FALSE(limiter.acquire(key(cap))) << cap;
        // A refused newcomer leaves nothing behind.
        EXPECT_EQ(limiter.keyCount(), cap);
        limiter.release(held.front());
        EXPECT_TRUE(limiter.acquire(key(cap))) << cap;
        // The cap frees with time too.
        clock->advanceMs(RateLimiter::kWindowMs + 1);
        EXPECT_TRUE(limiter.acquire(key(cap + 1))) << cap;
    }
}

TEST_F(RateLimiterTest, StaleKeysArePrunedOnceMoreThanSixtyFourAreKept)
{
    RateLimiter limiter(1000);
    for (int i = 0; i < RateLimiter::kPruneAbove; ++i) {
        limiter.acquire(key(i));
    }
    clock->advanceMs(RateLimiter::kWindowMs + 1);
    // 64 kept: no pruning yet, only the live list forgets them.
    ASSERT_TRUE(limiter.acquire(u"fresh1"_s));
    EXPECT_EQ(limiter.keyCount(), RateLimiter::kPruneAbove + 1);
    EXPECT_EQ(limiter.liveCount(), 1);
    // 65 kept: every key whose attempts have passed goes.
    ASSERT_TRUE(limiter.acquire(u"fresh2"_s));
    EXPECT_EQ(limiter.keyCount(), 2);
    EXPECT_EQ(limiter.attemptsOf(u"fresh1"_s), 1);
}

} // namespace
} // namespace zavod
