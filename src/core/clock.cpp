#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <QUuid>

#include <cstdio>
#include <optional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const Clock* g_clock = nullptr;

const SystemClock& systemClock()
{
    static const SystemClock clock;
    return clock;
}

// Nearly every stored time is in the one form `dateParam` writes, and a record read parses several
// per row. Qt's general ISO parser and pattern formatter cost about ten times what this form needs,
// so it is read and written by hand; anything else goes to Qt.
constexpr qsizetype kStoredFormLength = 24; // 2026-01-31T09:05:00.123Z

// The form is ASCII, so it is read the same from UTF-16 and from UTF-8: any other character or
// byte fails it either way.
char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t unitAt(QByteArrayView text, qsizetype i)
{
    return static_cast<unsigned char>(text[i]);
}

template <typename Text> int digitsAt(Text text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = unitAt(text, i);
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

template <typename Text> std::optional<QDateTime> parseStoredForm(Text text)
{
    const auto at = [&text](qsizetype i) { return unitAt(text, i); };
    if (text.size() != kStoredFormLength || at(4) != u'-' || at(7) != u'-' || at(10) != u'T' || at(13) != u':'
        || at(16) != u':' || at(19) != u'.' || at(23) != u'Z') {
        return std::nullopt;
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    const int millisecond = digitsAt(text, 20, 3);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || millisecond < 0) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    // Qt reads some texts this form rejects (24:00 as the next midnight, say): those go to Qt.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

const Clock& Clock::current()
{
    return g_clock ? *g_clock : systemClock();
}

void Clock::setCurrent(const Clock* clock)
{
    g_clock = clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::epochMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

QString dateParam(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    if (!utc.isValid() || date.year() < 1 || date.year() > 9999) {
        return utc.toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s);
    }
    const QTime clock = utc.time();
    char text[kStoredFormLength + 1];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(), date.month(),
        date.day(), clock.hour(), clock.minute(), clock.second(), clock.msec());
    return QString::fromLatin1(text, kStoredFormLength);
}

QString nowIso()
{
    // Through epoch time: the local `now()` costs a time-zone look-up (a stat of /etc/localtime)
    // and its conversion back to UTC another, on every row stamped and every phone request.
    return dateParam(QDateTime::fromMSecsSinceEpoch(Clock::current().epochMs(), Qt::UTC));
}

std::optional<QDateTime> parseStoredTime(QByteArrayView utf8)
{
    return parseStoredForm(utf8);
}

QDateTime parseIso(const QString& text)
{
    if (std::optional<QDateTime> stored = parseStoredForm(QStringView(text))) {
        return *stored;
    }
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(text, Qt::ISODate);
    }
    return parsed;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace zavod
