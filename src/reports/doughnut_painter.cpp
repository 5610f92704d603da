/*
 * Draws each section as a filled piece of ring whose angle is its share of the summed amounts,
 * multiplied by the progress. A running start angle carries from one section to the next, so the
 * list order is the order round the ring. The painter's state is saved and restored around the
 * drawing, and left alone when the sum is zero or less.
 */
#include "reports/doughnut_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavod {

namespace {

constexpr double kGapPixels = 2;

} // namespace

DoughnutPainter::DoughnutPainter(QSizeF size, const ChartStyle& style)
    : m_size(size)
    , m_style(style)
{
}

void DoughnutPainter::paint(QPainter& painter, const QList<DoughnutSection>& sections, double progress) const
{
    qint64 total = 0;
    for (const DoughnutSection& section : sections) {
        total += section.amount;
    }
    if (total <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = progress;
    const QPointF centre = QRectF(QPointF(0, 0), m_size).center();
    const QRectF outer(centre.x() - kRadius, centre.y() - kRadius, 2 * kRadius, 2 * kRadius);
    const QRectF inner(centre.x() - kHoleRadius, centre.y() - kHoleRadius, 2 * kHoleRadius, 2 * kHoleRadius);
    const bool several = sections.size() > 1;
    // The gap as an angle at the middle of the ring.
    const double gapDegrees
        = several ? kGapPixels / ((kRadius + kHoleRadius) / 2) * 180 / std::numbers::pi : 0;
    double start = 90; // from twelve o'clock, clockwise
    QFont labelFont = m_style.font;
    labelFont.setPixelSize(10);
    labelFont.setWeight(QFont::Bold);
    painter.setFont(labelFont);
    for (const DoughnutSection& section : sections) {
        const double sweep = 360.0 * static_cast<double>(section.amount) / static_cast<double>(total) * t;
        // Two pixels at radius 39 are about 2.9 degrees, so a quarter section of 90 degrees is
        // drawn about 87.1 wide. One narrower than the gap gets no area instead of turning
        // backwards.
        const double drawn = std::max(0.0, sweep - gapDegrees);
        QPainterPath path;
        path.arcMoveTo(outer, start - gapDegrees / 2);
        // A negative sweep runs clockwise; the inner arc goes back the other way, and arcTo joins
        // the two with a straight edge.
        path.arcTo(outer, start - gapDegrees / 2, -drawn);
        path.arcTo(inner, start - gapDegrees / 2 - drawn, drawn);
        path.closeSubpath();
        painter.fillPath(path, section.color);
        if (!section.text.isEmpty() && t >= 1) {
            const double middle = (start - sweep / 2) * std::numbers::pi / 180;
            const double r = (kRadius + kHoleRadius) / 2;
            const QPointF at(centre.x() + r * std::cos(middle), centre.y() - r * std::sin(middle));
            painter.setPen(m_style.colors.onSeries);
            painter.drawText(QRectF(at.x() - 20, at.y() - 8, 40, 16), Qt::AlignCenter, section.text);
        }
        // Moves on by the full sweep rather than the drawn one, so that the gaps do not shift
        // later sections.
        start -= sweep;
    }
    painter.restore();
}

} // namespace zavod
