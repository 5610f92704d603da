/*
 * Drives the products screen through its controller and checks both the state it shows and the
 * rows that end up in the database. Most tests seed rows, open the screen with openAndLoad(), act
 * on the catalogue, category or addon group part, and call settle() where a change has to work its
 * way back into the shown lists. Questions to the user are answered from a queue filled
 * beforehand, and notices are collected for checking. Tests that expect a controller write to
 * succeed sign in as owner first.
 */
#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "data/settings_repository.h"
#include "products/addon_repository.h"
#include "products/products_controller.h"
#include "products/variant_repository.h"
#include "products_screen_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ProductsControllerTest : public test::ProductsScreenTest { };

// One way of opening the screen. An empty argument means the route carries no expiryFilter key at
// all, which is a different case from a key with an unknown value. The label ends up in the test
// name, so it must be unique and made of letters, digits or underscores.
struct RouteCase {
    const char* label;
    std::optional<QString> argument;
    ExpiryFilter filter;
    ProductSort sort;
};

class ProductsRouteArgumentTest : public test::ProductsScreenTest,
                                  public ::testing::WithParamInterface<RouteCase> { };

TEST_P(ProductsRouteArgumentTest, TheExpiryArgumentChoosesTheFilterAndTheSort)
{
    const RouteCase& c = GetParam();
    // Added in neither date nor name order, so the lists below can only come from sorting: by date
    // Sooner (1 day) precedes Later (5 days), and by name Apple comes first although it was added
    // last.
    addProduct(u"Later"_s, 1, std::nullopt, today().addDays(5));
    addProduct(u"Sooner"_s, 1, std::nullopt, today().addDays(1));
    addProduct(u"Gone"_s, 1, std::nullopt, today().addDays(-2));
    addProduct(u"Apple"_s);
    QVariantMap arguments;
    if (c.argument) {
        arguments.insert(u"expiryFilter"_s, *c.argument);
    }
    openAndLoad(arguments);
    EXPECT_EQ(controller().catalogue().expiryFilter.value(), c.filter);
    EXPECT_EQ(controller().catalogue().sort.value(), c.sort);
    EXPECT_TRUE(controller().catalogue().ascending.value());
    // Gone is two days past, so it counts as expired and not as expiring soon. Apple has no expiry
    // date and appears only when all dates are shown.
    const QStringList expected = c.filter == ExpiryFilter::expiringSoon ? QStringList{u"Sooner"_s, u"Later"_s}
        : c.filter == ExpiryFilter::expired                             ? QStringList{u"Gone"_s}
                                            : QStringList{u"Apple"_s, u"Gone"_s, u"Later"_s, u"Sooner"_s};
    EXPECT_EQ(shownNames(), expected);
}

// soon and expiringSoon are two spellings of the same filter. Soon with a capital is not
// recognised and falls back to all, sorted by name.
INSTANTIATE_TEST_SUITE_P(Arguments, ProductsRouteArgumentTest,
    ::testing::Values(RouteCase{"soon", u"soon"_s, ExpiryFilter::expiringSoon, ProductSort::expiryDate},
        RouteCase{"expiringSoon", u"expiringSoon"_s, ExpiryFilter::expiringSoon, ProductSort::expiryDate},
        RouteCase{"expired", u"expired"_s, ExpiryFilter::expired, ProductSort::expiryDate},
        RouteCase{"all", u"all"_s, ExpiryFilter::all, ProductSort::name},
        RouteCase{"other", u"Soon"_s, ExpiryFilter::all, ProductSort::name},
        RouteCase{"none", std::nullopt, ExpiryFilter::all, ProductSort::name}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProductsControllerTest, SortTogglesAndAllDatesKeepsTheExpirySort)
{
    openAndLoad();
    // The screen opens sorted by name ascending, so choosing name again only flips the direction.
    // Choosing another column starts that column ascending.
    test::await(controller().catalogue().toggleSort(ProductSort::name));
    EXPECT_EQ(controller().catalogue().sort.value(), ProductSort::name);
    EXPECT_FALSE(controller().catalogue().ascending.value());
    test::await(controller().catalogue().toggleSort(ProductSort::salePrice));
    EXPECT_EQ(controller().catalogue().sort.value(), ProductSort::salePrice);
    EXPECT_TRUE(controller().catalogue().ascending.value());
    test::await(controller().catalogue().toggleSort(ProductSort::salePrice));
    EXPECT_FALSE(controller().catalogue().ascending.value());

    // An expiry filter brings its own sort: ascending by date, although the price sort was
    // descending a moment ago.
    test::await(controller().catalogue().setExpiryFilter(ExpiryFilter::expired));
    EXPECT_EQ(controller().catalogue().sort.value(), ProductSort::expiryDate);
    EXPECT_TRUE(controller().catalogue().ascending.value());
    test::await(controller().catalogue().toggleSort(ProductSort::expiryDate));
    EXPECT_FALSE(controller().catalogue().ascending.value());
    // Going back to all dates clears only the filter. The direction was flipped to descending just
    // before, so a reset of the sort would be noticed here.
    test::await(controller().catalogue().setExpiryFilter(ExpiryFilter::all));
    EXPECT_EQ(controller().catalogue().expiryFilter.value(), ExpiryFilter::all);
    EXPECT_EQ(controller().catalogue().sort.value(), ProductSort::expiryDate);
    EXPECT_FALSE(controller().catalogue().ascending.value());
}

TEST_F(ProductsControllerTest, ExpiryCountsCoverActiveProductsAndFollowTheWindowSetting)
{
    for (int days : {-1, -3, -10}) {
        addProduct(u"Old "_s + QString::number(days), 1, std::nullopt, today().addDays(days));
    }
    // Expired but inactive: if it were counted, the expired count below would be 4 instead of 3.
    addProduct(u"Hidden old"_s, 1, std::nullopt, today().addDays(-1), false);
    addProduct(u"Today"_s, 1, std::nullopt, today());
    addProduct(u"In 20"_s, 1, std::nullopt, today().addDays(20));
    addProduct(u"In 40"_s, 1, std::nullopt, today().addDays(40));
    openAndLoad();
    // With a window of 30 days, Today and In 20 are expiring soon and In 40 is not. A product that
    // expires today is not yet expired.
    EXPECT_EQ(controller().catalogue().expiryWindowDays.value(), 30);
    EXPECT_EQ(controller().catalogue().expiredCount.value(), 3);
    EXPECT_EQ(controller().catalogue().expiringSoonCount.value(), 2);

    // The setting is written through its repository, not through the controller, which has to pick
    // up the change by itself. A window of 45 days also takes in In 40, making 3.
    test::await(SettingsRepository().set(u"expiry_warning_days"_s, u"45"_s));
    settle();
    EXPECT_EQ(controller().catalogue().expiryWindowDays.value(), 45);
    EXPECT_EQ(controller().catalogue().expiringSoonCount.value(), 3);
    // A window of 0 is raised to 1 day, which leaves only Today.
    test::await(SettingsRepository().set(u"expiry_warning_days"_s, u"0"_s));
    settle();
    EXPECT_EQ(controller().catalogue().expiryWindowDays.value(), 1);
    EXPECT_EQ(controller().catalogue().expiringSoonCount.value(), 1);
}

TEST_F(ProductsControllerTest, APagePastTheEndFallsBackToTheLastPage)
{
    // A page holds 50 products, so 51 leave a single one on page 2. Padding the number to two
    // digits makes name order equal number order, so that one is Item 50.
    for (int i = 0; i < 51; ++i) {
        addProduct(u"Item %1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    openAndLoad();
    test::await(controller().catalogue().loadProducts(2));
    // An assertion that stops the test, because the next line takes the first element of this
    // list.
    ASSERT_EQ(shownNames(), QStringList{u"Item 50"_s});
    const QString last = controller().catalogue().products.value().first().id;
    // Deactivates the product in a transaction of its own, past the controller, so that page 2
    // loses its only row without the screen's own deactivation path taking part.
    test::await(DatabaseService::instance().transaction(
        [last](Connection& tx) { ProductRepository::deactivate(tx, last, Actor{}, nowIso()); }));
    test::await(controller().catalogue().loadProducts(2));
    // Page 2 no longer exists, so the load must land on page 1 with the remaining 50 rows instead
    // of showing an empty page.
    EXPECT_EQ(controller().catalogue().page.value(), 1);
    EXPECT_EQ(controller().catalogue().total.value(), 50);
    EXPECT_EQ(controller().catalogue().products.value().size(), 50);
}

TEST_F(ProductsControllerTest, ANewerLoadWinsOverAnOlderOneThatEndsLater)
{
    // Together with Zebra this makes 61 products, or two pages. Zebra sorts last, so it is not on
    // the first page and can only appear there through the search.
    for (int i = 0; i < 60; ++i) {
        addProduct(u"Item %1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    addProduct(u"Zebra"_s);
    openAndLoad();
    // Page 9 lies past the end: its load reads twice and so ends after the search that follows.
    bool olderDone = false;
    // The coroutine still uses this closure, and the locals it captures by reference, after it has
    // been suspended. That is why the lambda has a name and the test waits for olderDone before it
    // ends.
    auto older = [&]() -> QCoro::Task<> {
        co_await controller().catalogue().loadProducts(9);
        olderDone = true;
    };
    // Started without awaiting it, so that the two loads overlap; awaiting it here would run them
    // one after the other.
    runDetached(u"test.older"_s, older());
    test::await(controller().catalogue().setSearch(u"Zebra"_s));
    // The state is checked only once the older load has ended. Checked sooner, the test could pass
    // before that load had its chance to overwrite the result.
    ASSERT_TRUE(test::waitFor([&] { return olderDone; }));
    EXPECT_EQ(shownNames(), QStringList{u"Zebra"_s});
    EXPECT_EQ(controller().catalogue().page.value(), 1);
    EXPECT_FALSE(controller().catalogue().busy.value());
}

TEST_F(ProductsControllerTest, DuplicatingNamesTheCopyAfterTheTakenCopiesAndCopiesVariationsAndLinks)
{
    signInAsOwner();
    Product tea = addProduct(u"Tea"_s, 7, u"TEA-1"_s, today().addDays(-1));
    // Both names count as taken, although the second differs in letter case and belongs to an
    // inactive product. That makes Tea copy 3 the first free name.
    addProduct(u"Tea copy"_s);
    addProduct(u"tea COPY 2"_s, 1, std::nullopt, std::nullopt, false);
    test::await(DatabaseService::instance().run([id = tea.id](Connection& c) {
        c.execute(u"UPDATE products SET image_path = 'missing.jpg', cost_price = 120 WHERE id = ?"_s, {id});
    }));
    VariantRepository variants;
    // One Size option with two values, and one draft for each value. Only Small has a barcode, so
    // the copy can be seen to drop it.
    test::await(variants.saveVariations(
        {ProductOption{QString(), tea.id, u"Size"_s, {u"Small"_s, u"Large"_s}, 0}}, tea.id,
        {VariantDraft{std::nullopt, {u"Small"_s}, u"TS-1"_s, 300, 120, true, 4},
            VariantDraft{std::nullopt, {u"Large"_s}, std::nullopt, 400, 150, true, 2}}));
    AddonRepository addons;
    const AddonGroup milk = test::await(addons.saveGroup(AddonGroupInput{
        std::nullopt, u"Milk"_s, 0, 0, {AddonDraft{std::nullopt, u"Oat"_s, 50, true}}, true}));
    const AddonGroup sugar = test::await(addons.saveGroup(AddonGroupInput{
        std::nullopt, u"Sugar"_s, 0, 0, {AddonDraft{std::nullopt, u"Cane"_s, 0, true}}, true}));
    // Sugar is linked first, against both the alphabet and the order of creation, so the last
    // check on the groups can tell link order from either of them.
    test::await(addons.setGroupsForProduct(tea.id, {sugar.id, milk.id}));
    openAndLoad();
    clearNotifications();

    // Read again because the SQL update and the saved variations changed the product after
    // addProduct() returned it; tea still holds the old values.
    const std::optional<Product> source = test::await(ProductRepository().getById(tea.id));
    ASSERT_TRUE(source);
    const std::optional<Product> copy = test::await(controller().catalogue().duplicateProduct(*source));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, u"Tea copy 3"_s);
    // What belongs to the one physical product stays behind: an expiry date already past, the
    // barcode and the stock. The image path is empty too, although the source names missing.jpg.
    EXPECT_EQ(copy->expiryDate, std::nullopt);
    EXPECT_EQ(copy->imagePath, std::nullopt);
    EXPECT_EQ(copy->barcode, std::nullopt);
    EXPECT_TRUE(copy->hasVariants);
    EXPECT_EQ(copy->stockQty, 0);
    const QList<ProductVariant> copied = test::await(variants.listForProduct(copy->id));
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0].name, u"Small"_s);
    // Variants follow the same rule: price and cost carry over, barcode TS-1 and the stock do not.
    EXPECT_EQ(copied[0].barcode, std::nullopt);
    EXPECT_EQ(copied[0].stockQty, 0);
    EXPECT_EQ(copied[0].costPrice, 120);
    EXPECT_EQ(copied[1].salePrice, 400);
    EXPECT_EQ(test::await(addons.groupIdsForProduct(copy->id)), (QStringList{sugar.id, milk.id}));
    ASSERT_FALSE(notifications().isEmpty());
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().message, u"Product duplicated as \"Tea copy 3\""_s);
}

TEST_F(ProductsControllerTest, ACopyKeepsAnExpiryOfTodayAndTakesTheFirstFreeName)
{
    signInAsOwner();
    // Today is not past yet, so this date is copied, unlike yesterday's in the test above.
    const Product milk = addProduct(u"Milk"_s, 3, std::nullopt, today());
    openAndLoad();
    const std::optional<Product> copy = test::await(controller().catalogue().duplicateProduct(milk));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, u"Milk copy"_s);
    EXPECT_EQ(copy->expiryDate, today());
    EXPECT_FALSE(copy->hasVariants);
    // The name is trimmed before the suffix is added. Milk copy is taken by the copy just made,
    // and numbering goes on with 2, not 1.
    EXPECT_EQ(test::await(controller().catalogue().uniqueCopyName(u"  Milk "_s)), u"Milk copy 2"_s);
}

TEST_F(ProductsControllerTest, DeactivatingAProductNeedsTheConfirmation)
{
    signInAsOwner();
    const Product cola = addProduct(u"Cola"_s);
    openAndLoad();
    clearNotifications();
    // The answer has to be queued before the call, since the question comes up while the call is
    // being awaited.
    dialogs().confirmAnswers.enqueue(false);
    test::await(controller().catalogue().deactivateProduct(cola));
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    EXPECT_EQ(dialogs().confirmRequests[0].title, u"Deactivate product"_s);
    EXPECT_TRUE(dialogs().confirmRequests[0].danger);
    // A refused question must leave no trace: the row stays active and no notice appears.
    EXPECT_EQ(scalar(u"SELECT is_active FROM products WHERE id = ?"_s, {cola.id}).toInt(), 1);
    EXPECT_TRUE(notifications().isEmpty());

    dialogs().confirmAnswers.enqueue(true);
    test::await(controller().catalogue().deactivateProduct(cola));
    EXPECT_EQ(scalar(u"SELECT is_active FROM products WHERE id = ?"_s, {cola.id}).toInt(), 0);
    EXPECT_EQ(lastNotification().message, u"Product \"Cola\" deactivated"_s);
    // The shown list is updated after the write, so pending work has to finish before the list is
    // checked.
    settle();
    EXPECT_TRUE(shownNames().isEmpty());

    clearNotifications();
    // No answer is queued for this call: restoring is expected to go through without one.
    test::await(controller().catalogue().restoreProduct(cola));
    EXPECT_EQ(scalar(u"SELECT is_active FROM products WHERE id = ?"_s, {cola.id}).toInt(), 1);
    EXPECT_EQ(lastNotification().message, u"Product \"Cola\" restored"_s);
}

TEST_F(ProductsControllerTest, WithoutManageProductsEveryWriteShowsOnlyThePermissionNotice)
{
    signInAsCashier();
    // The seeding helpers work although a cashier is signed in. The permission under test is the
    // one the controller checks before its own writes.
    const Product cola = addProduct(u"Cola"_s);
    const Category drinks = addCategory(u"Drinks"_s);
    openAndLoad();
    EXPECT_FALSE(controller().canManageProducts.value());
    clearNotifications();
    // Whole tables are kept, ordered by id so that two readings can be compared row by row. A
    // change to any column would show up at the end.
    const ValueRows productsBefore = rows(u"SELECT * FROM products ORDER BY id"_s);
    const ValueRows categoriesBefore = rows(u"SELECT * FROM categories ORDER BY id"_s);
    // Two answers of yes are ready for the two deactivations. Should either get as far as asking,
    // it would go on and write, so the permission check has to come before the question.
    dialogs().confirmAnswers.enqueue(true);
    dialogs().confirmAnswers.enqueue(true);

    EXPECT_EQ(test::await(controller().catalogue().duplicateProduct(cola)), std::nullopt);
    test::await(controller().catalogue().deactivateProduct(cola));
    test::await(controller().catalogue().restoreProduct(cola));
    EXPECT_EQ(test::await(controller().categories().createCategory(u"Snacks"_s, std::nullopt)), std::nullopt);
    Category renamed = drinks;
    renamed.name = u"Beverages"_s;
    EXPECT_FALSE(test::await(controller().categories().updateCategory(renamed)));
    test::await(controller().categories().deactivateCategory(drinks));
    const AddonGroupSaveResult saved = test::await(controller().addonGroups().saveAddonGroup(AddonGroupInput{
        std::nullopt, u"Extras"_s, 0, 0, {AddonDraft{std::nullopt, u"Ice"_s, 0, true}}, true}));
    // Neither a group nor an error: the notice has already told the user. A save refused by the
    // rules differs in that it does return an error.
    EXPECT_EQ(saved.group, std::nullopt);
    EXPECT_EQ(saved.error, std::nullopt);

    // One notice for each attempt: three on the product, three on categories and one on the addon
    // group.
    ASSERT_EQ(notifications().size(), 7);
    for (const Notification& shown : notifications()) {
        EXPECT_EQ(shown.kind, NotificationKind::error);
        EXPECT_EQ(shown.title, u"Permission"_s);
        EXPECT_EQ(shown.message, u"You do not have permission to manage products"_s);
    }
    EXPECT_TRUE(dialogs().confirmRequests.isEmpty());
    EXPECT_EQ(rows(u"SELECT * FROM products ORDER BY id"_s), productsBefore);
    EXPECT_EQ(rows(u"SELECT * FROM categories ORDER BY id"_s), categoriesBefore);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM addon_groups"_s).toInt(), 0);
}

TEST_F(ProductsControllerTest, CategoryNamesClashInAnyCaseButACaseOnlySelfRenameSaves)
{
    signInAsOwner();
    const Category drinks = addCategory(u"Drinks"_s);
    openAndLoad();
    clearNotifications();
    // Counted beforehand, so the test does not depend on how many categories the database starts
    // with.
    const int before = scalar(u"SELECT COUNT(*) FROM categories"_s).toInt();
    // drinks clashes with Drinks because letter case is ignored. The message quotes the name as it
    // was typed.
    EXPECT_EQ(test::await(controller().categories().createCategory(u"drinks"_s, std::nullopt)), std::nullopt);
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Create category"_s);
    EXPECT_EQ(lastNotification().message, u"Category \"drinks\" already exists"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM categories"_s).toInt(), before);

    // The new name equals the category's own name apart from case. The clash check must leave out
    // the category being saved, or this rename would be refused.
    Category renamed = drinks;
    renamed.name = u"DRINKS"_s;
    EXPECT_TRUE(test::await(controller().categories().updateCategory(renamed)));
    EXPECT_EQ(scalar(u"SELECT name FROM categories WHERE id = ?"_s, {drinks.id}).toString(), u"DRINKS"_s);
    EXPECT_EQ(lastNotification().message, u"Category \"DRINKS\" updated"_s);
    // The catalogue's name lookup is checked after pending work is done, since it has to follow a
    // change made through the categories part.
    settle();
    EXPECT_EQ(controller().catalogue().categoryName(drinks.id), u"DRINKS"_s);
}

TEST_F(ProductsControllerTest, ABlankCategoryNameIsRefusedBeforeAnythingIsWritten)
{
    signInAsOwner();
    openAndLoad();
    clearNotifications();
    const int before = scalar(u"SELECT COUNT(*) FROM categories"_s).toInt();
    // A name of spaces alone counts as missing. Its notice is titled Category, while a clash is
    // titled Create category.
    EXPECT_EQ(test::await(controller().categories().createCategory(u"   "_s, u"x"_s)), std::nullopt);
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(lastNotification().title, u"Category"_s);
    EXPECT_EQ(lastNotification().message, u"Category name is required"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM categories"_s).toInt(), before);

    // Outer spaces are cut from the name, and a description of spaces alone is stored as none
    // instead of as empty text.
    const std::optional<Category> made
        = test::await(controller().categories().createCategory(u"  Snacks  "_s, u"  "_s));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, u"Snacks"_s);
    EXPECT_EQ(made->description, std::nullopt);
    EXPECT_EQ(lastNotification().message, u"Category \"Snacks\" created"_s);
}

TEST_F(ProductsControllerTest, DeactivatingACategoryAsksAndKeepsItsProducts)
{
    signInAsOwner();
    const Category drinks = addCategory(u"Drinks"_s);
    addProduct(u"Cola"_s, 1, std::nullopt, std::nullopt, true, drinks.id);
    openAndLoad();
    EXPECT_EQ(controller().catalogue().categoryName(drinks.id), u"Drinks"_s);
    clearNotifications();
    dialogs().confirmAnswers.enqueue(false);
    test::await(controller().categories().deactivateCategory(drinks));
    EXPECT_EQ(scalar(u"SELECT is_active FROM categories WHERE id = ?"_s, {drinks.id}).toInt(), 1);
    EXPECT_TRUE(notifications().isEmpty());

    dialogs().confirmAnswers.enqueue(true);
    test::await(controller().categories().deactivateCategory(drinks));
    EXPECT_EQ(lastNotification().message, u"Category \"Drinks\" deactivated"_s);
    settle();
    // Looks for this one id instead of expecting an empty list, so other categories may be
    // present.
    for (const Category& listed : controller().categories().categories.value()) {
        EXPECT_NE(listed.id, drinks.id);
    }
    // The product outlives its category on the screen. Its category name then reads as a dash, the
    // same text a product without a category gets.
    EXPECT_EQ(shownNames(), QStringList{u"Cola"_s});
    EXPECT_EQ(controller().catalogue().categoryName(drinks.id), u"\u2014"_s);
    EXPECT_EQ(controller().catalogue().categoryName(std::nullopt), u"\u2014"_s);
}

TEST_F(ProductsControllerTest, VariantCacheGivesTheSmallestCostAndVariantsOfReadsWhatIsNotCached)
{
    const Product shirt = addProduct(u"Shirt"_s);
    // The lower cost is on the second variant, 60 after 80, so taking the first variant's cost
    // would be caught.
    addVariant(shirt.id, u"S"_s, 3, 80, std::nullopt, 0);
    addVariant(shirt.id, u"M"_s, 1, 60, std::nullopt, 1);
    const Product plain = addProduct(u"Plain"_s);
    openAndLoad();
    // Plain sorts before Shirt, so the last row is the shirt. The loaded row is used because shirt
    // was returned before its variants existed, and the emptiness check is needed because last()
    // requires a non-empty list.
    const std::optional<Product> shown = controller().catalogue().products.value().isEmpty()
        ? std::nullopt
        : std::optional(controller().catalogue().products.value().last());
    ASSERT_TRUE(shown && shown->hasVariants);
    EXPECT_EQ(controller().catalogue().minVariantCost(*shown), 60);
    // No variants gives no value instead of 0, which keeps this case apart from a variant that
    // costs nothing.
    EXPECT_EQ(controller().catalogue().minVariantCost(plain), std::nullopt);
    ASSERT_TRUE(controller().catalogue().cachedVariantsOf(*shown));
    EXPECT_EQ(controller().catalogue().cachedVariantsOf(*shown)->size(), 2);
    EXPECT_EQ(controller().catalogue().cachedVariantsOf(plain), std::nullopt);
    // The cache covers only the products on show. After this search the shirt is gone from the
    // page and from the cache, while variantsOf() still returns both of its variants by reading
    // them.
    test::await(controller().catalogue().setSearch(u"Plain"_s));
    EXPECT_EQ(controller().catalogue().cachedVariantsOf(*shown), std::nullopt);
    EXPECT_EQ(test::await(controller().catalogue().variantsOf(shirt.id)).size(), 2);
}

TEST_F(ProductsControllerTest, AddonGroupsLoadWithTheirLinkCounts)
{
    AddonRepository addons;
    const AddonGroup milk = test::await(addons.saveGroup(AddonGroupInput{
        std::nullopt, u"Milk"_s, 0, 0, {AddonDraft{std::nullopt, u"Oat"_s, 50, true}}, true}));
    const AddonGroup sugar = test::await(addons.saveGroup(AddonGroupInput{
        std::nullopt, u"Sugar"_s, 0, 0, {AddonDraft{std::nullopt, u"Cane"_s, 0, true}}, true}));
    const Product tea = addProduct(u"Tea"_s);
    const Product coffee = addProduct(u"Coffee"_s);
    // Milk is linked to two products and sugar to one, so the counts differ and cannot be mixed up
    // unnoticed.
    test::await(addons.setGroupsForProduct(tea.id, {milk.id, sugar.id}));
    test::await(addons.setGroupsForProduct(coffee.id, {milk.id}));
    openAndLoad();
    ASSERT_EQ(controller().addonGroups().addonGroups.value().size(), 2);
    EXPECT_EQ(controller().addonGroups().addonGroupsTotal.value(), 2);
    EXPECT_EQ(controller().addonGroups().addonGroupLinkCounts.value().value(milk.id), 2);
    EXPECT_EQ(controller().addonGroups().addonGroupLinkCounts.value().value(sugar.id), 1);
}

TEST_F(ProductsControllerTest, SaveAddonGroupGivesTheRefusalOrUnexpectedErrorAndNeverThrows)
{
    signInAsOwner();
    openAndLoad();
    clearNotifications();
    // A blank name breaks the rules. The reason comes back in the result and no notice is shown;
    // the test only requires it to be non-empty and different from the unexpected error text, so
    // its wording may change.
    const AddonGroupSaveResult refused = test::await(
        controller().addonGroups().saveAddonGroup(AddonGroupInput{std::nullopt, u"  "_s, 0, 0, {}, true}));
    EXPECT_EQ(refused.group, std::nullopt);
    ASSERT_TRUE(refused.error);
    EXPECT_FALSE(refused.error->isEmpty());
    EXPECT_NE(*refused.error, u"Unexpected error"_s);
    EXPECT_TRUE(notifications().isEmpty());

    const AddonGroupSaveResult saved = test::await(controller().addonGroups().saveAddonGroup(AddonGroupInput{
        std::nullopt, u"Extras"_s, 0, 0, {AddonDraft{std::nullopt, u"Ice"_s, 0, true}}, true}));
    ASSERT_TRUE(saved.group);
    EXPECT_EQ(saved.error, std::nullopt);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);

    // A fault that is no refusal of the rules: the insert itself fails.
    test::await(DatabaseService::instance().run([](Connection& c) {
        // A TEMP trigger belongs to the connection that creates it and disappears with it, so the
        // save below has to use this same connection for the trigger to fire. ABORT makes the
        // insert fail with the given text, which the log check looks for.
        c.execute(u"CREATE TEMP TRIGGER refuse_groups BEFORE INSERT ON addon_groups "
                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s);
    }));
    clearNotifications();
    // Capturing starts just before the failing call, so warnings from the earlier saves are not
    // searched.
    test::ScopedLogCapture log;
    const AddonGroupSaveResult failed = test::await(controller().addonGroups().saveAddonGroup(AddonGroupInput{
        std::nullopt, u"Sauces"_s, 0, 0, {AddonDraft{std::nullopt, u"Chili"_s, 0, true}}, true}));
    EXPECT_EQ(failed.group, std::nullopt);
    // The caller gets only the general text; the cause goes to the log.
    EXPECT_EQ(failed.error, u"Unexpected error"_s);
    EXPECT_TRUE(notifications().isEmpty());
    bool logged = false;
    for (const QString& line : log.texts(QtWarningMsg)) {
        // One matching warning is enough, and others may surround it. It must name the operation
        // and carry the trigger's own text, which proves that the cause was not lost.
        logged = logged
            || (line.startsWith(u"saveAddonGroup: unexpected error: "_s)
                && line.contains(u"refused by the test"_s));
    }
    EXPECT_TRUE(logged);
}

// Adds a scanner and a router to the screen fixture. The base is set up first, then both services
// are registered before a test opens the screen. The registry receives the shared pointers, and
// the plain pointers kept here do not own anything.
class ProductsScannerTest : public test::ProductsScreenTest {
protected:
    void SetUp() override
    {
        ProductsScreenTest::SetUp();
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
        m_router = &services().registerPermanent(std::make_shared<Router>(QList<RouteDefinition>{
            RouteDefinition{u"/products"_s, false, 0, {}}, RouteDefinition{u"/pos"_s, false, 0, {}}}));
    }

    // Types `code` as a scanner does: fast keys closed by Enter.
    void scan(const QString& code)
    {
        // Character keys carry their character with the flag off; the closing key carries no text
        // and has the flag on.
        for (const QChar ch : code) {
            m_scanner->handleKey(ScanKey{ScanKey::Kind::down, false, QString(ch)});
        }
        m_scanner->handleKey(ScanKey{ScanKey::Kind::down, true, QString()});
    }

    ScannerInputService* m_scanner = nullptr;
    Router* m_router = nullptr;
};

TEST_F(ProductsScannerTest, AScanOnTheProductsScreenSearchesTheCodeAndElsewhereDoesNothing)
{
    addProduct(u"Apple"_s);
    const Product cola = addProduct(u"Cola"_s, 1, u"5449000000996"_s);
    const Product shirt = addProduct(u"Shirt"_s);
    addVariant(shirt.id, u"Large"_s, 2, 50, u"SHIRT-L"_s);
    // The route is set before the screen opens because scans are acted on only while the products
    // route is current.
    m_router->go(u"/products"_s);
    openAndLoad();
    QStringList written;
    // Records each text the controller writes into the search field. The list is captured by
    // reference, and the controller as context object ends the connection when it is destroyed.
    QObject::connect(&controller().catalogue(), &CatalogueController::searchFieldWritten, &controller(),
        [&](const QString& text) { written << text; });

    scan(u"5449000000996"_s);
    settle();
    EXPECT_EQ(written, QStringList{u"5449000000996"_s});
    EXPECT_EQ(controller().catalogue().search.value(), u"5449000000996"_s);
    EXPECT_EQ(shownNames(), QStringList{u"Cola"_s});
    // This barcode belongs to a variant, yet the search must find the product that owns it.
    scan(u"SHIRT-L"_s);
    settle();
    EXPECT_EQ(shownNames(), QStringList{u"Shirt"_s});

    // On another route the scan must change nothing: still the two texts written so far, the old
    // search and the old row.
    m_router->go(u"/pos"_s);
    scan(u"99999999"_s);
    settle();
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(controller().catalogue().search.value(), u"SHIRT-L"_s);
    EXPECT_EQ(shownNames(), QStringList{u"Shirt"_s});

    // Closed first, and only then back to the products route. With the route right again, the
    // closed screen is the only reason left for the scan to be ignored.
    controller().close();
    m_router->back();
    scan(u"5449000000996"_s);
    settle();
    EXPECT_EQ(written.size(), 2) << "a closed screen follows no scans";
    (void)cola;
}

// Saves a group with one addon named after it, so Sauces gets "Sauces one". An inactive group is
// saved active and then switched off by a second call; the record in hand dates from before that,
// so its flag is set here to match.
AddonGroup saveGroup(const QString& name, bool active = true)
{
    AddonRepository addons;
    AddonGroup group = test::await(addons.saveGroup(AddonGroupInput{
        std::nullopt, name, 0, 0, {AddonDraft{std::nullopt, name + u" one"_s, 0, true}}, true}));
    if (!active) {
        test::await(addons.setGroupActive(group.id, false));
        group.isActive = false;
    }
    return group;
}

// Keeps the order of the groups, so comparing the names also checks the sorting.
QStringList groupNames(const QList<AddonGroup>& groups)
{
    QStringList names;
    for (const AddonGroup& group : groups) {
        names << group.name;
    }
    return names;
}

TEST_F(ProductsControllerTest, DeactivatingAGroupAsksFirstAndReactivatingDoesNot)
{
    signInAsOwner();
    const AddonGroup sauces = saveGroup(u"Sauces"_s);
    openAndLoad();
    settle();
    clearNotifications();

    dialogs().confirmAnswers.enqueue(false);
    test::await(controller().addonGroups().setAddonGroupActive(sauces, false));
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    // The expected texts are looked up by key, so rewording a translation does not break the test.
    EXPECT_EQ(dialogs().confirmRequests[0].title, trKey(u"products.addonsTab.deactivateTitle"_s));
    EXPECT_EQ(dialogs().confirmRequests[0].message,
        trKey(u"products.addonsTab.deactivateMessage"_s, {{u"name"_s, u"Sauces"_s}}));
    EXPECT_TRUE(dialogs().confirmRequests[0].danger);
    // No WHERE is needed, as this test saves a single group.
    EXPECT_EQ(scalar(u"SELECT is_active FROM addon_groups"_s).toInt(), 1);
    EXPECT_TRUE(notifications().isEmpty());

    dialogs().confirmAnswers.enqueue(true);
    test::await(controller().addonGroups().setAddonGroupActive(sauces, false));
    EXPECT_EQ(scalar(u"SELECT is_active FROM addon_groups"_s).toInt(), 0);
    EXPECT_EQ(lastNotification().message,
        trKey(u"products.addons.notify.deactivated"_s, {{u"name"_s, u"Sauces"_s}}));
    // With inactive groups hidden, the reload that the change brings drops the row.
    ASSERT_TRUE(test::waitFor([&] { return controller().addonGroups().addonGroups.value().isEmpty(); }));
    settle();

    // No answer is queued for this call. The count of 2 below comes from the two deactivations,
    // which shows that reactivating asked nothing.
    test::await(controller().addonGroups().setAddonGroupActive(sauces, true));
    EXPECT_EQ(dialogs().confirmRequests.size(), 2);
    EXPECT_EQ(scalar(u"SELECT is_active FROM addon_groups"_s).toInt(), 1);
    EXPECT_EQ(
        lastNotification().message, trKey(u"products.addons.notify.restored"_s, {{u"name"_s, u"Sauces"_s}}));
    // The row returns with a reload that may end after the call itself, hence the wait instead of
    // a direct check.
    ASSERT_TRUE(test::waitFor([&] { return controller().addonGroups().addonGroups.value().size() == 1; }));
    settle();
}

TEST_F(ProductsControllerTest, GroupSearchAndShowInactiveReloadTheFirstPage)
{
    saveGroup(u"Sauces"_s);
    saveGroup(u"Syrups"_s);
    saveGroup(u"Old sauces"_s, false);
    openAndLoad();
    settle();
    EXPECT_EQ(
        groupNames(controller().addonGroups().addonGroups.value()), (QStringList{u"Sauces"_s, u"Syrups"_s}));

    // The text is trimmed and matches part of a name in any case. Old sauces would match too, but
    // it is inactive and still hidden.
    test::await(controller().addonGroups().searchAddonGroups(u"  sauce "_s));
    EXPECT_EQ(controller().addonGroups().addonGroupsSearch.value(), u"sauce"_s);
    EXPECT_EQ(groupNames(controller().addonGroups().addonGroups.value()), (QStringList{u"Sauces"_s}));
    // Showing inactive groups adds to the search instead of replacing it: Old sauces joins the
    // list, while Syrups stays out.
    test::await(controller().addonGroups().setAddonGroupsShowInactive(true));
    EXPECT_EQ(groupNames(controller().addonGroups().addonGroups.value()),
        (QStringList{u"Old sauces"_s, u"Sauces"_s}));
    EXPECT_EQ(controller().addonGroups().addonGroupsPage.value(), 1);
    // An empty text lifts the search. Inactive groups are still shown, so all three count.
    test::await(controller().addonGroups().searchAddonGroups(QString()));
    EXPECT_EQ(controller().addonGroups().addonGroupsTotal.value(), 3);
}

TEST_F(ProductsControllerTest, TheProductFormGetsActiveGroupsAndTheLinkedOnesInLinkOrder)
{
    const AddonGroup sauces = saveGroup(u"Sauces"_s);
    const AddonGroup syrups = saveGroup(u"Syrups"_s);
    const AddonGroup old = saveGroup(u"Old"_s, false);
    const Product tea = addProduct(u"Tea"_s);
    // Linked against name order and with an inactive group among them, so that both the order and
    // the inactive link can be checked.
    test::await(AddonRepository().setGroupsForProduct(tea.id, {syrups.id, old.id}));

    // The screen is not opened here, so the call cannot lean on lists loaded earlier.
    const std::optional<ProductAddonGroups> forTea
        = test::await(controller().addonGroups().loadProductAddonGroups(tea.id));
    ASSERT_TRUE(forTea.has_value());
    // Old is inactive, so it is not offered as available, yet it stays among the attached groups
    // in second place, as it was linked. Syrups appears in both lists.
    EXPECT_EQ(groupNames(forTea->available), (QStringList{u"Sauces"_s, u"Syrups"_s}));
    EXPECT_EQ(groupNames(forTea->attached), (QStringList{u"Syrups"_s, u"Old"_s}));
    EXPECT_FALSE(forTea->attached[1].isActive);
    // An attached group brings its addons along, even when it is inactive.
    ASSERT_EQ(forTea->attached[1].addons.size(), 1);

    // Without a product id there are no links to read, but the same two active groups are offered.
    const std::optional<ProductAddonGroups> forNew
        = test::await(controller().addonGroups().loadProductAddonGroups(std::nullopt));
    ASSERT_TRUE(forNew.has_value());
    EXPECT_EQ(forNew->available.size(), 2);
    EXPECT_TRUE(forNew->attached.isEmpty());
    (void)sauces;
}

} // namespace
} // namespace zavod
