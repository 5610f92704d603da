/*
 * Sets up the shared catalogue test state and reads or writes its database, waiting for each
 * operation to finish before returning. SetUp must run before a test relies on `events`, because
 * it connects the bus to that list. Rows added here go straight to the tables, so whatever a test
 * later finds in `events` comes from the calls it makes itself.
 */
#include "catalogue_fixture.h"

#include "core/clock.h"
#include "core/service_registry.h"
#include "users/audit_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void CatalogueTest::SetUp()
{
    TempHomeTest::SetUp();
    ChangeEventBus* bus = &services().registerPermanent(std::make_shared<ChangeEventBus>());
    services().registerPermanent(std::make_shared<AuditService>());
    // With m_context as receiver the connection ends when it is destroyed. It is declared after
    // `events`, so it goes first and the handler cannot append to a destroyed list.
    QObject::connect(
        bus, &ChangeEventBus::changed, &m_context, [this](const DataChangeEvent& e) { events.append(e); });
}

Product CatalogueTest::addProduct(const QString& name, double stock, std::optional<QString> barcode)
{
    Product product;
    product.name = name;
    product.salePrice = 250;
    product.stockQty = stock;
    product.barcode = std::move(barcode);
    return await(repo.db().transaction(
        [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
}

void CatalogueTest::setColumns(const QString& productId, const QVariantMap& values)
{
    await(repo.db().run(
        [productId, values](Connection& c) { c.update(u"products"_s, values, u"id = ?"_s, {productId}); }));
}

QString CatalogueTest::addVariant(const QString& productId, const QString& name, double stock,
    qint64 salePrice, int position, bool active, std::optional<QString> barcode, qint64 costPrice)
{
    // Made outside the callback so that the same id can be both stored and returned.
    const QString id = newId();
    await(repo.db().run([=](Connection& c) {
        const QString now = nowIso();
        c.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
                {u"option_values_json"_s, u"[]"_s}, {u"barcode"_s, barcode ? QVariant(*barcode) : QVariant()},
                {u"sale_price"_s, salePrice}, {u"cost_price"_s, costPrice}, {u"stock_qty"_s, stock},
                {u"is_active"_s, active ? 1 : 0}, {u"position"_s, position}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
        // Only the flag changes; the product's own stock and prices stay as they were.
        c.update(u"products"_s, {{u"has_variants"_s, 1}}, u"id = ?"_s, {productId});
    }));
    return id;
}

ValueRows CatalogueTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(repo.db().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

QVariant CatalogueTest::scalar(const QString& sql, const SqlArgs& args)
{
    const ValueRows result = rows(sql, args);
    if (result.isEmpty() || result.first().isEmpty()) {
        // No row gives an invalid QVariant, which toInt() turns into 0; check isValid() where the
        // difference matters.
        return {};
    }
    return result.first().first();
}

QList<DataChangeEvent> CatalogueTest::eventsOf(DataDomain domain) const
{
    QList<DataChangeEvent> out;
    for (const DataChangeEvent& e : events) {
        if (e.domain == domain) {
            out.append(e);
        }
    }
    return out;
}

} // namespace zavod::test
