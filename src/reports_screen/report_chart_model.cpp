/*
 * Turns bucket keys and amounts in minor units into plain values a chart can draw: points or bars
 * in major units, an axis scale, thinned-out labels and tooltip text. The line and bar builders
 * share the same label and money helpers, and each tooltip function reads the model its builder
 * returned, so keys, model and `decimals` must belong together. Nothing here keeps state between
 * calls.
 */
#include "reports_screen/report_chart_model.h"

#include "core/money.h"
#include "dashboard/chart_model.h"

#include <algorithm>
#include <array>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Nine colours, which with the primary colour make the cycle of ten in `positionColor`; changing
// the count means changing the modulus there too.
const std::array<QColor, 9> kPalette{QColor(0x2E, 0x7D, 0x32), QColor(0x6A, 0x1B, 0x9A),
    QColor(0x00, 0x83, 0x8F), QColor(0x55, 0x8B, 0x2F), QColor(0xAD, 0x14, 0x57), QColor(0x79, 0x55, 0x48),
    QColor(0x00, 0x69, 0x5C), QColor(0xEF, 0x6C, 0x00), QColor(0xC6, 0x28, 0x28)};

QStringList labelsAt(const QStringList& keys, const QList<int>& positions)
{
    QStringList labels;
    labels.reserve(positions.size());
    for (const int i : positions) {
        labels.append(periodLabel(keys.at(i)));
    }
    return labels;
}

// Tooltips start from the drawn value, so it is converted back to minor units before formatting.
QString moneyOf(double chartValue, int decimals)
{
    return formatMoney(chartValueToMinor(chartValue, decimals));
}

} // namespace

// Only the length of the key decides its form; the characters are not checked. Ten or more count
// as a day, so "2025-03-07T10" also reads "07/03".
QString periodLabel(const QString& key)
{
    if (key.size() == 2) {
        return key + u":00"_s;
    }
    if (key.size() == 7) {
        return key.mid(5, 2) + u"/"_s + key.mid(2, 2);
    }
    if (key.size() >= 10) {
        return key.mid(8, 2) + u"/"_s + key.mid(5, 2);
    }
    return key;
}

QColor positionColor(int position, const QColor& primary)
{
    // Adding 10 brings the negative remainders of C++ back into 0 to 9. Position 11 gives slot 1,
    // the first palette colour, and -1 gives slot 9, the last.
    const int slot = ((position % 10) + 10) % 10;
    return slot == 0 ? primary : kPalette.at(static_cast<size_t>(slot - 1));
}

int chartLabelStep(int count, int perAxis)
{
    // Integer division rounded up: 31 keys at 6 per axis give 36 / 6 = 6, so 0, 6, 12, 18, 24 and
    // 30 are labelled. A count of 0 would give 0 and is raised to 1. `perAxis` must be positive.
    return std::max(1, (count + perAxis - 1) / perAxis);
}

QList<int> chartLabelPositions(int count, int perAxis)
{
    QList<int> positions;
    const int step = chartLabelStep(count, perAxis);
    for (int i = 0; i < count; i += step) {
        positions.append(i);
    }
    return positions;
}

ReportLineChartModel reportLineChartModel(
    const QStringList& keys, const QList<ReportChartSeries>& series, int decimals)
{
    ReportLineChartModel model;
    const auto n = keys.size();
    // Both bounds start at 0, so the axis includes 0 even when all values lie on one side of it.
    double smallest = 0;
    double largest = 0;
    bool anyValue = false;
    for (const ReportChartSeries& s : series) {
        QList<double> points;
        points.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            // `value` yields 0 past the end of a short series, which keeps every row of points as
            // long as the keys.
            const qint64 minor = s.values.value(i);
            anyValue = anyValue || minor != 0;
            const double value = chartValueOf(minor, decimals);
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
            points.append(value);
        }
        model.points.append(points);
    }
    // Emptiness is judged on the whole minor units, before the conversion to double. Scale and
    // labels are filled in even for an empty model.
    model.empty = n == 0 || !anyValue;
    model.scale = ChartScale::of(smallest, largest);
    model.labelPositions = chartLabelPositions(static_cast<int>(n), ReportLineChartModel::kLabelsPerAxis);
    model.labels = labelsAt(keys, model.labelPositions);
    return model;
}

QString reportLineTooltip(const QStringList& keys, const QList<ReportChartSeries>& series,
    const ReportLineChartModel& model, int position, int decimals)
{
    if (position < 0 || position >= keys.size()) {
        return {};
    }
    QStringList lines;
    // Stops at the shorter list if series and model differ in length. With no series the period is
    // not shown either, since it is only put in front of the first line.
    for (qsizetype s = 0; s < series.size() && s < model.points.size(); ++s) {
        const QString line = series[s].label + u": "_s + moneyOf(model.points[s].value(position), decimals);
        lines.append(lines.isEmpty() ? periodLabel(keys.at(position)) + u"\n"_s + line : line);
    }
    return lines.join(u'\n');
}

double reportBarWidth(qsizetype count)
{
    // Ten bars are 18 px wide; from 45 bars on the width stays at 4.
    return std::max(4.0, 22.0 - 0.4 * static_cast<double>(count));
}

ReportBarChartModel reportBarChartModel(const QStringList& keys, const QList<qint64>& values, int decimals)
{
    ReportBarChartModel model;
    const auto n = keys.size();
    double largest = 0;
    bool anyValue = false;
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 minor = values.value(i);
        anyValue = anyValue || minor != 0;
        const double value = chartValueOf(minor, decimals);
        largest = std::max(largest, value);
        model.bars.append(value);
    }
    model.empty = n == 0 || !anyValue;
    model.scale = ChartScale::of(0, largest);
    model.barWidth = reportBarWidth(n);
    model.labelPositions = chartLabelPositions(static_cast<int>(n), ReportBarChartModel::kLabelsPerAxis);
    model.labels = labelsAt(keys, model.labelPositions);
    return model;
}

QString reportBarTooltip(const QStringList& keys, const ReportBarChartModel& model, int index, int decimals)
{
    // The index is checked against both lists, since the keys passed here need not match those the
    // model was built from.
    if (index < 0 || index >= keys.size() || index >= model.bars.size()) {
        return {};
    }
    return periodLabel(keys.at(index)) + u"\n"_s + moneyOf(model.bars.at(index), decimals);
}

QList<CategoryShareRow> categoryShareRows(const QList<CategoryShareItem>& items)
{
    const QList<CategoryShareItem> shown = items.mid(0, kCategoryShareShown);
    // Starting at 1 keeps the division below from ever dividing by 0.
    qint64 largest = 1;
    bool anyAmount = false;
    for (const CategoryShareItem& item : shown) {
        largest = std::max(largest, item.amount);
        anyAmount = anyAmount || item.amount != 0;
    }
    // Every amount counts for the empty state, not only the shown ones.
    for (const CategoryShareItem& item : items) {
        anyAmount = anyAmount || item.amount != 0;
    }
    // If only items beyond the shown ones have an amount, the rows are still returned, all with a
    // bar length of 0.
    if (!anyAmount) {
        return {};
    }
    QList<CategoryShareRow> rows;
    rows.reserve(shown.size());
    for (const CategoryShareItem& item : shown) {
        // Amounts of 500, 200 and -50 give 1.0, 0.4 and 0, as a negative amount is clamped. The
        // items need not be sorted for this.
        const double fraction
            = std::clamp(static_cast<double>(item.amount) / static_cast<double>(largest), 0.0, 1.0);
        rows.append({item, fraction});
    }
    return rows;
}

} // namespace zavod
