/*
 * Builds the orders board page and keeps it in step with its controller. A click on the switcher
 * only tells the controller; the controller's `tab` property then notifies the view, which moves
 * both the switcher and the stack. The open count and the loading layer follow their properties in
 * the same way, and an order that is ready opens the detail dialog.
 */
#include "cafe/ui/orders_view.h"

#include "cafe/orders_board_controller.h"
#include "cafe/ui/calls_tab.h"
#include "cafe/ui/open_orders_tab.h"
#include "cafe/ui/order_detail_dialog.h"
#include "cafe/ui/order_history_tab.h"
#include "core/translations.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/segmented_choice.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

OrdersView::OrdersView(OrdersBoardController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    // The zero is a placeholder that `renderOpenCount()` replaces before the constructor ends.
    m_tabs = new SegmentedChoice({{trKey(u"orders.tabOpen"_s, {{u"n"_s, u"0"_s}}), IconGlyph::receipt},
        {trKey(u"orders.tabHistory"_s), IconGlyph::history},
        {trKey(u"orders.tabCalls"_s), IconGlyph::dialpad}});
    m_tabs->setObjectName(u"ordersTabs"_s);
    auto* switcher = new QHBoxLayout;
    switcher->setContentsMargins(20, 16, 20, 0);
    switcher->addWidget(m_tabs);
    switcher->addStretch(1);

    m_open = new OpenOrdersTab(controller);
    m_history = new OrderHistoryTab(controller);
    m_calls = new CallsTab(controller);
    m_stack = new QStackedWidget;
    // The pages are added in the order of the switcher's segments, because one index selects both.
    m_stack->addWidget(m_open);
    m_stack->addWidget(m_history);
    m_stack->addWidget(m_calls);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(switcher);
    column->addWidget(m_stack, 1);
    m_overlay = new LoadingOverlay(inner);

    m_frame = MainLayout::framePage(this, trKey(u"orders.title"_s), m_overlay);

    connect(m_tabs, &SegmentedChoice::chosen, this, [this](int index) {
        if (m_controller) {
            m_controller->setTab(index);
        }
    });
    connect(&controller, &OrdersBoardController::orderDetailReady, this,
        [this](const Order& order) { OrderDetailDialog::openFor(order, this); });
    // A `QPropertyNotifier` unregisters its callback when destroyed, so they are kept for the
    // view's lifetime.
    m_watches.push_back(controller.tab.addNotifier([this] { renderTab(); }));
    m_watches.push_back(controller.openOrders.addNotifier([this] { renderOpenCount(); }));
    m_watches.push_back(controller.loading.addNotifier([this] {
        if (m_controller) {
            m_overlay->setLoading(m_controller->loading.value());
        }
    }));
    // The notifiers report later changes only, so the present values are drawn once by hand.
    m_overlay->setLoading(controller.loading.value());
    renderTab();
    renderOpenCount();
}

OrdersView::~OrdersView() = default;

QWidget* OrdersView::currentTab() const
{
    return m_stack->currentWidget();
}

void OrdersView::renderTab()
{
    // The `QPointer` turns null if the controller is destroyed before the view.
    if (!m_controller) {
        return;
    }
    const int index = m_controller->tab.value();
    m_tabs->setCurrentIndex(index);
    m_stack->setCurrentIndex(index);
}

void OrdersView::renderOpenCount()
{
    if (!m_controller) {
        return;
    }
    // Segment 0 is the open orders tab.
    QAbstractButton* open = m_tabs->segment(0);
    open->setText(
        trKey(u"orders.tabOpen"_s, {{u"n"_s, QString::number(m_controller->openOrders.value().size())}}));
    // The new number can change the text's width, so the layout is told to ask for the size again.
    open->updateGeometry();
}

} // namespace zavod
