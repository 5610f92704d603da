#pragma once

#include "customer_accounts/customer.h"
#include "customer_accounts/customer_transaction.h"
#include "data/base_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The customers table and each customer's credit account and loyalty points. Customers are never
// deleted; a deactivated one leaves every list but is still read by id. credit_balance changes only
// through `addTransaction`, one customer_transactions row per change; loyalty_points only through
// the loyalty operations (and the voiding of a sale). Each write has a core for a caller's
// transaction (rows only) and an async form that runs it alone, then audits, then announces
// "customers". No state; every owner makes its own.
class CustomerRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // --- cores: database thread ---
    // Active customers by name whose name (any ASCII case) or phone as typed begins with the trimmed
    // `search` (none or blank: every one); `owingOnly` keeps those whose balance is above 0.
    static PagedResult<Customer> listCustomers(
        Connection& c, int pageSize, int page, const std::optional<QString>& search, bool owingOnly);
    static std::optional<Customer> getById(Connection& c, const QString& id);
    // The active customer whose phone has the key of `phone`, the most recently updated when
    // several share it; none for a phone without a key.
    static std::optional<Customer> findCustomerByPhone(Connection& c, const QString& phone);
    // Newest first; entries written at the same time in the reverse of their writing order.
    static PagedResult<CustomerTransaction> listTransactions(
        Connection& c, const QString& customerId, int pageSize, int page);
    // Every entry of the customer in the order of `listTransactions`, read in one statement.
    static QList<CustomerTransaction> allTransactions(Connection& c, const QString& customerId);

    // --- write cores: inside the caller's transaction; rows only ---
    // Stores `customer` as given (the caller's id, balance 0, points 0, active) with its phone key
    // and both times set to `now`; no duplicate check. Returns the stored record.
    static Customer create(Connection& tx, const Customer& customer, const Actor& actor, QString now);
    // Writes name, phone and its key, e-mail, address, credit limit and notes, never the balance,
    // the points, the active flag or the creation time. NotFoundException "Record <id> not found in
    // customers" when the row is missing.
    static void update(Connection& tx, const Customer& customer, const Actor& actor, QString now);
    // NotFoundException as `update`.
    static void deactivate(Connection& tx, const QString& id, const Actor& actor, QString now);
    // Adds the amount to the balance and writes the entry with the balance after it, by the actor
    // when that is a till user. Checks neither sign, nor zero, nor the credit limit: the callers do.
    // NotFoundException "Customer <id> not found"; a type the table refuses fails the insert.
    static CustomerTransaction addTransaction(
        Connection& tx, const CustomerTransactionDraft& draft, const Actor& actor, QString now);
    // Adds in the statement itself, so concurrent additions all count; does not look at the active
    // flag. ValidationException for points below 1; NotFoundException "Customer <id> not found".
    static void addLoyaltyPoints(
        Connection& tx, const QString& customerId, qint64 points, const Actor& actor, QString now);

    // --- reads ---
    QCoro::Task<PagedResult<Customer>> listCustomers(
        int pageSize, int page, std::optional<QString> search = std::nullopt, bool owingOnly = false) const;
    QCoro::Task<std::optional<Customer>> getById(QString id) const;
    QCoro::Task<std::optional<Customer>> findCustomerByPhone(QString phone) const;
    QCoro::Task<PagedResult<CustomerTransaction>> listTransactions(
        QString customerId, int pageSize, int page) const;
    // One job, so an entry booked meanwhile cannot shift a page and be listed twice or missed.
    QCoro::Task<QList<CustomerTransaction>> allTransactions(QString customerId) const;

    // --- writes, each by itself: one transaction, then the audit entry, then "customers" ---
    QCoro::Task<Customer> create(Customer customer) const;
    QCoro::Task<> update(Customer customer) const;
    QCoro::Task<> deactivate(QString id) const;
    QCoro::Task<> addTransaction(CustomerTransactionDraft draft) const;
    QCoro::Task<> addLoyaltyPoints(QString customerId, qint64 points) const;
    // Only ever by itself. ValidationException for points below 1 and, with nothing changed, for
    // more points than the customer holds; NotFoundException "Customer <id> not found".
    QCoro::Task<> redeemLoyaltyPoints(QString customerId, qint64 points) const;
};

} // namespace zavod
