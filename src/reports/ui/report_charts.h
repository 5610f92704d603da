#pragma once

#include "reports/report_rows.h"
#include "reports_screen/report_chart_model.h"

#include <QList>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace zavod {

class EmptyStateView;

// A line chart of money series over the buckets of the range, or the empty state when there is
// nothing to chart. The value axis stays at the left and the buckets run left to right in every
// language.
class ReportLineChart : public QWidget {
    Q_OBJECT
public:
    explicit ReportLineChart(QWidget* parent = nullptr);

    // Grows from the lines shown to these over 150 ms.
    void setSeries(const QStringList& keys, const QList<ReportChartSeries>& series);
    const ReportLineChartModel& model() const { return m_model; }
    bool showsEmptyState() const;
    EmptyStateView* emptyState() const { return m_empty; }
    // The tooltip of the hovered position, empty when none is hovered.
    QString tooltipText() const;
    void hoverPosition(std::optional<int> position);
    QWidget* canvas() const { return m_canvas; }

private:
    friend class ReportLineCanvas;

    QStringList m_keys;
    QList<ReportChartSeries> m_series;
    ReportLineChartModel m_model;
    QList<QList<double>> m_from;
    QVariantAnimation m_animation;
    std::optional<int> m_hovered;
    QStackedLayout* m_stack;
    EmptyStateView* m_empty;
    QWidget* m_canvas;
};

// Bars of one money series over the buckets of the range, or the empty state.
class ReportBarChart : public QWidget {
    Q_OBJECT
public:
    explicit ReportBarChart(const QColor& color, QWidget* parent = nullptr);

    void setValues(const QStringList& keys, const QList<qint64>& values);
    const ReportBarChartModel& model() const { return m_model; }
    bool showsEmptyState() const;
    QString tooltipText() const;
    void hoverBar(std::optional<int> index);
    QWidget* canvas() const { return m_canvas; }

private:
    friend class ReportBarCanvas;

    QColor m_color;
    QStringList m_keys;
    ReportBarChartModel m_model;
    QList<double> m_from;
    QVariantAnimation m_animation;
    std::optional<int> m_hovered;
    QStackedLayout* m_stack;
    EmptyStateView* m_empty;
    QWidget* m_canvas;
};

// The first eight amounts of a ranked list, each with a dot, its label, its money and a bar
// relative to the largest shown; the empty state when there is nothing.
class CategoryShareList : public QWidget {
    Q_OBJECT
public:
    explicit CategoryShareList(QWidget* parent = nullptr);

    void setItems(const QList<CategoryShareItem>& items);
    const QList<CategoryShareRow>& rows() const { return m_rows; }
    bool showsEmptyState() const;

private:
    QList<CategoryShareRow> m_rows;
    QStackedLayout* m_stack;
    EmptyStateView* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_column;
};

// The items of a ranked list in the position colours, primary first.
QList<CategoryShareItem> categoryShareItems(const QList<CategorySalesRow>& rows);
QList<CategoryShareItem> categoryShareItems(const QList<ExpenseByCategoryRow>& rows);

} // namespace zavod
