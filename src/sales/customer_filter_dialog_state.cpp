#include "sales/customer_filter_dialog_state.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/translations.h"
#include "sales/sales_history_controller.h"

namespace zavod {

using namespace Qt::StringLiterals;

CustomerFilterDialogState::CustomerFilterDialogState(SalesHistoryController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(&controller)
{
}

QCoro::Task<> CustomerFilterDialogState::search(QString text)
{
    if (m_closed || !m_controller) {
        co_return;
    }
    QPointer<CustomerFilterDialogState> self(this);
    const LoadTicket ticket = m_searches.begin();
    const std::optional<QList<Customer>> found = co_await guard(
        this, [controller = m_controller, text] { return controller->invoiceTab.searchCustomers(text); },
        trKey(u"salesHistory.errSalesHistory"_s));
    if (!stillAlive(self) || m_closed || !ticket.isCurrent() || !found) {
        co_return;
    }
    results = *found;
}

void CustomerFilterDialogState::close()
{
    m_closed = true;
    m_searches.invalidate();
}

} // namespace zavod
