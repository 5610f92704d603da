#include "inventory_fixture.h"

#include "core/service_registry.h"
#include "core/translations.h"
#include "data/seed.h"
#include "inventory/stock_item_repository.h"
#include "products/product_repository.h"
#include "products/stock_movement_repository.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void InventoryTest::SetUp()
{
    UsersTest::SetUp();
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    auto sink = std::make_shared<RecordingNotificationSink>();
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    m_controller = std::make_unique<InventoryController>();
}

void InventoryTest::TearDown()
{
    m_controller.reset();
    m_sink = nullptr;
    UsersTest::TearDown();
}

User InventoryTest::signInAsOwner()
{
    return await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
}

User InventoryTest::signInAsCashier()
{
    createUser(u"cathy"_s, UserRole::cashier, u"secret1"_s);
    return await(session().signInWithPassword(u"cathy"_s, u"secret1"_s));
}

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
    await(DatabaseService::instance().transaction([=](Connection& tx) {
        const QString now = nowIso();
        tx.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
                {u"option_values_json"_s, u"[]"_s}, {u"barcode"_s, barcode ? QVariant(*barcode) : QVariant()},
                {u"sale_price"_s, 300}, {u"cost_price"_s, 150}, {u"stock_qty"_s, stock},
                {u"is_active"_s, active ? 1 : 0}, {u"position"_s, 0}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
        tx.update(u"products"_s, {{u"has_variants"_s, 1}}, u"id = ?"_s, {productId});
        ProductRepository::syncStockFromVariants(tx, productId, now);
    }));
    return id;
}

void InventoryTest::setProductColumns(const QString& productId, const QVariantMap& values)
{
    await(DatabaseService::instance().run(
        [productId, values](Connection& c) { c.update(u"products"_s, values, u"id = ?"_s, {productId}); }));
}

QString InventoryTest::addMovement(const QString& productId, const QString& type, const QDateTime& createdAt,
    std::optional<QString> variantId)
{
    StockMovement movement;
    movement.id = newId();
    movement.productId = productId;
    movement.type = type;
    movement.qty = 1;
    movement.stockAfter = 1;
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
    EXPECT_TRUE(found.has_value()) << "no stock item " << productId.toStdString();
    return found.value_or(StockItem{});
}

double InventoryTest::stockOf(const QString& productId, std::optional<QString> variantId)
{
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

Notification InventoryTest::lastNotification() const
{
    return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last();
}

} // namespace zavod::test
