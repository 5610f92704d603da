/*
 * Drives the phone server's push timers by hand and checks which pushes follow from data changes,
 * and when. A fake clock feeds ManualLanTimers, whose factory is passed to the server in its
 * options; the events go in through onDataChange, and the recording server notes the name and time
 * of what it sends. Nothing waits for real time, so the expected times are exact to the
 * millisecond.
 */
#include "lan_server_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// `atMs` counts from the start of the case and must not fall from one event to the next, since the
// clock is moved forward by the difference.
struct TimedEvent {
    qint64 atMs;
    DataDomain domain;
    QString action;
    std::optional<QString> id;
};

// The defaulted comparison lets whole lists of pushes be compared at once.
struct Push {
    QString kind;
    qint64 atMs;
    bool operator==(const Push&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Push.
// A failed comparison then shows entries such as tables@120 instead of raw bytes.
void PrintTo(const Push& push, std::ostream* os)
{
    *os << push.kind.toStdString() << "@" << push.atMs;
}

class LanServerTimersTest : public test::LanServerTest {
protected:
    void SetUp() override
    {
        LanServerTest::SetUp();
        Clock::setCurrent(&m_clock);
        // The pushes do not need the listener.
        writeSetting(u"business_mode"_s, u"retail"_s);
    }

    // A fresh server fed `events` at their times, the clock then run 5 s on: its pushes, with
    // their times from the first event.
    QList<Push> pushesFor(const QList<TimedEvent>& events, bool callerConnected)
    {
        test::ManualLanTimers timers(m_clock);
        LanServerOptions options;
        options.timers = timers.factory();
        test::RecordingLanServer& lan = startServer(std::move(options));
        lan.callerConnected = callerConnected;
        // What the server recorded while starting is dropped, so that the list holds just what the
        // events cause. Both lists are cleared together because they are paired by index.
        lan.steps.clear();
        lan.stepTimes.clear();
        const qint64 start = m_clock.monotonicMs();
        for (const TimedEvent& event : events) {
            // Moves by the distance to the next event: events at 0, 100 and 250 advance the clock
            // by 0, 100 and 150, and timers that fall due in between run first.
            timers.advance(start + event.atMs - m_clock.monotonicMs());
            lan.onDataChange({event.domain, event.action, event.id});
        }
        // Longer than the longest delay in the cases, 1000 ms, so no push is still pending when
        // the list is read.
        timers.advance(5000);
        QList<Push> pushes;
        for (qsizetype i = 0; i < lan.steps.size(); ++i) {
            // Times count from `start`, so a lone event at 40 that is pushed at once is listed at
            // 40.
            pushes.append({lan.steps[i], lan.stepTimes[i] - start});
        }
        return pushes;
    }

    test::FakeClock m_clock;
};

TEST_F(LanServerTimersTest, EventsBecomePushesAfterTheirDelays)
{
    using D = DataDomain;
    struct Case {
        const char* label;
        QList<TimedEvent> events;
        bool caller;
        QList<Push> pushes;
    };
    // Menu changes restart their timer: the last one at 250 gives 250 + 300 = 550, and the stock
    // adjustment at 400 does not move it. Tables events do not restart theirs: 0 gives 120, and
    // the event at 130 opens a new one for 250. For calls the earlier time wins: an order at 0
    // asks for 1000, but a call at 100 brings that to 250; a call at 0 is due at 150 and an order
    // at 50 leaves it there.
    const Case cases[] = {
        {"a stock adjustment changes no menu", {{0, D::products, u"stock.adjust"_s, u"p1"_s}}, true, {}},
        {"a burst of menu changes: one push 300 ms after the last",
            {{0, D::products, u"product.update"_s, u"p1"_s}, {100, D::products, u"product.create"_s, u"p2"_s},
                {250, D::categories, u"category.update"_s, u"c1"_s},
                {400, D::products, u"stock.adjust"_s, u"p1"_s}},
            true, {{u"menu"_s, 550}}},
        {"tables events within 120 ms ride on the first timer",
            {{0, D::tables, u"table.update"_s, u"t1"_s}, {60, D::tables, u"table.update"_s, u"t2"_s},
                {119, D::tables, u"table.create"_s, u"t3"_s}, {130, D::tables, u"table.update"_s, u"t1"_s}},
            false, {{u"tables"_s, 120}, {u"tables"_s, 250}}},
        {"a calls event after an orders event brings the calls push forward",
            {{0, D::orders, u"order.update"_s, u"o1"_s}, {100, D::calls, u"call.create"_s, u"k1"_s}}, true,
            {{u"tables"_s, 120}, {u"calls"_s, 250}}},
        {"an orders event never pushes a pending calls push back",
            {{0, D::calls, u"call.create"_s, u"k1"_s}, {50, D::orders, u"order.update"_s, u"o1"_s}}, true,
            {{u"tables"_s, 170}, {u"calls"_s, 150}}},
        {"orders alone push the calls list after a second", {{0, D::orders, u"order.create"_s, u"o1"_s}},
            true, {{u"tables"_s, 120}, {u"calls"_s, 1000}}},
        {"without a caller phone there is no calls timer",
            {{0, D::orders, u"order.update"_s, u"o1"_s}, {100, D::calls, u"call.create"_s, u"k1"_s}}, false,
            {{u"tables"_s, 120}}},
        {"waiter changes go out at once", {{40, D::waiters, u"waiter.update"_s, u"w1"_s}}, true,
            {{u"waiter"_s, 40}}},
        {"other domains push nothing",
            {{0, D::sales, u"sale.create"_s, u"s1"_s}, {10, D::customers, u"customer.update"_s, u"c1"_s},
                {20, D::stock, u"stock.adjust"_s, u"p1"_s}},
            true, {}},
    };
    for (const Case& c : cases) {
        QList<Push> pushes = pushesFor(c.events, c.caller);
        // The cases list pushes by kind, not by time, so both sides are sorted. No two pushes of a
        // case share a time, which keeps the order definite.
        std::sort(pushes.begin(), pushes.end(), [](const Push& a, const Push& b) { return a.atMs < b.atMs; });
        QList<Push> expected = c.pushes;
        std::sort(
            expected.begin(), expected.end(), [](const Push& a, const Push& b) { return a.atMs < b.atMs; });
        EXPECT_EQ(pushes, expected) << c.label;
    }
}

TEST_F(LanServerTimersTest, OrdersEventsCollectTheirIdsForTheNextPush)
{
    test::ManualLanTimers timers(m_clock);
    LanServerOptions options;
    options.timers = timers.factory();
    test::RecordingLanServer& lan = startServer(std::move(options));
    // o1 comes twice but is held once, and the event without an id adds nothing to the set.
    lan.onDataChange({DataDomain::orders, u"order.create"_s, u"o1"_s});
    lan.onDataChange({DataDomain::orders, u"order.update"_s, u"o2"_s});
    lan.onDataChange({DataDomain::orders, u"order.update"_s, u"o1"_s});
    lan.onDataChange({DataDomain::orders, u"order.update"_s, std::nullopt});
    EXPECT_EQ(lan.waitingOrders(), QSet<QString>({u"o1"_s, u"o2"_s}));
    // A stop keeps them for the push after the next start.
    test::await(lan.stop());
    EXPECT_EQ(lan.waitingOrders(), QSet<QString>({u"o1"_s, u"o2"_s}));
    // The tables push was due after 120 ms; a full second without it shows that the stop also
    // ended the pending timer.
    timers.advance(1000);
    EXPECT_FALSE(lan.steps.contains(u"tables"_s));
}

} // namespace
} // namespace zavod
