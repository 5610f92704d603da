/*
 * Prepares a signed-in till in retail mode and gives tests short ways to open it, close it and
 * fill its database. openPos() binds a controller under a numbered scope, replaces its options
 * dialog with a recorder and waits for the first load; leavePos() removes that same scope. The row
 * helpers each run one transaction and wait for it, so the row is there when they return. The name
 * lists read the current controller and need an open till.
 */
#include "pos_fixture.h"

#include "cafe/pos_open_request.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/business_mode_service.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "pos/pos_binding.h"
#include "products/category_repository.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

// English is fixed because tests compare message texts. Notifications are cleared after signing
// in, so that tests count only their own. A pending open request is kept outside the fixture, so
// it is taken here and again in TearDown() to keep it from reaching another test.
void PosTest::SetUp()
{
    ScreensTest::SetUp();
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    setSetting(u"business_mode"_s, u"retail"_s);
    services().registerPermanent(std::make_shared<BusinessModeService>());
    signInAsOwner();
    clearNotifications();
    takePendingPosOpenRequest();
}

// The till is closed before the base class tears down, since leavePos() still needs the service
// registry.
void PosTest::TearDown()
{
    if (m_pos) {
        leavePos();
    }
    takePendingPosOpenRequest();
    ScreensTest::TearDown();
}

PosController& PosTest::openPos()
{
    // The counter gives each opening its own scope. leavePos() rebuilds the name from the same
    // counter, so only the latest till can be closed: call leavePos() before opening another.
    const QString scope = u"test-pos-%1"_s.arg(++m_scopes);
    m_pos = &PosBinding::bind(scope);
    // `answer` is looked up at the moment of each request, so a test may set it before or after
    // opening the till. With none set, the request is recorded and dismissed.
    m_pos->setShowProductOptions(
        [this](ProductOptionsRequest request) -> QCoro::Task<std::optional<ProductOptionsResult>> {
            shownRequests.append(request);
            co_return answer ? answer(request) : std::nullopt;
        });
    waitIdle();
    return *m_pos;
}

void PosTest::leavePos()
{
    services().removeScope(u"test-pos-%1"_s.arg(m_scopes));
    m_pos = nullptr;
}

void PosTest::waitIdle()
{
    // The first reload reads settings, categories, the shift, held carts, the customer, the
    // add-on groups and the page one after another.
    for (int round = 0; round < 10; ++round) {
        // Awaiting an empty job lets the database work queued before it finish, and draining then
        // lets the controller start its next read. One round may move a chain of reads by a single
        // step, hence the repetition.
        await(DatabaseService::instance().run([](Connection&) {}));
        drainEvents();
    }
    // Without an open till the condition holds at once. A failed ASSERT leaves only this function,
    // so the calling test goes on.
    ASSERT_TRUE(waitFor([this] { return !m_pos || !m_pos->loading.value(); }));
}

void PosTest::settle()
{
    deliverEvents();
    waitIdle();
}

void PosTest::setSetting(const QString& key, const QString& value)
{
    await(SettingsRepository().set(key, value));
}

Product PosTest::addProduct(const QString& name, qint64 price, std::optional<QString> barcode,
    std::optional<QString> categoryId, double stock)
{
    Product product;
    product.name = name;
    product.salePrice = price;
    // Whole-number division: a price of 150 gives a cost of 75, and 75 gives 37.
    product.costPrice = price / 2;
    product.stockQty = stock;
    product.barcode = std::move(barcode);
    product.categoryId = std::move(categoryId);
    return await(DatabaseService::instance().transaction(
        [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
}

Category PosTest::addCategory(const QString& name)
{
    Category category;
    category.name = name;
    return await(DatabaseService::instance().transaction(
        [category](Connection& tx) { return CategoryRepository::create(tx, category, Actor{}, nowIso()); }));
}

void PosTest::deactivate(const QString& productId)
{
    await(DatabaseService::instance().transaction(
        [productId](Connection& tx) { ProductRepository::deactivate(tx, productId, Actor{}, nowIso()); }));
}

QList<ProductVariant> PosTest::addVariants(const QString& productId, const QString& optionName,
    const QStringList& values, const QStringList& barcodes)
{
    QList<VariantDraft> drafts;
    for (int i = 0; i < int(values.size()); ++i) {
        VariantDraft draft;
        draft.optionValues = {values[i]};
        // A list that is too short and an empty entry both leave the barcode unset, so a test can
        // give a code to the second variant alone.
        if (i < barcodes.size() && !barcodes[i].isEmpty()) {
            draft.barcode = barcodes[i];
        }
        // The first variant costs 100 and the second 110, whatever the product's own price is.
        draft.salePrice = 100 + 10 * i;
        draft.costPrice = 50;
        draft.isActive = true;
        draft.initialStock = 5;
        drafts.append(draft);
    }
    const QList<ProductOption> options{ProductOption{QString(), productId, optionName, values, 0}};
    return await(DatabaseService::instance().transaction([options, productId, drafts](Connection& tx) {
        return VariantRepository::saveVariations(tx, options, productId, drafts, Actor{}, nowIso()).variants;
    }));
}

AddonGroup PosTest::addGroup(
    const QString& productId, const QString& name, int min, int max, const QStringList& addons)
{
    AddonGroupInput input;
    input.name = name;
    input.minSelect = min;
    input.maxSelect = max;
    for (const QString& addon : addons) {
        input.addons.append(AddonDraft{std::nullopt, addon, 50, true});
    }
    return await(DatabaseService::instance().transaction([input, productId](Connection& tx) {
        AddonGroup group = AddonRepository::saveGroup(tx, input, Actor{}, nowIso());
        // The groups are set as a whole list, so the ids already linked are read first and passed
        // on with the new one. Otherwise a second addGroup() could drop the first.
        QStringList linked = AddonRepository::groupIdsForProduct(tx, productId);
        linked << group.id;
        AddonRepository::setGroupsForProduct(tx, productId, linked, Actor{}, nowIso());
        return group;
    }));
}

QStringList PosTest::productNames() const
{
    QStringList names;
    for (const Product& product : m_pos->products.value()) {
        names << product.name;
    }
    return names;
}

QStringList PosTest::cartNames() const
{
    QStringList names;
    for (const CartLine& line : m_pos->cart.value()) {
        // QString::number() writes a double without trailing zeros, so quantities read "x2" and
        // "x1.5".
        names << line.displayName() + u" x"_s + QString::number(line.qty);
    }
    return names;
}

} // namespace zavod::test
