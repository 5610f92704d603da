/*
 * Shows the tables as tiles under a row of area chips and returns the one picked. Changes to the
 * tables or the current order, and a tap on a chip, lead to rebuild(), which works out the areas,
 * then redraws chips and tiles from scratch. A tap on a tile runs pick(), which may ask for
 * confirmation before it stores the table and accepts. openTableChooser() waits for that outcome
 * and only then has the controller apply it.
 */
#include "pos/ui/table_picker_dialog.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/cafe_list_dialog_parts.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/filter_chip.h"
#include "core/ui/flow_layout.h"
#include "core/ui/scroll_panel.h"
#include "core/ui/theme.h"
#include "pos/pos_controller.h"
#include "pos/ui/table_picker_tile.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kInnerSpace = 20;
constexpr int kTileGap = 10;

} // namespace

TablePickerDialog::TablePickerDialog(PosController& controller, bool move, QWidget* parent)
    : AppDialog(parent)
    , m_controller(&controller)
    , m_move(move)
{
    setObjectName(u"tablePickerDialog"_s);
    content()->setContentsMargins(kInnerSpace, kInnerSpace, kInnerSpace, kInnerSpace);
    const QSize room = dialogRoomOver(parent, QSize(kMaxWidth, kMaxHeight));
    auto* frame = new QWidget;
    // The inner space is taken off on both sides: room of 600 by 500 leaves a frame of 560 by 460.
    // rebuildTiles() reads this size again to limit the grid's height.
    m_frameSize = room - QSize(2 * kInnerSpace, 2 * kInnerSpace);
    frame->setFixedWidth(m_frameSize.width());
    frame->setMaximumHeight(m_frameSize.height());
    content()->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(12);

    m_chipHost = new QWidget;
    m_chipHost->setObjectName(u"tableAreaChips"_s);
    m_chipFlow = new FlowLayout(m_chipHost, 8, 6);
    m_chipFlow->setContentsMargins(0, 0, 0, 12);
    column->addWidget(m_chipHost);

    m_empty = new QLabel(trKey(u"pos.cafe.noTables"_s));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(activeTheme().font(14, QFont::Normal));
    m_empty->setMinimumHeight(120);
    setStyleRole(m_empty, u"muted"_s);
    column->addWidget(m_empty);

    m_gridHost = new QWidget;
    m_grid = new FlowLayout(m_gridHost, kTileGap, kTileGap);
    m_grid->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScrollPanel(m_gridHost);
    m_scroll = scroll;
    scroll->setObjectName(u"tablePickerScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        u"#tablePickerScroll, #tablePickerScroll > QWidget > QWidget { background: transparent; }"_s);
    column->addWidget(scroll, 1);

    // The watches live in a member so that they last as long as the dialog. The explicit rebuild()
    // after them fills it for the first time.
    m_watches = onAnyChange({&controller.tables, &controller.currentOrder}, [this] { rebuild(); });
    rebuild();
}

TablePickerDialog::~TablePickerDialog() = default;

QWidget* TablePickerDialog::buildHeader()
{
    const CafeListDialogHeader header = cafeListDialogHeader(IconGlyph::table,
        trKey(m_move ? u"pos.cafe.moveToTable"_s : u"pos.cafe.chooseTable"_s), [this] { reject(); });
    m_title = header.title;
    m_cancel = header.cancel;
    m_cancel->setObjectName(u"tablePickerCancel"_s);
    return header.row;
}

void TablePickerDialog::chooseArea(std::optional<QString> area)
{
    // No value means all areas.
    m_area = std::move(area);
    rebuild();
}

void TablePickerDialog::rebuild()
{
    const QList<TableWithOrder> listed
        = m_controller ? m_controller->tables.value() : QList<TableWithOrder>();
    QStringList areas;
    for (const TableWithOrder& entry : listed) {
        const QString area = entry.table.area.value_or(QString());
        if (!area.isEmpty() && !areas.contains(area)) {
            areas << area;
        }
    }
    // Code-unit order, as the phones list them, whatever the language.
    std::sort(areas.begin(), areas.end(), [](const QString& a, const QString& b) {
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
    m_areas = areas;
    // The chosen area may vanish with its last table. Falling back to all areas avoids an empty
    // grid with no chip selected.
    if (m_area && !m_areas.contains(*m_area)) {
        m_area.reset();
    }
    rebuildChips();
    rebuildTiles();
}

void TablePickerDialog::rebuildChips()
{
    // takeAt() hands over the layout item but not the widget, which still belongs to its parent,
    // so the two are deleted separately. The widget goes through deleteLater() because one of its
    // own signals may still be running.
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    m_chips.clear();
    // Without named areas there is nothing to filter by, so the whole row is hidden, the "all"
    // chip included.
    m_chipHost->setVisible(!m_areas.isEmpty());
    if (m_areas.isEmpty()) {
        return;
    }
    const auto addChip = [this](const QString& text, bool selected, std::optional<QString> area) {
        auto* chip = new FilterChip(text);
        chip->setChecked(selected);
        connect(chip, &QAbstractButton::clicked, this, [this, area] {
            // Re-drawn later: the chip that was clicked is among those rebuilt.
            QMetaObject::invokeMethod(
                this, [this, area] { chooseArea(area); }, Qt::QueuedConnection);
        });
        m_chipFlow->addWidget(chip);
        m_chips << chip;
    };
    addChip(trKey(u"pos.cafe.allAreas"_s), !m_area, std::nullopt);
    for (const QString& area : m_areas) {
        addChip(area, m_area == area, area);
    }
}

void TablePickerDialog::rebuildTiles()
{
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    m_tiles.clear();
    const QList<TableWithOrder> listed
        = m_controller ? m_controller->tables.value() : QList<TableWithOrder>();
    const std::optional<Order> current = m_controller ? m_controller->currentOrder.value() : std::nullopt;
    for (const TableWithOrder& entry : listed) {
        // Tables without an area are listed only while no area is chosen.
        if (m_area && entry.table.area.value_or(QString()) != *m_area) {
            continue;
        }
        // An order that has no table yet marks no tile as current.
        const bool isCurrent = current && current->tableId && *current->tableId == entry.table.id;
        // An order can be moved only to a table without one. When choosing a table, occupied ones
        // stay enabled, and pick() lets the controller confirm adding to them.
        const bool enabled = !m_move || !entry.order;
        auto* tile = new TablePickerTile(
            entry, isCurrent, [this, entry] { runDetached(u"TablePickerDialog.pick"_s, pick(entry)); },
            enabled);
        m_grid->addWidget(tile);
        m_tiles << tile;
    }
    m_empty->setVisible(m_tiles.isEmpty());
    m_scroll->setVisible(!m_tiles.isEmpty());
    // The grid takes the rows it needs, up to what the header and the chips leave of the dialog.
    const int width = m_frameSize.width();
    // The last tile in a row needs no gap after it, so one gap is added to the width before
    // dividing. With a width of 430, tiles of 100 and gaps of 10 this is 440 / 110, or 4 columns.
    // A very narrow dialog still counts as one.
    const int columns = qMax(1, (width + kTileGap) / (TablePickerTile::kMaxWidth + kTileGap));
    // Rounds up: 9 tiles in 4 columns give (9 + 3) / 4, or 3 rows.
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    // Takes off the gap after the last row. With no tiles the result would be -10, hence the lower
    // bound of 0.
    const int needed = qMax(0, rows * (TablePickerTile::kHeight + kTileGap) - kTileGap);
    // The 12 is the spacing the constructor puts under the header; the two must change together.
    const int header = m_title->parentWidget()->sizeHint().height() + 12;
    // Asks for visibility relative to the dialog, because on the first build the dialog is not
    // shown yet and isVisible() would be false for the chips too.
    const int chips = m_chipHost->isVisibleTo(this) ? m_chipFlow->heightForWidth(width) : 0;
    m_scroll->setMinimumHeight(
        qMin(needed, qMax(TablePickerTile::kHeight, m_frameSize.height() - header - chips)));
    // The first build runs in the constructor, before the dialog is shown, so only later rebuilds
    // resize and centre it again.
    if (isVisible()) {
        adjustSize();
        centerOverWindow();
    }
}

QStringList TablePickerDialog::chipTexts() const
{
    QStringList texts;
    for (const FilterChip* chip : m_chips) {
        texts << chip->text();
    }
    return texts;
}

TablePickerTile* TablePickerDialog::tileNamed(const QString& name) const
{
    // When several tiles share a name, the first in list order is returned.
    const auto found = std::find_if(m_tiles.cbegin(), m_tiles.cend(),
        [&name](const TablePickerTile* tile) { return tile->nameText() == name; });
    return found == m_tiles.cend() ? nullptr : *found;
}

QCoro::Task<> TablePickerDialog::pick(TableWithOrder table)
{
    // Further taps are ignored while an earlier one is still being confirmed, so two picks cannot
    // overlap.
    if (!m_controller || m_picking) {
        co_return;
    }
    m_picking = true;
    QPointer<TablePickerDialog> self(this);
    const bool goesAhead = co_await m_controller->confirmAddToTable(
        table, m_move, [self](int count, QString tableName) -> QCoro::Task<bool> {
            // The question may come after the dialog is gone; answering no then stops the pick.
            if (!self) {
                co_return false;
            }
            ConfirmRequest request;
            request.title = trKey(u"pos.cafe.addToTableTitle"_s);
            request.message = trKey(u"pos.cafe.addToTableMessage"_s,
                {{u"count"_s, QString::number(count)}, {u"table"_s, tableName}});
            request.confirmLabel = trKey(u"pos.cafe.addToTableConfirm"_s);
            co_return co_await showConfirmDialog(self.get(), request, IconGlyph::table);
        });
    // The dialog may have been destroyed during the wait, so members must not be touched before
    // this check.
    if (!stillAlive(self)) {
        co_return;
    }
    // Cleared before the answer is looked at, so that after a refusal another table can be tapped.
    m_picking = false;
    if (!goesAhead) {
        co_return;
    }
    // Stored before accept(), because openTableChooser() reads it once the dialog has closed.
    m_picked = table;
    accept();
}

QCoro::Task<> openTableChooser(PosController& controller, bool move, QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    // Both pointers are weak because the controller and the dialog may each be destroyed while the
    // dialog is awaited.
    const QPointer<PosController> till(&controller);
    const QPointer<TablePickerDialog> dialog = new TablePickerDialog(controller, move, parent);
    const int outcome = co_await awaitDialog(dialog.get());
    std::optional<TableWithOrder> picked;
    if (dialog) {
        // Copied out before the dialog is scheduled for deletion, since the copy is used across
        // the next wait.
        picked = dialog->picked();
        dialog->deleteLater();
    }
    if (outcome == QDialog::Accepted && picked && till) {
        co_await till->applyTablePick(*picked, move);
    }
}

} // namespace zavod
