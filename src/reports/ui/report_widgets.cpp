/*
 * Builds the shared pieces of the report pages: value cards, chart legends, titled panels, a row
 * of panels that can fold into a column, and a table that gives way to a message when empty. Card
 * specs become widgets in KpiCardGrid, which measures each value and lets the widest one limit how
 * many columns fit. Accents from the specs and the table cells pass through one function, so both
 * get the same colours. Most pieces are created without a parent and get one when they are added
 * to a layout.
 */
#include "reports/ui/report_widgets.h"

#include "core/text_direction.h"
#include "core/text_normalize.h"
#include "core/ui/flow_layout.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextLayout>

#include <cmath>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// Fixed colours that stay the same in every theme, unlike the primary accent, which is read from
// the active theme.
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kPurple(0x6A, 0x1B, 0x9A);
const QColor kRed(0xC6, 0x28, 0x28);

} // namespace

// An empty result means no accent, which leaves the choice of colour to the receiver. The primary
// colour is read at the time of the call, so a widget that stored it does not follow a later theme
// change.
std::optional<QColor> reportAccentColor(ReportAccent accent)
{
    switch (accent) {
    case ReportAccent::primary:
        return activeTheme().scheme.primary;
    case ReportAccent::green:
        return kGreen;
    case ReportAccent::orange:
        return kOrange;
    case ReportAccent::purple:
        return kPurple;
    case ReportAccent::red:
        return kRed;
    case ReportAccent::none:
        break;
    }
    return std::nullopt;
}

KpiCard::KpiCard(const ReportCardSpec& spec, QWidget* parent)
    : StatCard(spec.label, spec.value, spec.icon, parent)
    , m_spec(spec)
{
    const std::optional<QColor> accent = reportAccentColor(spec.accent);
    setColor(accent);
    setLabelLines(2);
    // Set before the card is measured, because valueWidth() uses the value's font and a
    // highlighted value has its own size and weight.
    setValueStyle(spec.highlighted ? kHighlightedValueSize : kValueSize,
        spec.highlighted ? QFont::Bold : QFont::DemiBold, accent);
}

// Gives the width the value needs on one line, whatever the card's present size. It stays 0 if no
// line can be made.
double KpiCard::valueWidth() const
{
    // Measured as it is drawn: in its own direction, the screen's when it has none.
    QTextLayout layout(m_spec.value, valueFont());
    QTextOption option;
    option.setTextDirection(textDirectionOf(m_spec.value).value_or(layoutDirection()));
    layout.setTextOption(option);
    // Lines can be created only between beginLayout() and endLayout().
    layout.beginLayout();
    QTextLine line = layout.createLine();
    double width = 0;
    if (line.isValid()) {
        // Limits the line by characters instead of pixels. With the full length as the limit, the
        // text is not wrapped, and naturalTextWidth() then gives the space it really takes.
        line.setNumColumns(static_cast<int>(m_spec.value.size()));
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

// The function reads the minimum width and the number of cards at each call, so it follows later
// setCards() calls. The base class must not call it during its own construction, when
// m_minimumWidth is not yet initialised.
KpiCardGrid::KpiCardGrid(QWidget* parent)
    : StatCardGrid(
        [this](int width) {
            return report_layout::cardColumns(width, m_minimumWidth, static_cast<int>(cards().size()));
        },
        1000, parent)
{
}

void KpiCardGrid::setCards(const QList<ReportCardSpec>& specs)
{
    QList<StatCard*> made;
    double widest = 0;
    for (const ReportCardSpec& spec : specs) {
        auto* card = new KpiCard(spec);
        // A new card has no parent to inherit a direction from, and valueWidth() falls back on the
        // card's direction, so it is set before measuring.
        card->setLayoutDirection(layoutDirection());
        widest = std::max(widest, card->valueWidth());
        made.append(card);
    }
    // Stored before the cards are handed over, so that a column count made during the hand-over
    // uses the new width. For values 80, 120 and 95 wide, the minimum comes from 120; an empty
    // list gives it 0.
    m_minimumWidth = report_layout::minimumCardWidth(widest);
    StatCardGrid::setCards(made);
}

QList<KpiCard*> KpiCardGrid::kpiCards() const
{
    QList<KpiCard*> out;
    for (StatCard* card : cards()) {
        // The cast is unchecked and relies on the cards having been made by setCards() above. A
        // plain StatCard added through the base class would make it undefined behaviour.
        out.append(static_cast<KpiCard*>(card));
    }
    return out;
}

ChartLegendEntry::ChartLegendEntry(const QColor& color, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(label))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* dot = new QLabel;
    dot->setFixedSize(8, 8);
    // A radius of half the 8 px side turns the square into a round dot.
    dot->setStyleSheet(u"background-color: %1; border-radius: 4px;"_s.arg(cssColor(color)));
    setStyleRole(m_label, u"muted"_s);
    m_label->setFont(activeTheme().font(12));
    row->addWidget(dot);
    row->addWidget(m_label);
}

QString ChartLegendEntry::label() const
{
    return m_label->text();
}

// The legend is returned without a parent, so the caller has to place it in a layout or delete it.
QWidget* chartLegend(const QList<std::pair<QColor, QString>>& entries)
{
    auto* legend = new QWidget;
    auto* flow = new FlowLayout(legend, 14, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [color, label] : entries) {
        flow->addWidget(new ChartLegendEntry(color, label));
    }
    return legend;
}

// A null body is replaced by an empty widget, so m_body is not null. With `padded` the content
// keeps 16 px from the sides and 8 px from the header (0 + 8); without it, 1 px from the sides and
// 10 px from the header (10 + 0), which suits tables that fill the panel.
ReportSectionPanel::ReportSectionPanel(const QString& title, const QString& subtitle, QWidget* body,
    bool padded, QWidget* trailing, QWidget* parent)
    : QFrame(parent)
    , m_title(new QLabel(title))
    , m_subtitle(new QLabel(subtitle))
    , m_body(body ? body : new QWidget)
    , m_trailing(trailing)
{
    setStyleRole(this, u"card"_s);
    const AppTheme& theme = activeTheme();
    m_title->setFont(theme.font(15, QFont::DemiBold));
    // Plain text keeps a title that contains markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    // The ignored width hint keeps a long title from forcing the panel wider than its column.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setStyleRole(m_subtitle, u"muted"_s);
    m_subtitle->setFont(theme.font(12));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Hidden when empty, so it takes no line under the title; setSubtitle() keeps the same rule.
    m_subtitle->setVisible(!subtitle.isEmpty());

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 14, 16, padded ? 0 : 10);
    header->setSpacing(12);
    header->addLayout(titles, 1);
    if (m_trailing) {
        header->addWidget(m_trailing, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(padded ? 8 : 0);
    column->addLayout(header);
    auto* bodyBox = new QVBoxLayout;
    bodyBox->setContentsMargins(padded ? 16 : 1, 0, padded ? 16 : 1, padded ? 14 : 1);
    bodyBox->addWidget(m_body);
    column->addLayout(bodyBox, 1);
}

void ReportSectionPanel::setTitle(const QString& title)
{
    m_title->setText(title);
}

void ReportSectionPanel::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString ReportSectionPanel::title() const
{
    return m_title->text();
}

QString ReportSectionPanel::subtitle() const
{
    return m_subtitle->text();
}

ReportPanelRow::ReportPanelRow(const QList<Panel>& panels, QWidget* parent)
    : QWidget(parent)
    , m_panels(panels)
    , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(report_layout::kGap);
    for (const Panel& p : m_panels) {
        // A fixed height keeps the panels equal in both arrangements, so `flex` only has to share
        // out width.
        p.panel->setFixedHeight(report_layout::kChartHeight);
    }
    arrange();
}

void ReportPanelRow::setWide(bool wide)
{
    // Rebuilds only on a real change, so it can be called on every resize.
    if (wide != m_wide) {
        m_wide = wide;
        arrange();
    }
}

void ReportPanelRow::arrange()
{
    // A single panel stays in the column arrangement even when wide.
    m_row = m_wide && m_panels.size() >= 2;
    while (m_layout->count() > 0) {
        // Deletes only the layout item; the panel itself remains a child of this widget and is
        // added again below with its new stretch.
        delete m_layout->takeAt(0);
    }
    m_layout->setDirection(m_row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (const Panel& p : m_panels) {
        // In a row, flex values of 3 and 2 share the free width 60 to 40. In a column the stretch
        // would act on height, so it is 0.
        m_layout->addWidget(p.panel, m_row ? p.flex : 0);
    }
}

SegmentedChoice* reportSegmentSwitch(
    const QString& falseText, const QString& trueText, bool current, std::function<void(bool)> chosen)
{
    auto* choice
        = new SegmentedChoice({{falseText, IconGlyph::check, false}, {trueText, IconGlyph::check, false}});
    // Selected before the connection is made, so setting the initial state does not call `chosen`.
    choice->setCurrentIndex(current ? 1 : 0);
    // The choice is also the context object, so the connection ends with it. Whatever `chosen`
    // captures has to live as long as the switch, and an empty function would throw on the first
    // choice.
    QObject::connect(choice, &SegmentedChoice::chosen, choice,
        [chosen = std::move(chosen)](int index) { chosen(index == 1); });
    return choice;
}

DataCell reportNumberCell(const QString& text, ReportAccent accent, bool bold)
{
    // Isolated, so that a sign, a currency symbol or a count in brackets keeps its place in an
    // Arabic row: "-$17.38", "$80.00 (2)".
    DataCell cell(ltrIsolate(text));
    cell.color = reportAccentColor(accent);
    cell.bold = bold;
    return cell;
}

ReportPlainTable::ReportPlainTable(
    QList<DataColumn> columns, const QString& emptyText, int minimumWidth, QWidget* parent)
    : QWidget(parent)
    , m_table(new AppDataTable(std::move(columns)))
    , m_empty(new QLabel(emptyText))
{
    m_table->setMinimumTableWidth(minimumWidth);
    m_table->paginationBar()->hide();
    setStyleRole(m_empty, u"muted"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table);
    column->addWidget(m_empty);
    // Starts in the empty state, so the message shows until the first rows arrive.
    setRows({});
}

void ReportPlainTable::setRows(QList<DataRow> rows)
{
    const bool none = rows.isEmpty();
    // Counted before the move below, after which `rows` can no longer be relied on.
    const int count = static_cast<int>(rows.size());
    m_table->setRows(std::move(rows));
    // The page size equals the row count, so 37 rows make one page of 37.
    m_table->setPage(1, count);
    m_table->paginationBar()->hide();
    m_table->setVisible(!none);
    m_empty->setVisible(none);
}

bool ReportPlainTable::showsEmpty() const
{
    // Asks whether the label was hidden explicitly. isVisible() would also be false while the tab
    // itself is not on screen.
    return !m_empty->isHidden();
}

} // namespace zavod
