/*
 * Checks what the café screens show: the open-time text, an order status's label, colour and
 * openness, a table status's icon, and the periodic rebuild of a view that shows elapsed time. The
 * first tests run through tables of inputs and expected results. The rebuild tests put a fake
 * clock under the code so that elapsed times are exact, and one of them also fires the timer by
 * hand.
 */
#include "cafe/order_rules.h"
#include "cafe/order_status_display.h"
#include "cafe/periodic_rebuild.h"
#include "core/translations.h"
#include "support/manual_rebuild_timer.h"
#include "support/test_environment.h"

#include <QList>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class CafeDisplayTest : public test::TempHomeTest {
protected:
    // The expected texts are English literals, so the language is fixed before each test.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }
};

TEST_F(CafeDisplayTest, OpenDurationsReadAsMinutesUnderAnHourAndHoursWithTwoDigitMinutesAfter)
{
    struct Case {
        std::chrono::milliseconds span;
        QString key;
        TrParams params;
        QString english;
    };
    // Durations are cut to whole minutes, not rounded: 59 min 59 s still reads 59 min. Hours start
    // at exactly 60 minutes, with minutes padded to two digits, and run on past a day, as in 26 h
    // 41 min.
    const Case cases[] = {
        {59min, u"cafe.duration.minutes"_s, {{u"m"_s, u"59"_s}}, u"59 min"_s},
        {59min + 59s, u"cafe.duration.minutes"_s, {{u"m"_s, u"59"_s}}, u"59 min"_s},
        {60min, u"cafe.duration.hours"_s, {{u"h"_s, u"1"_s}, {u"m"_s, u"00"_s}}, u"1 h 00 min"_s},
        {65min, u"cafe.duration.hours"_s, {{u"h"_s, u"1"_s}, {u"m"_s, u"05"_s}}, u"1 h 05 min"_s},
        {2h, u"cafe.duration.hours"_s, {{u"h"_s, u"2"_s}, {u"m"_s, u"00"_s}}, u"2 h 00 min"_s},
        {26h + 41min, u"cafe.duration.hours"_s, {{u"h"_s, u"26"_s}, {u"m"_s, u"41"_s}}, u"26 h 41 min"_s},
        {0ms, u"cafe.duration.minutes"_s, {{u"m"_s, u"0"_s}}, u"0 min"_s},
        // Another device's clock ahead of ours: never a negative time.
        {-3min, u"cafe.duration.minutes"_s, {{u"m"_s, u"0"_s}}, u"0 min"_s},
        {-2h, u"cafe.duration.minutes"_s, {{u"m"_s, u"0"_s}}, u"0 min"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatOpenDuration(c.span), trKey(c.key, c.params)) << c.span.count();
        EXPECT_EQ(formatOpenDuration(c.span), c.english) << c.span.count();
    }
}

TEST_F(CafeDisplayTest, OrderStatusesHaveTheirLabelsColoursAndOpenness)
{
    struct Case {
        QString status;
        QString colour;
        bool open;
        QString label;
    };
    // Only the exact lower-case names are recognised: an empty status and OPEN both get the colour
    // of paid, count as not open, and still have the status appended to the label key.
    const Case cases[] = {
        {u"closed"_s, u"#607d8b"_s, false, u"cafe.orderStatus.closed"_s},
        {u"cancelled"_s, u"#9e9e9e"_s, false, u"cafe.orderStatus.cancelled"_s},
        {u"open"_s, u"#e65100"_s, true, u"cafe.orderStatus.open"_s},
        {u"bill_requested"_s, u"#7b1fa2"_s, true, u"cafe.orderStatus.bill_requested"_s},
        {u"billed"_s, u"#1565c0"_s, true, u"cafe.orderStatus.billed"_s},
        {u"paid"_s, u"#2e7d32"_s, false, u"cafe.orderStatus.paid"_s},
        {u""_s, u"#2e7d32"_s, false, u"cafe.orderStatus."_s},
        {u"OPEN"_s, u"#2e7d32"_s, false, u"cafe.orderStatus.OPEN"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderStatusColor(c.status).name(), c.colour) << c.status.toStdString();
        EXPECT_EQ(isOrderOpenStatus(c.status), c.open) << c.status.toStdString();
        EXPECT_EQ(orderStatusLabel(c.status), trKey(c.label)) << c.status.toStdString();
    }
    // The loop compares one key lookup with another, so this line checks a label against real
    // text.
    EXPECT_EQ(orderStatusLabel(u"bill_requested"_s), u"Bill requested"_s);
}

TEST_F(CafeDisplayTest, EachTableStatusHasItsOwnIcon)
{
    const std::pair<TableStatus, IconGlyph> cases[] = {
        {TableStatus::occupied, IconGlyph::serviceBell},
        {TableStatus::billRequested, IconGlyph::receipt},
        {TableStatus::waitingBill, IconGlyph::wallet},
        {TableStatus::available, IconGlyph::check},
    };
    for (const auto& [status, glyph] : cases) {
        EXPECT_EQ(tableStatusGlyph(status), glyph) << tableStatusName(status).toStdString();
    }
}

using test::ManualRebuildTimer;

TEST_F(CafeDisplayTest, PeriodicRebuildBuildsWhenShownThenEveryThirtySecondsAndStopsOnceTheViewIsGone)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
    const QDateTime opened = QDateTime(QDate(2026, 3, 14), QTime(11, 58, 30), Qt::UTC);
    ManualRebuildTimer timer;
    auto view = std::make_unique<QObject>();
    QList<std::chrono::milliseconds> built;
    // A QPointer turns null when its object is destroyed, which lets the test see that the rebuild
    // went with its view.
    QPointer<PeriodicRebuild> rebuild = new PeriodicRebuild(
        view.get(), opened, [&built](std::chrono::milliseconds elapsed) { built.append(elapsed); }, &timer);

    // Nothing happens before the view is shown, not even a tick.
    timer.fire();
    EXPECT_TRUE(built.isEmpty());
    EXPECT_FALSE(rebuild->isRunning());

    rebuild->shown();
    // The second call must change nothing: one build and one timer start are expected after both.
    rebuild->shown();
    ASSERT_EQ(built, QList<std::chrono::milliseconds>{90s});
    ASSERT_EQ(timer.periods, QList<std::chrono::milliseconds>{30s});
    EXPECT_TRUE(rebuild->isRunning());

    // The clock and the timer are separate, so the time is moved on before each tick: 90 s since
    // opening becomes 120 s, then 150 s.
    clock->advanceMs(30'000);
    timer.fire();
    clock->advanceMs(30'000);
    timer.fire();
    // The outer parentheses keep the commas in the braces from being read as extra macro
    // arguments.
    EXPECT_EQ(built, (QList<std::chrono::milliseconds>{90s, 120s, 150s}));

    // Gone with its view: the timer is stopped and a late tick builds nothing.
    view.reset();
    EXPECT_TRUE(rebuild.isNull());
    EXPECT_FALSE(timer.isActive());
    timer.fire();
    EXPECT_EQ(built.size(), 3);
}

TEST_F(CafeDisplayTest, PeriodicRebuildNeverHandsANegativeTimeAndRunsOnItsOwnTimer)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
    QObject view;
    QList<std::chrono::milliseconds> built;
    // The opening time lies 120 s ahead of the clock, so the raw difference is negative and must
    // arrive as 0 ms. No timer is passed, so the running check covers the object's own one.
    auto* rebuild = new PeriodicRebuild(&view, clock->now().addSecs(120),
        [&built](std::chrono::milliseconds elapsed) { built.append(elapsed); });
    rebuild->shown();
    EXPECT_EQ(built, QList<std::chrono::milliseconds>{0ms});
    EXPECT_TRUE(rebuild->isRunning());
}

} // namespace
} // namespace zavod
