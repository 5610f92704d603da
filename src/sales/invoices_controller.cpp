/*
 * Loads pages of invoices under the current filters, finds the names shown beside them and gathers
 * the cashiers to filter by. A filter setter stores its value and asks for page 1; the load turns
 * the filters into a query, writes the page and then resolves its names. Pages, names and cashiers
 * have separate ticket sequences, and a load checks after its waits that the controller lives and
 * its ticket is current before writing. Cashier names come from `cashierOptions` as it stands
 * then, so a page resolved before `loadCashiers` has finished shows ids until names are resolved
 * again.
 */
#include "sales/invoices_controller.h"

#include "core/async.h"
#include "core/guard.h"
#include "core/page_summary.h"
#include "core/paged_loader.h"
#include "core/translations.h"
#include "sales/sales_history_source.h"
#include "users/controller_session.h"
#include "users/user_role.h"

#include <QPointer>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;

InvoicesController::InvoicesController(std::shared_ptr<SalesHistorySource> source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    bindSignedInUser(currentUser);
}

InvoicesController::~InvoicesController() = default;

void InvoicesController::close()
{
    m_invoiceLoads.invalidate();
    m_cashierLoads.invalidate();
    m_nameLoads.invalidate();
}

bool InvoicesController::hasFilters() const
{
    return !searchText.value().isEmpty() || statusFilter.value() || customerFilter.value()
        || cashierFilter.value() || rangeStart.value() || rangeEnd.value();
}

bool InvoicesController::signedInAsCashier() const
{
    const std::optional<User>& user = currentUser.value();
    return user && user->role == UserRole::cashier;
}

SaleQuery InvoicesController::currentQuery() const
{
    SaleQuery query;
    if (const std::optional<Customer>& customer = customerFilter.value()) {
        query.customerId = customer->id;
    }
    query.status = statusFilter.value();
    // A cashier's own id is always the condition, whatever the filter holds.
    if (signedInAsCashier()) {
        // `signedInAsCashier` is true only when a user is set, which this dereference relies on.
        query.userId = currentUser.value()->id;
    } else if (const std::optional<CashierOption>& cashier = cashierFilter.value()) {
        query.userId = cashier->userId;
    }
    // An empty text leaves the condition unset instead of searching for an empty invoice number.
    if (!searchText.value().isEmpty()) {
        query.invoiceSearch = searchText.value();
    }
    query.from = rangeStart.value();
    query.to = rangeEnd.value();
    return query;
}

QCoro::Task<> InvoicesController::loadInvoices(int page)
{
    // Held in a local until the coroutine ends, so the busy flag covers the names as well as the
    // page. Calling `loadInvoicesPage` directly does not raise it.
    const LoadTicket busy = m_invoiceBusy.begin();
    co_await guard(
        this, [this, page] { return loadInvoicesPage(page); }, trKey(u"salesHistory.errSalesHistory"_s));
}

QCoro::Task<> InvoicesController::loadInvoicesPage(int page)
{
    QPointer<InvoicesController> self(this);
    const LoadTicket ticket = m_invoiceLoads.begin();
    // The source and the query are copied when the request is made, so a filter changed during the
    // wait cannot mix into a second fetch for the last page. With 120 invoices at 50 a page,
    // asking for page 5 ends on page 3, and `salesPage` takes that number.
    auto fetch = [source = m_source, query = currentQuery()](
                     int number) { return source->listSales(query, kPageSize, number); };
    const PagedResult<Sale> result = co_await fetchPageOrLast<PagedResult<Sale>>(fetch, page, kPageSize);
    if (!stillAlive(self) || !ticket.isCurrent()) {
        co_return;
    }
    sales = result.items;
    salesTotal = result.total;
    salesPage = result.page;
    // The rows are already published here, so they appear before their names, and a failed name
    // lookup does not take them back.
    co_await resolveNames(result.items);
}

QCoro::Task<> InvoicesController::resolveNames(QList<Sale> page)
{
    QPointer<InvoicesController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    // Begun on the invoice sequence's behalf: a page that replaces this one drops these names.
    const LoadTicket ticket = m_nameLoads.begin();
    QHash<QString, QString> fullNames;
    for (const CashierOption& option : cashierOptions.value()) {
        fullNames.insert(option.userId, option.fullName);
    }
    QHash<QString, QString> cashiers;
    for (const Sale& sale : page) {
        // A user who is not among the options (deactivated since) shows as the id.
        cashiers.insert(sale.userId, fullNames.value(sale.userId, sale.userId));
    }
    QHash<QString, QString> customers;
    for (const Sale& sale : page) {
        // Customers are read one after another, once per distinct id: 50 invoices of 3 customers
        // cost 3 reads. One that is not found is stored under the fallback text and so is not
        // asked for again.
        if (!sale.customerId || customers.contains(*sale.customerId)) {
            continue;
        }
        const std::optional<Customer> customer = co_await source->customerById(*sale.customerId);
        if (!stillAlive(self) || !ticket.isCurrent()) {
            co_return;
        }
        customers.insert(
            *sale.customerId, customer ? customer->name : trKey(u"salesHistory.unknownCustomer"_s));
    }
    // Both maps are replaced together after the last read, so a dropped or failed run leaves the
    // former names whole.
    cashierNames = cashiers;
    customerNames = customers;
}

// Not under `guard`: a failed read throws to the awaiting caller, and the former options stay
// because the list is published only once complete.
QCoro::Task<> InvoicesController::loadCashiers()
{
    QPointer<InvoicesController> self(this);
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const LoadTicket ticket = m_cashierLoads.begin();
    QList<CashierOption> options;
    for (int page = 1;; ++page) {
        const PagedResult<User> users = co_await source->activeUsers(kCashierPageSize, page);
        if (!stillAlive(self) || !ticket.isCurrent()) {
            co_return;
        }
        for (const User& user : users.items) {
            options.append(CashierOption{user.id, user.fullName});
        }
        // The page count is worked out again from the newest total, so 450 users at 200 a page
        // take 3 reads, and a total that shrinks meanwhile still ends the loop.
        if (page >= summarizePage(users.total, page, kCashierPageSize).pageCount) {
            break;
        }
    }
    // Sorts without regard to case; users with equal names keep the order in which the source gave
    // them.
    std::stable_sort(options.begin(), options.end(), [](const CashierOption& a, const CashierOption& b) {
        return a.fullName.toLower() < b.fullName.toLower();
    });
    cashierOptions = options;
}

QCoro::Task<> InvoicesController::setSearch(QString text)
{
    searchText = text;
    co_await loadInvoices(1);
}

QCoro::Task<> InvoicesController::setStatusFilter(std::optional<QString> status)
{
    statusFilter = status;
    co_await loadInvoices(1);
}

QCoro::Task<> InvoicesController::setCustomerFilter(std::optional<Customer> customer)
{
    customerFilter = customer;
    co_await loadInvoices(1);
}

QCoro::Task<> InvoicesController::setCashierFilter(std::optional<CashierOption> option)
{
    cashierFilter = option;
    co_await loadInvoices(1);
}

// A load already under way keeps the query it started with and can still write its page after
// this.
void InvoicesController::resetFilters()
{
    searchText = QString();
    statusFilter = std::nullopt;
    customerFilter = std::nullopt;
    cashierFilter = std::nullopt;
    rangeStart = std::nullopt;
    rangeEnd = std::nullopt;
}

// Writes no property and takes no ticket, so a caller with overlapping searches must pick the
// newest answer itself. Text of spaces only is passed as no search, which gives the first
// customers of the unfiltered list.
QCoro::Task<QList<Customer>> InvoicesController::searchCustomers(QString text)
{
    const std::shared_ptr<SalesHistorySource> source = m_source;
    const QString trimmed = text.trimmed();
    const PagedResult<Customer> page = co_await source->listCustomers(
        kCustomerResults, 1, trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
    co_return page.items;
}

} // namespace zavod
