/*
 * Draws the report charts: lines, bars and a ranked share list. A chart turns its input into a
 * model, keeps the previous heights as the start of a short animation and switches a stacked
 * layout between canvas and empty state. The canvases hold no data of their own: on a paint they
 * read the chart's state as a friend class and pass it to a painter. Mouse moves go the other way,
 * through the painter's hit test to the chart, which repaints if the index changed. The share list
 * is not animated and rebuilds its row widgets for new items.
 */
#include "reports/ui/report_charts.h"

#include "core/money.h"
#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/theme.h"
#include "dashboard/ui/chart_style.h"
#include "reports/bar_chart_painter.h"
#include "reports/line_chart_painter.h"
#include "reports_screen/report_range.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr double kLineWidth = 2.4;
constexpr double kAreaOpacity = 0.07;

// Runs the animation again from 0. `start` does nothing on a running animation, so without the
// stop new data arriving during a run would take over the old progress.
void startGrowing(QVariantAnimation& animation)
{
    animation.stop();
    animation.start();
}

void setUpAnimation(QVariantAnimation& animation, QWidget* repainted)
{
    animation.setDuration(kChartAnimationMs);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setEasingCurve(QEasingCurve::OutCubic);
    // The widget is the context object, so the connection goes when it is destroyed and the lambda
    // is not left with a dead pointer.
    QObject::connect(
        &animation, &QVariantAnimation::valueChanged, repainted, [repainted] { repainted->update(); });
}

// Counts a stopped animation as finished, so repaints for hover or resizing show the full values
// whatever the animation's last current value was.
double progressOf(const QVariantAnimation& animation)
{
    return animation.state() == QAbstractAnimation::Running ? animation.currentValue().toDouble() : 1;
}

// `font` shrunk until `text` fits `width` on one line.
QFont fittedFont(QFont font, const QString& text, int width)
{
    // Works in pixel sizes: a font set in points reports -1 here and comes back unchanged. The
    // search ends at 8 pixels, so the text can still be wider than `width` and the caller has to
    // cap its rectangle.
    int size = font.pixelSize();
    while (size > 8 && QFontMetrics(font).horizontalAdvance(text) > width) {
        font.setPixelSize(--size);
    }
    return font;
}

EmptyStateView* chartEmptyState(IconGlyph glyph)
{
    return new EmptyStateView(glyph, trKey(u"reports.noDataInRange"_s));
}

} // namespace

// The drawing surface of a line chart: the painter's output and the pointer's position.
class ReportLineCanvas : public QWidget {
public:
    explicit ReportLineCanvas(ReportLineChart* chart)
        : m_chart(chart)
    {
        // Without tracking, move events would arrive just while a button is held and hovering
        // would show nothing.
        setMouseTracking(true);
        // The chart's geometry does not turn with the page.
        setLayoutDirection(Qt::LeftToRight);
    }

    // Built anew for each paint and each mouse move from the current size, scale and key count, so
    // that the hit test works on the same geometry as the drawing.
    LineChartPainter painter() const
    {
        return {QSizeF(size()), m_chart->m_model.scale, m_chart->m_keys.size(), dashboardChartStyle()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ReportLineChartModel& model = m_chart->m_model;
        LineChartSeries data;
        for (qsizetype s = 0; s < model.points.size(); ++s) {
            // `value(s)` yields an empty list where no start line is stored, while `m_series[s]`
            // is unchecked and needs a series for each line of the model. Just the first line gets
            // a tinted area.
            data.lines.append(ChartLine{model.points[s], m_chart->m_from.value(s), m_chart->m_series[s].color,
                kLineWidth, s == 0 ? kAreaOpacity : 0});
        }
        data.progress = progressOf(m_chart->m_animation);
        for (qsizetype i = 0; i < model.labelPositions.size(); ++i) {
            data.labels.append({model.labelPositions[i], model.labels[i]});
        }
        data.hovered = m_chart->m_hovered;
        data.hoverText = m_chart->tooltipText();
        QPainter p(this);
        painter().paint(p, data);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_chart->hoverPosition(painter().positionAt(event->position()));
    }
    void leaveEvent(QEvent* event) override
    {
        m_chart->hoverPosition(std::nullopt);
        QWidget::leaveEvent(event);
    }

private:
    ReportLineChart* m_chart;
};

ReportLineChart::ReportLineChart(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_empty(chartEmptyState(IconGlyph::chart))
{
    m_canvas = new ReportLineCanvas(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_canvas);
    setUpAnimation(m_animation, m_canvas);
    setSeries({}, {});
}

void ReportLineChart::setSeries(const QStringList& keys, const QList<ReportChartSeries>& series)
{
    const ReportLineChartModel next = reportLineChartModel(keys, series, currentMoneySettings().decimals);
    m_from.clear();
    for (qsizetype s = 0; s < next.points.size(); ++s) {
        // A line grows from its old points if the count is the same: 7 days replaced by 7 other
        // days move from old to new, while 7 replaced by 30 start as 30 zeros. Series are matched
        // by position, not by label. `m_model` must still be the old one here.
        const bool sameShape = s < m_model.points.size() && m_model.points[s].size() == next.points[s].size();
        m_from.append(sameShape ? m_model.points[s] : QList<double>(next.points[s].size(), 0.0));
    }
    m_keys = keys;
    m_series = series;
    m_model = next;
    // The hovered index belongs to the old keys and could lie past the end of the new ones.
    m_hovered.reset();
    m_stack->setCurrentWidget(m_model.empty ? static_cast<QWidget*>(m_empty) : m_canvas);
    startGrowing(m_animation);
    m_canvas->update();
}

bool ReportLineChart::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

QString ReportLineChart::tooltipText() const
{
    if (!m_hovered) {
        return {};
    }
    return reportLineTooltip(m_keys, m_series, m_model, *m_hovered, currentMoneySettings().decimals);
}

// Repaints on a change of position alone, so moving the pointer within one bucket costs no
// drawing. An empty position clears the tooltip.
void ReportLineChart::hoverPosition(std::optional<int> position)
{
    if (position != m_hovered) {
        m_hovered = position;
        m_canvas->update();
    }
}

// The drawing surface of a bar chart. It is a child of the chart it points to and reads the
// chart's private state at paint time, so changes there need an `update` of the canvas to show.
class ReportBarCanvas : public QWidget {
public:
    explicit ReportBarCanvas(ReportBarChart* chart)
        : m_chart(chart)
    {
        setMouseTracking(true);
        setLayoutDirection(Qt::LeftToRight);
    }

    BarChartPainter painter() const
    {
        return {QSizeF(size()), m_chart->m_model.scale, m_chart->m_keys.size(), dashboardChartStyle()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ReportBarChartModel& model = m_chart->m_model;
        BarChartSeries data;
        data.values = model.bars;
        data.valuesFrom = m_chart->m_from;
        data.progress = progressOf(m_chart->m_animation);
        // The painter gets one label slot per bar. Slots without a label stay empty, and a label
        // position has to be a valid bar index.
        data.labels = QStringList(model.bars.size(), QString());
        for (qsizetype i = 0; i < model.labelPositions.size(); ++i) {
            data.labels[model.labelPositions[i]] = model.labels[i];
        }
        data.labelSpan
            = chartLabelStep(static_cast<int>(model.bars.size()), ReportBarChartModel::kLabelsPerAxis);
        data.barWidth = model.barWidth;
        data.color = m_chart->m_color;
        data.hovered = m_chart->m_hovered;
        data.hoverText = m_chart->tooltipText();
        QPainter p(this);
        painter().paint(p, data);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_chart->hoverBar(painter().barAt(event->position()));
    }
    void leaveEvent(QEvent* event) override
    {
        m_chart->hoverBar(std::nullopt);
        QWidget::leaveEvent(event);
    }

private:
    ReportBarChart* m_chart;
};

ReportBarChart::ReportBarChart(const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_stack(new QStackedLayout(this))
    , m_empty(chartEmptyState(IconGlyph::barChart))
{
    m_canvas = new ReportBarCanvas(this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_canvas);
    setUpAnimation(m_animation, m_canvas);
    setValues({}, {});
}

void ReportBarChart::setValues(const QStringList& keys, const QList<qint64>& values)
{
    const ReportBarChartModel next = reportBarChartModel(keys, values, currentMoneySettings().decimals);
    // Bars grow from the heights of the previous model when the count is unchanged, else from
    // zero. This has to run before `m_model` is replaced.
    m_from = m_model.bars.size() == next.bars.size() ? m_model.bars : QList<double>(next.bars.size(), 0.0);
    m_keys = keys;
    m_model = next;
    m_hovered.reset();
    m_stack->setCurrentWidget(m_model.empty ? static_cast<QWidget*>(m_empty) : m_canvas);
    startGrowing(m_animation);
    m_canvas->update();
}

bool ReportBarChart::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

QString ReportBarChart::tooltipText() const
{
    if (!m_hovered) {
        return {};
    }
    return reportBarTooltip(m_keys, m_model, *m_hovered, currentMoneySettings().decimals);
}

void ReportBarChart::hoverBar(std::optional<int> index)
{
    if (index != m_hovered) {
        m_hovered = index;
        m_canvas->update();
    }
}

namespace {

// One row of a share list: dot, label and money over a bar of the item's share.
class ShareRow : public QWidget {
public:
    explicit ShareRow(const CategoryShareRow& row)
        : m_row(row)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // One text line, a gap of 6 and a bar of 6: a 16-pixel line gives 28. `paintEvent` places the
    // bar with the same numbers, so change them together.
    QSize sizeHint() const override { return {200, QFontMetrics(activeTheme().font(13)).height() + 6 + 6}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QFont labelFont = theme.font(13);
        const int lineHeight = QFontMetrics(labelFont).height();
        const int w = width();
        // Dot at the start.
        const QRectF dot(rtl ? w - 8 : 0, (lineHeight - 8) / 2.0, 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_row.item.color);
        painter.drawEllipse(dot);
        // Money at the end, at most 60 % of the row.
        const QString money = formatMoney(m_row.item.amount);
        QFont moneyFont = theme.font(13, QFont::DemiBold);
        const int moneyRoom = static_cast<int>(w * 0.6);
        moneyFont = fittedFont(moneyFont, money, moneyRoom);
        // The cap matters when even the 8-pixel font is too wide: in a row of 200 the money gets
        // at most 120.
        const int moneyWidth = std::min(moneyRoom, QFontMetrics(moneyFont).horizontalAdvance(money) + 1);
        painter.setPen(theme.scheme.onSurface);
        painter.setFont(moneyFont);
        const QRect moneyRect(rtl ? 0 : w - moneyWidth, 0, moneyWidth, lineHeight);
        drawAutoDirectionLine(
            painter, moneyRect, money, Qt::AlignTrailing | Qt::AlignVCenter, layoutDirection());
        // The label between, cut with an ellipsis, in its own direction.
        painter.setFont(labelFont);
        // The dot's 8 pixels and a gap of 6. In a row of 200 with 60 for the money the label gets
        // 200 - 14 - 60 - 8 = 118; right to left it spans 68 to 186, leaving the last 14 for the
        // dot.
        const int labelStart = 14;
        const int labelWidth = std::max(0, w - labelStart - moneyWidth - 8);
        const QRect labelRect(rtl ? moneyWidth + 8 : labelStart, 0, labelWidth, lineHeight);
        drawAutoDirectionLine(painter, labelRect,
            QFontMetrics(labelFont).elidedText(m_row.item.label, Qt::ElideRight, labelWidth),
            Qt::AlignLeading | Qt::AlignVCenter, layoutDirection());
        // The bar under them.
        const QRectF track(0, lineHeight + 6, w, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.surfaceContainerHighest);
        painter.drawRoundedRect(track, 3, 3);
        const double filled = track.width() * m_row.fraction;
        // A share of 0.25 in a row of 200 fills 50 pixels, from the right edge when right to left.
        // A zero or negative share leaves the bare track.
        if (filled > 0) {
            const QRectF bar(
                rtl ? track.right() - filled : track.left(), track.top(), filled, track.height());
            painter.setBrush(m_row.item.color);
            painter.drawRoundedRect(bar, 3, 3);
        }
    }

private:
    CategoryShareRow m_row;
};

} // namespace

CategoryShareList::CategoryShareList(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
    , m_empty(chartEmptyState(IconGlyph::clipboard))
    , m_list(new QWidget)
    , m_column(new QVBoxLayout(m_list))
{
    m_column->setContentsMargins(0, 4, 0, 0);
    m_column->setSpacing(10);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_list);
    setItems({});
}

void CategoryShareList::setItems(const QList<CategoryShareItem>& items)
{
    m_rows = categoryShareRows(items);
    // `takeAt` hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget, and deleting null does nothing; it is removed too and added again
    // below.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CategoryShareRow& row : m_rows) {
        m_column->addWidget(new ShareRow(row));
    }
    m_column->addStretch(1);
    m_stack->setCurrentWidget(m_rows.isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

bool CategoryShareList::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

// Colours follow the position in the list and not the category, so a category changes colour when
// its rank does. The rows must come ranked already; nothing is sorted here.
QList<CategoryShareItem> categoryShareItems(const QList<CategorySalesRow>& rows)
{
    QList<CategoryShareItem> items;
    const QColor primary = activeTheme().scheme.primary;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        items.append({positionColor(static_cast<int>(i), primary), categoryDisplayName(rows[i].categoryName),
            rows[i].revenue});
    }
    return items;
}

QList<CategoryShareItem> categoryShareItems(const QList<ExpenseByCategoryRow>& rows)
{
    QList<CategoryShareItem> items;
    const QColor primary = activeTheme().scheme.primary;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        items.append({positionColor(static_cast<int>(i), primary), categoryDisplayName(rows[i].categoryName),
            rows[i].total});
    }
    return items;
}

} // namespace zavod
