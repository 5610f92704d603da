#pragma once

#include "core/debouncer.h"

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace zavod {

class AppButton;
class EmptyStateView;
class ExpenseCategoryRow;
class ExpensesController;
class LoadingOverlay;

// The second tab of the expenses screen: the active categories, and for those who manage
// expenses the button for a new one and the rename and deactivate buttons of each.
class ExpenseCategoriesTab : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseCategoriesTab(ExpensesController& controller, QWidget* parent = nullptr);

    AppButton* newCategoryButton() const { return m_newCategory; }
    QList<ExpenseCategoryRow*> rows() const;
    EmptyStateView* emptyState() const { return m_empty; }

private:
    void scheduleRender();
    void render();

    QPointer<ExpensesController> m_controller;
    AppButton* m_newCategory;
    LoadingOverlay* m_overlay;
    QStackedWidget* m_stack;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    EmptyStateView* m_empty;
    std::vector<QPropertyNotifier> m_watches;
    Debouncer m_render{std::chrono::milliseconds(0)};
};

} // namespace zavod
