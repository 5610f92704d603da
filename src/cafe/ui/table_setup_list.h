#pragma once

#include "cafe/cafe_table.h"
#include "core/debouncer.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zavod {

class AppButton;
class EmptyStateView;
class FilterChip;
class PaginationBar;
class SearchField;
class TablesController;

// One table of the setup list: its position in a round badge, the name (struck through when
// removed), the area, seats and "Removed" line, and the edit and remove or restore buttons.
class TableSetupRow : public QWidget {
    Q_OBJECT
public:
    explicit TableSetupRow(const CafeTable& table, QWidget* parent = nullptr);

    const CafeTable& table() const { return m_table; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* detailsLabel() const { return m_details; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* toggleButton() const { return m_toggle; }

Q_SIGNALS:
    void editRequested(const CafeTable& table);
    void toggleRequested(const CafeTable& table);

private:
    CafeTable m_table;
    QLabel* m_name;
    QLabel* m_details;
    QToolButton* m_edit;
    QToolButton* m_toggle;
};

// The setup tab: the search, the show-removed chip, "Add table" and "Quick add", the rows of the
// current page and, past one page, the pager.
class TableSetupList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 260;

    explicit TableSetupList(TablesController& controller, QWidget* parent = nullptr);

    SearchField* searchField() const { return m_search; }
    FilterChip* inactiveChip() const { return m_inactive; }
    AppButton* addButton() const { return m_add; }
    AppButton* quickAddButton() const { return m_quickAdd; }
    QList<TableSetupRow*> rows() const { return m_rows; }
    EmptyStateView* emptyState() const { return m_empty; }
    PaginationBar* pagination() const { return m_pagination; }
    bool showsEmptyState() const;

Q_SIGNALS:
    // None for a new table.
    void formRequested(const std::optional<CafeTable>& table);
    void quickAddRequested();

private:
    void render();

    QPointer<TablesController> m_controller;
    SearchField* m_search;
    FilterChip* m_inactive;
    AppButton* m_add;
    AppButton* m_quickAdd;
    QStackedWidget* m_stack;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rowsColumn;
    EmptyStateView* m_empty;
    PaginationBar* m_pagination;
    QList<TableSetupRow*> m_rows;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
