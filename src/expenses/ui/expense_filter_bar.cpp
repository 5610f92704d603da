/*
 * Shows the category filter next to the date range button and keeps the drop-down in step with the
 * controller. A choice by the user goes to the controller, whose list and filter properties in
 * turn trigger a rebuild, so the controller's filter decides what is shown.
 */
#include "expenses/ui/expense_filter_bar.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "expenses/expenses_controller.h"
#include "expenses/ui/expense_date_range_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

ExpenseFilterBar::ExpenseFilterBar(ExpensesController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_category = new QComboBox;
    m_category->setFixedWidth(kCategoryWidth);
    m_category->setToolTip(trKey(u"expenses.filterCategory"_s));
    m_category->setAccessibleName(trKey(u"expenses.filterCategory"_s));
    m_range = new ExpenseDateRangeButton(controller);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new QLabel(trKey(u"expenses.filterCategory"_s));
    label->setBuddy(m_category);
    row->addWidget(label);
    row->addWidget(m_category);
    row->addWidget(m_range);

    connect(m_category, &QComboBox::activated, this, [this](int index) {
        if (!m_controller || m_rendering) {
            return;
        }
        const QString id = m_category->itemData(index).toString();
        // The "all" item carries an empty id, which becomes nullopt, meaning no category filter;
        // another item's id is passed on as it is.
        runDetached(u"ExpensesController.setCategoryFilter"_s,
            m_controller->setCategoryFilter(id.isEmpty() ? std::nullopt : std::optional(id)));
    });
    // Watches the filter as well as the list, so a filter set elsewhere also shows up here.
    m_watches
        = onAnyChange({&controller.categories, &controller.categoryFilter}, [this] { renderCategories(); });
    renderCategories();
}

void ExpenseFilterBar::renderCategories()
{
    if (!m_controller) {
        return;
    }
    m_rendering = true;
    m_category->clear();
    // "All" must stay first: with no filter set, the code below selects index 0. With two
    // categories after it, a filter on the second one selects index 2.
    m_category->addItem(trKey(u"expenses.allCategories"_s), QString());
    for (const ExpenseCategory& category : m_controller->categories.value()) {
        m_category->addItem(category.name, category.id);
    }
    const std::optional<QString> filter = m_controller->categoryFilter.value();
    const int index = filter ? m_category->findData(*filter) : 0;
    // A deactivated category no longer offered still filters until another choice is made.
    m_category->setCurrentIndex(index < 0 ? -1 : index);
    m_rendering = false;
}

} // namespace zavod
