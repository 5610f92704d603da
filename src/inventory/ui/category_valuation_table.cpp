/*
 * Builds the whole table in the constructor: a header, then one row per category in the order
 * given, with no sorting of its own. Every row is a grid of its own, and the columns line up
 * because each grid gets the same margins, spacing and stretch shares while its cells ignore their
 * own preferred width. The cells are also collected in m_cells, header first, which is what
 * cellText() reads.
 */
#include "inventory/ui/category_valuation_table.h"

#include "core/formatting.h"
#include "core/money.h"
#include "core/translations.h"
#include "core/ui/theme.h"
#include "inventory/ui/table_cell_text.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

#include <optional>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kCellGap = 16;
constexpr int kRowPadding = 10;

// Makes a cell without a parent; the layout it is added to provides one. When `endAligned` is
// false or no colour is given, the cell gets an empty optional instead of a fixed value.
AutoDirectionText* cell(const QString& text, int maxLines, bool endAligned, const QFont& font,
    std::optional<QColor> color = std::nullopt)
{
    auto* view = new TableCellText(text, maxLines);
    view->setFont(font);
    view->setTextAlign(endAligned ? std::optional(TextAlign::end) : std::nullopt);
    view->setColor(color);
    // The shares alone decide the widths; a long text is cut instead of widening its column.
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Clears an explicit minimum width, which would hold a column open against its share.
    view->setMinimumWidth(0);
    return view;
}

QWidget* rowOf(const QList<QWidget*>& cells, int verticalPadding)
{
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(kCellGap, verticalPadding, kCellGap, verticalPadding);
    grid->setHorizontalSpacing(kCellGap);
    for (int column = 0; column < cells.size(); ++column) {
        // There are six shares and at() throws past the last, so a row can hold at most six cells.
        // The shares add up to 16: of 800 pixels left after margins and gaps, a share of 3 gets
        // 150 and a share of 2 gets 100.
        grid->setColumnStretch(column, CategoryValuationTable::kShares.at(static_cast<size_t>(column)));
        grid->addWidget(cells[column], 0, column, Qt::AlignVCenter);
    }
    return row;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

} // namespace

CategoryValuationTable::CategoryValuationTable(const QList<CategoryStockValue>& rows, QWidget* parent)
    : QFrame(parent)
{
    setStyleRole(this, u"card"_s);
    const AppTheme& theme = activeTheme();
    const QFont headerFont = theme.font(12, QFont::DemiBold);
    const QFont plain = theme.font(theme.dataTable.cellTextSize);
    const QFont bold = theme.font(theme.dataTable.cellTextSize, QFont::DemiBold);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);

    const QStringList keys{u"inventory.valuation.colCategory"_s, u"inventory.valuation.colProducts"_s,
        u"inventory.valuation.colUnits"_s, u"inventory.valuation.colCost"_s,
        u"inventory.valuation.colRetail"_s, u"inventory.valuation.colProfit"_s};
    QList<QWidget*> header;
    for (int i = 0; i < keys.size(); ++i) {
        // Column 0 holds the category and is not end-aligned; the figures after it are, to match
        // the rows below.
        header << cell(trKey(keys[i]), 1, i > 0, headerFont, theme.scheme.onSurfaceVariant);
    }
    m_cells << header;
    column->addWidget(rowOf(header, kRowPadding));
    column->addWidget(divider());

    for (const CategoryStockValue& row : rows) {
        const StockValuation& v = row.value;
        // The fallback stands in for a missing name only; a name that is present is shown as it
        // is, even when empty.
        const QString name = row.categoryName.value_or(trKey(u"inventory.valuation.uncategorized"_s));
        const QList<QWidget*> cells{cell(name, 2, false, plain),
            cell(QString::number(v.productCount), 1, true, plain),
            cell(plainQtyText(v.totalUnits), 1, true, plain), cell(formatMoney(v.costValue), 1, true, plain),
            cell(formatMoney(v.retailValue), 1, true, plain),
            cell(formatMoney(v.potentialProfit()), 1, true, bold, kProfitColor)};
        m_cells << cells;
        column->addWidget(rowOf(cells, kRowPadding));
        column->addWidget(divider());
    }
}

// Both indexes must exist, as QList::at has no fallback for a bad one. A cell of another widget
// type gives an empty string.
QString CategoryValuationTable::cellText(int row, int column) const
{
    const auto* text = qobject_cast<AutoDirectionText*>(m_cells.at(row).at(column));
    return text ? text->text() : QString();
}

} // namespace zavod
