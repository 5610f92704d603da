/*
 * Draws one page of a running count's lines and turns search, filter, paging and count entry into
 * calls on `controller.counts`. The handlers do not touch the rows themselves: they start a
 * detached call, and the controller's properties bring the result back through the watches and the
 * debouncer to render(). Entering a count takes a longer path, from a row's button through the
 * dialog to recordCount(). The controller is held weakly, so each handler tests it before use.
 */
#include "inventory/ui/stock_count_in_progress_view.h"

#include "core/async.h"
#include "core/formatting.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_data_table.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/filter_chip.h"
#include "core/ui/icons.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"
#include "inventory/inventory_controller.h"
#include "inventory/ui/count_entry_dialog.h"
#include "inventory/ui/signed_qty_text.h"
#include "inventory/ui/stock_count_toolbar.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kDash = u"\u2014"_s;

// Positions in the list built by lineColumns(), which is also the order in which render() appends
// its cells. Moving a column means changing all three places together.
enum Column { productColumn, barcodeColumn, expectedColumn, countedColumn, deltaColumn, entryColumn };

QList<DataColumn> lineColumns()
{
    QList<DataColumn> columns{
        {trKey(u"inventory.audit.colProduct"_s), ColumnSize::large},
        {trKey(u"inventory.audit.colBarcode"_s), ColumnSize::medium},
        {trKey(u"inventory.audit.colExpected"_s), ColumnSize::small, true},
        {trKey(u"inventory.audit.colCounted"_s), ColumnSize::small, true},
        {trKey(u"inventory.audit.colDelta"_s), ColumnSize::small, true},
        {QString(), ColumnSize::small},
    };
    // The entry column has no heading and holds just a button, so it gets a fixed width in place
    // of its size class.
    columns[entryColumn].fixedWidth = StockCountInProgressView::kEntryColumnWidth;
    return columns;
}

// A name that asks for a little more than its measured width: the measure of a shaped Arabic
// name falls a few pixels short of the wrapped layout, which would break it in two.
class NameText : public AutoDirectionText {
public:
    using AutoDirectionText::AutoDirectionText;

    QSize sizeHint() const override
    {
        QSize size = AutoDirectionText::sizeHint();
        // The slack is one average character of the current font, so it grows with the text size.
        size.rwidth() += QFontMetrics(font()).averageCharWidth();
        return size;
    }
};

QWidget* productCell(const QString& name)
{
    auto* cell = new NameText(name);
    cell->setFont(activeTheme().font(activeTheme().dataTable.cellTextSize));
    // A long name takes two lines at most and is then cut short; the tooltip keeps it readable in
    // full.
    cell->setMaxLines(2);
    cell->setElide(true);
    cell->setToolTip(name);
    return cell;
}

} // namespace

StockCountInProgressView::StockCountInProgressView(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_toolbar = new StockCountToolbar(controller);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    setStyleRole(divider, u"divider"_s);
    m_table = new AppDataTable(lineColumns());
    m_table->setMinimumTableWidth(kMinimumTableWidth);
    // The search text and the chip below start from the controller's values, because a view built
    // anew must show the filters that are already in force.
    m_table->enableSearch(trKey(u"inventory.audit.searchHint"_s), controller.counts.lineSearch.value());
    m_uncounted = new FilterChip(trKey(u"inventory.audit.uncountedOnly"_s));
    m_uncounted->setChecked(controller.counts.uncountedOnly.value());
    m_table->addFilter(m_uncounted);
    m_table->setEmptyState(
        trKey(u"inventory.audit.itemsEmptyTitle"_s), trKey(u"inventory.audit.itemsEmptyMessage"_s));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    column->addWidget(divider);
    column->addWidget(m_table, 1);

    // The view is the context object of these connections, so they end with it and a captured
    // `this` cannot outlive the view.
    connect(m_table, &AppDataTable::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"StockCountController.setAuditSearch"_s, m_controller->counts.setAuditSearch(text));
        }
    });
    connect(m_uncounted, &FilterChip::toggled, this, [this](bool on) {
        // The chip is also set from the controller by the watch below. Comparing the values keeps
        // such a change from being sent back: if the controller goes to true and the chip follows,
        // both are true and no call is made.
        if (m_controller && on != m_controller->counts.uncountedOnly.value()) {
            runDetached(
                u"StockCountController.setUncountedOnly"_s, m_controller->counts.setUncountedOnly(on));
        }
    });
    connect(m_table, &AppDataTable::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"StockCountController.loadAuditLines"_s, m_controller->counts.loadAuditLines(page));
        }
    });
    // The notifiers have to be kept in m_watches: destroying a QPropertyNotifier ends its
    // subscription, and the table would stop following the controller.
    m_watches = onAnyChange(
        {&controller.counts.auditLines, &controller.counts.linesTotal, &controller.counts.linesPage},
        [this] { m_render.run([this] { render(); }); });
    // Watched apart from the rows, since this property changes the chip alone and needs no redraw
    // of the table.
    m_watches.push_back(controller.counts.uncountedOnly.addNotifier([this] {
        if (m_controller) {
            m_uncounted->setChecked(m_controller->counts.uncountedOnly.value());
        }
    }));
    m_watches.push_back(m_table->followLoading(controller.busy));
    // The notifiers report later changes only, so values that are already loaded need this first
    // draw.
    render();
}

void StockCountInProgressView::render()
{
    if (!m_controller) {
        return;
    }
    const QColor muted = activeTheme().scheme.onSurfaceVariant;
    m_table->setItems(
        m_controller->counts.auditLines.value(), [this, &muted](const InventoryAuditItem& line) {
            DataRow row;
            // The factory holds its own copy of the name, so it does not depend on the `line`
            // reference still being valid when the widget is made.
            row << DataCell::ofWidget([name = line.displayName()] { return productCell(name); });
            // A missing barcode and an empty one both show the dash.
            row << DataCell(line.barcode && !line.barcode->isEmpty() ? *line.barcode : kDash);
            row << DataCell(plainQtyText(line.expectedQty));
            // The test is whether a count exists, not whether it is above zero: a line counted as
            // 0 shows a bold number, while an uncounted one shows a muted dash. The difference
            // below follows the same rule, so a difference of 0 is still drawn as a quantity.
            if (line.countedQty) {
                DataCell counted(plainQtyText(*line.countedQty));
                counted.bold = true;
                row << counted;
            } else {
                DataCell counted(kDash);
                counted.color = muted;
                row << counted;
            }
            if (line.difference) {
                row << DataCell::ofWidget(
                    [difference = *line.difference] { return new SignedQtyText(difference); });
            } else {
                row << DataCell(kDash);
            }
            row << DataCell::ofWidget([this, line] { return entryButton(line); });
            return row;
        });
    m_table->setPage(m_controller->counts.linesPage.value(), m_controller->counts.linesTotal.value());
}

QWidget* StockCountInProgressView::entryButton(const InventoryAuditItem& line)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(IconGlyph::edit, activeTheme().scheme.primary));
    button->setIconSize(QSize(18, 18));
    const QString tip = trKey(u"inventory.audit.enterCount"_s);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // The button keeps a copy of the line as it was when the row was drawn, and that copy is what
    // the dialog and recordCount() receive.
    connect(button, &QToolButton::clicked, this,
        [this, line] { runDetached(u"StockCountInProgressView.enterCount"_s, enterCount(line)); });
    return button;
}

// The line is taken by value so that it lives in the coroutine's frame. A reference could dangle
// while the dialog is open, because a reload may replace the rows in the meantime.
QCoro::Task<> StockCountInProgressView::enterCount(InventoryAuditItem line)
{
    QPointer<StockCountInProgressView> self(this);
    const std::optional<double> counted = co_await showCountEntryDialog(this, line);
    // No value means the dialog gave no count, and nothing is stored. The view is tested before
    // m_controller because that is a member: reading it after the view has gone would touch freed
    // memory.
    if (counted && stillAlive(self) && m_controller) {
        co_await m_controller->counts.recordCount(line, *counted);
    }
}

} // namespace zavod
