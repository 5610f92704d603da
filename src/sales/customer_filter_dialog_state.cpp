/*
 * Runs the customer searches of the filter dialog and publishes the newest answer. A search takes
 * its ticket before waiting; afterwards it writes only if the object lives, the dialog is open,
 * the ticket is current and the guard gave a value.
 */
#include "sales/customer_filter_dialog_state.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/translations.h"

namespace zavod {

using namespace Qt::StringLiterals;

CustomerFilterDialogState::CustomerFilterDialogState(
    QObject& searcher, CustomerSearch search, QObject* parent)
    : QObject(parent)
    , m_searcher(&searcher)
    , m_search(std::move(search))
{
}

QCoro::Task<> CustomerFilterDialogState::search(QString text)
{
    if (m_closed || !m_searcher) {
        co_return;
    }
    QPointer<CustomerFilterDialogState> self(this);
    const LoadTicket ticket = m_searches.begin();
    // The lambda holds its own copies of the function and text, so calling it needs no member of
    // this object.
    const std::optional<QList<Customer>> found = co_await guard(
        this, [search = m_search, text] { return search(text); }, trKey(u"salesHistory.errSalesHistory"_s));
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
