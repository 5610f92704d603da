/*
 * Checks the plain functions that turn bucket keys and minor-unit amounts into what the charts
 * draw: labels, label steps, bar widths, points, scales, tooltips and share rows. No widget or
 * database is involved, so each test calls a function and compares the returned model. Money
 * settings and language are global state that the texts depend on; the fixture fixes both before
 * each test and puts the money settings back afterwards.
 */
#include "core/money.h"
#include "core/translations.h"
#include "reports_screen/report_chart_model.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ReportChartModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        // Must be read before the next line replaces it, as TearDown restores this copy. The test
        // that switches to three decimals relies on that too.
        m_money = currentMoneySettings();
        setCurrentMoneySettings(MoneySettings{u"$"_s, 2, false});
    }
    void TearDown() override { setCurrentMoneySettings(m_money); }

    // Consecutive day keys from 2025-01-01, in the form a daily series uses; addDays carries over
    // month ends, so any count gives valid dates.
    static QStringList days(int count)
    {
        QStringList keys;
        for (int i = 0; i < count; ++i) {
            keys.append(QDate(2025, 1, 1).addDays(i).toString(u"yyyy-MM-dd"_s));
        }
        return keys;
    }

private:
    MoneySettings m_money;
};

TEST_F(ReportChartModelTest, PeriodLabelsOfEachBucket)
{
    // The shape of the key decides the label: two digits are an hour, year and month become MM/yy,
    // and a full date becomes dd/MM with anything after the day ignored. A key of another shape,
    // such as "9" or "2025", comes back unchanged.
    const struct {
        QString key;
        QString label;
    } cases[] = {
        {u"09"_s, u"09:00"_s},
        {u"00"_s, u"00:00"_s},
        {u"2025-03"_s, u"03/25"_s},
        {u"2025-03-07"_s, u"07/03"_s},
        {u"2025-12-31T10"_s, u"31/12"_s},
        {u"9"_s, u"9"_s},
        {u"2025"_s, u"2025"_s},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(periodLabel(c.key), c.label) << c.key.toStdString();
    }
}

TEST_F(ReportChartModelTest, LabelStepsAndBarWidthsFollowTheNumberOfKeys)
{
    // The steps fit the count divided by the labels an axis holds, rounded up: 31 keys give 31 / 6
    // → 6 on the line and 31 / 8 → 4 under the bars. The widths fit 22 - 0.4 × count with a floor
    // of 4: 31 keys give 9.6, 45 give exactly 4, and 60 would give -2 and stay at 4.
    const struct {
        int count;
        int lineStep;
        int barStep;
        double barWidth;
    } cases[] = {
        {1, 1, 1, 21.6},
        {6, 1, 1, 19.6},
        {7, 2, 1, 19.2},
        {24, 4, 3, 12.4},
        {31, 6, 4, 9.6},
        {40, 7, 5, 6},
        {45, 8, 6, 4},
        {60, 10, 8, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chartLabelStep(c.count, ReportLineChartModel::kLabelsPerAxis), c.lineStep) << c.count;
        EXPECT_EQ(chartLabelStep(c.count, ReportBarChartModel::kLabelsPerAxis), c.barStep) << c.count;
        EXPECT_NEAR(reportBarWidth(c.count), c.barWidth, 1e-9) << c.count;
    }
    // Without keys the step is still 1, so a loop that advances by it cannot stand still.
    EXPECT_EQ(chartLabelStep(0, 6), 1);
}

TEST_F(ReportChartModelTest, ThirtyOneDaysLabelEverySixthOnTheLineAndEveryFourthUnderTheBars)
{
    const QStringList keys = days(31);
    QList<qint64> values(31, 100);
    const ReportLineChartModel line = reportLineChartModel(keys, {{u"Revenue"_s, Qt::blue, values}}, 2);
    // Six labels, the last of them on the final key, because 30 is a multiple of 6. The bars step
    // by 4 and end at 28, leaving the last two days without a label.
    EXPECT_EQ(line.labelPositions, (QList<int>{0, 6, 12, 18, 24, 30}));
    EXPECT_EQ(line.labels.first(), u"01/01"_s);
    EXPECT_EQ(line.labels.last(), u"31/01"_s);
    const ReportBarChartModel bars = reportBarChartModel(keys, values, 2);
    EXPECT_EQ(bars.labelPositions, (QList<int>{0, 4, 8, 12, 16, 20, 24, 28}));
    EXPECT_EQ(bars.labels.at(1), u"05/01"_s);
}

TEST_F(ReportChartModelTest, OneKeyIsOnePointAtZeroWithItsLabel)
{
    const ReportLineChartModel model
        = reportLineChartModel({u"2025-03-07"_s}, {{u"Revenue"_s, Qt::blue, {500}}}, 2);
    EXPECT_FALSE(model.empty);
    ASSERT_EQ(model.points.size(), 1);
    // 500 minor units at two decimals are 5.0 on the axis.
    EXPECT_EQ(model.points[0], (QList<double>{5.0}));
    EXPECT_EQ(model.labelPositions, (QList<int>{0}));
    EXPECT_EQ(model.labels, (QStringList{u"07/03"_s}));
}

TEST_F(ReportChartModelTest, ZeroSeriesLieFlatAndOnlyAllZerosAreEmpty)
{
    const QStringList keys = days(3);
    const ReportLineChartModel mixed = reportLineChartModel(
        keys, {{u"Revenue"_s, Qt::blue, {100, 300, 200}}, {u"Profit"_s, Qt::green, {0, 0, 0}}}, 2);
    EXPECT_FALSE(mixed.empty);
    EXPECT_EQ(mixed.points[1], (QList<double>{0, 0, 0}));
    EXPECT_EQ(mixed.scale.bottom, 0);

    // One value for three keys: the missing two are filled with 0, so each series has as many
    // points as there are keys.
    const ReportLineChartModel short_ = reportLineChartModel(keys, {{u"Revenue"_s, Qt::blue, {100}}}, 2);
    EXPECT_EQ(short_.points[0], (QList<double>{1, 0, 0})) << "a short series goes on at 0";

    // A series without values counts as zeros, so it does not keep the chart from being empty.
    EXPECT_TRUE(
        reportLineChartModel(keys, {{u"A"_s, Qt::blue, {0, 0, 0}}, {u"B"_s, Qt::green, {}}}, 2).empty);
    // Without keys there is nowhere to put a point, so the chart is empty although the series
    // holds a 5.
    EXPECT_TRUE(reportLineChartModel({}, {{u"A"_s, Qt::blue, {5}}}, 2).empty);
    EXPECT_TRUE(reportBarChartModel(keys, {0, 0, 0}, 2).empty);
    EXPECT_TRUE(reportBarChartModel({}, {}, 2).empty);
    EXPECT_FALSE(reportBarChartModel(keys, {0, 0, 1}, 2).empty);
}

TEST_F(ReportChartModelTest, NegativePointsWidenTheAxisBelowZero)
{
    const ReportLineChartModel model
        = reportLineChartModel(days(2), {{u"Revenue"_s, Qt::blue, {-5000, 10000}}}, 2);
    // Strictly below -50, the lowest point in major units, so the line does not touch the bottom
    // edge.
    EXPECT_LT(model.scale.bottom, -50);
    EXPECT_GE(model.scale.top, 100);
    const ReportBarChartModel bars = reportBarChartModel(days(2), {-5000, 10000}, 2);
    EXPECT_EQ(bars.scale.bottom, 0) << "bars stand on 0";
}

TEST_F(ReportChartModelTest, MoneyIsChartedInMajorUnitsAndTooltipsGiveItBack)
{
    const QStringList keys{u"2025-03-06"_s, u"2025-03-07"_s};
    const QList<ReportChartSeries> series{
        {u"Revenue"_s, Qt::blue, {0, 123456}}, {u"Profit"_s, Qt::green, {0, -1001}}};
    const ReportLineChartModel model = reportLineChartModel(keys, series, 2);
    EXPECT_DOUBLE_EQ(model.points[0][1], 1234.56);
    EXPECT_EQ(reportLineTooltip(keys, series, model, 1, 2),
        u"07/03\nRevenue: "_s + formatMoney(123456) + u"\nProfit: "_s + formatMoney(-1001));
    // Index 2 is one past the last of the two keys and gives an empty text, not an access out of
    // range.
    EXPECT_EQ(reportLineTooltip(keys, series, model, 2, 2), QString());

    const ReportBarChartModel bars = reportBarChartModel(keys, {0, 123456}, 2);
    EXPECT_DOUBLE_EQ(bars.bars[1], 1234.56);
    // The bar tooltip gets only the model's doubles, so it must turn 1234.56 back into exactly
    // 123456 minor units before formatting.
    EXPECT_EQ(reportBarTooltip(keys, bars, 1, 2), u"07/03\n"_s + formatMoney(123456));

    // With three decimals the smallest amount is 0.001 in the model; scaling back by the wrong
    // number of digits would show another amount.
    setCurrentMoneySettings(MoneySettings{u"$"_s, 3, false});
    const ReportBarChartModel thousandths = reportBarChartModel({u"09"_s}, {1}, 3);
    EXPECT_EQ(reportBarTooltip({u"09"_s}, thousandths, 0, 3), u"09:00\n"_s + formatMoney(1));
}

TEST_F(ReportChartModelTest, ShareListShowsTheFirstEightAgainstTheLargestOfThem)
{
    QList<CategoryShareItem> items;
    for (int i = 0; i < 12; ++i) {
        // Amounts fall by 50 from 800, so the eighth item, C7, has 800 - 7 × 50 = 450, and its bar
        // is measured against C0's 800.
        items.append({positionColor(i, Qt::blue), u"C%1"_s.arg(i), 800 - i * 50});
    }
    items[9].amount = 5000; // not shown, so not the measure
    const QList<CategoryShareRow> rows = categoryShareRows(items);
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[7].item.label, u"C7"_s);
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(rows[7].fraction, 450.0 / 800.0);

    EXPECT_TRUE(categoryShareRows({}).isEmpty());
    // When each amount is zero there is no row at all, unlike the single negative amount below,
    // which keeps its row with a bar of no length.
    EXPECT_TRUE(categoryShareRows({{Qt::blue, u"A"_s, 0}, {Qt::red, u"B"_s, 0}}).isEmpty());
    const QList<CategoryShareRow> negative = categoryShareRows({{Qt::blue, u"A"_s, -5}});
    ASSERT_EQ(negative.size(), 1);
    EXPECT_EQ(negative[0].fraction, 0) << "a negative amount's bar is empty";
}

TEST_F(ReportChartModelTest, PositionColoursRepeatEveryTen)
{
    // The caller's own colour fills position 0 and comes back at 10; it equals none of the fixed
    // colours below, so a mix-up would show.
    const QColor primary(0x12, 0x34, 0x56);
    const struct {
        int position;
        QColor color;
    } cases[] = {
        {0, primary},
        {1, QColor(0x2E, 0x7D, 0x32)},
        {2, QColor(0x6A, 0x1B, 0x9A)},
        {3, QColor(0x00, 0x83, 0x8F)},
        {8, QColor(0xEF, 0x6C, 0x00)},
        {9, QColor(0xC6, 0x28, 0x28)},
        {10, primary},
        {11, QColor(0x2E, 0x7D, 0x32)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionColor(c.position, primary), c.color) << c.position;
    }
}

} // namespace
} // namespace zavod
