#pragma once

#include "customer_accounts/customer.h"
#include "products/product.h"
#include "sales/sale_repository.h"
#include "support/users_fixture.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <ostream>

namespace zavod::test {

// What a sale writes, summed over the whole database: a refused sale must leave it unchanged.
struct WrittenState {
    int sales = 0;
    int saleItems = 0;
    int salePayments = 0;
    int stockMovements = 0;
    int customerEntries = 0;
    double stockTotal = 0.0;
    qint64 creditTotal = 0;
    qint64 pointsTotal = 0;

    bool operator==(const WrittenState&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WrittenState& state);

// A new sale as the till hands it over: lines, payments and a header whose totals add up.
struct SaleDraft {
    QList<SaleItem> items;
    QList<SalePayment> payments;
    Sale sale;
};

// A fresh database with the session, audit and bus services, a cashier (the first-run owner),
// and a sales repository. Products and customers are written through their cores.
class SalesTest : public UsersTest {
public:
    void SetUp() override;

    Product addProduct(const QString& name, double stock, qint64 price = 1000);
    Customer addCustomer(const QString& name);
    // Writes the setting, or removes it for none.
    void setSetting(const QString& key, const std::optional<QString>& value);

    // A line of `qty` × `unitPrice` with its own discount and a line total that adds up.
    static SaleItem line(const Product& product, double qty, qint64 unitPrice, qint64 discount = 0);
    static SalePayment payment(const QString& method, qint64 amount);
    // A header over `items` (subtotal, the lines' discounts, total) with no payments yet.
    SaleDraft draft(
        const QList<SaleItem>& items, const std::optional<QString>& customerId = std::nullopt) const;
    // The same with one cash payment of the total.
    SaleDraft paidInCash(
        const QList<SaleItem>& items, const std::optional<QString>& customerId = std::nullopt) const;

    Sale create(const SaleDraft& draft);
    // The core in its own transaction with the given time, without audit or events.
    CreatedSale createAt(const SaleDraft& draft, const QDateTime& time, const SaleTransactionHook& hook = {});
    // Rows written straight into sales (no lines) with the given invoice numbers.
    void insertRawSales(const QStringList& invoiceNumbers);

    WrittenState writtenState();
    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    QVariant scalar(const QString& sql, const SqlArgs& args = {});
    double stockOf(const QString& productId);
    // The recorded events other than the audit trail's own.
    QList<DataChangeEvent> changeEvents() const;

    SaleRepository repo;
    QString cashierId;
};

// The message of the exception of type E that `run` throws; fails the test when it throws none.
template <typename E> QString messageOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const E& e) {
        return QString::fromUtf8(e.what());
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace zavod::test
