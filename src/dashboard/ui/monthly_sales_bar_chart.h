#pragma once

#include "dashboard/chart_model.h"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace zavod {

class BarChartPainter;

// The net sales of the last 12 months as bars on an axis from 0; hovering a bar shows the month,
// its sales and its invoices.
class MonthlySalesBarChart : public QWidget {
    Q_OBJECT
public:
    explicit MonthlySalesBarChart(QWidget* parent = nullptr);

    // Animates from the bars shown to these over 150 ms.
    void setBuckets(const QList<SalesBucket>& buckets);
    const MonthlyChartModel& model() const { return m_model; }
    QString tooltipText() const;
    void hoverBar(std::optional<int> index);
    // The centre x of bar i in the current plot.
    double xOf(int index) const;

    QSize minimumSizeHint() const override { return {200, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The painter for the current size, bars and theme; which bar the pointer is over comes from
    // it too.
    BarChartPainter chartPainter() const;

    QList<SalesBucket> m_buckets;
    MonthlyChartModel m_model;
    QList<double> m_fromBars;
    QVariantAnimation m_animation;
    std::optional<int> m_hovered;
};

} // namespace zavod
