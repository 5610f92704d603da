#include "core/clock.h"
#include "support/test_environment.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(NewId, IsLowerCaseVersion4UuidAndUnique)
{
    static const QRegularExpression pattern(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = newId();
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(pattern.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(DateParam, WritesUtcWithThreeFractionDigits)
{
    struct Case {
        QDateTime time;
        const char* expected;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 1, 31), QTime(9, 5, 0, 123), Qt::UTC), "2026-01-31T09:05:00.123Z"},
        {QDateTime(QDate(2026, 1, 31), QTime(9, 5), Qt::UTC), "2026-01-31T09:05:00.000Z"},
        // Local times are converted: 23:30 in UTC+3 is 20:30 UTC on the same day.
        {QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::OffsetFromUTC, 3 * 3600),
            "2026-07-01T20:30:00.000Z"},
        {QDateTime(QDate(2026, 7, 1), QTime(1, 0, 0, 7), Qt::OffsetFromUTC, 3 * 3600),
            "2026-06-30T22:00:00.007Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateParam(c.time).toStdString(), c.expected);
    }
}

TEST(NowIso, MatchesPatternAndOrdersAcrossAMillisecond)
{
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"_s);
    const QString first = nowIso();
    QThread::msleep(2);
    const QString second = nowIso();
    EXPECT_TRUE(pattern.match(first).hasMatch()) << first.toStdString();
    EXPECT_LT(first, second);
}

TEST(NowIso, FollowsTheInstalledClock)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    EXPECT_EQ(nowIso(), u"2026-12-31T23:59:59.999Z"_s);
    clock->advanceMs(1);
    EXPECT_EQ(nowIso(), u"2027-01-01T00:00:00.000Z"_s);
    EXPECT_EQ(parseIso(nowIso()), clock->now());
}

} // namespace
} // namespace zavod
