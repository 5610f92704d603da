/*
 * Puts products, variants, purchases and other rows into the database for the inventory tests, and
 * reads values back for their checks. SetUp() registers the notification sink before it makes the
 * controller, and TearDown() lets go of both before the base fixture shuts down. Database work is
 * passed on as lambdas that hold copies of their values, and await() keeps the test waiting until
 * it is done. No helper here announces a change itself, so a controller that has already loaded
 * needs a reload to show the new rows.
 */
#include "inventory_fixture.h"

#include "core/clock.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/seed.h"
#include "inventory/stock_item_repository.h"
#include "products/product_repository.h"
#include "products/stock_movement_repository.h"
#include "support/test_accounts.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void InventoryTest::SetUp()
{
    UsersTest::SetUp();
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    auto sink = std::make_shared<RecordingNotificationSink>();
    // A plain pointer for reading the notifications later. Once this function returns, the
    // registry's share keeps the sink alive.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    m_controller = std::make_unique<InventoryController>();
}

void InventoryTest::TearDown()
{
    // The controller goes first, while the database and the services still exist. The sink pointer
    // is cleared before the base fixture can destroy what it points to.
    m_controller.reset();
    m_sink = nullptr;
    UsersTest::TearDown();
}

User InventoryTest::signInAsOwner()
{
    return await(signInKnown(session(), u"admin"_s, initialOwnerPassword()));
}

// Makes the account as well as signing in, so a second call in one test would try to create
// "cathy" again.
User InventoryTest::signInAsCashier()
{
    createUser(u"cathy"_s, UserRole::cashier, u"secret1"_s);
    return await(signInKnown(session(), u"cathy"_s, u"secret1"_s));
}

// Goes through the product repository with an empty Actor. The sale price is fixed at 250;
// addPriced() is for tests that need other prices.
Product InventoryTest::addProduct(const QString& name, double stock, std::optional<QString> barcode)
{
    Product product;
    product.name = name;
    product.salePrice = 250;
    product.stockQty = stock;
    product.barcode = std::move(barcode);
    return await(DatabaseService::instance().transaction(
        [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
}

QString InventoryTest::addVariant(
    const QString& productId, const QString& name, double stock, bool active, std::optional<QString> barcode)
{
    const QString id = newId();
    // The insert, the has_variants flag and the product's stock change in one transaction, so a
    // failure cannot leave a variant on a product that is not marked as having any.
    await(DatabaseService::instance().transaction([=](Connection& tx) {
        const QString now = nowIso();
        tx.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
                {u"option_values_json"_s, u"[]"_s}, {u"barcode"_s, barcode ? QVariant(*barcode) : QVariant()},
                {u"sale_price"_s, 300}, {u"cost_price"_s, 150}, {u"stock_qty"_s, stock},
                {u"is_active"_s, active ? 1 : 0}, {u"position"_s, 0}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
        tx.update(u"products"_s, {{u"has_variants"_s, 1}}, u"id = ?"_s, {productId});
        // Has to follow the insert, so that the product's stock takes the new variant into
        // account.
        ProductRepository::syncStockFromVariants(tx, productId, now);
    }));
    return id;
}

// The map's keys are used as column names, so they must exist in the table. updated_at is not
// added here.
void InventoryTest::setProductColumns(const QString& productId, const QVariantMap& values)
{
    await(DatabaseService::instance().run(
        [productId, values](Connection& c) { c.update(u"products"_s, values, u"id = ?"_s, {productId}); }));
}

QString InventoryTest::addCategory(const QString& name, bool active)
{
    const QString id = newId();
    await(DatabaseService::instance().run([id, name, active](Connection& c) {
        const QString now = nowIso();
        c.insert(u"categories"_s,
            {{u"id"_s, id}, {u"name"_s, name}, {u"is_active"_s, active ? 1 : 0}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
    }));
    return id;
}

void InventoryTest::setCategory(const QString& productId, const QString& categoryId)
{
    setProductColumns(productId, {{u"category_id"_s, categoryId}});
}

QString InventoryTest::addMovement(const QString& productId, const QString& type, const QDateTime& createdAt,
    std::optional<QString> variantId)
{
    StockMovement movement;
    movement.id = newId();
    movement.productId = productId;
    movement.type = type;
    // Quantity and stock after are 1 whatever the product holds, so tests can rely on the type,
    // time and variant of such a movement but not on its figures.
    movement.qty = 1;
    movement.stockAfter = 1;
    // The same moment in UTC, so callers may pass local times, as a test of day limits does.
    movement.createdAt = createdAt.toUTC();
    movement.variantId = std::move(variantId);
    await(DatabaseService::instance().run(
        [movement](Connection& c) { StockMovementRepository::insertMovement(c, movement, nowIso()); }));
    return movement.id;
}

StockItem InventoryTest::item(const QString& productId, std::optional<QString> variantId)
{
    const std::optional<StockItem> found
        = await(DatabaseService::instance().run([productId, variantId](Connection& c) {
              return StockItemRepository::currentStockOf(c, productId, variantId);
          }));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // test is marked as failed and goes on with an empty item.
    EXPECT_TRUE(found.has_value()) << "no stock item " << productId.toStdString();
    return found.value_or(StockItem{});
}

double InventoryTest::stockOf(const QString& productId, std::optional<QString> variantId)
{
    // With a variant given, its own stock is read and productId plays no part. A row that does not
    // exist reads as 0, just like an empty stock, because scalar() then returns an invalid
    // QVariant.
    if (variantId) {
        return scalar(u"SELECT stock_qty FROM product_variants WHERE id = ?"_s, {*variantId}).toDouble();
    }
    return scalar(u"SELECT stock_qty FROM products WHERE id = ?"_s, {productId}).toDouble();
}

ValueRows InventoryTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(
        DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

QVariant InventoryTest::scalar(const QString& sql, const SqlArgs& args)
{
    const ValueRows result = rows(sql, args);
    if (result.isEmpty() || result.first().isEmpty()) {
        return {};
    }
    return result.first().first();
}

int InventoryTest::movementCount()
{
    return scalar(u"SELECT COUNT(*) FROM stock_movements"_s).toInt();
}

int InventoryTest::auditCount(const QString& action)
{
    return scalar(u"SELECT COUNT(*) FROM audit_logs WHERE action = ?"_s, {action}).toInt();
}

QString InventoryTest::addSupplier(const QString& name)
{
    const QString id = newId();
    await(DatabaseService::instance().run([id, name](Connection& c) {
        const QString now = nowIso();
        c.insert(u"suppliers"_s,
            {{u"id"_s, id}, {u"name"_s, name}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }));
    return id;
}

QString InventoryTest::addPurchase(std::optional<QString> supplierId, const QDateTime& receivedAt,
    const QList<PurchaseLine>& lines, const QString& status)
{
    const QString id = newId();
    // Read before the transaction starts, so the lambda works only with values it has copied.
    const QString userId = owner().id;
    await(DatabaseService::instance().transaction([=](Connection& tx) {
        const QString now = nowIso();
        // Without a supplier the purchase is stored with a NULL supplier_id and paid in cash; with
        // one it is on credit. Subtotal and total stay 0 whatever the lines cost, so tests should
        // not take amounts from the purchase itself.
        tx.insert(u"purchases"_s,
            {{u"id"_s, id}, {u"purchase_no"_s, u"PO-"_s + id.left(8)},
                {u"supplier_id"_s, supplierId ? QVariant(*supplierId) : QVariant()}, {u"user_id"_s, userId},
                {u"status"_s, status}, {u"subtotal"_s, 0}, {u"total"_s, 0},
                {u"payment_method"_s, supplierId ? u"credit"_s : u"cash"_s},
                {u"received_at"_s, dateParam(receivedAt)}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
        // Each line is one unit at 100. An empty list gives a purchase without lines, and no stock
        // is changed here.
        for (const auto& [productId, variantId] : lines) {
            tx.insert(u"purchase_items"_s,
                {{u"id"_s, newId()}, {u"purchase_id"_s, id}, {u"product_id"_s, productId}, {u"qty"_s, 1.0},
                    {u"unit_cost"_s, 100}, {u"line_total"_s, 100}, {u"created_at"_s, now},
                    {u"variant_id"_s, variantId ? QVariant(*variantId) : QVariant()}});
        }
    }));
    return id;
}

// Does not call syncStockFromVariants(), so a stock_qty written here is not carried over to the
// product by this helper.
void InventoryTest::setVariantColumns(const QString& variantId, const QVariantMap& values)
{
    await(DatabaseService::instance().run([variantId, values](Connection& c) {
        c.update(u"product_variants"_s, values, u"id = ?"_s, {variantId});
    }));
}

QString InventoryTest::addPriced(
    const QString& name, qint64 cost, qint64 price, double stock, double threshold)
{
    // Written after the product, so that any stock, negative too, is taken as it is.
    const QString id = addProduct(name).id;
    // Replaces the sale price of 250 and the stock of the product just made.
    setProductColumns(id,
        {{u"cost_price"_s, cost}, {u"sale_price"_s, price}, {u"stock_qty"_s, stock},
            {u"low_stock_threshold"_s, threshold}});
    return id;
}

// Calling last() on an empty list is not allowed, so a test that got no notification compares
// against a default one and fails normally.
Notification InventoryTest::lastNotification() const
{
    return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last();
}

} // namespace zavod::test
