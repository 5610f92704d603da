/*
 * Checks the functions that turn sums of money and dates into what the dashboard charts draw:
 * scales, ticks, axis texts, tooltips, payment shares and card rows. Amounts start as integer
 * minor units, become doubles for plotting and are turned back into minor units. The texts depend
 * on the process-wide language and money settings, so the fixture sets both before a test and
 * resets them after it. The layout test at the end takes plain widths and does without the
 * fixture.
 */
#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "dashboard/chart_model.h"
#include "dashboard/dashboard_layout.h"
#include "dashboard/payment_shares.h"

#include <QDate>
#include <QFont>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ChartModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        // Must be read before the dollar settings replace it, because TearDown puts this copy back
        // for tests that run later in the same process.
        m_money = currentMoneySettings();
        setCurrentMoneySettings(MoneySettings{u"$"_s, 2, false});
    }
    void TearDown() override
    {
        setCurrentMoneySettings(m_money);
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
    }

private:
    MoneySettings m_money;
};

TEST_F(ChartModelTest, ScalesOfTheExamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected scales agree with 8% headroom at each end and a raw step of a fifth of the
    // span. For -50 to 100 that is -54 to 108, 162 / 5 = 32.4, rounded up to 50, and the ends then
    // move out to whole steps: -100 and 150. Zero stays on the axis even when the values lie on
    // one side of it. A NaN or infinite bound gives the same 0 to 1 scale as having no values.
    const struct {
        double smallest;
        double largest;
        ChartScale scale;
    } cases[] = {
        {0, 0, {0, 1, 0.25}},
        {0, 925.92, {0, 1000, 200}},
        {0, 925.93, {0, 1250, 250}}, // × 1.08 is 1,000.0044: just past a step of 200
        {-50, 100, {-100, 150, 50}},
        {0, 0.5, {0, 0.6, 0.2}},
        {nan, 0, {0, 1, 0.25}},
        {-10, 0, {-12.5, 0, 2.5}},
        {0, std::numeric_limits<double>::infinity(), {0, 1, 0.25}},
    };
    for (const auto& c : cases) {
        const ChartScale scale = ChartScale::of(c.smallest, c.largest);
        EXPECT_NEAR(scale.bottom, c.scale.bottom, 1e-9) << c.smallest << ".." << c.largest;
        EXPECT_NEAR(scale.top, c.scale.top, 1e-9) << c.smallest << ".." << c.largest;
        EXPECT_NEAR(scale.step, c.scale.step, 1e-12) << c.smallest << ".." << c.largest;
    }
}

TEST_F(ChartModelTest, NiceStepsRoundUpToOneTwoTwoAndAHalfOrFive)
{
    // A raw step a hair above a nice one, such as 2.5000000001, stays at 2.5, so rounding error in
    // a division does not double the step; 2.51 does move on to 5. Zero, negative, NaN and
    // infinite input gives 1, which keeps a step usable as a divisor.
    const std::pair<double, double> cases[] = {{200, 200}, {0.3, 0.5}, {7, 10}, {2.5000000001, 2.5},
        {2.51, 5}, {0.108, 0.2}, {1, 1}, {32.4, 50}, {1001, 2000}, {0, 1}, {-3, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1}, {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& [raw, step] : cases) {
        EXPECT_NEAR(niceStep(raw), step, 1e-12) << raw;
    }
}

TEST_F(ChartModelTest, TicksEveryStepFromBottomToTop)
{
    EXPECT_EQ(chartTicks({0, 1000, 200}), (QList<double>{0, 200, 400, 600, 800, 1000}));
    EXPECT_EQ(chartTicks({-100, 150, 50}), (QList<double>{-100, -50, 0, 50, 100, 150}));
    // A zero or NaN step cannot be counted up, so just the two ends remain.
    EXPECT_EQ(chartTicks({0, 5, 0}), (QList<double>{0, 5}));
    EXPECT_EQ(chartTicks({0, 5, std::numeric_limits<double>::quiet_NaN()}), (QList<double>{0, 5}));
    // One tick per unit would be a billion and one entries; the cap keeps a mismatched step from
    // filling memory.
    EXPECT_EQ(chartTicks({0, 1e9, 1}).size(), 1001) << "at most 1,001 ticks";
}

TEST_F(ChartModelTest, AxisAndDateTexts)
{
    // Values are rounded to at most three decimals and trailing zeros are dropped. -0.0004 rounds
    // to zero and must also lose its minus sign, as must a negative zero.
    const std::pair<double, QString> values[] = {{1234.5678, u"1,234.568"_s}, {-0.0004, u"0"_s}, {0, u"0"_s},
        {-0.0, u"0"_s}, {1000, u"1,000"_s}, {0.25, u"0.25"_s}, {-150, u"-150"_s}};
    for (const auto& [value, text] : values) {
        EXPECT_EQ(axisValueText(value), text) << value;
    }
    // Only a full date is shortened to day and month; the other keys here come back unchanged.
    const std::pair<QString, QString> days[]
        = {{u"2024-05-17"_s, u"17/05"_s}, {u"2024-05"_s, u"2024-05"_s}, {u""_s, u""_s}};
    for (const auto& [key, label] : days) {
        EXPECT_EQ(dashboardDayLabel(key), label) << key.toStdString();
    }
    // Months 0 and 13, a year with a letter in it and a key without a month are returned as they
    // are, so a bad key stays visible on the axis.
    const std::pair<QString, QString> months[] = {{u"2024-05"_s, u"May"_s}, {u"2024-13"_s, u"2024-13"_s},
        {u"2024-00"_s, u"2024-00"_s}, {u"20x4-05"_s, u"20x4-05"_s}, {u"2024"_s, u"2024"_s}};
    for (const auto& [key, label] : months) {
        EXPECT_EQ(dashboardMonthLabel(key), label) << key.toStdString();
    }
    EXPECT_EQ(formatCount(1234567), u"1,234,567"_s);
    EXPECT_EQ(formatCount(0), u"0"_s);
}

// Month names follow the interface language; digits stay ASCII.
TEST_F(ChartModelTest, ArabicMonthNamesWithAsciiDigits)
{
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    const QString month = dashboardMonthLabel(u"2024-05"_s);
    EXPECT_EQ(month, u"\u0645\u0627\u064A\u0648"_s); // مايو
    const QString title = localizedDateFormat(u"MMMM yyyy"_s, QDate(2024, 5, 17));
    EXPECT_TRUE(title.startsWith(month)) << title.toStdString();
    EXPECT_TRUE(title.endsWith(u"2024"_s)) << title.toStdString();
}

TEST_F(ChartModelTest, ChartValuesAndMoney)
{
    EXPECT_DOUBLE_EQ(chartValueOf(123456, 2), 1234.56);
    EXPECT_DOUBLE_EQ(chartValueOf(-5, 0), -5);
    // Halves round away from zero: 12.5 gives 13 and -12.5 gives -13. In binary 0.29 × 100 falls
    // just below 29 and 1.005 × 100 just below 100.5, so cutting off would give 28 and plain
    // rounding 100 where 29 and 101 are expected. NaN becomes 0.
    const struct {
        double value;
        int decimals;
        qint64 minor;
    } cases[] = {{1234.56, 2, 123456}, {0.29, 2, 29}, {-0.29, 2, -29}, {1.005, 2, 101}, {0, 2, 0},
        {12.5, 0, 13}, {-12.5, 0, -13}, {1.2345, 4, 12345}, {std::numeric_limits<double>::quiet_NaN(), 2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(chartValueToMinor(c.value, c.decimals), c.minor) << c.value;
    }
    for (qint64 minor : {1LL, 7LL, 99LL, 123456LL, 987654321LL, -4321LL}) {
        EXPECT_EQ(chartValueToMinor(chartValueOf(minor, 2), 2), minor) << "round trip of " << minor;
    }
}

TEST_F(ChartModelTest, DailyChartAndItsTooltip)
{
    QList<SalesBucket> days;
    // Index 3 is 4 May with sales of 1,234.56 and index 4 is 5 May with a loss of 50.00; the other
    // days are zero.
    for (int i = 0; i < 30; ++i) {
        days.append({QDate(2024, 5, 1).addDays(i).toString(u"yyyy-MM-dd"_s), i == 3 ? 123456 : 0, 0,
            i == 4 ? -5000 : 0});
    }
    const DailyChartModel model = dailyChartModel(days, 2);
    EXPECT_DOUBLE_EQ(model.sales[3], 1234.56);
    EXPECT_DOUBLE_EQ(model.profit[4], -50);
    // One scale serves both series, so the loss pulls the bottom below zero although sales never
    // go there.
    EXPECT_EQ(model.scale, ChartScale::of(-50, 1234.56));
    EXPECT_LT(model.scale.bottom, 0);
    // Thirty days get a label every fifth day and seven days every second, counted from the first;
    // the last of the thirty stays unlabelled.
    EXPECT_EQ(model.labelPositions, (QList<int>{0, 5, 10, 15, 20, 25}));
    EXPECT_EQ(dailyLabelPositions(1), QList<int>{0});
    EXPECT_EQ(dailyLabelPositions(7), (QList<int>{0, 2, 4, 6}));
    EXPECT_TRUE(dailyLabelPositions(0).isEmpty());

    // The index picks the day line, while the amounts come from the points passed in: the -50 is
    // printed although the bucket of that day has no profit.
    EXPECT_EQ(dailyTooltipText(days, {{DailySeries::sales, 3, 1234.56}, {DailySeries::profit, 3, -50}}, 2),
        u"04/05\nSales: $1,234.56\nProfit: -$50.00"_s);
    // Index 40 is past the 30 days, so the date line is empty and the value is still shown.
    EXPECT_EQ(dailyTooltipText(days, {{DailySeries::profit, 40, 1}}, 2), u"\nProfit: $1.00"_s);
    EXPECT_EQ(dailyChartModel({}, 2).scale, (ChartScale{0, 1, 0.25}));
}

TEST_F(ChartModelTest, MonthlyChartStartsAtZeroAndItsTooltip)
{
    // April has -200.00 in revenue, which would lower a scale that took in both ends.
    const QList<SalesBucket> months{{u"2024-04"_s, -20000, 3, -1}, {u"2024-05"_s, 92592, 1, 0}};
    const MonthlyChartModel model = monthlyChartModel(months, 2);
    EXPECT_DOUBLE_EQ(model.bars[1], 925.92);
    EXPECT_EQ(model.scale.bottom, 0) << "a month with more refunds than sales does not lower the axis";
    EXPECT_DOUBLE_EQ(model.scale.top, 1000);
    EXPECT_EQ(monthlyTooltipText(months[1]), u"May\n$925.92\n1 invoice"_s);
    EXPECT_EQ(monthlyTooltipText({u"2024-04"_s, 1234500, 1234, 0}), u"Apr\n$12,345.00\n1,234 invoices"_s);
}

TEST_F(ChartModelTest, AxisWidthFitsTheWidestLabel)
{
    QFont font;
    font.setPointSizeF(10.5);
    EXPECT_GE(chartAxisWidth({0, 1, 0.25}, font), 28);
    EXPECT_GT(chartAxisWidth({0, 10'000'000, 2'000'000}, font), chartAxisWidth({0, 10, 2}, font));
}

// Cash 950, card 50 and a fully refunded credit: two sections, the small one without a label.
TEST_F(ChartModelTest, PaymentMixSharesAndLabels)
{
    // Zero and negative amounts are left out of the total as well: it is 1,000, not 990, and that
    // is why the shares come to exactly 95% and 5%.
    const PaymentMix mix
        = paymentMix({{u"cash"_s, 950}, {u"card"_s, 50}, {u"credit"_s, 0}, {u"other"_s, -10}});
    ASSERT_EQ(mix.entries.size(), 2);
    EXPECT_EQ(mix.total, 1000);
    EXPECT_EQ(mix.entries[0].method, u"cash"_s);
    EXPECT_EQ(mix.entries[0].sectionText, u"95%"_s);
    EXPECT_EQ(mix.entries[0].legendShare, u"95%"_s);
    EXPECT_EQ(mix.entries[1].sectionText, QString());
    EXPECT_EQ(mix.entries[1].legendShare, u"5%"_s);
    EXPECT_TRUE(paymentMix({{u"cash"_s, 0}}).entries.isEmpty());
    const PaymentMix sorted = paymentMix({{u"cash"_s, 10}, {u"card"_s, 30}});
    EXPECT_EQ(sorted.entries[0].method, u"card"_s) << "largest first";

    // An unfamiliar method shows its own name with a capital letter, and an empty one reads
    // Unknown; both share the neutral grey.
    const struct {
        QString method;
        QString label;
        QColor color;
    } methods[] = {{u"cash"_s, u"Cash"_s, QColor(0x2E7D32)}, {u"card"_s, u"Card"_s, QColor(0xE0242A)},
        {u"credit"_s, u"Credit"_s, QColor(0xEF6C00)}, {u"other"_s, u"Other"_s, QColor(0x6A1B9A)},
        {u""_s, u"Unknown"_s, QColor(0x71717A)}, {u"voucher"_s, u"Voucher"_s, QColor(0x71717A)}};
    for (const auto& m : methods) {
        EXPECT_EQ(dashboardPaymentLabel(m.method), m.label) << m.method.toStdString();
        EXPECT_EQ(dashboardPaymentColor(m.method), m.color) << m.method.toStdString();
    }
}

// Six cards: one row from 1,380 pixels, 3 + 3 down to 690, 2 + 2 + 2 from 460, one per row below.
TEST(DashboardLayout, KpiRowsAreBalancedAndChartsPairFrom980)
{
    // The limits are multiples of 230 pixels per card: 6 × 230 = 1,380, 3 × 230 = 690, 2 × 230 =
    // 460. At 1,000 pixels four cards would fit, but 4 + 2 is uneven, so three are used. Even at
    // width 0 the answer is one per row, while zero cards give 0.
    const std::pair<int, int> sixCards[] = {
        {1380, 6}, {1379, 3}, {1000, 3}, {700, 3}, {690, 3}, {689, 2}, {460, 2}, {459, 1}, {100, 1}, {0, 1}};
    for (const auto& [width, perRow] : sixCards) {
        EXPECT_EQ(kpiCardsPerRow(6, width), perRow) << width;
    }
    EXPECT_EQ(kpiCardsPerRow(0, 1000), 0);
    EXPECT_EQ(kpiCardsPerRow(5, 1000), 3) << "five cards in 3 + 2";
    EXPECT_FALSE(isWideDashboard(979));
    EXPECT_TRUE(isWideDashboard(980));
}

} // namespace
} // namespace zavod
