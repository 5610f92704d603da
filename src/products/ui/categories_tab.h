#pragma once

#include "core/debouncer.h"
#include "products/category.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QScrollArea;
class QToolButton;
class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class AppButton;
class EmptyStateView;
class ProductsController;

// The categories tab of the products screen: the active categories by name, each with its edit
// and deactivate buttons, and "New category". Follows the controller's list.
class CategoriesTab : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesTab(ProductsController& controller, QWidget* parent = nullptr);

    AppButton* newButton() const { return m_new; }
    EmptyStateView* emptyState() const { return m_empty; }
    // The entries shown, as name texts in order.
    QStringList shownNames() const;
    // The edit and deactivate buttons of entry `row`, or null.
    QToolButton* editButton(int row) const;
    QToolButton* deactivateButton(int row) const;
    bool showsProgress() const;
    bool showsEmptyState() const;

private:
    void scheduleRender();
    void render();
    QWidget* entry(const Category& category, bool canManage);
    void openForm(std::optional<Category> category);

    QPointer<ProductsController> m_controller;
    AppButton* m_new;
    QStackedWidget* m_stack;
    QWidget* m_progress;
    EmptyStateView* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_list = nullptr;
    QList<Category> m_shown;
    QList<QToolButton*> m_edit;
    QList<QToolButton*> m_deactivate;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
