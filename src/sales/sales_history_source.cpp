/*
 * Passes each read of the sales history screen on to the repository that answers it. The methods
 * are not coroutines themselves: they return the repository's task, and whoever awaits it gets the
 * result or the exception directly. The repositories are members and end with this object, so it
 * has to outlive the reads made through it.
 */
#include "sales/sales_history_source.h"

namespace zavod {

SalesHistorySource::~SalesHistorySource() = default;

QCoro::Task<PagedResult<Sale>> SalesHistorySource::listSales(SaleQuery query, int pageSize, int page)
{
    return m_sales.listSales(std::move(query), pageSize, page);
}

QCoro::Task<std::optional<Sale>> SalesHistorySource::saleById(QString id)
{
    return m_sales.getById(std::move(id));
}

QCoro::Task<QList<SaleItem>> SalesHistorySource::itemsOfSale(QString saleId)
{
    return m_sales.itemsOfSale(std::move(saleId));
}

QCoro::Task<QList<SalePayment>> SalesHistorySource::paymentsOfSale(QString saleId)
{
    return m_sales.paymentsOfSale(std::move(saleId));
}

QCoro::Task<PagedResult<SaleReturn>> SalesHistorySource::listReturns(int pageSize, int page,
    std::optional<QString> saleId, std::optional<QDateTime> from, std::optional<QDateTime> to)
{
    // The sale and both time bounds are handed on as given, empty ones included.
    return m_returns.listReturns(pageSize, page, std::move(saleId), std::move(from), std::move(to));
}

QCoro::Task<QList<SaleReturnItem>> SalesHistorySource::itemsOfReturn(QString returnId)
{
    return m_returns.itemsOfReturn(std::move(returnId));
}

QCoro::Task<std::optional<Customer>> SalesHistorySource::customerById(QString id)
{
    return m_customers.getById(std::move(id));
}

QCoro::Task<PagedResult<Customer>> SalesHistorySource::listCustomers(
    int pageSize, int page, std::optional<QString> search)
{
    return m_customers.listCustomers(pageSize, page, std::move(search));
}

QCoro::Task<PagedResult<User>> SalesHistorySource::activeUsers(int pageSize, int page)
{
    // The repository takes the page before the size: activeUsers(50, 1) becomes search(1, 50).
    // Both are ints, so swapping them would still compile.
    return m_users.search(page, pageSize);
}

QCoro::Task<std::optional<User>> SalesHistorySource::userById(QString id)
{
    return m_users.findById(std::move(id));
}

QCoro::Task<std::optional<Shift>> SalesHistorySource::openShiftOf(QString userId)
{
    return m_shifts.findOpenShift(std::move(userId));
}

} // namespace zavod
