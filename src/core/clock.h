#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavod {

// Source of the current time. Tests install a fake with `Clock::setCurrent`; everything that
// stamps rows reads the time through here so that ordering tests are deterministic.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds, for measuring intervals (key bursts, time-outs).
    virtual qint64 monotonicMs() const = 0;
    // Milliseconds since 1970 UTC of `now()`. The system clock answers without the time-zone
    // look-up that its local `now()` costs, for readers that stamp every datagram.
    virtual qint64 epochMs() const { return now().toMSecsSinceEpoch(); }

    static const Clock& current();
    // Installs `clock` (not owned) as the current clock; nullptr restores the system clock.
    static void setCurrent(const Clock* clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    qint64 epochMs() const override;
};

// UTC ISO-8601 text with exactly three fraction digits and "Z" (2026-01-31T09:05:00.123Z).
// Stored times are compared as text, so every writer goes through this one function.
QString dateParam(const QDateTime& time);
// `dateParam` of the current clock's time.
QString nowIso();
// Parses a stored time back; an invalid QDateTime when the text is not one.
QDateTime parseIso(const QString& text);
// The UTC time of a text, given as its UTF-8 bytes, in exactly the form `dateParam` writes; nothing
// for any other text, which `parseIso` may still read. For readers of many rows: no QString is
// made.
std::optional<QDateTime> parseStoredTime(QByteArrayView utf8);
// A new record id: a random version-4 UUID, 36 lower-case characters with hyphens.
QString newId();

} // namespace zavod
