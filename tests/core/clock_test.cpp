/*
 * Pins down the text forms of ids and times and the clock behind them. A time goes out through
 * dateParam as UTC text with milliseconds and comes back through parseIso, which must agree with
 * Qt's own reader, or through parseStoredTime, which takes that one form from UTF-8 bytes and
 * gives nothing for other text. nowIso and Clock::current() follow whichever clock is installed,
 * so a ScopedFakeClock makes their results exact.
 */
#include "core/clock.h"
#include "support/test_environment.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(NewId, IsLowerCaseVersion4UuidAndUnique)
{
    // The fixed 4 is the UUID version and [89ab] its variant bits; capital letters or braces would
    // fail the match.
    static const QRegularExpression pattern(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = newId();
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(pattern.match(id).hasMatch()) << id.toStdString();
        // The set drops duplicates, so a single repeated id leaves fewer than 2000 entries.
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
    // The last row crosses a month: 01:00 on 1 July at UTC+3 is 22:00 on 30 June in UTC, and its 7
    // ms are padded to 007.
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

TEST(DateParam, EveryYearThatHasFourDigitsIsWrittenAsQtWritesIt)
{
    // Years 1 and 9999 are the ends of the four-digit range; 10000, -5 and the invalid time lie
    // outside it and must still give what Qt gives. The UTC-5 row moves from 23:00 on 29 February
    // to 04:00 on 1 March.
    const QDateTime times[] = {
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(-5, 6, 1), QTime(12, 0), Qt::UTC),
        QDateTime(QDate(2024, 2, 29), QTime(23, 0), Qt::OffsetFromUTC, -5 * 3600),
        QDateTime(),
    };
    for (const QDateTime& time : times) {
        EXPECT_EQ(dateParam(time), time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s))
            << time.toString().toStdString();
    }
}

// Stored times take a quicker road than Qt's ISO reader; every text must still read as Qt reads it.
TEST(ParseIso, ReadsEveryTextAsQtsIsoReaderDoes)
{
    // The reference reading: the format with milliseconds first, then plain ISO for texts which
    // that one refuses.
    const auto qtReading = [](const QString& text) {
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        return parsed.isValid() ? parsed : QDateTime::fromString(text, Qt::ISODate);
    };
    // Several of the bad texts have 24 characters, as the written form has, so a check of the
    // length alone would let them through.
    const QString texts[] = {
        u"2026-01-31T09:05:00.123Z"_s,
        u"2024-02-29T23:59:59.999Z"_s,
        u"0001-01-01T00:00:00.000Z"_s,
        u"2026-12-31T24:00:00.000Z"_s, // Qt's next midnight
        u"2026-02-30T10:00:00.000Z"_s,
        u"2026-13-01T10:00:00.000Z"_s,
        u"2026-01-31T09:60:00.000Z"_s,
        u"2026-01-31T09:05:00.123+03:00"_s,
        u"2026-01-31T09:05:00Z"_s,
        u"2026-01-31T09:05:00.123"_s,
        u"2026-01-31 09:05:00.123Z"_s,
        u"2026-01-31T09:05:00.12XZ"_s,
        u"\u0662\u0660\u0662\u0666-01-31T09:05:00.123Z"_s,
        u"not a time at all, 24 ch"_s,
        QString(),
    };
    for (const QString& text : texts) {
        const QDateTime ours = parseIso(text);
        const QDateTime qt = qtReading(text);
        EXPECT_EQ(ours.isValid(), qt.isValid()) << text.toStdString();
        if (qt.isValid()) {
            EXPECT_EQ(ours, qt) << text.toStdString();
            // QDateTime compares instants, so two equal times may still differ in their time spec;
            // it needs a check of its own.
            EXPECT_EQ(ours.timeSpec(), qt.timeSpec()) << text.toStdString();
            EXPECT_EQ(ours.toUTC().toString(Qt::ISODateWithMs), qt.toUTC().toString(Qt::ISODateWithMs))
                << text.toStdString();
        }
    }
}

// Row readers take the written form straight from SQLite's UTF-8 bytes and hand every other text
// to parseIso: each written time must come back as it was, and nothing else may be read here.
TEST(ParseStoredTime, ReadsTheWrittenFormFromUtf8AndLeavesEveryOtherTextToParseIso)
{
    // The Berlin row lies just after the spring change, when 03:30 local time is 01:30 UTC.
    const QDateTime written[] = {
        QDateTime(QDate(2026, 1, 31), QTime(9, 5, 0, 123), Qt::UTC),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2026, 3, 29), QTime(3, 30), QTimeZone("Europe/Berlin")),
    };
    for (const QDateTime& time : written) {
        // An empty optional means "not the written form", which tells the caller to try parseIso
        // instead.
        const std::optional<QDateTime> read = parseStoredTime(dateParam(time).toUtf8());
        ASSERT_TRUE(read.has_value()) << dateParam(time).toStdString();
        EXPECT_EQ(*read, time) << dateParam(time).toStdString();
        EXPECT_EQ(read->timeSpec(), Qt::UTC);
        EXPECT_EQ(*read, parseIso(dateParam(time)).toUTC());
    }
    // Hour 24 is here although Qt reads it as the next midnight: parseStoredTime must decline it
    // and leave that reading to parseIso. The row ending in "Zx" is one byte too long, and "-026"
    // puts a sign where a digit belongs.
    const QByteArray others[] = {
        "2026-12-31T24:00:00.000Z",
        "2026-02-30T10:00:00.000Z",
        "2026-13-01T10:00:00.000Z",
        "2026-01-31T09:60:00.000Z",
        "2026-01-31T09:05:00.123+03:00",
        "2026-01-31T09:05:00Z",
        "2026-01-31T09:05:00.123",
        "2026-01-31T09:05:00.123Zx",
        "2026-01-31 09:05:00.123Z",
        "2026-01-31T09:05:00.12XZ",
        "-026-01-31T09:05:00.123Z",
        "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa6-01-31T09:05:00.123Z",
        "\xd9\xa2\xd9\xa2-01-31T09:05:00.123Z", // 24 bytes, the year not in ASCII digits
        "not a time at all, 24 ch",
        "",
    };
    for (const QByteArray& text : others) {
        EXPECT_FALSE(parseStoredTime(text).has_value()) << text.toStdString();
    }
}

TEST(NowIso, MatchesPatternAndOrdersAcrossAMillisecond)
{
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"_s);
    const QString first = nowIso();
    // Two milliseconds are enough to change the last digits. Since each field has a fixed width,
    // the order of the texts is the order of the times, which the comparison below relies on.
    QThread::msleep(2);
    const QString second = nowIso();
    EXPECT_TRUE(pattern.match(first).hasMatch()) << first.toStdString();
    EXPECT_LT(first, second);
}

TEST(NowIso, FollowsTheInstalledClock)
{
    // One millisecond before the new year, so the step below carries through every field up to the
    // year.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    EXPECT_EQ(nowIso(), u"2026-12-31T23:59:59.999Z"_s);
    clock->advanceMs(1);
    EXPECT_EQ(nowIso(), u"2027-01-01T00:00:00.000Z"_s);
    EXPECT_EQ(parseIso(nowIso()), clock->now());
}

TEST(EpochMs, IsTheInstantOfNowForTheSystemAndAnInstalledClock)
{
    // The readings are bracketed by the system time taken before and after, so no exact value is
    // needed. Their order matters: each one may only be equal to or later than the one before.
    const qint64 before = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
    const qint64 epoch = Clock::current().epochMs();
    const qint64 local = Clock::current().now().toMSecsSinceEpoch();
    const qint64 after = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
    EXPECT_LE(before, epoch);
    EXPECT_LE(epoch, local);
    EXPECT_LE(local, after);

    // A clock set in another zone still gives the instant.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 7, 1), QTime(23, 30), Qt::OffsetFromUTC, 3 * 3600));
    // 23:30 at UTC+3 written as its UTC instant, 20:30.
    const qint64 instant = QDateTime(QDate(2026, 7, 1), QTime(20, 30), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(Clock::current().epochMs(), instant);
    clock->advanceMs(1500);
    EXPECT_EQ(Clock::current().epochMs(), instant + 1500);
}

} // namespace
} // namespace zavod
