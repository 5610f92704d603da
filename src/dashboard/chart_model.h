#pragma once

#include "reports/chart_scale.h"
#include "reports/sales_stats.h"

#include <QList>
#include <QString>

namespace zavod {

// "17/05" for the day key "2024-05-17"; a shorter key unchanged.
QString dashboardDayLabel(const QString& dayKey);
// The abbreviated month name, in the interface language, of the month key "2024-05"; a key
// that is not a month unchanged.
QString dashboardMonthLabel(const QString& monthKey);

// Minor units as a chart value in major units, with `decimals` currency decimals.
double chartValueOf(qint64 minorUnits, int decimals);
// A chart value back to the nearest minor units, past the binary rounding of the division.
qint64 chartValueToMinor(double value, int decimals);
// "#,##0" with ASCII digits.
QString formatCount(qint64 count);

// Every k-th position of n that the daily chart's bottom axis labels, k = max(1, ceil(n ÷ 6)).
QList<int> dailyLabelPositions(int count);

// One line of the daily chart's tooltip.
enum class DailySeries { sales, profit };
struct DailyTouch {
    DailySeries series = DailySeries::sales;
    int position = 0;
    double value = 0; // major units, as drawn
};
// The daily chart's tooltip for the touched points, in their order: the first line starts with
// the day label of the first point's position and a line break; each line is the series name,
// ": " and the money of the point's value.
QString dailyTooltipText(const QList<SalesBucket>& buckets, const QList<DailyTouch>& touched, int decimals);
// The monthly chart's tooltip for bucket `index`: the month, the revenue and the invoices.
QString monthlyTooltipText(const SalesBucket& bucket);

// The daily chart's values (major units): sales and profit per day, and the axis for both.
struct DailyChartModel {
    QList<double> sales;
    QList<double> profit;
    ChartScale scale;
    QList<int> labelPositions;
};
DailyChartModel dailyChartModel(const QList<SalesBucket>& buckets, int decimals);
// The monthly chart's bar heights (major units) and its axis, which always starts at 0.
struct MonthlyChartModel {
    QList<double> bars;
    ChartScale scale;
};
MonthlyChartModel monthlyChartModel(const QList<SalesBucket>& buckets, int decimals);

} // namespace zavod
