#include "reports/bar_chart_painter.h"
#include "reports/doughnut_painter.h"
#include "reports/line_chart_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QColor kPaper(Qt::white);

ChartStyle style()
{
    ChartStyle s;
    s.colors = {.series = QColor(0xE0, 0x24, 0x2A),
        .secondSeries = QColor(0x2E, 0x7D, 0x32),
        .onSeries = Qt::white,
        .grid = QColor(0xDD, 0xDD, 0xDD),
        .axisText = QColor(0x55, 0x55, 0x55),
        .guide = QColor(0x88, 0x88, 0x88),
        .background = kPaper,
        .tooltip = QColor(0x20, 0x20, 0x60),
        .onTooltip = Qt::white};
    return s;
}

QImage paper(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPaper);
    return image;
}

// `color` laid over the paper at `opacity`, as the painter blends it.
QColor over(const QColor& color, double opacity)
{
    const auto mix
        = [opacity](int c, int p) { return static_cast<int>(std::lround(c * opacity + p * (1 - opacity))); };
    return QColor(
        mix(color.red(), kPaper.red()), mix(color.green(), kPaper.green()), mix(color.blue(), kPaper.blue()));
}

void expectNear(const QImage& image, QPointF at, const QColor& expected, const char* what)
{
    const QColor seen = image.pixelColor(at.toPoint());
    EXPECT_LE(std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
            + std::abs(seen.blue() - expected.blue()),
        6)
        << what << " at " << at.x() << "," << at.y() << ": " << seen.name().toStdString() << " instead of "
        << expected.name().toStdString();
}

// Four months, the third hovered: it stays solid, the others fade, an empty month draws no bar,
// and the tooltip sits over the top of the hovered bar.
TEST(ChartPainters, BarsOnAnImageWithoutAWindow)
{
    const ChartScale scale{0, 200, 50};
    const BarChartPainter chart(QSizeF(400, 240), scale, 4, style());
    BarChartSeries series;
    series.values = {50, 0, 100, 25};
    series.labels = {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s};
    series.hovered = 2;
    series.hoverText = u"Mar"_s;
    QImage image = paper(QSize(400, 240));
    QPainter painter(&image);
    chart.paint(painter, series);
    painter.end();

    const double middle = (chart.yOf(0) + chart.yOf(25)) / 2;
    expectNear(image, {chart.xOf(0), middle}, over(style().colors.series, 0.7), "a bar not hovered");
    expectNear(image, {chart.xOf(1), middle}, kPaper, "a month without sales");
    expectNear(image, {chart.xOf(2), middle}, style().colors.series, "the hovered bar");
    expectNear(image, {chart.xOf(2), chart.yOf(100) - 11}, style().colors.tooltip, "the tooltip");
    expectNear(image, {chart.xOf(2) + BarChartPainter::kBarWidth, middle}, kPaper, "beside the bar");
}

// The pointer finds the bar and the day that were drawn under it, from the same layout.
TEST(ChartPainters, WhatThePointerIsOverComesFromTheDrawnLayout)
{
    const ChartScale scale{0, 1000, 200};
    const BarChartPainter bars(QSizeF(555, 260), scale, 12, style());
    const LineChartPainter days(QSizeF(555, 260), scale, 30, style());
    const double y = bars.plot().center().y();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(bars.barAt({bars.xOf(i), y}), i);
        EXPECT_EQ(bars.barAt({bars.xOf(i) + bars.slotWidth() / 2 - 0.01, y}), i);
    }
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(days.positionAt({days.xOf(i), y}), i);
    }
    EXPECT_EQ(bars.barAt({bars.plot().left() - 1, y}), std::nullopt) << "left of the plot";
    EXPECT_EQ(days.positionAt({days.plot().left() - 7, y}), 0) << "the points reach 8 pixels out";
    EXPECT_EQ(days.positionAt({days.plot().left() - 9, y}), std::nullopt);
    EXPECT_EQ(LineChartPainter(QSizeF(555, 260), scale, 0, style()).positionAt({100, y}), std::nullopt);
    EXPECT_EQ(days.xOf(0), days.plot().left());
    EXPECT_EQ(days.xOf(29), days.plot().right());
}

// A hovered day gets a dot on each line in its colour, and the area under the first line is
// tinted down to zero.
TEST(ChartPainters, LineDotsAndTheAreaUnderTheFirstLine)
{
    const ChartScale scale{-100, 400, 100};
    const LineChartPainter chart(QSizeF(420, 250), scale, 5, style());
    LineChartSeries series;
    series.lines = {
        ChartLine{{300, 300, 300, 300, 300}, {}, style().colors.series, 2.5, 0.08},
        ChartLine{{-50, -50, -50, -50, -50}, {}, style().colors.secondSeries, 2, 0},
    };
    series.hovered = 2;
    QImage image = paper(QSize(420, 250));
    QPainter painter(&image);
    chart.paint(painter, series);
    painter.end();

    expectNear(image, {chart.xOf(2), chart.yOf(300)}, style().colors.series, "the first line's dot");
    expectNear(image, {chart.xOf(2), chart.yOf(-50)}, style().colors.secondSeries, "the second line's dot");
    expectNear(image, {chart.xOf(3) + 5, chart.yOf(150)}, over(style().colors.series, 0.08), "the area");
    expectNear(image, {chart.xOf(3) + 5, chart.yOf(-25)}, kPaper, "below zero");
}

// Any number of lines, each in its own colour; only a line that asks for it has its area filled,
// and a line shorter than the positions goes on at zero.
TEST(ChartPainters, EveryLineInItsOwnColour)
{
    const QColor third(0x6A, 0x1B, 0x9A);
    const ChartScale scale{0, 400, 100};
    const LineChartPainter chart(QSizeF(420, 250), scale, 5, style());
    LineChartSeries series;
    series.lines = {
        ChartLine{{300, 300, 300, 300, 300}, {}, style().colors.series, 2.4, 0},
        ChartLine{{200, 200, 200, 200, 200}, {}, style().colors.secondSeries, 2.4, 0.07},
        ChartLine{{100, 100}, {}, third, 2.4, 0},
    };
    series.hovered = 1;
    QImage image = paper(QSize(420, 250));
    QPainter painter(&image);
    chart.paint(painter, series);
    painter.end();

    expectNear(image, {chart.xOf(1), chart.yOf(100)}, third, "the third line's dot");
    expectNear(image, {chart.xOf(3) + 5, chart.yOf(250)}, kPaper, "no area under the first line");
    expectNear(image, {chart.xOf(3) + 5, chart.yOf(150)}, over(style().colors.secondSeries, 0.07),
        "the second line's area");
    expectNear(image, {chart.xOf(3) + 5, chart.yOf(1)}, third, "the short line on zero");
}

// Bars take the width and colour they are given; labels left empty are not drawn.
TEST(ChartPainters, BarsOfAGivenWidthAndColour)
{
    const QColor red(0xC6, 0x28, 0x28);
    const BarChartPainter chart(QSizeF(400, 240), ChartScale{0, 100, 25}, 4, style());
    BarChartSeries series;
    series.values = {100, 100, 100, 100};
    series.barWidth = 6;
    series.color = red;
    series.labels = {u"A"_s, QString(), QString(), QString()};
    QImage image = paper(QSize(400, 240));
    QPainter painter(&image);
    chart.paint(painter, series);
    painter.end();

    const double middle = chart.yOf(60); // between two grid lines
    expectNear(image, {chart.xOf(1), middle}, red, "inside a bar");
    expectNear(image, {chart.xOf(1) + 5, middle}, kPaper, "beside a 6 px bar");
}

// Three quarters and a quarter from twelve o'clock clockwise, around an empty hole.
TEST(ChartPainters, DoughnutSectionsGoClockwiseFromTwelve)
{
    const QColor cash(0x2E, 0x7D, 0x32);
    const QColor card(0xE0, 0x24, 0x2A);
    QImage image = paper(QSize(120, 120));
    QPainter painter(&image);
    DoughnutPainter(QSizeF(120, 120), style()).paint(painter, {{300, cash, u"75%"_s}, {100, card, {}}});
    painter.end();

    const double ring = (DoughnutPainter::kRadius + DoughnutPainter::kHoleRadius) / 2;
    const auto at = [ring](double clockDegrees) {
        const double a = clockDegrees * std::numbers::pi / 180;
        return QPointF(60 + ring * std::sin(a), 60 - ring * std::cos(a));
    };
    expectNear(image, at(45), cash, "an eighth past twelve");
    expectNear(image, at(275), card, "where the last quarter starts");
    expectNear(image, at(265), cash, "just before the last quarter");
    expectNear(image, {60, 60}, kPaper, "the hole");

    QImage untouched = paper(QSize(120, 120));
    QPainter nothing(&untouched);
    DoughnutPainter(QSizeF(120, 120), style()).paint(nothing, {{0, cash, {}}});
    nothing.end();
    EXPECT_EQ(untouched, paper(QSize(120, 120))) << "sections that add up to nothing draw nothing";
}

// A chart placed on a larger page, as a report places it, is the chart drawn on its own.
TEST(ChartPainters, AChartMovedOnAPageIsTheSameChart)
{
    const QSize size(300, 200);
    const BarChartPainter chart(QSizeF(size), ChartScale{0, 60, 20}, 3, style());
    BarChartSeries series;
    series.values = {10, 60, 35};
    series.labels = {u"A"_s, u"B"_s, u"C"_s};
    QImage alone = paper(size);
    QPainter onItsOwn(&alone);
    chart.paint(onItsOwn, series);
    onItsOwn.end();

    QImage page = paper(QSize(500, 400));
    QPainter onPage(&page);
    onPage.translate(120, 90);
    chart.paint(onPage, series);
    onPage.end();
    EXPECT_EQ(page.copy(QRect(QPoint(120, 90), size)), alone);
}

} // namespace
} // namespace zavod
