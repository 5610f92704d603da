/*
 * Turns sales buckets into what the dashboard's two charts draw: values, axis scales, axis labels
 * and tooltips. Money arrives in integer minor units, is divided into doubles for drawing, and is
 * converted back to minor units when a daily tooltip has to print a drawn value. The functions
 * keep no state, so the caller must use the same number of decimals in both directions.
 */
#include "dashboard/chart_model.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

double powerOfTen(int exponent)
{
    return std::pow(10.0, exponent);
}

} // namespace

QString dashboardDayLabel(const QString& dayKey)
{
    // The length check keeps both slices inside the string. The day sits at offset 8 and the month
    // at offset 5.
    if (dayKey.size() < 10) {
        return dayKey;
    }
    return dayKey.mid(8, 2) + u'/' + dayKey.mid(5, 2);
}

QString dashboardMonthLabel(const QString& monthKey)
{
    if (monthKey.size() < 7) {
        return monthKey;
    }
    bool yearOk = false;
    bool monthOk = false;
    const int year = monthKey.left(4).toInt(&yearOk);
    const int month = monthKey.mid(5, 2).toInt(&monthOk);
    // A key such as "2024-13" parses as numbers but names no month, so it is returned as it came
    // instead of becoming an invalid date.
    if (!yearOk || !monthOk || month < 1 || month > 12) {
        return monthKey;
    }
    return localizedDateFormat(u"MMM"_s, QDate(year, month, 1));
}

double chartValueOf(qint64 minorUnits, int decimals)
{
    return static_cast<double>(minorUnits) / powerOfTen(decimals);
}

qint64 chartValueToMinor(double value, int decimals)
{
    const double v = value * powerOfTen(decimals);
    // A nudge in the value's direction, so that 1234.56 × 100 = 123455.99999999999 still gives
    // 123456 and halves stay halves.
    const double nudge = std::max(std::abs(v) * 4e-13, 1e-9);
    // Infinity and NaN have no integer value, so they become 0 before the rounding.
    if (!std::isfinite(v)) {
        return 0;
    }
    // For 123455.99999999999 the nudge is about 4.9e-8, enough to pass 123456. The relative part
    // takes over above 2500 minor units, where the fixed 1e-9 is the smaller of the two; it grows
    // with the value as the spacing of doubles does. Negative values are pushed away from zero as
    // well.
    return roundMinorUnits(v + (v < 0 ? -nudge : nudge));
}

QString formatCount(qint64 count)
{
    return formatInteger(count);
}

QList<int> dailyLabelPositions(int count)
{
    // Adding 5 before the integer division rounds up. For 30 days k is 5, giving 0, 5, 10, 15, 20
    // and 25; for 7 days k is 2, giving 0, 2, 4 and 6. A count of 0 gives an empty list.
    const int k = std::max(1, (count + 5) / 6);
    QList<int> positions;
    for (int i = 0; i < count; i += k) {
        positions.append(i);
    }
    return positions;
}

QString dailyTooltipText(const QList<SalesBucket>& buckets, const QList<DailyTouch>& touched, int decimals)
{
    QStringList lines;
    for (const DailyTouch& touch : touched) {
        const QString name = trKey(touch.series == DailySeries::sales ? u"dashboard.daily.legendSales"_s
                                                                      : u"dashboard.daily.legendProfit"_s);
        QString line = name + u": "_s + formatMoney(chartValueToMinor(touch.value, decimals));
        if (lines.isEmpty()) {
            // A position outside the buckets gives an empty day label, but the line break stays
            // and the money line is still shown.
            const bool inside = touch.position >= 0 && touch.position < buckets.size();
            line = (inside ? dashboardDayLabel(buckets.at(touch.position).key) : QString()) + u'\n' + line;
        }
        lines << line;
    }
    return lines.join(u'\n');
}

QString monthlyTooltipText(const SalesBucket& bucket)
{
    return dashboardMonthLabel(bucket.key) + u'\n' + formatMoney(bucket.revenue) + u'\n'
        + trPlural(u"dashboard.monthly.tooltipInvoices"_s, bucket.invoiceCount, {},
            formatCount(bucket.invoiceCount));
}

DailyChartModel dailyChartModel(const QList<SalesBucket>& buckets, int decimals)
{
    DailyChartModel model;
    // Both limits start at 0, so the range given to the axis includes zero even when every value
    // is positive. A day with a loss pulls the lower limit below it.
    double low = 0;
    double high = 0;
    for (const SalesBucket& bucket : buckets) {
        const double sales = chartValueOf(bucket.revenue, decimals);
        const double profit = chartValueOf(bucket.profit, decimals);
        model.sales.append(sales);
        model.profit.append(profit);
        low = std::min({low, sales, profit});
        high = std::max({high, sales, profit});
    }
    model.scale = ChartScale::of(low, high);
    model.labelPositions = dailyLabelPositions(static_cast<int>(buckets.size()));
    return model;
}

MonthlyChartModel monthlyChartModel(const QList<SalesBucket>& buckets, int decimals)
{
    MonthlyChartModel model;
    double high = 0;
    for (const SalesBucket& bucket : buckets) {
        const double bar = chartValueOf(bucket.revenue, decimals);
        model.bars.append(bar);
        high = std::max(high, bar);
    }
    model.scale = ChartScale::of(0, high);
    // The bottom is set after the scale is computed, so bars start at zero whatever lower limit
    // the scale chose.
    model.scale.bottom = 0;
    return model;
}

} // namespace zavod
