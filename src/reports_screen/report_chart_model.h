#pragma once

#include "reports/chart_scale.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace zavod {

// The display text of a bucket key: an hour "09" reads "09:00", a month "2025-03" reads "03/25",
// a day "2025-03-07" reads "07/03"; any other key is shown as it is.
QString periodLabel(const QString& key);

// The colour of the item at `position` of a ranked list: the theme's primary colour at every
// tenth position from 0, a fixed palette between.
QColor positionColor(int position, const QColor& primary);

// Every k-th position of `count` carries a label, k = max(1, ceil(count ÷ perAxis)).
int chartLabelStep(int count, int perAxis);
// The labelled positions 0, k, 2k, … below `count`.
QList<int> chartLabelPositions(int count, int perAxis);

// One money series of a report line chart: minor units, one per bucket key.
struct ReportChartSeries {
    QString label;
    QColor color;
    QList<qint64> values;
};

// What a report line chart draws: one row of points per series in major units (a series shorter
// than the keys goes on at 0), the value axis over all points and 0, and the bottom labels.
struct ReportLineChartModel {
    static constexpr int kLabelsPerAxis = 6;

    bool empty = true; // no keys, or every value of every series is 0
    QList<QList<double>> points;
    ChartScale scale;
    QList<int> labelPositions;
    QStringList labels; // `periodLabel` of the key at each labelled position
};
ReportLineChartModel reportLineChartModel(
    const QStringList& keys, const QList<ReportChartSeries>& series, int decimals);
// The tooltip lines at `position`: the period, a line break and the first series' money, then
// one line per further series.
QString reportLineTooltip(const QStringList& keys, const QList<ReportChartSeries>& series,
    const ReportLineChartModel& model, int position, int decimals);

// What a report bar chart draws: one bar per key in major units, an axis from 0, the bar width
// and the bottom labels.
struct ReportBarChartModel {
    static constexpr int kLabelsPerAxis = 8;

    bool empty = true; // no keys, or every value is 0
    QList<double> bars;
    ChartScale scale;
    double barWidth = 0;
    QList<int> labelPositions;
    QStringList labels;
};
// max(4, 22 − 0.4 × count) pixels.
double reportBarWidth(qsizetype count);
ReportBarChartModel reportBarChartModel(const QStringList& keys, const QList<qint64>& values, int decimals);
// The period, a line break and the money of bar `index`.
QString reportBarTooltip(const QStringList& keys, const ReportBarChartModel& model, int index, int decimals);

// One amount of a ranked list with proportional bars.
struct CategoryShareItem {
    QColor color;
    QString label;
    qint64 amount = 0;
};
// A shown row: the item and its bar's length, 0..1 of the largest shown amount (at least 1).
struct CategoryShareRow {
    CategoryShareItem item;
    double fraction = 0;
};
// The first `kShown` items with their bars; none when there are no items or every amount is 0.
inline constexpr int kCategoryShareShown = 8;
QList<CategoryShareRow> categoryShareRows(const QList<CategoryShareItem>& items);

} // namespace zavod
