/*
 * Draws the floor of tables as a row of filter chips above a grid of square cards, with an empty
 * state in place of either the whole floor or just the grid. The controller's properties drive the
 * view: a chip press calls the controller, the changed property schedules render(), and render()
 * relabels the chips and hands the visible tables to the grid. Clock ticks take a shorter way,
 * straight to the cards that exist. The controller is held weakly, so the callbacks and render()
 * check it before they use it.
 */
#include "cafe/ui/table_floor_view.h"

#include "cafe/order_status_display.h"
#include "cafe/tables_controller.h"
#include "cafe/ui/table_card.h"
#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icons.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kChipIcon = 16;
constexpr int kChipHeight = 32;
constexpr int kChipPadding = 12;

} // namespace

FloorChip::FloorChip(const QString& text, QColor colour, std::optional<IconGlyph> glyph, QWidget* parent)
    : QAbstractButton(parent)
    , m_colour(colour)
    , m_glyph(glyph)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(activeTheme().font(13, QFont::DemiBold));
}

// Repaints just on a real change, because renderChips() calls this for each chip on every pass.
void FloorChip::setSelected(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

QSize FloorChip::sizeHint() const
{
    // The 6 is the gap between icon and label, which paintEvent() uses as well, so the two must
    // change together. A label 50 px wide with an icon asks for 50 + 22 + 24 = 96 px, without one
    // for 74.
    const int icon = m_glyph ? kChipIcon + 6 : 0;
    return {fontMetrics().horizontalAdvance(text()) + icon + 2 * kChipPadding, kChipHeight};
}

void FloorChip::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the centre of the 1 px pen in the middle of a pixel, so the
    // antialiased border stays sharp and isn't cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    if (m_selected) {
        painter.fillPath(shape, withOpacity(m_colour, 0.18));
        painter.setPen(QPen(m_colour, 1));
    } else {
        painter.setPen(QPen(theme.fixed.fieldBorder, 1));
    }
    painter.drawPath(shape);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QRect textRect = rect().adjusted(kChipPadding, 0, -kChipPadding, 0);
    // The icon takes the leading end and the label gets the rest. In a chip 96 px wide the inner
    // rectangle covers 12 to 83: left to right, the icon starts at 12 and the text at 34; right to
    // left, the icon starts at 83 - 16 + 1 = 68 and the text ends at 61. The + 1 is there because
    // QRect::right() is the last pixel inside, not the one after it.
    if (m_glyph) {
        const QPixmap icon = glyphIcon(*m_glyph, m_colour).pixmap(kChipIcon);
        const int x = rtl ? textRect.right() - kChipIcon + 1 : textRect.left();
        painter.drawPixmap(x, (height() - kChipIcon) / 2, icon);
        textRect.adjust(rtl ? 0 : kChipIcon + 6, 0, rtl ? -(kChipIcon + 6) : 0, 0);
    }
    painter.setPen(m_selected ? theme.scheme.onSurface : theme.scheme.onSurfaceVariant);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text());
}

TableGrid::TableGrid(QWidget* parent)
    : QWidget(parent)
{
}

// Matches the new list against the cards by table id, which must be unique within the list. Each
// card found is taken out of m_cards, so what remains there afterwards belongs to tables that
// went. Going from A, B, C to B, D keeps the card of B, creates one for D and drops those of A and
// C.
void TableGrid::setTables(const QList<TableWithOrder>& tables, const QDateTime& clock)
{
    QList<TableCard*> order;
    order.reserve(tables.size());
    QHash<QString, TableCard*> kept;
    kept.reserve(tables.size());
    for (const TableWithOrder& table : tables) {
        TableCard* card = m_cards.take(table.table.id);
        if (!card) {
            card = new TableCard(this);
            // The table is read from the card when the action happens. Capturing it here would
            // report old data once the card is reused for a newer state of the same table.
            connect(card, &TableCard::actionRequested, this,
                [this, card](TableCardAction action) { Q_EMIT cardAction(card->table(), action); });
        }
        card->setTable(table, clock);
        order.append(card);
        kept.insert(table.table.id, card);
    }
    // What is left in the map is no longer shown.
    for (TableCard* gone : std::as_const(m_cards)) {
        // deleteLater() acts only once control is back in the event loop, so without hide() the
        // card could still be painted among the rearranged ones.
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    // Compares pointers, not contents: a table whose order changed keeps its card and so needs no
    // new layout, while an added, removed or reordered table does.
    const bool moved = order != m_order;
    m_order = std::move(order);
    if (moved) {
        m_columns = 0;
        arrange();
    }
}

void TableGrid::setClock(const QDateTime& clock)
{
    for (TableCard* card : std::as_const(m_order)) {
        card->setClock(clock);
    }
}

void TableGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_columns = 0;
    arrange();
}

void TableGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        m_columns = 0;
        arrange();
    }
}

// Places the cards in square cells and sets the height the grid needs. The column count is rounded
// up, so cards shrink below the maximum rather than leave a wide gap at the side. With a maximum
// of 180 and a width of 640, 600 px are available, which gives (600 + 14 + 179) / 194 = 4 columns
// and a side of (600 - 42) / 4 = 139.
void TableGrid::arrange()
{
    // The lower bound of 1 keeps the sizes positive while the widget is narrower than its two
    // margins.
    const int available = std::max(1, width() - 2 * kMargin);
    const int columns
        = std::max(1, (available + kGap + TableCard::kMaxWidth - 1) / (TableCard::kMaxWidth + kGap));
    const int side = std::min(TableCard::kMaxWidth, (available - kGap * (columns - 1)) / columns);
    m_columns = columns;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        const int column = static_cast<int>(i % columns);
        const int line = static_cast<int>(i / columns);
        const int offset = kMargin + column * (side + kGap);
        // Right to left mirrors the column: at width 640 and side 139 the first card sits at 640 -
        // 20 - 139 = 481 instead of 20.
        const int x = rtl ? width() - offset - side : offset;
        m_order.at(i)->setGeometry(x, kMargin + line * (side + kGap), side, side);
        // A child created after its parent became visible stays hidden until it is shown.
        m_order.at(i)->show();
    }
    const int lines = static_cast<int>((m_order.size() + columns - 1) / columns);
    // The scroll area resizes the grid to its viewport but not below this minimum, so this is what
    // makes it scroll. Five cards of 139 in 4 columns take 2 lines: 40 + 278 + 14 = 332 px.
    setMinimumHeight(2 * kMargin + lines * side + std::max(0, lines - 1) * kGap);
}

TableFloorView::TableFloorView(TablesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_empty = new EmptyStateView(IconGlyph::table, trKey(u"tables.emptyTitle"_s));
    m_quickAdd = new AppButton(trKey(u"tables.quickAdd"_s));
    m_quickAdd->setGlyph(IconGlyph::add);
    m_quickAdd->setOnPressed([this] { Q_EMIT quickAddRequested(); });
    m_empty->setAction(m_quickAdd);

    auto* chips = new QWidget;
    m_chipRow = new FlowLayout(chips, 8, 8);
    m_chipRow->setContentsMargins(TableGrid::kMargin, 16, TableGrid::kMargin, 0);
    // The chips are appended in the order of floorStatusOrder(), and renderChips() pairs them with
    // it again by index. Their text stays empty until the first render.
    for (TableStatus status : floorStatusOrder()) {
        auto* chip = new FloorChip(QString(), tableStatusColor(status), tableStatusGlyph(status));
        chip->setObjectName(u"status-"_s + tableStatusName(status));
        connect(chip, &FloorChip::clicked, this, [this, status] {
            if (m_controller) {
                m_controller->toggleStatusFilter(status);
            }
        });
        m_chipRow->addWidget(chip);
        m_statusChips.append(chip);
    }

    m_grid = new TableGrid;
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the background fill of the widget on.
    m_grid->setAutoFillBackground(false);
    m_noMatch = new EmptyStateView(IconGlyph::filterOff, trKey(u"tables.noMatch"_s));
    m_gridStack = new QStackedWidget;
    m_gridStack->addWidget(m_scroll);
    m_gridStack->addWidget(m_noMatch);

    m_floor = new QWidget;
    auto* floorColumn = new QVBoxLayout(m_floor);
    floorColumn->setContentsMargins(0, 0, 0, 0);
    floorColumn->setSpacing(0);
    floorColumn->addWidget(chips);
    floorColumn->addWidget(m_gridStack, 1);

    m_stack = new QStackedWidget;
    m_stack->addWidget(m_floor);
    m_stack->addWidget(m_empty);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);

    connect(
        m_grid, &TableGrid::cardAction, this, [this](const TableWithOrder& table, TableCardAction action) {
            if (m_controller) {
                runDetached(u"TablesController.onCardAction"_s, m_controller->onCardAction(table, action));
            }
        });
    // The zero-delay debouncer stands between a change and render(), so that several properties
    // changing together need not each cause a redraw. The notifiers must be kept in m_watches,
    // since a destroyed one stops reporting.
    m_watches = onAnyChange({&controller.floorTables, &controller.areas, &controller.areaFilter,
                                &controller.statusFilter, &controller.loading, &controller.canManageTables},
        [this] { m_render.run([this] { render(); }); });
    // A tick renews the times of the cards and nothing else.
    m_watches.push_back(controller.clock.addNotifier([this] {
        if (m_controller) {
            m_grid->setClock(m_controller->clock.value());
        }
    }));
    render();
}

QWidget* TableFloorView::currentBody() const
{
    // The outer stack is asked first because the inner one keeps its current page even while the
    // empty floor covers it.
    if (m_stack->currentWidget() == m_empty) {
        return m_empty;
    }
    return m_gridStack->currentWidget();
}

void TableFloorView::render()
{
    if (!m_controller) {
        return;
    }
    const TablesController& controller = *m_controller;
    const bool manager = controller.canManageTables.value();
    m_empty->setMessage(trKey(manager ? u"tables.emptyMessage"_s : u"tables.emptyMessageNoManage"_s));
    m_quickAdd->setVisible(manager);
    // Three cases look alike but differ: no tables and not loading shows the empty floor, no
    // tables while loading shows a blank grid, and tables of which none pass the filters show the
    // no-match state.
    const bool empty = controller.floorTables.value().isEmpty();
    if (empty && !controller.loading.value()) {
        m_stack->setCurrentWidget(m_empty);
        m_grid->setTables({}, controller.clock.value());
        return;
    }
    m_stack->setCurrentWidget(m_floor);
    renderChips();
    const QList<TableWithOrder> shown = controller.visibleTables();
    m_grid->setTables(shown, controller.clock.value());
    m_gridStack->setCurrentWidget(shown.isEmpty() && !empty ? static_cast<QWidget*>(m_noMatch) : m_scroll);
}

void TableFloorView::renderChips()
{
    const TablesController& controller = *m_controller;
    const std::optional<TableStatus> status = controller.statusFilter.value();
    for (qsizetype i = 0; i < m_statusChips.size(); ++i) {
        const TableStatus chipStatus = floorStatusOrder().at(i);
        FloorChip* chip = m_statusChips.at(i);
        chip->setText(
            tableStatusLabel(chipStatus) + u" · "_s + QString::number(controller.countOf(chipStatus)));
        // With no status filter the optional is empty and equals no status, so no chip is
        // selected.
        chip->setSelected(status == chipStatus);
        chip->updateGeometry();
    }
    // Must come before the selection below, which relies on m_areaChips and m_chipAreas belonging
    // together. Unchanged areas keep their chips.
    if (controller.areas.value() != m_chipAreas) {
        rebuildAreaChips();
    }
    const std::optional<QString> area = controller.areaFilter.value();
    for (qsizetype i = 0; i < m_areaChips.size(); ++i) {
        // The first chip is "All areas".
        m_areaChips.at(i)->setSelected(i == 0 ? !area : area == m_chipAreas.value(i - 1));
    }
}

// Replaces the area chips, which come after the status chips in the row. Two areas give three
// chips, and no areas give none, as there would be nothing to choose between.
void TableFloorView::rebuildAreaChips()
{
    for (FloorChip* chip : std::as_const(m_areaChips)) {
        m_chipRow->removeWidget(chip);
        chip->deleteLater();
    }
    m_areaChips.clear();
    m_chipAreas = m_controller->areas.value();
    if (m_chipAreas.isEmpty()) {
        return;
    }
    const QColor primary = activeTheme().scheme.primary;
    auto* all = new FloorChip(trKey(u"tables.allAreas"_s), primary, std::nullopt);
    connect(all, &FloorChip::clicked, this, [this] {
        if (m_controller) {
            m_controller->setAreaFilter(std::nullopt);
        }
    });
    m_areaChips.append(all);
    for (const QString& area : std::as_const(m_chipAreas)) {
        auto* chip = new FloorChip(area, primary, std::nullopt);
        // The area is captured by value, because the loop's reference points into m_chipAreas,
        // which the next rebuild replaces.
        connect(chip, &FloorChip::clicked, this, [this, area] {
            if (m_controller) {
                m_controller->setAreaFilter(area);
            }
        });
        m_areaChips.append(chip);
    }
    for (FloorChip* chip : std::as_const(m_areaChips)) {
        m_chipRow->addWidget(chip);
    }
}

} // namespace zavod
