/*
 * Builds the data that the sales tests start from and reads back what a sale left in the database.
 * SetUp must have run first, because the owner's id it keeps goes into each draft header and raw
 * sale row. A test adds products and customers, turns them into lines and a draft, then stores the
 * draft through create or createAt. Database work goes through `repo` and is awaited, so a helper
 * returns only once its rows are written or read. The SQL reads here all pass through rows, which
 * scalar, stockOf and writtenState build on.
 */
#include "sales/sales_fixture.h"

#include "core/clock.h"
#include "customer_accounts/customer_repository.h"
#include "products/product_repository.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

// GoogleTest prints a value through this operator when a comparison fails, so the message names
// the counts instead of dumping bytes.
std::ostream& operator<<(std::ostream& out, const WrittenState& s)
{
    return out << "{sales " << s.sales << ", items " << s.saleItems << ", payments " << s.salePayments
               << ", movements " << s.stockMovements << ", entries " << s.customerEntries << ", stock "
               << s.stockTotal << ", credit " << s.creditTotal << ", points " << s.pointsTotal << '}';
}

void SalesTest::SetUp()
{
    UsersTest::SetUp();
    // Read only after the base set-up, which has to have run before the owner is asked for.
    cashierId = owner().id;
}

Product SalesTest::addProduct(const QString& name, double stock, qint64 price)
{
    Product product;
    product.name = name;
    product.salePrice = price;
    // Whole-number division: the default price of 1000 gives a cost of 500, and 999 would give
    // 499.
    product.costPrice = price / 2;
    product.stockQty = stock;
    // Derived from the name, so "Tea" gets "B-Tea" and two products of the same name share a
    // barcode.
    product.barcode = u"B-"_s + name;
    return await(repo.db().transaction(
        [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
}

Customer SalesTest::addCustomer(const QString& name)
{
    Customer customer;
    customer.id = newId();
    customer.name = name;
    return await(repo.db().transaction(
        [customer](Connection& tx) { return CustomerRepository::create(tx, customer, Actor{}, nowIso()); }));
}

void SalesTest::setSetting(const QString& key, const std::optional<QString>& value)
{
    await(repo.db().run([key, value](Connection& c) {
        // An empty string is still a value and is stored; only nullopt deletes the row.
        if (value) {
            c.insert(u"app_settings"_s, {{u"key"_s, key}, {u"value"_s, *value}, {u"updated_at"_s, nowIso()}},
                InsertMode::orReplace);
        } else {
            c.remove(u"app_settings"_s, u"key = ?"_s, {key});
        }
    }));
}

SaleItem SalesTest::line(const Product& product, double qty, qint64 unitPrice, qint64 discount)
{
    SaleItem item;
    item.id = newId();
    item.productId = product.id;
    item.productName = product.name;
    item.barcode = product.barcode;
    item.qty = qty;
    // The price comes from the argument, not from the product's sale price, so a test can sell at
    // another price. Name, barcode and cost are copied from the product.
    item.unitPrice = unitPrice;
    item.costPrice = product.costPrice;
    item.discountAmount = discount;
    // A gross amount of 1000 with a discount of 100 gives a line total of 900.
    item.lineTotal = item.grossAmount() - discount;
    return item;
}

SalePayment SalesTest::payment(const QString& method, qint64 amount)
{
    SalePayment payment;
    payment.id = newId();
    payment.method = method;
    payment.amount = amount;
    return payment;
}

SaleDraft SalesTest::draft(const QList<SaleItem>& items, const std::optional<QString>& customerId) const
{
    SaleDraft out;
    out.items = items;
    out.sale.id = newId();
    out.sale.customerId = customerId;
    out.sale.userId = cashierId;
    for (const SaleItem& item : items) {
        out.sale.subtotal += item.grossAmount();
        out.sale.discountAmount += item.discountAmount;
    }
    // The subtotal is gross, so the discounts come off once here. Lines of 1000 less 100 and 600
    // less nothing give 1600 - 100 = 1500, the same as their line totals of 900 and 600.
    out.sale.total = out.sale.subtotal - out.sale.discountAmount;
    return out;
}

SaleDraft SalesTest::paidInCash(const QList<SaleItem>& items, const std::optional<QString>& customerId) const
{
    SaleDraft out = draft(items, customerId);
    // Needs the total that draft has just worked out; the header's paid amount below repeats it so
    // that both agree.
    out.payments = {payment(u"cash"_s, out.sale.total)};
    out.sale.paidAmount = out.sale.total;
    return out;
}

Sale SalesTest::create(const SaleDraft& d)
{
    return await(repo.createSale(d.items, d.payments, d.sale));
}

CreatedSale SalesTest::createAt(const SaleDraft& d, const QDateTime& time, const SaleTransactionHook& hook)
{
    const QString now = dateParam(time);
    // Calls the static core instead of going through `repo`, which lets a test choose the time and
    // pass a hook.
    return await(repo.db().transaction([d, now, hook](Connection& tx) {
        return SaleRepository::createSale(tx, d.items, d.payments, d.sale, Actor{}, now, hook);
    }));
}

void SalesTest::insertRawSales(const QStringList& invoiceNumbers)
{
    const QString user = cashierId;
    await(repo.db().transaction([invoiceNumbers, user](Connection& tx) {
        // Taken once for the batch, so created_at cannot tell these rows apart.
        const QString now = nowIso();
        for (const QString& number : invoiceNumbers) {
            tx.insert(u"sales"_s,
                {{u"id"_s, newId()}, {u"invoice_no"_s, number}, {u"user_id"_s, user}, {u"subtotal"_s, 0},
                    {u"total"_s, 0}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
        }
    }));
}

WrittenState SalesTest::writtenState()
{
    // Subqueries without an outer table give exactly one row even in an empty database, so first()
    // has a row to return. SUM over no rows is null, which COALESCE turns into 0.
    const ValueRow row = rows(u"SELECT (SELECT COUNT(*) FROM sales) AS sales,"
                              " (SELECT COUNT(*) FROM sale_items) AS items,"
                              " (SELECT COUNT(*) FROM sale_payments) AS payments,"
                              " (SELECT COUNT(*) FROM stock_movements) AS movements,"
                              " (SELECT COUNT(*) FROM customer_transactions) AS entries,"
                              " (SELECT COALESCE(SUM(stock_qty), 0) FROM products) AS stock,"
                              " (SELECT COALESCE(SUM(credit_balance), 0) FROM customers) AS credit,"
                              " (SELECT COALESCE(SUM(loyalty_points), 0) FROM customers) AS points"_s)
                             .first();
    WrittenState state;
    state.sales = row.value(u"sales"_s).toInt();
    state.saleItems = row.value(u"items"_s).toInt();
    state.salePayments = row.value(u"payments"_s).toInt();
    state.stockMovements = row.value(u"movements"_s).toInt();
    state.customerEntries = row.value(u"entries"_s).toInt();
    state.stockTotal = row.value(u"stock"_s).toDouble();
    state.creditTotal = row.value(u"credit"_s).toLongLong();
    state.pointsTotal = row.value(u"points"_s).toLongLong();
    return state;
}

ValueRows SalesTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(repo.db().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

QVariant SalesTest::scalar(const QString& sql, const SqlArgs& args)
{
    const ValueRows result = rows(sql, args);
    // No row gives an invalid QVariant. stockOf therefore reads 0 for an unknown product, the same
    // as for one that is out of stock.
    if (result.isEmpty() || result.first().isEmpty()) {
        return {};
    }
    return result.first().first();
}

double SalesTest::stockOf(const QString& productId)
{
    return scalar(u"SELECT stock_qty FROM products WHERE id = ?"_s, {productId}).toDouble();
}

QList<DataChangeEvent> SalesTest::changeEvents() const
{
    // Keeps the recorded order, so tests can compare events by position.
    QList<DataChangeEvent> out;
    for (const DataChangeEvent& event : events) {
        if (event.domain != DataDomain::audit) {
            out.append(event);
        }
    }
    return out;
}

} // namespace zavod::test
