/*
 * Builds a list panel from a Qt table view, a model that holds the current rows, a delegate that
 * paints text cells and a header that paints its own sections. New rows go into the model first,
 * then the widget cells are built in the view, and only then are the columns measured, because a
 * column's narrowest width can depend on those widgets. The widths are worked out here and not by
 * the header: a resize, new rows or a new minimum width all lead to layoutColumns. Clicks leave as
 * signals or sort callbacks; the panel itself neither sorts nor loads rows.
 */
#include "core/ui/app_data_table.h"

#include "core/translations.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/icons.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kSearchWidth = 320;
constexpr int kSortGlyphSize = 14;
// No column gets narrower than this, whatever it holds.
constexpr int kNarrowestColumn = 48;

// The weights are relative: only their ratio to the sum over the shown flexible columns matters.
qreal weightOf(ColumnSize size)
{
    switch (size) {
    case ColumnSize::small:
        return 0.67;
    case ColumnSize::medium:
        return 1.0;
    case ColumnSize::large:
        return 1.2;
    }
    return 1.0;
}

// Inner space of a cell: half the column spacing on each side, plus the row's own margin at the
// two outer ends, so the first and last columns sit the row margin away from the edges.
// Returns the left and right padding for `direction`.
std::pair<int, int> cellPadding(int column, int columnCount, Qt::LayoutDirection direction)
{
    const DataTableStyle& style = activeTheme().dataTable;
    const int half = style.columnSpacing / 2;
    // For example, a column spacing of 24 and a row margin of 20 give a half of 12 and an outer
    // part of 8: the first column is padded 20 at its leading side and 12 at its trailing side. A
    // single column gets the outer part on both sides.
    const int outer = style.horizontalMargin - half;
    const int leading = half + (column == 0 ? outer : 0);
    const int trailing = half + (column == columnCount - 1 ? outer : 0);
    return direction == Qt::RightToLeft ? std::pair{trailing, leading} : std::pair{leading, trailing};
}

QRect cellTextRect(const QRect& cell, int column, int columnCount, Qt::LayoutDirection direction)
{
    const auto [left, right] = cellPadding(column, columnCount, direction);
    return cell.adjusted(left, 0, -right, 0);
}

} // namespace

// Holds the rows and the index of the selected row, which the delegate reads directly through
// cell() and isSelected() besides the usual model roles.
class DataTableModel : public QAbstractTableModel {
public:
    DataTableModel(QList<DataColumn> columns, QObject* parent)
        : QAbstractTableModel(parent)
        , m_columns(columns)
    {
    }

    void setRows(QList<DataRow> rows)
    {
        // A reset makes the view drop its index widgets, so AppDataTable::setRows has to build
        // them again afterwards. The selected index is left as it was.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    // Null stands for a cell that does not exist, also where a row has fewer cells than there are
    // columns; such a cell is painted empty. The pointer leads into m_rows, so it must not be kept
    // across setRows.
    const DataCell* cell(int row, int column) const
    {
        if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size()) {
            return nullptr;
        }
        return &m_rows[row][column];
    }

    // No change signal is sent, so whoever calls this has to repaint the view.
    void setSelected(std::optional<int> row) { m_selected = row; }
    std::optional<int> selected() const { return m_selected; }
    bool isSelected(int row) const { return m_selected == row; }

    bool isNumeric(int column) const
    {
        return column >= 0 && column < m_columns.size() && m_columns[column].numeric;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table's cells have no children, and Qt expects a count of 0 for a valid parent.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const DataCell* c = cell(index.row(), index.column());
        if (!c) {
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return c->widget ? QVariant() : QVariant(c->text);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(
                (isNumeric(index.column()) ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < m_columns.size()) {
            return m_columns[section].label;
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Enabled but not selectable: the highlighted row comes from m_selected, not from the
        // view's own selection.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    QList<DataColumn> m_columns;
    QList<DataRow> m_rows;
    std::optional<int> m_selected;
};

namespace {

class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(DataTableModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const AppTheme& theme = activeTheme();
        painter->save();
        // The opaque surface goes down first because the two tints are translucent. A selected
        // cell under the mouse gets both, and the dividing line is drawn over them.
        painter->fillRect(option.rect, theme.scheme.surface);
        if (m_model->isSelected(index.row())) {
            painter->fillRect(option.rect, withOpacity(theme.scheme.primary, 0.10));
        }
        if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(option.rect, withOpacity(theme.scheme.onSurface, 0.04));
        }
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
            theme.scheme.outlineVariant);
        const DataCell* cell = m_model->cell(index.row(), index.column());
        if (cell && !cell->widget) {
            const Qt::LayoutDirection direction = option.direction;
            const QRect text = cellTextRect(option.rect, index.column(), m_model->columnCount(), direction);
            QFont font
                = theme.font(theme.dataTable.cellTextSize, cell->bold ? QFont::DemiBold : QFont::Normal);
            painter->setFont(font);
            painter->setPen(cell->color.value_or(theme.scheme.onSurface));
            const Qt::Alignment align
                = (m_model->isNumeric(index.column()) ? Qt::AlignTrailing : Qt::AlignLeading)
                | Qt::AlignVCenter;
            const QString shown = QFontMetrics(font).elidedText(cell->text, Qt::ElideRight, text.width());
            drawAutoDirectionLine(*painter, text, shown, align, direction);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {80, activeTheme().dataTable.rowHeight};
    }

    // The whole text as a tool tip, only where the cell cuts it short.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        const DataCell* cell = m_model->cell(index.row(), index.column());
        if (event->type() != QEvent::ToolTip || !cell || cell->widget) {
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        const AppTheme& theme = activeTheme();
        const QFont font
            = theme.font(theme.dataTable.cellTextSize, cell->bold ? QFont::DemiBold : QFont::Normal);
        const QRect text
            = cellTextRect(option.rect, index.column(), m_model->columnCount(), option.direction);
        // This measures with the same font and rectangle as paint, so the tip agrees with the
        // ellipsis: a text of 90 pixels in a space of 80 gets a tip, in a space of 90 it does not.
        // Returning true ends the handling here, so the base class cannot show the tool tip role
        // instead.
        if (QFontMetrics(font).horizontalAdvance(cell->text) <= text.width()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(event->globalPos(), cell->text, view->viewport(), option.rect);
        return true;
    }

private:
    DataTableModel* m_model;
};

class TableHeader : public QHeaderView {
public:
    TableHeader(QList<DataColumn> columns, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
        , m_columns(columns)
    {
        // A QHeaderView is not clickable by default, and without this sectionClicked, which starts
        // sorting, would not be sent.
        setSectionsClickable(true);
        setHighlightSections(false);
        // Fixed keeps the user from dragging the sections; resizeSection still works, and
        // layoutColumns depends on that.
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedHeight(activeTheme().dataTable.headingHeight);
        setMouseTracking(true);
    }

    void setSortState(std::optional<int> column, bool ascending)
    {
        m_sortColumn = column;
        m_ascending = ascending;
        viewport()->update();
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        const AppTheme& theme = activeTheme();
        painter->save();
        painter->fillRect(rect, theme.fixed.tableHeading);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), theme.scheme.outlineVariant);
        if (logicalIndex >= 0 && logicalIndex < m_columns.size()) {
            const DataColumn& column = m_columns[logicalIndex];
            QRect text = cellTextRect(rect, logicalIndex, int(m_columns.size()), layoutDirection());
            const bool sorted = m_sortColumn == logicalIndex;
            const QFont font = theme.font(theme.dataTable.headingTextSize, theme.dataTable.headingWeight);
            const QFontMetrics metrics(font);
            // Turned into absolute left or right here, because the placing of the sort glyph below
            // tests for AlignRight. The result also carries AlignAbsolute, so drawText does not
            // flip it a second time.
            const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(),
                (column.numeric ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
            // A sorted column gives up 18 pixels for the glyph and its gap, so a text space of 100
            // leaves 82 for the label. The space can be smaller than that, hence the floor of 0
            // below.
            const int room = text.width() - (sorted ? kSortGlyphSize + 4 : 0);
            const QString label = metrics.elidedText(column.label, Qt::ElideRight, qMax(0, room));
            painter->setFont(font);
            painter->setPen(theme.scheme.onSurface);
            QRect labelRect = text;
            if (sorted) {
                // The indicator follows the label on its reading side.
                const int labelWidth = metrics.horizontalAdvance(label);
                const bool right = align & Qt::AlignRight;
                const int labelLeft = right ? text.right() - labelWidth + 1 : text.left();
                const bool rtl = layoutDirection() == Qt::RightToLeft;
                // This position suits a label that starts at the reading side. With a text space
                // from 0 to 99 and a label 40 wide in left-to-right, the glyph starts at 44.
                int glyphX = rtl ? labelLeft - 4 - kSortGlyphSize : labelLeft + labelWidth + 4;
                // An end-aligned label has no room after it, so the label moves inwards and the
                // glyph takes the outer edge. In a text space from 0 to 99 in left-to-right the
                // label now ends at 81 and the glyph covers 86 to 99; the other branch mirrors
                // this.
                if (right && !rtl) {
                    labelRect.setRight(text.right() - kSortGlyphSize - 4);
                    glyphX = text.right() - kSortGlyphSize + 1;
                } else if (!right && rtl) {
                    labelRect.setLeft(text.left() + kSortGlyphSize + 4);
                    glyphX = text.left();
                }
                painter->save();
                const QRectF glyph(
                    glyphX, rect.center().y() - kSortGlyphSize / 2.0, kSortGlyphSize, kSortGlyphSize);
                // Moving the origin to the glyph's centre and back makes it turn in place. A
                // positive angle is clockwise on screen, so the left chevron points up for
                // ascending and down for descending.
                painter->translate(glyph.center());
                painter->rotate(m_ascending ? 90.0 : -90.0);
                painter->translate(-glyph.center());
                paintGlyph(*painter, glyph, IconGlyph::chevronLeft, theme.scheme.onSurfaceVariant);
                painter->restore();
            }
            painter->drawText(labelRect, int(align), label);
        }
        painter->restore();
    }

private:
    QList<DataColumn> m_columns;
    std::optional<int> m_sortColumn;
    bool m_ascending = true;
};

} // namespace

AppDataTable::AppDataTable(QList<DataColumn> columns, QWidget* parent)
    : QWidget(parent)
    , m_columns(std::move(columns))
{
    setStyleRole(this, u"surface"_s);
    setAttribute(Qt::WA_StyledBackground);

    m_toolbar = new QWidget;
    m_toolbarRow = new QHBoxLayout(m_toolbar);
    m_toolbarRow->setContentsMargins(12, 12, 12, 8);
    m_toolbarRow->setSpacing(8);
    m_toolbarRow->addStretch(1);
    m_toolbar->hide();

    // The model and the header each get their own copy of the columns, so a later change to
    // m_columns alone would not reach them.
    m_model = new DataTableModel(m_columns, this);
    m_table = new QTableView;
    m_table->setModel(m_model);
    auto* header = new TableHeader(m_columns, m_table);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new CellDelegate(m_model, m_table));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(activeTheme().dataTable.rowHeight);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    m_table->setMouseTracking(true);
    // Both are watched because the viewport can change size while the table does not, for instance
    // when a scroll bar appears.
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);

    m_empty = new EmptyStateView(IconGlyph::inbox, trKey(u"core.empty.title"_s), m_table);
    m_overlay = new LoadingOverlay(m_table);
    m_pagination = new PaginationBar;

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    // The overlay, built around the table, goes into the layout in the table's place, and its
    // stretch gives it all the spare height.
    column->addWidget(m_overlay, 1);
    column->addWidget(divider);
    column->addWidget(m_pagination);

    // A click only runs the column's own callback, and a column without one ignores it. The arrow
    // does not move until setSortIndicator is called.
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical >= 0 && logical < m_columns.size() && m_columns[logical].onSort) {
            m_columns[logical].onSort();
        }
    });
    connect(m_pagination, &PaginationBar::pageRequested, this, &AppDataTable::pageRequested);
    connect(m_table, &QTableView::clicked, this,
        [this](const QModelIndex& index) { Q_EMIT rowClicked(index.row()); });
    m_pagination->setState(m_total, m_page, kPageSize);
    updateEmptyState();
}

AppDataTable::~AppDataTable() = default;

void AppDataTable::setRows(QList<DataRow> rows)
{
    m_model->setRows(std::move(rows));
    for (int r = 0; r < m_model->rowCount(); ++r) {
        for (int c = 0; c < m_model->columnCount(); ++c) {
            const DataCell* cell = m_model->cell(r, c);
            if (cell && cell->widget) {
                // Cell widgets sit inside the same paddings as text, so they line up with the header.
                auto* holder = new QWidget;
                holder->setAttribute(Qt::WA_TranslucentBackground);
                auto* row = new QHBoxLayout(holder);
                // The paddings are taken for the direction in force now; a later change of
                // direction needs setRows again.
                const auto [left, right] = cellPadding(c, m_model->columnCount(), layoutDirection());
                row->setContentsMargins(left, 0, right, 0);
                // The stretch pushes the widget to the trailing side in a numeric column and to
                // the leading side in the others, as the text alignment does.
                if (m_model->isNumeric(c)) {
                    row->addStretch(1);
                }
                row->addWidget(cell->widget());
                if (!m_model->isNumeric(c)) {
                    row->addStretch(1);
                }
                // The view takes ownership of the holder, and with it of the widget inside.
                m_table->setIndexWidget(m_model->index(r, c), holder);
            }
        }
    }
    layoutColumns();
    updateEmptyState();
}

void AppDataTable::setSelectedRow(std::optional<int> row)
{
    // The index is not checked: one past the last row simply highlights nothing until such a row
    // exists.
    m_model->setSelected(row);
    m_table->viewport()->update();
}

std::optional<int> AppDataTable::selectedRow() const
{
    return m_model->selected();
}

void AppDataTable::setPage(int page, int total)
{
    m_page = page;
    m_total = total;
    m_pagination->setState(total, page, kPageSize);
}

void AppDataTable::setLoading(bool loading)
{
    m_loading = loading;
    // The empty state goes first, so a frame can never show it under the overlay.
    updateEmptyState();
    m_overlay->setLoading(loading);
}

QPropertyNotifier AppDataTable::followLoading(QProperty<bool>& loading)
{
    // The notifier runs only on later changes, so the current value is applied first. The handler
    // uses this table, so the returned notifier must not outlive it.
    setLoading(loading.value());
    return loading.addNotifier([this, &loading] { setLoading(loading.value()); });
}

void AppDataTable::enableSearch(std::optional<QString> hint, const QString& initialText)
{
    if (!m_search) {
        m_search = new SearchField;
        m_search->setFixedWidth(kSearchWidth);
        // Set before the connection below, so a signal sent from within setText is not passed on.
        // On later calls `initialText` is ignored and only the hint changes.
        m_search->setText(initialText);
        // Index 0 is in front of the stretch added by the constructor, while filters are appended
        // after it. The search field therefore stays at the start and the filters at the end,
        // whichever is added first.
        m_toolbarRow->insertWidget(0, m_search);
        connect(m_search, &SearchField::searchChanged, this, &AppDataTable::searchChanged);
    }
    m_search->setHint(std::move(hint));
    updateToolbar();
}

void AppDataTable::addFilter(QWidget* filter)
{
    m_toolbarRow->addWidget(filter);
    ++m_filterCount;
    updateToolbar();
}

void AppDataTable::setSortIndicator(std::optional<int> column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    // The cast relies on the constructor having installed a TableHeader; putting another header
    // into the table view would break it.
    static_cast<TableHeader*>(m_table->horizontalHeader())->setSortState(column, ascending);
}

void AppDataTable::setEmptyState(const QString& title, const QString& message, QWidget* action)
{
    m_empty->setTitle(title);
    m_empty->setMessage(message);
    m_empty->setAction(action);
}

void AppDataTable::setMinimumTableWidth(int width)
{
    m_minimumWidth = width;
    layoutColumns();
}

int AppDataTable::rowCount() const
{
    return m_model->rowCount();
}

QString AppDataTable::cellText(int row, int column) const
{
    const DataCell* cell = m_model->cell(row, column);
    return cell ? cell->text : QString();
}

void AppDataTable::updateToolbar()
{
    m_toolbar->setVisible(m_search != nullptr || m_filterCount > 0);
}

void AppDataTable::updateEmptyState()
{
    // While loading, an empty table is not yet known to be empty, so the message waits. m_loading
    // therefore has to be set before this is called.
    const bool show = m_model->rowCount() == 0 && !m_loading;
    m_empty->setVisible(show);
    if (show) {
        placeEmptyState();
        m_empty->raise();
    }
}

void AppDataTable::placeEmptyState()
{
    // The empty state is a child of the table but in no layout, so its place has to be set by hand
    // when it is shown and after each resize.
    m_empty->setGeometry(m_table->viewport()->geometry());
}

int AppDataTable::columnFloor(int column) const
{
    if (column < 0 || column >= m_columns.size()) {
        return 0;
    }
    const DataColumn& spec = m_columns[column];
    // A fixed width wins over a given minimum, and both are returned as they are, without the
    // lower limit of kNarrowestColumn.
    if (spec.fixedWidth) {
        return *spec.fixedWidth;
    }
    if (spec.minimumWidth) {
        return *spec.minimumWidth;
    }
    const AppTheme& theme = activeTheme();
    const int columns = int(m_columns.size());
    const auto [left, right] = cellPadding(column, columns, layoutDirection());
    const QFontMetrics heading(theme.font(theme.dataTable.headingTextSize, theme.dataTable.headingWeight));
    // For example, a heading of 60 pixels with a sort action and paddings of 12 and 12 needs 60 +
    // 18 + 24 = 102. The room for the glyph is counted even while the column is not sorted, so
    // sorting does not change the width. A cell widget that needs 120 raises the result to 120.
    int floor = heading.horizontalAdvance(spec.label) + (spec.onSort ? kSortGlyphSize + 4 : 0) + left + right;
    // A badge or a button cannot be cut short like a text.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (QWidget* holder = m_table->indexWidget(m_model->index(r, column))) {
            floor = qMax(floor, holder->minimumSizeHint().width());
        }
    }
    return qMax(kNarrowestColumn, floor);
}

QList<int> AppDataTable::columnWidthsFor(int available) const
{
    const int columns = int(m_columns.size());
    QList<int> widths(columns, 0);
    if (columns == 0) {
        return widths;
    }
    // The test uses the real width, not the designed one, and has to match the one in
    // layoutColumns, which hides the same columns.
    const auto leftOut
        = [this, available](int i) { return m_columns[i].hideBelow && available < *m_columns[i].hideBelow; };
    // First the shares at the designed width (or the actual one, when wider).
    const int designed = qMax(available, m_minimumWidth);
    int fixedTotal = 0;
    qreal totalWeight = 0;
    int lastFlexible = -1;
    for (int i = 0; i < columns; ++i) {
        if (leftOut(i)) {
            continue;
        }
        if (m_columns[i].fixedWidth) {
            fixedTotal += *m_columns[i].fixedWidth;
        } else {
            totalWeight += weightOf(m_columns[i].size);
            lastFlexible = i;
        }
    }
    // Never below 0, even if the fixed columns alone are wider than the designed width; the
    // flexible ones then start from their floors. In the example 740 pixels are left to share.
    const int flexible = qMax(0, designed - fixedTotal);
    int used = 0;
    QList<int> floors(columns, 0);
    int floorTotal = 0;
    for (int i = 0; i < columns; ++i) {
        const DataColumn& column = m_columns[i];
        if (leftOut(i)) {
            continue;
        }
        if (column.fixedWidth) {
            widths[i] = *column.fixedWidth;
        } else {
            // The last flexible column takes the rest, so cutting off fractions loses no pixel:
            // the medium one gets int(740 / 2.2) = 336 and the large one 404. `used` counts the
            // shares before they are raised to their floors.
            widths[i]
                = i == lastFlexible ? flexible - used : int(flexible * weightOf(column.size) / totalWeight);
            used += widths[i];
        }
        // For a fixed column the floor equals its width, so it has no slack and is never cut
        // below.
        floors[i] = columnFloor(i);
        widths[i] = qMax(widths[i], floors[i]);
        floorTotal += floors[i];
    }
    // Then what does not fit is taken from the columns in proportion to their room above their
    // narrowest, so that the widest texts give way first; below the narrowest widths the table
    // scrolls.
    const int target = qMax(available, floorTotal);
    int excess = -target;
    int slackTotal = 0;
    int lastSlack = -1;
    for (int i = 0; i < columns; ++i) {
        excess += widths[i];
        slackTotal += widths[i] - floors[i];
        if (widths[i] > floors[i]) {
            lastSlack = i;
        }
    }
    if (excess > 0 && slackTotal > 0) {
        int taken = 0;
        for (int i = 0; i < columns; ++i) {
            const int slack = widths[i] - floors[i];
            if (slack <= 0) {
                continue;
            }
            // The medium column has 236 of the 490 pixels of slack and gives 300 * 236 / 490 =
            // 144, the large one the other 156; the widths end at 60, 192 and 248, together 500.
            // The 64-bit product keeps the multiplication from overflowing.
            const int share = i == lastSlack ? excess - taken : int(qint64(excess) * slack / slackTotal);
            const int cut = qMin(slack, share);
            widths[i] -= cut;
            taken += cut;
        }
        // Rounding may leave a pixel or two: from whichever column still has room.
        for (int i = 0; i < columns && taken < excess; ++i) {
            // For example, an excess of 8 over three slacks of 3 takes 2, 2 and then 3, as the
            // last column cannot give the 4 asked of it. The missing pixel comes from the first
            // column here.
            const int cut = qMin(widths[i] - floors[i], excess - taken);
            widths[i] -= cut;
            taken += cut;
        }
    }
    return widths;
}

void AppDataTable::layoutColumns()
{
    // The viewport's width already leaves out a visible vertical scroll bar, so the columns fit
    // the space that is really there.
    const int available = m_table->viewport()->width();
    const QList<int> widths = columnWidthsFor(available);
    QHeaderView* header = m_table->horizontalHeader();
    for (int i = 0; i < widths.size(); ++i) {
        const bool out = m_columns[i].hideBelow && available < *m_columns[i].hideBelow;
        if (m_table->isColumnHidden(i) != out) {
            m_table->setColumnHidden(i, out);
        }
        if (!out) {
            header->resizeSection(i, widths[i]);
        }
    }
}

// Answers from the hidden flag that layoutColumns last set, so it reflects the latest layout; an
// index outside the columns gives false.
bool AppDataTable::isColumnShown(int column) const
{
    return column >= 0 && column < m_columns.size() && !m_table->isColumnHidden(column);
}

bool AppDataTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == m_table->viewport() || watched == m_table)) {
        layoutColumns();
        placeEmptyState();
    }
    // The event is only observed and passed on, so the table and its viewport still handle the
    // resize themselves.
    return QWidget::eventFilter(watched, event);
}

} // namespace zavod
