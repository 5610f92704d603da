/*
 * Supplies the purchase and supplier suites with stored products, suppliers and purchases, and
 * with direct reads of the tables behind them. The writers run their work on the purchase
 * repository's database and wait for it, so a row is in place when the helper returns. line() and
 * purchaseOf() only build values in memory; create() or createAt() stores them. The readers go
 * through rows(), which runs plain SQL, so a test can check the stored state without relying on
 * the repositories' own queries.
 */
#include "purchases/purchases_fixture.h"

#include "core/clock.h"
#include "core/money.h"
#include "products/product_repository.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void PurchasesTest::SetUp()
{
    // The base set-up has to come first, since the owner is read right after it. purchaseOf() and
    // insertRawPurchases() both use this id as the purchase's user.
    UsersTest::SetUp();
    ownerId = owner().id;
}

Product PurchasesTest::addProduct(const QString& name, double stock, qint64 cost)
{
    Product product;
    product.name = name;
    // The sale price is always twice the cost, so the default cost of 100 gives 200.
    product.salePrice = cost * 2;
    product.costPrice = cost;
    product.stockQty = stock;
    return await(purchases.db().transaction(
        [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
}

QString PurchasesTest::addVariant(const QString& productId, const QString& name, double stock,
    qint64 salePrice, qint64 costPrice, bool active, int position)
{
    const QString id = newId();
    // The variant row, the product's flag and the product's stock change in one transaction, so
    // the product is never stored with a variant but without the flag.
    await(purchases.db().transaction([=](Connection& tx) {
        const QString now = nowIso();
        tx.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
                {u"option_values_json"_s, u"[]"_s}, {u"sale_price"_s, salePrice},
                {u"cost_price"_s, costPrice}, {u"stock_qty"_s, stock}, {u"is_active"_s, active ? 1 : 0},
                {u"position"_s, position}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
        tx.update(u"products"_s, {{u"has_variants"_s, 1}}, u"id = ?"_s, {productId});
        // Has to follow the insert, because the product's stock is worked out from its variants
        // and the new one must be among them.
        ProductRepository::syncStockFromVariants(tx, productId, now);
    }));
    return id;
}

Supplier PurchasesTest::addSupplier(const QString& name, const std::optional<QString>& phone)
{
    Supplier supplier;
    supplier.name = name;
    supplier.phone = phone;
    return await(purchases.db().transaction([supplier](Connection& tx) {
        return SupplierRepository::createSupplier(tx, supplier, Actor{}, nowIso());
    }));
}

void PurchasesTest::sell(const QString& productId, double qty, const std::optional<QString>& variantId)
{
    StockChange change;
    change.type = u"sale"_s;
    change.productId = productId;
    // Stock changes are signed and a sale takes stock away, so selling 3 is passed on as -3.
    change.qty = -qty;
    change.variantId = variantId;
    change.allowNegative = true;
    await(purchases.db().transaction(
        [change](Connection& tx) { ProductRepository::changeStock(tx, change, Actor{}, nowIso()); }));
}

void PurchasesTest::setBalance(const QString& supplierId, qint64 balance)
{
    await(purchases.db().run([supplierId, balance](Connection& c) {
        c.update(u"suppliers"_s, {{u"balance"_s, balance}}, u"id = ?"_s, {supplierId});
    }));
}

PurchaseItem PurchasesTest::line(const QString& productId, double qty, qint64 unitCost,
    const std::optional<QString>& variantId, const std::optional<QString>& variantName)
{
    PurchaseItem item;
    item.id = newId();
    item.productId = productId;
    item.qty = qty;
    item.unitCost = unitCost;
    // The product is computed as a double and then rounded to whole minor units: 1.5 at 333 is
    // 499.5 and becomes 500.
    item.lineTotal = roundMinorUnits(double(unitCost) * qty);
    item.variantId = variantId;
    item.variantName = variantName;
    return item;
}

Purchase PurchasesTest::purchaseOf(
    const QList<PurchaseItem>& lines, const std::optional<QString>& supplierId, qint64 paid) const
{
    Purchase purchase;
    purchase.id = newId();
    purchase.supplierId = supplierId;
    purchase.userId = ownerId;
    // The subtotal adds up the rounded line totals instead of rounding one overall sum, so it
    // always agrees with the lines.
    for (const PurchaseItem& item : lines) {
        purchase.subtotal += item.lineTotal;
    }
    purchase.total = purchase.subtotal;
    purchase.paidAmount = paid;
    // A method is set only when something is paid. The amount is not checked against the total, so
    // a test can build an overpaid purchase and see it refused.
    if (paid > 0) {
        purchase.paymentMethod = u"cash"_s;
    }
    purchase.receivedAt = Clock::current().now().toUTC();
    return purchase;
}

Purchase PurchasesTest::create(const QList<PurchaseItem>& lines, const Purchase& purchase)
{
    return await(purchases.create(lines, purchase));
}

CreatedPurchase PurchasesTest::createAt(
    const QList<PurchaseItem>& lines, const Purchase& purchase, const QDateTime& time)
{
    // The given time is turned into text once and passed to the core as its current time, in place
    // of the clock.
    const QString now = dateParam(time);
    return await(purchases.db().transaction([lines, purchase, now](Connection& tx) {
        return PurchaseRepository::create(tx, lines, purchase, Actor{}, now);
    }));
}

void PurchasesTest::insertRawPurchases(const QStringList& numbers)
{
    const QString user = ownerId;
    await(purchases.db().transaction([numbers, user](Connection& tx) {
        // Read once for the whole batch, so the rows share their timestamps and differ only in id
        // and number.
        const QString now = nowIso();
        for (const QString& number : numbers) {
            tx.insert(u"purchases"_s,
                {{u"id"_s, newId()}, {u"purchase_no"_s, number}, {u"user_id"_s, user}, {u"subtotal"_s, 0},
                    {u"total"_s, 0}, {u"received_at"_s, now}, {u"created_at"_s, now},
                    {u"updated_at"_s, now}});
        }
    }));
}

PurchaseTables PurchasesTest::tables()
{
    static const QStringList names{u"purchases"_s, u"purchase_items"_s, u"stock_movements"_s,
        u"supplier_transactions"_s, u"suppliers"_s, u"products"_s, u"product_variants"_s};
    PurchaseTables out;
    for (const QString& name : names) {
        // Ordering by rowid makes two reads comparable row by row. The table name is joined into
        // the text because SQL cannot bind a name as a parameter; it comes only from the fixed
        // list above.
        out.tables.append(rows(u"SELECT * FROM "_s + name + u" ORDER BY rowid"_s));
    }
    out.auditEntries = auditCount();
    return out;
}

ValueRows PurchasesTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(purchases.db().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

QVariant PurchasesTest::scalar(const QString& sql, const SqlArgs& args)
{
    const ValueRows result = rows(sql, args);
    // No row gives an invalid value, which the number readers below turn into 0. An unknown id
    // therefore looks the same as a stored 0 in stockOf(), productCost() and balanceOf().
    if (result.isEmpty() || result.first().isEmpty()) {
        return {};
    }
    return result.first().first();
}

double PurchasesTest::stockOf(const QString& productId)
{
    return scalar(u"SELECT stock_qty FROM products WHERE id = ?"_s, {productId}).toDouble();
}

qint64 PurchasesTest::productCost(const QString& productId)
{
    return scalar(u"SELECT cost_price FROM products WHERE id = ?"_s, {productId}).toLongLong();
}

qint64 PurchasesTest::balanceOf(const QString& supplierId)
{
    return scalar(u"SELECT balance FROM suppliers WHERE id = ?"_s, {supplierId}).toLongLong();
}

ValueRows PurchasesTest::entriesOf(const QString& supplierId)
{
    return rows(u"SELECT * FROM supplier_transactions WHERE supplier_id = ? ORDER BY rowid"_s, {supplierId});
}

QList<DataChangeEvent> PurchasesTest::changeEvents() const
{
    QList<DataChangeEvent> out;
    for (const DataChangeEvent& event : events) {
        // Leaves out the audit events so that a test can compare the rest as a whole, in the order
        // they were recorded.
        if (event.domain != DataDomain::audit) {
            out.append(event);
        }
    }
    return out;
}

} // namespace zavod::test
