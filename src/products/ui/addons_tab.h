#pragma once

#include "core/debouncer.h"
#include "products/addon_group.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QToolButton;

namespace zavod {

class AppButton;
class AppDataTable;
class FilterChip;
class ProductsController;

// The add-on groups tab of the products screen: a searchable, paged table of the groups with
// their add-ons, rule, linked products and status, from which a manager creates, edits,
// deactivates or reactivates a group. Keeps nothing: it draws the controller's list.
class AddonsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 960;
    enum Column { nameColumn, addonsColumn, ruleColumn, productsColumn, statusColumn, actionsColumn };

    explicit AddonsTab(ProductsController& controller, QWidget* parent = nullptr);

    AppDataTable* table() const { return m_table; }
    FilterChip* showInactiveChip() const { return m_showInactive; }
    AppButton* newButton() const { return m_new; }
    // The holder the table puts around a cell's widget, or null.
    QWidget* cellWidget(int row, Column column) const;
    // A row's action button by its tooltip key ("products.addonsTab.edit" …), or null.
    QToolButton* rowAction(int row, const QString& key) const;

    // Opens the group form for `group`, or for a new group.
    void openGroupForm(std::optional<AddonGroup> group);

private:
    void scheduleRender();
    void render();
    void renderEmptyState();
    bool canManageAddons() const;
    QWidget* addonsCell(const AddonGroup& group) const;
    QWidget* actionsCell(const AddonGroup& group, bool canManage);

    QPointer<ProductsController> m_controller;
    AppDataTable* m_table;
    FilterChip* m_showInactive;
    AppButton* m_new;
    QList<AddonGroup> m_shown;
    std::optional<std::pair<bool, bool>> m_emptyFor;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
