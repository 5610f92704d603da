#pragma once

#include "core/debouncer.h"
#include "purchases/supplier.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace zavod {

class AppButton;
class AppDataTable;
class SuppliersController;

// The suppliers table: search, one page of active suppliers with name, phone, balance owed,
// status and the row's actions, and the pager. The name and balance headings sort the page; a
// click on a row opens the supplier in the detail panel, whose row is then drawn selected.
class SuppliersListPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 760;
    static constexpr int kStatusColumnWidth = 96;
    static constexpr int kActionsColumnWidth = 132;
    enum Column { nameColumn, phoneColumn, balanceColumn, statusColumn, actionsColumn };

    explicit SuppliersListPanel(SuppliersController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }
    // The empty state's add button; null when the user may not add suppliers.
    AppButton* emptyAddButton() const { return m_emptyAdd; }
    // The suppliers the rows show, in their order.
    const QList<Supplier>& shownSuppliers() const { return m_shown; }

private:
    void scheduleRender();
    void render();
    void renderSelection();
    void renderEmptyState();

    QPointer<SuppliersController> m_controller;
    AppDataTable* m_table;
    AppButton* m_emptyAdd = nullptr;
    QList<Supplier> m_shown;
    std::optional<std::pair<bool, bool>> m_emptyShape; // (owed only, may manage) last drawn
    std::vector<QPropertyNotifier> m_watches;
    // A reload changes rows, total and page one after the other: they are drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
