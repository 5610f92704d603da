/*
 * Builds the fixture the purchases screen tests run on: a signed-in owner, one controller that is
 * not yet opened, and helpers that put products, suppliers and purchases into the database. The
 * seeding helpers wait for their write to finish, so a test can read the rows as soon as they
 * return. Rows reach the screen only through the controller, so a test seeds first, then calls
 * `openAndLoad`, and calls `settle` after a change before it looks at what is shown.
 */
#include "purchases_screen_fixture.h"

#include "core/clock.h"
#include "core/money.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "products/product_repository.h"
#include "support/test_accounts.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

void PurchasesScreenTest::SetUp()
{
    // The base fixture comes first, since signing in and the controller both rely on what it sets
    // up.
    ScreensTest::SetUp();
    admin = signInAsOwner();
    // Drops whatever signing in announced, so a test counts only its own notifications.
    clearNotifications();
    m_controller = std::make_unique<PurchasesController>();
}

void PurchasesScreenTest::TearDown()
{
    // GoogleTest runs TearDown even when SetUp failed, so the controller may not exist yet. It is
    // closed and destroyed before the base fixture takes down what it works with.
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    ScreensTest::TearDown();
}

User PurchasesScreenTest::switchTo(const QString& username)
{
    await(session().logout());
    // The first-run owner has the seeded password; accounts made by a test share `kPassword`.
    const QString password = username == u"admin"_s ? initialOwnerPassword() : kPassword;
    return await(signInKnown(session(), username, password));
}

Product PurchasesScreenTest::addProduct(
    const QString& name, qint64 cost, const std::optional<QString>& barcode, bool active)
{
    Product product;
    product.name = name;
    // The sale price is derived from the cost: a cost of 100 sells at 200.
    product.salePrice = cost * 2;
    product.costPrice = cost;
    product.barcode = barcode;
    const Product stored = await(purchases.db().transaction(
        [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
    // Products are created active and switched off by a second write, so the returned product is
    // the one from before that update.
    if (!active) {
        await(purchases.db().run([id = stored.id](Connection& c) {
            c.update(u"products"_s, {{u"is_active"_s, 0}}, u"id = ?"_s, {id});
        }));
    }
    return stored;
}

QString PurchasesScreenTest::addVariant(const QString& productId, const QString& name, qint64 cost,
    const std::optional<QString>& barcode, bool active, int position)
{
    const QString id = newId();
    await(purchases.db().transaction([=](Connection& tx) {
        // One timestamp serves the variant's two date columns and the stock sync.
        const QString now = nowIso();
        tx.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
                {u"option_values_json"_s, u"[]"_s}, {u"barcode"_s, barcode ? QVariant(*barcode) : QVariant()},
                {u"sale_price"_s, cost * 2}, {u"cost_price"_s, cost}, {u"stock_qty"_s, 0},
                {u"is_active"_s, active ? 1 : 0}, {u"position"_s, position}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
        // The flag and the stock sync share the variant's transaction, so the product is not left
        // with a variant it does not admit to if a step fails.
        tx.update(u"products"_s, {{u"has_variants"_s, 1}}, u"id = ?"_s, {productId});
        ProductRepository::syncStockFromVariants(tx, productId, now);
    }));
    return id;
}

Supplier PurchasesScreenTest::addSupplier(const QString& name)
{
    Supplier supplier;
    supplier.name = name;
    return await(purchases.db().transaction([supplier](Connection& tx) {
        return SupplierRepository::createSupplier(tx, supplier, Actor{}, nowIso());
    }));
}

void PurchasesScreenTest::deactivateSupplier(const QString& supplierId)
{
    await(purchases.db().transaction([supplierId](Connection& tx) {
        SupplierRepository::deactivateSupplier(tx, supplierId, Actor{}, nowIso());
    }));
}

QString PurchasesScreenTest::insertPurchase(const StoredPurchase& purchase)
{
    const QString id = newId();
    // Copied to a local so that the lambda captures the id and not the fixture.
    const QString user = admin.id;
    await(purchases.db().run([id, user, purchase](Connection& c) {
        const QString at = dateParam(purchase.at);
        // Only the purchase row is written. A `paid` below `total` therefore leaves the supplier's
        // balance and ledger as they were; use `recordStored` to go through the repository.
        c.insert(u"purchases"_s,
            {{u"id"_s, id}, {u"purchase_no"_s, purchase.number},
                {u"supplier_id"_s, purchase.supplierId ? QVariant(*purchase.supplierId) : QVariant()},
                {u"user_id"_s, user}, {u"status"_s, purchase.status},
                {u"invoice_ref"_s, purchase.invoiceRef ? QVariant(*purchase.invoiceRef) : QVariant()},
                {u"subtotal"_s, purchase.total}, {u"total"_s, purchase.total},
                {u"paid_amount"_s, purchase.paid}, {u"received_at"_s, at}, {u"created_at"_s, at},
                {u"updated_at"_s, at}});
    }));
    return id;
}

QStringList PurchasesScreenTest::insertPurchases(
    int count, const QDateTime& start, const std::optional<QString>& supplierId, const QString& status)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i) {
        StoredPurchase purchase;
        // The number is padded to four digits, so i = 0 gives PUR-20240101-0001. The date part is
        // fixed and does not follow `start`, and a second call begins again at 0001.
        purchase.number = u"PUR-20240101-%1"_s.arg(i + 1, 4, 10, QChar(u'0'));
        // Higher numbers are later: the third purchase (i = 2) is 120 seconds after `start`. The
        // returned list is thus oldest first.
        purchase.at = start.addSecs(60LL * i);
        purchase.supplierId = supplierId;
        purchase.status = status;
        insertPurchase(purchase);
        numbers.append(purchase.number);
    }
    return numbers;
}

Purchase PurchasesScreenTest::recordStored(const QString& productId, double qty, qint64 unitCost,
    const std::optional<QString>& supplierId, qint64 paid)
{
    PurchaseItem line;
    line.id = newId();
    line.productId = productId;
    line.qty = qty;
    line.unitCost = unitCost;
    // Quantities can be fractional while money is whole minor units, so the product is rounded:
    // 1.5 at 250 gives 375.
    line.lineTotal = roundMinorUnits(double(unitCost) * qty);
    Purchase purchase;
    purchase.id = newId();
    purchase.supplierId = supplierId;
    purchase.userId = admin.id;
    purchase.subtotal = line.lineTotal;
    purchase.total = line.lineTotal;
    purchase.paidAmount = paid;
    // An unpaid purchase carries no payment method.
    if (paid > 0) {
        purchase.paymentMethod = u"cash"_s;
    }
    purchase.receivedAt = Clock::current().now().toUTC();
    return await(purchases.create({line}, purchase));
}

PurchaseDraft PurchasesScreenTest::draftOf(
    const Product& product, double qty, qint64 unitCost, const std::optional<QString>& supplierId)
{
    PurchaseDraft draft;
    draft.supplierId = supplierId;
    PurchaseLineDraft line;
    line.productId = product.id;
    line.name = product.name;
    line.unit = product.unit;
    line.qty = qty;
    line.unitCost = unitCost;
    draft.lines.append(line);
    return draft;
}

ValueRows PurchasesScreenTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(purchases.db().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

ValueRows PurchasesScreenTest::snapshot()
{
    ValueRows all;
    for (const QString& table : {u"purchases"_s, u"purchase_items"_s, u"stock_movements"_s,
             u"supplier_transactions"_s, u"suppliers"_s, u"products"_s, u"audit_logs"_s}) {
        // Ordering by rowid makes two snapshots comparable: the same rows always come in the same
        // sequence.
        all.append(rows(u"SELECT * FROM "_s + table + u" ORDER BY rowid"_s));
    }
    return all;
}

void PurchasesScreenTest::openAndLoad()
{
    controller().open();
    // ASSERT_TRUE leaves only this function when the wait times out; the calling test carries on.
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
    drainEvents();
    // Events drained above may have started another load, so the flag is awaited a second time.
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
}

void PurchasesScreenTest::settle()
{
    // Events go first: before they arrive no reload has begun, `loading` would still be false and
    // the wait would end too early.
    deliverEvents();
    ASSERT_TRUE(waitFor([this] { return !controller().loading.value(); }));
}

QStringList PurchasesScreenTest::shownNumbers()
{
    QStringList numbers;
    for (const Purchase& purchase : controller().purchases.value()) {
        numbers.append(purchase.purchaseNo);
    }
    return numbers;
}

} // namespace zavod::test
