#pragma once

#include "core/debouncer.h"
#include "customer_accounts/customer.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QMenu;

namespace zavod {

class AppDataTable;
class CustomersController;
class FilterChip;

// The customers list: search, the owing-only chip and one page of active customers, each row
// with its menu (open, edit, deactivate). A tap on a row opens the customer in the detail panel.
class CustomerListPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 820;
    static constexpr int kActionsColumnWidth = 56;

    explicit CustomerListPanel(CustomersController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }
    FilterChip* owingOnlyChip() const { return m_owingOnly; }
    // The menu of the row showing `customer`, built as its button builds it.
    QMenu* buildRowMenu(const Customer& customer);

private:
    void scheduleRender();
    void render();
    void renderEmptyState();
    QWidget* actionsButton(const Customer& customer);

    QPointer<CustomersController> m_controller;
    AppDataTable* m_table;
    FilterChip* m_owingOnly;
    QList<Customer> m_shown;
    std::optional<bool> m_emptyForSearch;
    std::vector<QPropertyNotifier> m_watches;
    // A reload changes rows, total and page one after the other: they are drawn once for all.
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
