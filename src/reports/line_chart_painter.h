#pragma once

#include "reports/chart_painting.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace zavod {

// A bottom-axis label under position `position`.
struct ChartLabel {
    int position = 0;
    QString text;
};

// One line of a line chart: a value per position (0 past the end of `values`), in its own
// colour and width, with the area down to zero tinted when `fillOpacity` is above 0.
struct ChartLine {
    QList<double> values;
    // The values the line grows from (0 where missing).
    QList<double> valuesFrom;
    QColor color;
    double width = 2;
    double fillOpacity = 0;
};

// Lines over one value axis; a hovered position gets a guide line, a dot on each line and a
// tooltip.
struct LineChartSeries {
    QList<ChartLine> lines;
    // How far the lines have grown from their `valuesFrom`, 0..1.
    double progress = 1;
    QList<ChartLabel> labels;
    std::optional<int> hovered;
    QString hoverText;
};

// A line chart of `count` positions in a chart of `size` on any paint device: the positions
// spread evenly from the left to the right edge of the plot. Views ask it where their points are,
// so that the pointer finds what was drawn.
class LineChartPainter {
public:
    LineChartPainter(QSizeF size, const ChartScale& scale, qsizetype count, const ChartStyle& style);

    QRectF bounds() const { return m_bounds; }
    QRectF plot() const { return m_plot; }
    // The x of position i; the left edge of the plot when there are fewer than two positions.
    double xOf(int position) const;
    double yOf(double value) const;
    // The position nearest to `point` across, none when there are no positions or `point` is more
    // than 8 pixels outside the plot.
    std::optional<int> positionAt(const QPointF& point) const;

    // Paints `series` with the painter's origin at the chart's top left.
    void paint(QPainter& painter, const LineChartSeries& series) const;

private:
    ChartStyle m_style;
    QRectF m_bounds;
    QRectF m_plot;
    ChartScale m_scale;
    qsizetype m_count = 0;
};

} // namespace zavod
