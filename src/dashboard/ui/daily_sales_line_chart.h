#pragma once

#include "dashboard/chart_model.h"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace zavod {

class LineChartPainter;

// The daily sales (primary colour, area filled) and profit (green) of the last 30 days as two
// lines over a shared value axis; hovering a day shows both values.
class DailySalesLineChart : public QWidget {
    Q_OBJECT
public:
    explicit DailySalesLineChart(QWidget* parent = nullptr);

    // Animates from the values shown to these over 150 ms.
    void setBuckets(const QList<SalesBucket>& buckets);
    const DailyChartModel& model() const { return m_model; }
    // The tooltip shown for the hovered day, empty when none is hovered.
    QString tooltipText() const;
    // Hovers the day at `position` (none: nothing), as the pointer does.
    void hoverPosition(std::optional<int> position);
    // The x of position i in the current plot.
    double xOf(int position) const;

    QSize minimumSizeHint() const override { return {200, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The painter for the current size, values and theme; where the pointer is comes from it too.
    LineChartPainter chartPainter() const;

    QList<SalesBucket> m_buckets;
    DailyChartModel m_model;
    DailyChartModel m_from;
    QVariantAnimation m_animation;
    std::optional<int> m_hovered;
};

} // namespace zavod
