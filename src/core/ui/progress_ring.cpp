/*
 * Draws a turning arc whose position is computed from a clock instead of being advanced frame by
 * frame. The timer merely asks for repaints while the widget is shown, so a late or dropped frame
 * does not slow the turning.
 */
#include "core/ui/progress_ring.h"

#include "core/ui/theme.h"

#include <QElapsedTimer>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace zavod {

namespace {
constexpr int kFrameMs = 16;
constexpr qreal kTurnMs = 1400.0;
} // namespace

ProgressRing::ProgressRing(int diameter, qreal stroke, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_stroke(stroke)
{
    setFixedSize(diameter, diameter);
    // Clicks pass through to whatever lies beneath the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ProgressRing::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

// One clock for the whole program, started at the first call and not reset afterwards.
qint64 ProgressRing::animationClockMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void ProgressRing::paintRing(
    QPainter& painter, const QRectF& rect, qreal stroke, const QColor& color, qint64 elapsedMs)
{
    // The fraction of the current turn, from 0 up to but not including 1: at 1750 ms it is 350 /
    // 1400 = 0.25, a rotation of 90 degrees.
    const qreal phase = std::fmod(qreal(elapsedMs), kTurnMs) / kTurnMs;
    const qreal rotation = phase * 360.0;
    // The arc grows and shrinks twice a turn so the ring reads as busy, not as a static mark.
    const qreal sweep = 40.0 + 230.0 * std::abs(std::sin(phase * std::numbers::pi));
    // The pen is centred on the arc's line, so half the stroke is taken off each side to keep it
    // inside the rectangle.
    const QRectF ring = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree, counter-clockwise; the negative start makes the
    // ring turn clockwise, with 90 degrees becoming -1440.
    painter.drawArc(ring, int(-rotation * 16), int(sweep * 16));
    painter.restore();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = m_color.value_or(activeTheme().scheme.primary);
    const QRectF square(
        QPointF((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0), QSizeF(m_diameter, m_diameter));
    paintRing(painter, square, m_stroke, color, animationClockMs());
}

void ProgressRing::showEvent(QShowEvent* event)
{
    m_frames.start();
    QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent* event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}

} // namespace zavod
