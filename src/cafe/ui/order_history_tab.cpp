/*
 * Shows the order history and keeps it in step with the board's controller in both directions.
 * Input from the search, the choosers, and the pager is passed to the controller as a request and
 * changes no card here. When the controller's properties change, the notifiers in m_watches call
 * render for the cards and pager, or renderChoosers for the two choosers. The controller is held
 * through a QPointer and checked before each use, since the tab may outlive it.
 */
#include "cafe/ui/order_history_tab.h"

#include "cafe/order_status_display.h"
#include "cafe/orders_board_controller.h"
#include "cafe/ui/order_card_actions.h"
#include "cafe/ui/orders_tab_list.h"
#include "core/async.h"
#include "core/property_watch.h"
#include "core/translations.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/flow_layout.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/pagination_bar.h"
#include "core/ui/search_field.h"
#include "core/ui/theme.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QComboBox* chooser(const QString& name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setFont(activeTheme().font(13));
    box->setMinimumWidth(170);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// The entry's text, or none for the first ("all") entry.
std::optional<QString> choiceAt(const QComboBox* box, int index)
{
    const QString value = box->itemData(index).toString();
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

// An absent value, or one the chooser does not list, selects the first entry: findData gives -1
// for an unknown value and max lifts it to 0. Signals are blocked so that showing the controller's
// state is not reported as a change.
void selectChoice(QComboBox* box, const std::optional<QString>& value)
{
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(std::max(0, box->findData(value.value_or(QString()))));
}

} // namespace

OrderHistoryTab::OrderHistoryTab(OrdersBoardController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_rows(std::make_unique<OrderCardRows>())
{
    m_search = new SearchField;
    m_search->setObjectName(u"historySearch"_s);
    m_search->setHint(trKey(u"orders.searchHistoryHint"_s));
    m_search->setFixedWidth(kSearchWidth);
    // Set before searchChanged is connected below, so restoring the earlier search text does not
    // start a new search.
    m_search->setText(controller.historySearch.value());
    m_type = chooser(u"historyType"_s);
    // The empty data marks the entry that choiceAt turns into no value. The other entries carry
    // the raw type as data and show its translated label, so the controller gets "dine_in"
    // whatever the language.
    m_type->addItem(trKey(u"orders.allTypes"_s), QString());
    for (const QString& type : {u"dine_in"_s, u"takeaway"_s, u"delivery"_s}) {
        m_type->addItem(orderTypeLabel(type), type);
    }
    m_status = chooser(u"historyStatus"_s);
    m_status->addItem(trKey(u"orders.paidAndCancelled"_s), QString());
    for (const QString& status : {u"closed"_s, u"cancelled"_s}) {
        m_status->addItem(orderStatusLabel(status), status);
    }

    auto* filters = new QWidget;
    auto* flow = new FlowLayout(filters, 10, 8);
    flow->setContentsMargins(20, 16, 20, 12);
    flow->addWidget(m_search);
    flow->addWidget(m_type);
    flow->addWidget(m_status);

    // The rows exist since the initializer list, so they can be connected here and handed to the
    // body as a plain pointer; m_rows keeps the ownership.
    connectOrderCardActions(*m_rows, m_controller, this);
    m_body = new OrdersTabBody(
        filters, m_rows.get(), new EmptyStateView(IconGlyph::history, trKey(u"orders.noHistory"_s)), true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);

    connect(m_search, &SearchField::searchChanged, this, [this](const QString& text) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.setHistorySearch"_s, m_controller->setHistorySearch(text));
        }
    });
    // activated fires only for a choice made by the user, not for setCurrentIndex, so
    // renderChoosers cannot send the controller's own value back to it.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.setHistoryType"_s,
                m_controller->setHistoryType(choiceAt(m_type, index)));
        }
    });
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.setHistoryStatus"_s,
                m_controller->setHistoryStatus(choiceAt(m_status, index)));
        }
    });
    connect(m_body->pagination(), &PaginationBar::pageRequested, this, [this](int page) {
        if (m_controller) {
            runDetached(u"OrdersBoardController.loadHistoryPage"_s, m_controller->loadHistoryPage(page));
        }
    });
    // This assignment replaces the whole list, so it has to come before the two push_back calls.
    // The notifiers must be kept: destroying a QPropertyNotifier ends its watch.
    m_watches = onAnyChange(
        {&controller.historyOrders, &controller.historyTotal, &controller.historyPage}, [this] { render(); });
    m_watches.push_back(controller.historyType.addNotifier([this] { renderChoosers(); }));
    m_watches.push_back(controller.historyStatus.addNotifier([this] { renderChoosers(); }));
    // addNotifier reports later changes only, so the state the controller already holds is drawn
    // once by hand.
    render();
    renderChoosers();
}

// Defined here because the header only declares OrderCardRows, and the unique_ptr needs the full
// type to delete it.
OrderHistoryTab::~OrderHistoryTab() = default;

void OrderHistoryTab::render()
{
    if (!m_controller) {
        return;
    }
    // Read again on each render, so the rows take up a changed layout direction the next time the
    // orders, the total or the page change.
    m_rows->setRightToLeft(layoutDirection() == Qt::RightToLeft);
    m_rows->setOrders(m_controller->historyOrders.value());
    m_body->refresh();
    m_body->setPage(m_controller->historyTotal.value(), m_controller->historyPage.value(),
        OrdersBoardController::kPageSize);
}

void OrderHistoryTab::renderChoosers()
{
    if (!m_controller) {
        return;
    }
    selectChoice(m_type, m_controller->historyType.value());
    selectChoice(m_status, m_controller->historyStatus.value());
}

} // namespace zavod
