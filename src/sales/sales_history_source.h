#pragma once

#include "customer_accounts/customer.h"
#include "customer_accounts/customer_repository.h"
#include "sales/return_repository.h"
#include "sales/sale_repository.h"
#include "shifts/shift.h"
#include "shifts/shift_repository.h"
#include "users/user.h"
#include "users/user_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// What the sales history screen reads, each call one database job through the repositories it
// owns. The screen takes one of its own when it opens; a test may put a subclass in its place
// that answers later or differently. UI thread only.
class SalesHistorySource {
public:
    SalesHistorySource() = default;
    virtual ~SalesHistorySource();
    SalesHistorySource(const SalesHistorySource&) = delete;
    SalesHistorySource& operator=(const SalesHistorySource&) = delete;

    virtual QCoro::Task<PagedResult<Sale>> listSales(SaleQuery query, int pageSize, int page);
    virtual QCoro::Task<std::optional<Sale>> saleById(QString id);
    virtual QCoro::Task<QList<SaleItem>> itemsOfSale(QString saleId);
    virtual QCoro::Task<QList<SalePayment>> paymentsOfSale(QString saleId);
    virtual QCoro::Task<PagedResult<SaleReturn>> listReturns(int pageSize, int page,
        std::optional<QString> saleId, std::optional<QDateTime> from, std::optional<QDateTime> to);
    virtual QCoro::Task<QList<SaleReturnItem>> itemsOfReturn(QString returnId);
    virtual QCoro::Task<std::optional<Customer>> customerById(QString id);
    // Active customers whose name or phone begins with `search` (none: every one), by name.
    virtual QCoro::Task<PagedResult<Customer>> listCustomers(
        int pageSize, int page, std::optional<QString> search);
    // Active users only, by user name.
    virtual QCoro::Task<PagedResult<User>> activeUsers(int pageSize, int page);
    // Any user, deactivated ones included.
    virtual QCoro::Task<std::optional<User>> userById(QString id);
    // The user's open shift, none when they have no shift open.
    virtual QCoro::Task<std::optional<Shift>> openShiftOf(QString userId);

    SaleRepository& sales() { return m_sales; }
    ReturnRepository& returns() { return m_returns; }
    CustomerRepository& customers() { return m_customers; }
    UserRepository& users() { return m_users; }
    ShiftRepository& shifts() { return m_shifts; }

private:
    SaleRepository m_sales;
    ReturnRepository m_returns;
    CustomerRepository m_customers;
    UserRepository m_users;
    ShiftRepository m_shifts;
};

} // namespace zavod
