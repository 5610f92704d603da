/*
 * Shared geometry and drawing for charts. The plot area leaves margins for the value axis on the
 * left and the labels below, and one value-to-pixel mapping places whatever is drawn by value.
 * Each paint function saves the painter and restores it, so fonts and pens don't leak to the
 * caller.
 */
#include "reports/chart_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zavod::chart {

QFont axisFont(const QFont& font)
{
    QFont axis = font;
    axis.setPointSizeF(10.5);
    return axis;
}

QRectF plotArea(const QRectF& bounds, int axisWidth)
{
    // A few pixels under the axis band, so that tall scripts keep their descenders.
    return bounds.adjusted(axisWidth, 10, -12, -kBottomAxisHeight - 4);
}

// Pixel y grows downwards, so the value's share of the span is taken off the bottom. On a scale of
// 0 to 50 with the plot's bottom at 180 and height 150, 20 lands at 120. Values outside the scale
// land outside the plot; callers clamp them where that matters.
double yOf(double value, const ChartScale& scale, const QRectF& plot)
{
    const double span = scale.top - scale.bottom;
    // An empty span would divide by zero, so every value sits on the bottom line.
    if (span <= 0) {
        return plot.bottom();
    }
    return plot.bottom() - (value - scale.bottom) / span * plot.height();
}

double grown(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

// Replaces the alpha rather than multiplying it; the colour is a copy, so the caller's stays as it
// was.
QColor translucent(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

void paintValueAxis(QPainter& painter, const QRectF& plot, const ChartScale& scale, const ChartStyle& style)
{
    painter.save();
    painter.setFont(axisFont(style.font));
    // Figures read left to right on every page: "-25", never "25-".
    painter.setLayoutDirection(Qt::LeftToRight);
    const QFontMetricsF metrics(painter.font());
    for (const double tick : chartTicks(scale)) {
        const double y = yOf(tick, scale, plot);
        painter.setPen(QPen(style.colors.grid, 0.5));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(style.colors.axisText);
        // The label box starts at x 0, so the chart's left edge must be the painter's origin.
        const QRectF label(0, y - metrics.height() / 2, plot.left() - 4, metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, axisValueText(tick));
    }
    painter.restore();
}

// A maxWidth of zero or less leaves the text uncut.
void paintBottomLabel(QPainter& painter, const QRectF& plot, double x, const QString& text,
    const ChartStyle& style, double maxWidth)
{
    painter.save();
    painter.setFont(axisFont(style.font));
    painter.setPen(style.colors.axisText);
    const QFontMetricsF metrics(painter.font());
    // Long month names in a narrow chart are cut rather than run into their neighbours.
    const QString shown = maxWidth > 0 ? metrics.elidedText(text, Qt::ElideRight, maxWidth) : text;
    const double width = metrics.horizontalAdvance(shown) + 4;
    // Not cut to the box: a script drawn in a fallback font (Arabic month names) stands taller
    // than the axis font's own metrics.
    painter.drawText(QRectF(x - width / 2, plot.bottom() + 6, width, metrics.height()),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, shown);
    painter.restore();
}

void paintTooltip(QPainter& painter, const QPointF& anchor, const QString& text, const QRectF& bounds,
    const ChartStyle& style)
{
    painter.save();
    QFont font = style.font;
    font.setWeight(QFont::Medium);
    font.setPointSizeF(12);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QRectF textBox = metrics.boundingRect(
        QRectF(0, 0, kTooltipMaxWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    // The 32 and 16 are the padding of both sides together, and must match the 16 and 8 taken off
    // when the text is drawn.
    const double width = std::min<double>(textBox.width(), kTooltipMaxWidth) + 32;
    const double height = textBox.height() + 16;
    // Keeps the box within the chart's sides. The inner max stops the upper limit falling below
    // the lower one when the tooltip is wider than the chart, which std::clamp doesn't allow.
    double x
        = std::clamp(anchor.x() - width / 2, bounds.left(), std::max(bounds.left(), bounds.right() - width));
    double y = anchor.y() - height - 8;
    // Without room above, the box goes below the anchor: at y 30 with a height of 36 the top would
    // be -14, so it becomes 38.
    if (y < bounds.top()) {
        y = anchor.y() + 8;
    }
    const QRectF box(x, y, width, height);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, style.colors.tooltip);
    painter.setPen(style.colors.onTooltip);
    painter.drawText(
        box.adjusted(16, 8, -16, -8), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
    painter.restore();
}

} // namespace zavod::chart
