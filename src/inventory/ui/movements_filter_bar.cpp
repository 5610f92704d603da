/*
 * Shows the journal's three filters as controls and passes the user's changes to the controller,
 * which holds the filters. A choice starts a task on m_controller->journal, and a change of one of
 * the filter properties makes render() rewrite the controls from the controller. The item picker
 * is a coroutine during whose wait this widget may go away, so it tests for that when it resumes.
 */
#include "inventory/ui/movements_filter_bar.h"

#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/flow_layout.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_text.h"
#include "inventory/ui/product_picker_dialog.h"
#include "products/stock_movement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace zavod {

using namespace Qt::StringLiterals;

MovementsFilterBar::MovementsFilterBar(InventoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    const QString typeLabel = trKey(u"inventory.movements.filterType"_s);
    m_type = new QComboBox;
    m_type->setFixedWidth(kTypeWidth);
    m_type->setToolTip(typeLabel);
    m_type->setAccessibleName(typeLabel);
    // The first entry carries an empty string, which the handler below turns into no filter.
    // render() selects index 0 when no type is set, so this entry must stay first.
    m_type->addItem(trKey(u"inventory.movements.allTypes"_s), QString());
    for (const QString& type : movementTypes()) {
        m_type->addItem(movementTypeLabel(type), type);
    }
    auto* label = new QLabel(typeLabel);
    label->setBuddy(m_type);
    auto* typeBox = new QWidget;
    auto* typeRow = new QHBoxLayout(typeBox);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->setSpacing(8);
    typeRow->addWidget(label);
    typeRow->addWidget(m_type);

    m_item = new AppButton(QString(), AppButtonVariant::secondary);
    m_item->setGlyph(IconGlyph::package);
    m_item->setMaximumWidth(kItemButtonWidth);
    m_item->setOnPressed([this] { runDetached(u"MovementsFilterBar.pickItem"_s, pickItem()); });
    m_date = new AppButton(QString(), AppButtonVariant::secondary);
    m_date->setGlyph(IconGlyph::calendar);
    m_date->setOnPressed([this] {
        if (m_controller) {
            runDetached(u"MovementsController.pickMovementDateRange"_s,
                m_controller->journal.pickMovementDateRange());
        }
    });
    m_clear = new AppButton(trKey(u"inventory.movements.clear"_s), AppButtonVariant::text);
    m_clear->setGlyph(IconGlyph::filterOff);

    auto* flow = new FlowLayout(this, 10, 10);
    flow->setContentsMargins(16, 12, 16, 12);
    flow->addWidget(typeBox);
    flow->addWidget(m_item);
    flow->addWidget(m_date);
    flow->addWidget(m_clear);

    // Qt sends activated for a user's choice, not for setCurrentIndex(), so render() does not
    // start a request by moving the selection. The m_rendering test guards the same path.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        if (!m_controller || m_rendering) {
            return;
        }
        const QString type = m_type->itemData(index).toString();
        runDetached(u"MovementsController.setMovementTypeFilter"_s,
            m_controller->journal.setMovementTypeFilter(type.isEmpty() ? std::nullopt : std::optional(type)));
    });
    m_watches = onAnyChange({&controller.journal.movementTypeFilter, &controller.journal.movementItemFilter,
                                &controller.journal.movementDateRange},
        [this] { render(); });
    // This also gives the item and date buttons, created with empty text, their first labels.
    render();
}

QCoro::Task<> MovementsFilterBar::pickItem()
{
    // Taken before the wait, because afterwards the widget can no longer be assumed to exist.
    QPointer<MovementsFilterBar> self(this);
    const std::optional<StockItem> chosen = co_await pickStockItem(m_controller, this);
    // The order of the tests matters: m_controller is a member, so it may be read only once the
    // widget is known to be alive. Without a choice the filter stays as it was.
    if (stillAlive(self) && chosen && m_controller) {
        co_await m_controller->journal.setMovementProductFilter(*chosen);
    }
}

void MovementsFilterBar::render()
{
    if (!m_controller) {
        return;
    }
    m_rendering = true;
    const std::optional<QString> type = m_controller->journal.movementTypeFilter.value();
    // findData() gives -1 for a type the list lacks, and max() raises that to 0, so the box shows
    // its first entry instead of going blank. A type held by the third entry gives 2.
    const int index = type ? m_type->findData(*type) : 0;
    m_type->setCurrentIndex(std::max(index, 0));
    m_rendering = false;

    const std::optional<StockItem> item = m_controller->journal.movementItemFilter.value();
    const QString itemLabel = item ? item->displayName() : trKey(u"inventory.movements.anyProduct"_s);
    m_item->setText(itemLabel);
    // The button's width is capped at 260 px, so the tooltip gives the full name when the label
    // does not fit.
    m_item->setToolTip(itemLabel);
    m_date->setText(movementDateRangeLabel(m_controller->journal.movementDateRange.value()));
    // The handler is set again on each render: a working one while hasMovementFilters() is true,
    // an empty function otherwise.
    m_clear->setOnPressed(m_controller->journal.hasMovementFilters() ? std::function<void()>([this] {
        if (m_controller) {
            runDetached(
                u"MovementsController.clearMovementFilters"_s, m_controller->journal.clearMovementFilters());
        }
    })
                                                                     : std::function<void()>());
}

} // namespace zavod
