#pragma once

#include "cafe/table_with_order.h"
#include "core/ui/app_dialog.h"

#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QWidget;

namespace zavod {

class AppButton;
class FilterChip;
class FlowLayout;
class PosController;
class TablePickerTile;

// The till's table chooser over the controller's tables, kept live: area chips (when any table
// has an area) above a grid of table tiles. In choose mode every table can be picked, an
// occupied one asking first while the cart has unsaved lines; in move mode only free tables. A
// pick closes the dialog with the table chosen; the header's cancel button closes it without.
class TablePickerDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 920;
    static constexpr int kMaxHeight = 640;

    TablePickerDialog(PosController& controller, bool move, QWidget* parent);
    ~TablePickerDialog() override;

    bool isMoveMode() const { return m_move; }
    // The table the dialog closed with; none otherwise.
    const std::optional<TableWithOrder>& picked() const { return m_picked; }
    // The distinct non-empty areas, in code-unit order.
    const QStringList& areas() const { return m_areas; }
    const std::optional<QString>& chosenArea() const { return m_area; }
    // None clears the choice (all areas).
    void chooseArea(std::optional<QString> area);

    // The parts as last drawn, for tests and screenshots.
    QLabel* titleLabel() const { return m_title; }
    AppButton* cancelButton() const { return m_cancel; }
    // The chip texts in order ("pos.cafe.allAreas" first); empty while no table has an area.
    QStringList chipTexts() const;
    FilterChip* chip(int index) const { return m_chips.at(index); }
    int tileCount() const { return int(m_tiles.size()); }
    TablePickerTile* tile(int index) const { return m_tiles.at(index); }
    // The tile of the table with that name; null when it is not shown.
    TablePickerTile* tileNamed(const QString& name) const;
    // Shown while the chosen area has no table.
    QLabel* emptyText() const { return m_empty; }

    // A tap on the table's tile: asks when the cart's lines would join a running order, then
    // closes the dialog with the table unless the answer was no.
    QCoro::Task<> pick(TableWithOrder table);

private:
    QWidget* buildHeader();
    void rebuild();
    void rebuildChips();
    void rebuildTiles();

    QPointer<PosController> m_controller;
    bool m_move;
    QLabel* m_title = nullptr;
    AppButton* m_cancel = nullptr;
    QWidget* m_chipHost = nullptr;
    FlowLayout* m_chipFlow = nullptr;
    QWidget* m_gridHost = nullptr;
    FlowLayout* m_grid = nullptr;
    QWidget* m_scroll = nullptr;
    QLabel* m_empty = nullptr;
    QStringList m_areas;
    std::optional<QString> m_area;
    QList<FilterChip*> m_chips;
    QList<TablePickerTile*> m_tiles;
    std::optional<TableWithOrder> m_picked;
    bool m_picking = false;
    QSize m_frameSize;
    std::vector<QPropertyNotifier> m_watches;
};

// Shows the chooser over `parent`'s window (the active one when null) and, once it has closed
// with a table, runs the pick on the controller: the table opened with the cart, or the order
// moved there.
QCoro::Task<> openTableChooser(PosController& controller, bool move, QWidget* parent = nullptr);

} // namespace zavod
