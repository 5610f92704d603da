/*
 * Checks who may talk to whom, who holds the floor of a pair and for how long, and which peers are
 * linked. PttFloor keeps one talk per pair of peers, whichever of them pressed, and each grant
 * gets a timer from a factory that the tests supply. Manual timers on a fake clock let a minute
 * pass at once and show the limit to the millisecond. A second kind of timer fires after it was
 * stopped, to reach a case that the manual ones do not. canTalk() and RtcLinks are tested alone,
 * without a floor.
 */
#include "cafe/lan_session.h"
#include "lan_server_fixture.h"
#include "phone_server/ptt_floor.h"
#include "phone_server/ptt_peer.h"
#include "phone_server/rtc_links.h"
#include "support/wait_for.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// What the talker hands over when pressing. The floor keeps it and gives it back in the ended
// talk, which the timeout test compares whole.
nlohmann::ordered_json infoOf(const QString& id)
{
    return {{"peerId", id.toStdString()}, {"kind", "caller"}, {"name", "Desk"}};
}

// The members depend on each other in the order they are declared: the timers use the clock, and
// the floor uses the timers' factory. Reordering them would hand over something not yet
// constructed.
class PttFloorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setCurrent(&m_clock);
        m_floor.setTimeoutAction([this](const PttTalk& talk) { timedOut.append(talk); });
    }
    // The clock is a member of the fixture, so the global pointer to it has to be cleared before
    // it is destroyed. TearDown runs after a failed ASSERT as well.
    void TearDown() override { Clock::setCurrent(nullptr); }

    test::FakeClock m_clock;
    test::ManualLanTimers m_timers{m_clock};
    PttFloor m_floor{m_timers.factory()};
    QList<PttTalk> timedOut;
};

// The smaller text comes first, whichever way the pair is given. So a talk can be found from
// either end.
TEST(PttPairKeyTest, BothDirectionsShareOneKeyOrderedAsText)
{
    EXPECT_EQ(PttFloor::pairKey(u"b"_s, u"a"_s), u"a|b"_s);
    EXPECT_EQ(PttFloor::pairKey(u"a"_s, u"b"_s), u"a|b"_s);
    // Compared as texts, not as numbers.
    EXPECT_EQ(PttFloor::pairKey(u"9"_s, u"10"_s), u"10|9"_s);
}

// The cases build on one another, so their order matters: the second and third meet the floor
// granted by the first. A repeated press by the holder is told apart from a press by the other
// side.
TEST_F(PttFloorTest, PressOutcomesFollowWhoHoldsThePair)
{
    struct Case {
        QString from;
        QString to;
        PttPress expected;
    };
    const Case cases[] = {
        {u"caller"_s, u"waiter"_s, PttPress::granted},
        {u"caller"_s, u"waiter"_s, PttPress::alreadyHeld},
        {u"waiter"_s, u"caller"_s, PttPress::busy},
        // Another pair of the same caller is a floor of its own.
        {u"caller"_s, u"waiter2"_s, PttPress::granted},
        {u"waiter2"_s, u"caller2"_s, PttPress::granted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_floor.acquire(c.from, c.to, infoOf(c.from)), c.expected)
            << c.from.toStdString() << " -> " << c.to.toStdString();
    }
    // Five presses, three grants: alreadyHeld and busy add no talk.
    EXPECT_EQ(m_floor.talks().size(), 3);
    EXPECT_EQ(m_floor.talkOf(u"waiter"_s, u"caller"_s)->from, u"caller"_s);
}

// The limit is 60 seconds from the grant. Pressing again at 40 s does not restart it: at 59.999 s
// the floor is still held, and one millisecond later it ends.
TEST_F(PttFloorTest, FloorEndsAtTheLimitFromTheFirstGrantHoweverOftenItIsPressed)
{
    ASSERT_EQ(m_floor.acquire(u"c"_s, u"w"_s, infoOf(u"c"_s)), PttPress::granted);
    m_timers.advance(40'000);
    EXPECT_EQ(m_floor.acquire(u"c"_s, u"w"_s, infoOf(u"c"_s)), PttPress::alreadyHeld);
    m_timers.advance(19'999);
    EXPECT_TRUE(timedOut.isEmpty());
    EXPECT_TRUE(m_floor.talkOf(u"c"_s, u"w"_s));

    m_timers.advance(1);
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_EQ(timedOut[0].from, u"c"_s);
    EXPECT_EQ(timedOut[0].to, u"w"_s);
    EXPECT_EQ(timedOut[0].fromInfo, infoOf(u"c"_s));
    EXPECT_FALSE(m_floor.talkOf(u"c"_s, u"w"_s));

    // Two more full limits pass without another report, so the timer fires once and the repeated
    // press left no second one behind.
    m_timers.advance(120'000);
    EXPECT_EQ(timedOut.size(), 1);
}

// The pair's key is the same both ways, so release() must also look at the direction: the listener
// cannot end the talk. A second release finds nothing and returns no value.
TEST_F(PttFloorTest, OnlyTheTalkerReleases)
{
    m_floor.acquire(u"c"_s, u"w"_s, infoOf(u"c"_s));
    EXPECT_FALSE(m_floor.release(u"w"_s, u"c"_s));
    EXPECT_FALSE(m_floor.release(u"c"_s, u"other"_s));
    EXPECT_TRUE(m_floor.talkOf(u"c"_s, u"w"_s));

    const std::optional<PttTalk> ended = m_floor.release(u"c"_s, u"w"_s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->to, u"w"_s);
    EXPECT_FALSE(m_floor.talkOf(u"c"_s, u"w"_s));
    EXPECT_FALSE(m_floor.release(u"c"_s, u"w"_s));

    // The released floor's timer no longer runs.
    m_timers.advance(61'000);
    EXPECT_TRUE(timedOut.isEmpty());
}

// The first floor would have run out at 60 s. It was released at 30 s and the other side got the
// pair then, so the new floor has to last until 90 s.
TEST_F(PttFloorTest, ReGrantedFloorRunsItsOwnFullLimit)
{
    m_floor.acquire(u"c"_s, u"w"_s, infoOf(u"c"_s));
    m_timers.advance(30'000);
    m_floor.release(u"c"_s, u"w"_s);
    m_floor.acquire(u"w"_s, u"c"_s, infoOf(u"w"_s));
    m_timers.advance(30'000);
    EXPECT_TRUE(timedOut.isEmpty());
    m_timers.advance(30'000);
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_EQ(timedOut[0].from, u"w"_s);
}

// A timer whose firing is already on its way when its floor ends: stopping it is too late.
class LateTimer final : public LanTimer {
public:
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // Fires whatever stop() has done before, which a well-behaved timer would not do.
    void fireNow() { Q_EMIT fired(); }

private:
    bool m_active = false;
};

// Both floors belong to the same pair, so a timeout that looked up the pair alone would end the
// newer one when the older timer fires. It must act just for the floor its timer was made for.
TEST(PttFloorLateTimerTest, TimerOfAnEndedFloorLeavesTheNewerFloorAlone)
{
    test::FakeClock clock;
    Clock::setCurrent(&clock);
    // A QPointer turns null when its timer is destroyed, so the test can watch the lifetime of
    // timers that the floor owns.
    QList<QPointer<LateTimer>> made;
    PttFloor floor([&made](bool) {
        auto timer = std::make_unique<LateTimer>();
        made.append(timer.get());
        return std::unique_ptr<LanTimer>(std::move(timer));
    });
    int timeouts = 0;
    floor.setTimeoutAction([&timeouts](const PttTalk&) { ++timeouts; });

    floor.acquire(u"c"_s, u"w"_s, infoOf(u"c"_s));
    floor.release(u"c"_s, u"w"_s);
    floor.acquire(u"c"_s, u"w"_s, infoOf(u"c"_s));
    ASSERT_EQ(made.size(), 2);
    // The floor has ended but its timer has not been deleted yet, which is what makes a late
    // firing possible.
    ASSERT_TRUE(made[0]);
    made[0]->fireNow();
    EXPECT_EQ(timeouts, 0);
    EXPECT_TRUE(floor.talkOf(u"c"_s, u"w"_s));

    made[1]->fireNow();
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(floor.talkOf(u"c"_s, u"w"_s));
    // The ended floors' timers go with the next turn of the event loop.
    test::drainEvents();
    EXPECT_FALSE(made[0]);
    EXPECT_FALSE(made[1]);
    Clock::setCurrent(nullptr);
}

// The peer w talks in one floor and listens in another, and both end. The floor between w2 and c1
// does not involve w and stays.
TEST_F(PttFloorTest, GonePeerEndsItsFloorsBothWaysInGrantOrder)
{
    m_floor.acquire(u"w"_s, u"c1"_s, infoOf(u"w"_s));
    m_floor.acquire(u"w2"_s, u"c1"_s, infoOf(u"w2"_s));
    m_floor.acquire(u"c2"_s, u"w"_s, infoOf(u"c2"_s));

    const QList<PttTalk> ended = m_floor.releaseAllOf(u"w"_s);
    ASSERT_EQ(ended.size(), 2);
    EXPECT_EQ(ended[0].from, u"w"_s);
    EXPECT_EQ(ended[1].from, u"c2"_s);
    ASSERT_EQ(m_floor.talks().size(), 1);
    EXPECT_EQ(m_floor.talks()[0].from, u"w2"_s);

    // One timeout and not three: the timers of the two ended floors no longer count.
    m_timers.advance(60'000);
    ASSERT_EQ(timedOut.size(), 1);
    EXPECT_EQ(timedOut[0].from, u"w2"_s);
}

// Neither the clearing nor the time after it calls the timeout action. The pair is free again, so
// the former listener can take it.
TEST_F(PttFloorTest, ClearEndsEveryFloorSilently)
{
    m_floor.acquire(u"c"_s, u"w"_s, infoOf(u"c"_s));
    m_floor.acquire(u"c"_s, u"w2"_s, infoOf(u"c"_s));
    m_floor.clear();
    EXPECT_TRUE(m_floor.talks().isEmpty());
    m_timers.advance(61'000);
    EXPECT_TRUE(timedOut.isEmpty());
    EXPECT_EQ(m_floor.acquire(u"w"_s, u"c"_s, infoOf(u"w"_s)), PttPress::granted);
}

// Three conditions hold together: one side is a caller, the other a waiter, and their ids differ.
// The order of the two does not matter.
TEST(PttCanTalkTest, OnlyACallerAndAnotherSessionsWaiter)
{
    const auto session = [](const QString& id, QLatin1String kind) {
        LanSession s;
        s.id = id;
        s.kind = QString(kind);
        return s;
    };
    const LanSession caller = session(u"c1"_s, LanSession::kCaller);
    const LanSession caller2 = session(u"c2"_s, LanSession::kCaller);
    const LanSession waiter = session(u"w1"_s, LanSession::kWaiter);
    const LanSession waiter2 = session(u"w2"_s, LanSession::kWaiter);
    // A caller session that a waiter record shares the id with cannot talk to itself either.
    const LanSession sameIdWaiter = session(u"c1"_s, LanSession::kWaiter);
    struct Case {
        const LanSession& a;
        const LanSession& b;
        bool expected;
    };
    const Case cases[] = {
        {caller, waiter, true},
        {waiter, caller, true},
        {waiter, waiter2, false},
        {caller, caller2, false},
        {waiter, waiter, false},
        {caller, caller, false},
        {caller, sameIdWaiter, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canTalk(c.a, c.b), c.expected)
            << c.a.id.toStdString() << "/" << c.a.kind.toStdString() << " - " << c.b.id.toStdString() << "/"
            << c.b.kind.toStdString();
    }
}

// Linking the same pair from the other end adds nothing, and linking a peer to itself is ignored.
// Three peers are therefore known after four calls.
TEST(RtcLinksTest, LinksAreKeptBothWaysAndNoEmptySetStays)
{
    RtcLinks links;
    links.link(u"c"_s, u"w1"_s);
    links.link(u"c"_s, u"w2"_s);
    links.link(u"w1"_s, u"c"_s);
    links.link(u"c"_s, u"c"_s);
    EXPECT_EQ(links.partnersOf(u"c"_s), (QSet<QString>{u"w1"_s, u"w2"_s}));
    EXPECT_EQ(links.partnersOf(u"w1"_s), QSet<QString>{u"c"_s});
    EXPECT_EQ(links.all().size(), 3);

    // Given in the opposite order to the link it removes. It was w1's last partner, so w1
    // disappears entirely instead of staying with an empty set.
    links.unlink(u"w1"_s, u"c"_s);
    EXPECT_FALSE(links.all().contains(u"w1"_s));
    EXPECT_EQ(links.partnersOf(u"c"_s), QSet<QString>{u"w2"_s});
    links.unlink(u"w1"_s, u"c"_s);
    EXPECT_EQ(links.all().size(), 2);
}

// The removed peer's partners come back sorted, c1 before c2, though c2 was linked first. c2 has
// no partner left and vanishes too, while c1 stays because of w9.
TEST(RtcLinksTest, RemovedPeerLeavesEveryPartnersSet)
{
    RtcLinks links;
    links.link(u"w"_s, u"c2"_s);
    links.link(u"w"_s, u"c1"_s);
    links.link(u"c1"_s, u"w9"_s);
    EXPECT_EQ(links.removePeer(u"w"_s), (QStringList{u"c1"_s, u"c2"_s}));
    EXPECT_FALSE(links.all().contains(u"w"_s));
    EXPECT_FALSE(links.all().contains(u"c2"_s));
    EXPECT_EQ(links.partnersOf(u"c1"_s), QSet<QString>{u"w9"_s});
    // A peer without links can be removed again; the answer is just empty.
    EXPECT_TRUE(links.removePeer(u"w"_s).isEmpty());
    links.clear();
    EXPECT_TRUE(links.all().isEmpty());
}

} // namespace
} // namespace zavod
