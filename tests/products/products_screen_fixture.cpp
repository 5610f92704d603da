/*
 * Prepares everything a products-screen test runs on: fakes in the service registry, one
 * controller, and helpers that write rows to the database and read them back. SetUp has to run
 * before the helpers are used, because it fills the controller and the raw pointers to the fakes.
 * A test typically writes its rows, calls openAndLoad, then compares shownNames or
 * lastNotification. The database helpers block in await, so their work is finished when they
 * return.
 */
#include "products_screen_fixture.h"

#include "core/clock.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/seed.h"
#include "products/category_repository.h"
#include "products/expiry.h"
#include "products/product_repository.h"
#include "support/test_accounts.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void ProductsScreenTest::SetUp()
{
    UsersTest::SetUp();
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    auto sink = std::make_shared<RecordingNotificationSink>();
    // The local shared_ptr ends with SetUp, so this raw pointer is good only while the registry
    // holds its own reference.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    auto dialogs = std::make_shared<ScriptedDialogService>();
    m_dialogs = dialogs.get();
    services().registerPermanent<DialogService>(dialogs);
    // Built last, so both fakes are registered by the time the controller is constructed.
    m_controller = std::make_unique<ProductsController>();
}

void ProductsScreenTest::TearDown()
{
    if (m_controller) {
        m_controller->close();
        m_controller.reset();
    }
    // Whatever is still queued after the close runs here, before the base fixture is torn down.
    drainEvents();
    m_sink = nullptr;
    m_dialogs = nullptr;
    UsersTest::TearDown();
}

User ProductsScreenTest::signInAsOwner()
{
    return await(signInKnown(session(), u"admin"_s, initialOwnerPassword()));
}

// Creates the account as well as signing in, so it is meant to be called once per test.
User ProductsScreenTest::signInAsCashier()
{
    createUser(u"cathy"_s, UserRole::cashier, u"secret1"_s);
    return await(signInKnown(session(), u"cathy"_s, u"secret1"_s));
}

Product ProductsScreenTest::addProduct(const QString& name, double stock, std::optional<QString> barcode,
    std::optional<QDate> expiry, bool active, std::optional<QString> categoryId)
{
    Product product;
    product.name = name;
    product.salePrice = 250;
    product.costPrice = 100;
    product.stockQty = stock;
    product.barcode = std::move(barcode);
    product.expiryDate = expiry;
    product.categoryId = std::move(categoryId);
    return await(DatabaseService::instance().transaction([product, active](Connection& tx) {
        Product stored = ProductRepository::create(tx, product, Actor{}, nowIso());
        // Deactivation shares the transaction with the insert, so no other reader finds the
        // product active. The copy from create predates it, hence the flag set by hand.
        if (!active) {
            ProductRepository::deactivate(tx, stored.id, Actor{}, nowIso());
            stored.isActive = false;
        }
        return stored;
    }));
}

Category ProductsScreenTest::addCategory(const QString& name)
{
    Category category;
    category.name = name;
    return await(DatabaseService::instance().transaction(
        [category](Connection& tx) { return CategoryRepository::create(tx, category, Actor{}, nowIso()); }));
}

QString ProductsScreenTest::addVariant(const QString& productId, const QString& name, double stock,
    qint64 cost, std::optional<QString> barcode, int position)
{
    QString id = newId();
    const QString now = nowIso();
    QVariantMap values{{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
        {u"option_values_json"_s, u"[\""_s + name + u"\"]"_s}, {u"sale_price"_s, 300},
        {u"cost_price"_s, cost}, {u"stock_qty"_s, stock}, {u"is_active"_s, 1}, {u"position"_s, position},
        {u"created_at"_s, now}, {u"updated_at"_s, now}};
    // Without a barcode the column is left out of the insert and takes its default, instead of an
    // empty string.
    if (barcode) {
        values.insert(u"barcode"_s, *barcode);
    }
    await(DatabaseService::instance().run([values, productId](Connection& c) {
        c.insert(u"product_variants"_s, values);
        c.execute(u"UPDATE products SET has_variants = 1 WHERE id = ?"_s, {productId});
    }));
    return id;
}

ValueRows ProductsScreenTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(
        DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

// No rows gives an invalid QVariant, which toInt turns into 0; a missing row and a stored zero
// then look alike.
QVariant ProductsScreenTest::scalar(const QString& sql, const SqlArgs& args)
{
    const ValueRows result = rows(sql, args);
    if (result.isEmpty() || result.first().isEmpty()) {
        return {};
    }
    return result.first().first();
}

void ProductsScreenTest::openAndLoad(const QVariantMap& arguments)
{
    controller().open(arguments);
    settle();
}

void ProductsScreenTest::settle()
{
    // A reload runs several database steps one after the other, and the catalogue of the start
    // waits for the window: let the queue run dry a few times over, delivering events between.
    for (int round = 0; round < 4; ++round) {
        deliverEvents();
        for (int step = 0; step < 4; ++step) {
            await(DatabaseService::instance().run([](Connection&) { return 0; }));
            drainEvents();
        }
    }
    // The rounds above only push work along; the busy flags decide. ASSERT_TRUE leaves just this
    // function, so after a timeout the calling test continues, already marked as failed.
    ASSERT_TRUE(test::waitFor([this] {
        return !controller().catalogue().busy.value() && !controller().categories().categoriesBusy.value()
            && !controller().addonGroups().addonGroupsBusy.value();
    }));
}

QStringList ProductsScreenTest::shownNames() const
{
    QStringList names;
    for (const Product& product : m_controller->catalogue().products.value()) {
        names << product.name;
    }
    return names;
}

Notification ProductsScreenTest::lastNotification() const
{
    return m_sink->shown.isEmpty() ? Notification{} : m_sink->shown.last();
}

// Read from the current Clock and not the system date, so it agrees with code that uses the same
// clock.
QDate ProductsScreenTest::today()
{
    return dateOnly(Clock::current().now());
}

} // namespace zavod::test
