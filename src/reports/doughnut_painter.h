#pragma once

#include "reports/chart_painting.h"

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;

namespace zavod {

// One section of a doughnut: its share is its amount over the sum of all sections.
struct DoughnutSection {
    qint64 amount = 0;
    QColor color;
    QString text; // written inside the section once it has grown in full; may be empty
};

// A ring of sections from twelve o'clock clockwise, 2 pixels apart, centred in a chart of `size`
// on any paint device; nothing at all when the sections add up to nothing.
class DoughnutPainter {
public:
    static constexpr double kRadius = 48;
    static constexpr double kHoleRadius = 30;

    DoughnutPainter(QSizeF size, const ChartStyle& style);

    // Paints `sections` grown `progress` (0..1) of the way round, with the painter's origin at the
    // chart's top left.
    void paint(QPainter& painter, const QList<DoughnutSection>& sections, double progress = 1) const;

private:
    QSizeF m_size;
    ChartStyle m_style;
};

} // namespace zavod
