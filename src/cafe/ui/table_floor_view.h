#pragma once

#include "cafe/table_card_content.h"
#include "cafe/table_with_order.h"
#include "core/debouncer.h"
#include "core/icon_glyph.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class QScrollArea;
class QStackedWidget;

namespace zavod {

class AppButton;
class EmptyStateView;
class FlowLayout;
class TableCard;
class TablesController;

// A chip of the floor's filter row: an optional icon in the chip's colour and a label; while
// selected it is filled with that colour at 18 %.
class FloorChip : public QAbstractButton {
    Q_OBJECT
public:
    FloorChip(const QString& text, QColor colour, std::optional<IconGlyph> glyph, QWidget* parent = nullptr);

    QColor colour() const { return m_colour; }
    // Drawn as chosen; the controller's filter decides, not the press.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
    std::optional<IconGlyph> m_glyph;
    bool m_selected = false;
};

// The square cards of the floor, as many on a row as fit at most 180 px wide with 14 px gaps.
// Cards are kept by table id: a new list updates the cards it shares with the old one in place
// and places them again only when the order or the set of tables changed.
class TableGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 14;
    static constexpr int kMargin = 20;

    explicit TableGrid(QWidget* parent = nullptr);

    void setTables(const QList<TableWithOrder>& tables, const QDateTime& clock);
    // Renews only the times of the cards.
    void setClock(const QDateTime& clock);
    QList<TableCard*> cards() const { return m_order; }
    TableCard* cardOf(const QString& tableId) const { return m_cards.value(tableId); }
    int columns() const { return m_columns; }

Q_SIGNALS:
    void cardAction(const TableWithOrder& table, TableCardAction action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void arrange();

    QHash<QString, TableCard*> m_cards;
    QList<TableCard*> m_order;
    int m_columns = 0;
};

// The floor: the status chips with their counts (always over every floor table), the area chips
// when tables have areas, and the grid of the tables that pass both filters; or the empty states
// (no tables at all, with the quick-add button for those who manage tables; no table passing the
// filters).
class TableFloorView : public QWidget {
    Q_OBJECT
public:
    explicit TableFloorView(TablesController& controller, QWidget* parent = nullptr);

    EmptyStateView* emptyState() const { return m_empty; }
    AppButton* quickAddButton() const { return m_quickAdd; }
    EmptyStateView* noMatchState() const { return m_noMatch; }
    TableGrid* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<FloorChip*> statusChips() const { return m_statusChips; }
    QList<FloorChip*> areaChips() const { return m_areaChips; }
    // Which of the three is shown: the empty floor, the no-match state or the grid.
    QWidget* currentBody() const;

Q_SIGNALS:
    void quickAddRequested();

private:
    void render();
    void renderChips();
    void rebuildAreaChips();

    QPointer<TablesController> m_controller;
    QStackedWidget* m_stack;
    EmptyStateView* m_empty;
    AppButton* m_quickAdd;
    QWidget* m_floor;
    FlowLayout* m_chipRow;
    QList<FloorChip*> m_statusChips;
    QList<FloorChip*> m_areaChips;
    QStringList m_chipAreas;
    QStackedWidget* m_gridStack;
    QScrollArea* m_scroll;
    TableGrid* m_grid;
    EmptyStateView* m_noMatch;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
