/*
 * Assembles the sales history screen and switches its table with the open tab. The tab bar,
 * filters, tables and detail panel each get the same controller and talk through it, not to each
 * other. The view itself only watches openTab and brings the matching page to the front. Both
 * tables exist from the start, so switching tabs creates and destroys nothing.
 */
#include "sales/ui/sales_history_view.h"

#include "core/async.h"
#include "core/translations.h"
#include "core/ui/theme.h"
#include "navigation/ui/main_layout.h"
#include "sales/sales_history_controller.h"
#include "sales/ui/invoices_table.h"
#include "sales/ui/returns_table.h"
#include "sales/ui/sale_detail_panel.h"
#include "sales/ui/sales_filter_bar.h"
#include "sales/ui/sales_history_tab_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

QFrame* divider()
{
    // Made without a parent; the layout it is added to takes it over. Each call gives a new line,
    // since a widget can sit in only one place.
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    setStyleRole(line, u"divider"_s);
    return line;
}

} // namespace

SalesHistoryView::SalesHistoryView(SalesHistoryController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
{
    m_tabs = new SalesHistoryTabBar(controller);
    m_filters = new SalesFilterBar(controller);
    m_invoices = new InvoicesTable(controller);
    m_returns = new ReturnsTable(controller);
    // The callback holds its own weak pointer to the controller and does not capture the view, so
    // it does nothing when the controller has gone.
    m_returns->setReprintAction([controller = QPointer(&controller)](const SaleReturn& ret) {
        if (controller) {
            runDetached(u"SaleDetailController.reprintReturn"_s, controller->detail.reprintReturn(ret));
        }
    });
    m_pages = new QStackedWidget;
    m_pages->addWidget(m_invoices);
    m_pages->addWidget(m_returns);

    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    listColumn->addWidget(m_tabs);
    listColumn->addWidget(divider());
    listColumn->addWidget(m_filters);
    listColumn->addWidget(divider());
    // Only the pages stretch, so the tabs and filters keep their own height and the table takes
    // the rest.
    listColumn->addWidget(m_pages, 1);

    auto* body = new QWidget;
    setStyleRole(body, u"page"_s);
    // A plain QWidget does not paint a style sheet background without this attribute.
    body->setAttribute(Qt::WA_StyledBackground);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    bodyRow->addWidget(list, 1);
    // At the end side of the list; it takes no room while no sale is open.
    m_detail = new SaleDetailPanel(controller);
    bodyRow->addWidget(m_detail);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new MainLayout(trKey(u"salesHistory.title"_s), body));

    m_tabWatch = controller.openTab.addNotifier([this] { render(); });
    render();
}

void SalesHistoryView::render()
{
    if (m_controller) {
        // The cast gives both branches the common type QWidget*; two unrelated table pointers
        // would not compile in one conditional expression.
        m_pages->setCurrentWidget(m_controller->openTab.value() == SalesHistoryTab::invoices
                ? static_cast<QWidget*>(m_invoices)
                : m_returns);
    }
}

} // namespace zavod
