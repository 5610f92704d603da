#pragma once

#include "core/ui/app_data_table.h"
#include "core/ui/stat_card.h"
#include "core/ui/stat_card_grid.h"
#include "reports_screen/report_tab_model.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace zavod {

class SegmentedChoice;

// The colour of a meaning; none for `ReportAccent::none`.
std::optional<QColor> reportAccentColor(ReportAccent accent);

// One summary card: the icon box in the accent (or primary) colour, the label on up to two
// lines, the value on one line in its own direction, larger and bolder when highlighted.
class KpiCard : public StatCard {
    Q_OBJECT
public:
    static constexpr int kValueSize = 17;
    static constexpr int kHighlightedValueSize = 19;

    explicit KpiCard(const ReportCardSpec& spec, QWidget* parent = nullptr);
    const ReportCardSpec& spec() const { return m_spec; }
    // The width of the value on one line in its style and direction.
    double valueWidth() const;

private:
    ReportCardSpec m_spec;
};

// Summary cards in rows 12 px apart, as many a row as the widest value allows.
class KpiCardGrid : public StatCardGrid {
    Q_OBJECT
public:
    explicit KpiCardGrid(QWidget* parent = nullptr);
    void setCards(const QList<ReportCardSpec>& specs);
    int minimumCardWidth() const { return m_minimumWidth; }
    QList<KpiCard*> kpiCards() const;

private:
    int m_minimumWidth = report_layout::kMinimumCardWidth;
};

// A small dot in `color` and the label in small muted text.
class ChartLegendEntry : public QWidget {
    Q_OBJECT
public:
    ChartLegendEntry(const QColor& color, const QString& label, QWidget* parent = nullptr);
    QString label() const;

private:
    QLabel* m_label;
};
// Legend entries side by side, wrapping when narrow.
QWidget* chartLegend(const QList<std::pair<QColor, QString>>& entries);

// A titled elevated card: title and optional subtitle, an optional control at the header's end,
// and the body with an inner margin when padded, edge to edge otherwise.
class ReportSectionPanel : public QFrame {
    Q_OBJECT
public:
    ReportSectionPanel(const QString& title, const QString& subtitle, QWidget* body, bool padded,
        QWidget* trailing = nullptr, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    QWidget* body() const { return m_body; }
    QWidget* trailing() const { return m_trailing; }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_body;
    QWidget* m_trailing;
};

// Chart panels in one 300 px row sharing the width by their weights when wide and more than one,
// else in a column of 300 px panels; 16 px apart.
class ReportPanelRow : public QWidget {
    Q_OBJECT
public:
    struct Panel {
        ReportSectionPanel* panel = nullptr;
        int flex = 1;
    };
    explicit ReportPanelRow(const QList<Panel>& panels, QWidget* parent = nullptr);
    void setWide(bool wide);
    bool isRow() const { return m_row; }
    const QList<Panel>& panels() const { return m_panels; }

private:
    void arrange();

    QList<Panel> m_panels;
    QBoxLayout* m_layout;
    bool m_wide = true;
    bool m_row = false;
};

// A two-way switch in a table section's header: the first segment is false, the second true.
SegmentedChoice* reportSegmentSwitch(
    const QString& falseText, const QString& trueText, bool current, std::function<void(bool)> chosen);

// A number cell: one line at the cell's end, optionally coloured and set in weight 600.
DataCell reportNumberCell(const QString& text, ReportAccent accent = ReportAccent::none, bool bold = false);

// A table without pages: every row on one page and no pagination bar, the `emptyText` centred in
// its place when there are no rows, scrolling sideways below `minimumWidth`.
class ReportPlainTable : public QWidget {
    Q_OBJECT
public:
    ReportPlainTable(
        QList<DataColumn> columns, const QString& emptyText, int minimumWidth, QWidget* parent = nullptr);
    void setRows(QList<DataRow> rows);
    AppDataTable* table() const { return m_table; }
    QLabel* emptyLabel() const { return m_empty; }
    bool showsEmpty() const;

private:
    AppDataTable* m_table;
    QLabel* m_empty;
};

} // namespace zavod
