#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimeZone>
#include <QUuid>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const Clock* g_clock = nullptr;

const SystemClock& systemClock()
{
    static const SystemClock clock;
    return clock;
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
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s);
}

QString nowIso()
{
    return dateParam(Clock::current().now());
}

QDateTime parseIso(const QString& text)
{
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
