/*
 * Tests the demo catalogue, the import record and the service that imports and removes activities,
 * from pure functions up to whole runs against a database. An import writes a category, products,
 * variants, add-on groups, opening stock and pictures, and records what it made; removal works
 * from that record. The tests look at the tables, the picture folder and the audit log directly,
 * so they also catch leftovers that the service would not report. Amounts are integers in the
 * currency's smallest unit.
 */
#include "core/errors.h"
#include "core/translations.h"
#include "products/addon_repository.h"
#include "products/barcodes.h"
#include "products/category_repository.h"
#include "products/variant_repository.h"
#include "sample_data_fixture.h"
#include "settings/sample_catalogue.h"
#include "settings/sample_data_repository.h"

#include <gtest/gtest.h>

namespace zavod::test {
namespace {

using namespace Qt::StringLiterals;

TEST(SampleCatalogueTest, ScalesPricesToTheCurrencyDecimals)
{
    struct Case {
        qint64 hundredths;
        qint64 whole;
        int decimals;
        qint64 expected;
    };
    // With no decimals the separate whole price is used as it stands. Otherwise the hundredths are
    // scaled: 350 becomes 35 at one decimal, 350 at two and 3500 at three. At one decimal 125 is
    // 12.5 and rounds to 13, and -125 rounds to -13.
    const QList<Case> cases{
        {90, 1000, 0, 1000},
        {350, 3500, 0, 3500},
        {90, 1000, 1, 9},
        {350, 3500, 1, 35},
        {125, 1500, 1, 13}, // half away from zero
        {90, 1000, 2, 90},
        {350, 3500, 2, 350},
        {90, 1000, 3, 900},
        {350, 3500, 3, 3500},
        {90, 1000, 4, 9000},
        {350, 3500, 4, 35000},
        {-125, -1500, 1, -13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleSamplePrice(c.hundredths, c.whole, c.decimals), c.expected)
            << c.hundredths << " at " << c.decimals << " decimals";
    }
}

TEST(SampleCatalogueTest, HoldsFourActivitiesOfTenProductsWithTheirGroups)
{
    const QStringList keys{u"restaurant"_s, u"cafe"_s, u"bakery"_s, u"icecream"_s};
    ASSERT_EQ(sampleActivities().size(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        // Compared by index, so the order of the activities is fixed as well as their keys.
        const SampleActivity& activity = sampleActivities().at(i);
        EXPECT_EQ(activity.key, keys.at(i));
        EXPECT_EQ(activity.products.size(), 10) << activity.key.toStdString();
        for (const SampleProduct& product : activity.products) {
            for (const QString& group : product.addonGroups) {
                // A product names its groups by key, and the key has to resolve within its own
                // activity; a typing slip in the catalogue would show up here.
                EXPECT_NE(activity.addonGroup(group), nullptr) << group.toStdString();
            }
            if (product.picture) {
                EXPECT_TRUE(QFile::exists(samplePictureResource(*product.picture)));
            }
        }
    }
    // The number is stored, not derived from the position: bakery stands third in the list and has
    // number 7.
    EXPECT_EQ(findSampleActivity(u"bakery"_s)->number, 7);
    EXPECT_EQ(findSampleActivity(u"florist"_s), nullptr);
}

TEST(SampleImportLogTest, ReadsDamagedTextAsNothingAndRoundTrips)
{
    // Empty text, text that is not JSON, an array at the top and an array where the activities
    // object belongs all read as an empty log, without an exception.
    for (const QString& damaged : {u""_s, u"not json"_s, u"[1, 2]"_s, uR"({"v": 2, "activities": []})"_s}) {
        EXPECT_TRUE(sampleImportLogFromJson(damaged).isEmpty()) << damaged.toStdString();
    }
    // Damage is dropped piece by piece. The number 3 falls out of the product list,
    // categoryCreated is 1 and not true, so it reads as false, and bakery is a string and not an
    // object, so that entry goes while cafe stays.
    const SampleDataImportLog mixed = sampleImportLogFromJson(
        uR"({"v": 2, "activities": {"cafe": {"products": ["a", 3, "b"], "categoryCreated": 1,
            "categoryReactivated": true, "category": "c1"}, "bakery": "x"}})"_s);
    ASSERT_EQ(mixed.keys(), QStringList{u"cafe"_s});
    EXPECT_EQ(mixed.value(u"cafe"_s).products, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_FALSE(mixed.value(u"cafe"_s).categoryCreated);
    EXPECT_TRUE(mixed.value(u"cafe"_s).categoryReactivated);

    SampleDataImportRecord record;
    record.products = {u"p1"_s, u"p2"_s};
    record.category = u"c1"_s;
    record.categoryCreated = true;
    record.images = {u"i.jpg"_s};
    record.addonGroups = {u"g1"_s};
    record.importedAt = u"2026-01-31T09:05:00.123Z"_s;
    const SampleDataImportLog log{{u"restaurant"_s, record}};
    // Writing and reading back must give an equal log, lists, flag and time stamp included.
    EXPECT_EQ(sampleImportLogFromJson(sampleImportLogToJson(log)), log);
}

class SampleDataServiceTest : public SampleDataTest { };

TEST_F(SampleDataServiceTest, DemoBarcodeSkipsCodesHeldByAnyProductOrVariant)
{
    // The twelve digits weigh 1 and 3 in turn: 11 + 3 * 20 = 71, and 9 brings it up to 80, so the
    // check digit is 9.
    ASSERT_EQ(appendEan13CheckDigit(u"299902000000"_s), u"2999020000009"_s);
    // The arguments stay the same on each call, so a different answer can come only from the rows
    // added in between.
    auto next = [this] {
        return await(
            repo.db().run([](Connection& c) { return SampleDataRepository::nextDemoBarcode(c, 2, 0); }));
    };
    EXPECT_EQ(next(), u"2999020000009"_s);

    // An inactive variant's barcode is still taken.
    const Product holder = addProduct(u"Holder"_s, 0);
    await(repo.db().run([holder](Connection& c) {
        c.insert(u"product_variants"_s,
            {{u"id"_s, newId()}, {u"product_id"_s, holder.id}, {u"name"_s, u"Old"_s},
                {u"option_values_json"_s, u"[]"_s}, {u"barcode"_s, u"2999020000009"_s}, {u"sale_price"_s, 1},
                {u"is_active"_s, 0}, {u"created_at"_s, nowIso()}, {u"updated_at"_s, nowIso()}});
    }));
    EXPECT_EQ(next(), u"2999020000016"_s);
    const Product other = addProduct(u"Other"_s, 0);
    // This time an inactive product holds the code, so products and variants are both shown to
    // block one.
    await(repo.db().run([other](Connection& c) {
        c.update(u"products"_s, {{u"barcode"_s, u"2999020000016"_s}, {u"is_active"_s, 0}}, u"id = ?"_s,
            {other.id});
    }));
    // The counter has moved from 0 over 1 to 2 as codes were taken. The check digit is worked out
    // anew for each, which makes this one 2999020000023.
    EXPECT_EQ(next(), appendEan13CheckDigit(u"299902000002"_s));
}

TEST_F(SampleDataServiceTest, ImportsTheRestaurantWithVariantsStockExpiryAndGroups)
{
    EXPECT_EQ(importActivity(u"restaurant"_s).products, 10);

    const Product soup = *productNamed(u"Lentil soup"_s);
    EXPECT_EQ(soup.barcode, u"2999020000009"_s);
    EXPECT_EQ(soup.costPrice, 90);
    EXPECT_EQ(soup.salePrice, 350);
    EXPECT_EQ(soup.stockQty, 40);
    EXPECT_EQ(soup.lowStockThreshold, 10);
    ASSERT_TRUE(soup.imagePath);
    EXPECT_TRUE(pictureStored(*soup.imagePath));
    EXPECT_EQ(soup.expiryDate, std::nullopt);
    // Opening stock has to be a journal row as well as a number on the product, or
    // stockMismatches() would report it.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM stock_movements WHERE product_id = ? AND type = 'in' "
                     u"AND reason = 'Opening stock (demo data)' AND reference_type = 'demo_import'"_s,
                  {soup.id})
                  .toInt(),
        1);
    // Expiry dates are set as days from the day of import, here 4 and 150; the bakery's toast
    // bread gets -1 and is expired from the start.
    EXPECT_EQ(productNamed(u"Ayran yogurt drink"_s)->expiryDate, today().addDays(4));
    EXPECT_EQ(productNamed(u"Soft drink (can)"_s)->expiryDate, today().addDays(150));

    const Product strips = *productNamed(u"Crispy chicken strips & fries"_s);
    const QList<ProductVariant> variants = await(VariantRepository().listForProduct(strips.id));
    ASSERT_EQ(variants.size(), 2);
    EXPECT_EQ(variants.at(0).name, u"Regular (3 pcs)"_s);
    EXPECT_EQ(variants.at(0).salePrice, 850);
    EXPECT_EQ(variants.at(0).stockQty, 15);
    EXPECT_EQ(variants.at(1).name, u"Large (5 pcs)"_s);
    EXPECT_EQ(variants.at(1).salePrice, 1150);
    EXPECT_EQ(variants.at(1).costPrice, 460);
    EXPECT_EQ(variants.at(1).stockQty, 10);
    // A product with variants carries the sum of their stocks: 15 + 10 = 25.
    EXPECT_EQ(strips.stockQty, 25);
    for (int v = 0; v < variants.size(); ++v) {
        ASSERT_TRUE(variants.at(v).barcode);
        // The variant index is padded to two digits, so the codes before the check digit are
        // 299902560000 and 299902560100.
        EXPECT_EQ(*variants.at(v).barcode,
            appendEan13CheckDigit(u"29990256%1"_s.arg(v, 2, 10, QLatin1Char('0')) + u"00"_s));
    }
    const QList<AddonGroup> groups = await(AddonRepository().groupsForProduct(strips.id));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0).name, u"Sauce"_s);
    EXPECT_EQ(groups.at(1).name, u"Extras"_s);
    EXPECT_EQ(groups.at(1).addons.at(0).price, 75);
    EXPECT_TRUE(stockMismatches().isEmpty()) << stockMismatches().join(u", "_s).toStdString();

    const SampleDataImportRecord record = importLog().value(u"restaurant"_s);
    EXPECT_EQ(record.products.size(), 10);
    EXPECT_TRUE(record.categoryCreated);
    // Fewer images than products is right, because a picture is optional in the catalogue.
    EXPECT_EQ(record.images.size(), 6);
    EXPECT_EQ(record.addonGroups.size(), 2);
    EXPECT_TRUE(record.importedAt);
    const QList<AuditLogEntry> audit = auditRows(u"demo_data.import"_s);
    ASSERT_EQ(audit.size(), 1);
    // The audit text gives totals for the whole activity, so the 7 variants include the two
    // checked above.
    EXPECT_EQ(audit.first().details,
        u"Demo data \"restaurant\" imported: 10 products, 7 variants, 2 add-on groups"_s);
    EXPECT_EQ(await(service.activeImportedProducts()), 10);
}

TEST_F(SampleDataServiceTest, ScalesEveryAmountWithThreeDecimals)
{
    // Set before the import, because amounts are scaled when they are written: 350 hundredths are
    // stored as 3500 thousandths. Variant and add-on prices have to follow the same rule as the
    // product's own.
    setSetting(u"currency_decimal_places"_s, u"3"_s);
    importActivity(u"restaurant"_s);
    const Product soup = *productNamed(u"Lentil soup"_s);
    EXPECT_EQ(soup.costPrice, 900);
    EXPECT_EQ(soup.salePrice, 3500);
    const Product strips = *productNamed(u"Crispy chicken strips & fries"_s);
    EXPECT_EQ(await(VariantRepository().listForProduct(strips.id)).at(1).salePrice, 11500);
    EXPECT_EQ(await(AddonRepository().groupsForProduct(strips.id)).at(1).addons.at(0).price, 750);
}

TEST_F(SampleDataServiceTest, ImportsArabicNamesWhenTheInterfaceIsArabic)
{
    // The language at the time of import decides which names are stored, for the category,
    // options, groups and journal reasons as well as the products.
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    importActivity(u"bakery"_s);
    const std::optional<Product> cake = productNamed(u"كيكة عيد ميلاد"_s);
    ASSERT_TRUE(cake);
    EXPECT_EQ(scalar(u"SELECT name FROM categories WHERE id = ?"_s, {*cake->categoryId}).toString(),
        u"مخبوزات وحلويات"_s);
    const QList<ProductOption> options = await(VariantRepository().optionsForProduct(cake->id));
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options.first().name, u"الحجم"_s);
    EXPECT_EQ(await(AddonRepository().groupsForProduct(cake->id)).first().name, u"إضافات الكيك"_s);
    EXPECT_EQ(productNamed(u"خبز توست"_s)->expiryDate, today().addDays(-1));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM stock_movements WHERE reason = 'رصيد افتتاحي (بيانات تجريبية)'"_s)
                  .toInt(),
        9 + 3); // nine products without options with stock, three cake sizes
}

TEST_F(SampleDataServiceTest, RefusesUnknownAndRepeatedActivities)
{
    importActivity(u"cafe"_s);
    // The known activity is named by its display title, the unknown one by the raw key, as it has
    // no title.
    EXPECT_EQ(messageOf<ValidationException>([this] { importActivity(u"cafe"_s); }),
        u"Demo data for \"Cafés\" is already imported. Remove it first to import it again."_s);
    EXPECT_EQ(messageOf<ValidationException>([this] { importActivity(u"florist"_s); }),
        u"Unknown demo activity \"florist\""_s);
    EXPECT_EQ(importActivity(u"restaurant"_s).products, 10);
    EXPECT_EQ(await(service.importedActivities()), (QSet<QString>{u"cafe"_s, u"restaurant"_s}));
    // Two imports of ten: the refused attempts in between added nothing.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 20);
}

TEST_F(SampleDataServiceTest, AFailureHalfWayLeavesNothingOfTheImport)
{
    // Counted beforehand because the database may already hold categories; the other tables are
    // expected to be empty.
    const int categories = scalar(u"SELECT COUNT(*) FROM categories"_s).toInt();
    await(repo.db().run([](Connection& c) {
        // ABORT undoes the failing insert alone and leaves earlier rows of an open transaction in
        // place. The empty tables below therefore show that the import itself rolls back
        // everything it wrote before the fish.
        c.execute(
            u"CREATE TEMP TRIGGER refuse_fish BEFORE INSERT ON products "
            u"WHEN NEW.name = 'Grilled fish with rice' BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    }));
    EXPECT_THROW(importActivity(u"restaurant"_s), std::exception);
    EXPECT_TRUE(importLog().isEmpty());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM stock_movements"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM categories"_s).toInt(), categories);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM addon_groups"_s).toInt(), 0);
    // The pictures stored for the import are let go with it.
    EXPECT_TRUE(QDir(images().folderPath()).entryList(QDir::Files).isEmpty());
    // No audit entry may tell of an import that did not happen.
    EXPECT_TRUE(auditRows(u"demo_data.import"_s).isEmpty());

    // Nothing half-made stands in the way of the next try.
    await(repo.db().run([](Connection& c) { c.execute(u"DROP TRIGGER refuse_fish"_s); }));
    EXPECT_EQ(importActivity(u"restaurant"_s).products, 10);
    EXPECT_EQ(importLog().value(u"restaurant"_s).products.size(), 10);
}

TEST_F(SampleDataServiceTest, RemovalDeactivatesWhatWasUsedAndDeletesTheRest)
{
    importActivity(u"cafe"_s);
    importActivity(u"restaurant"_s);
    // Three products are used in three ways: the espresso by a sale, the latte by an open order
    // and the soup by a held cart. Each has to be found by the removal, since deleting it would
    // leave the sale, order or cart pointing at nothing.
    sell(*productNamed(u"Espresso"_s));
    const Product latte = *productNamed(u"Café latte"_s);
    const Product soup = *productNamed(u"Lentil soup"_s);
    // A café order line holds the latte and a held cart the soup.
    await(repo.db().run([latte, soup, this](Connection& c) {
        const QString now = nowIso();
        const QString orderId = newId();
        c.insert(u"orders"_s,
            {{u"id"_s, orderId}, {u"order_no"_s, u"T-1"_s}, {u"order_type"_s, u"dine_in"_s},
                {u"opened_at"_s, now}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
        c.insert(u"order_items"_s,
            {{u"id"_s, newId()}, {u"order_id"_s, orderId}, {u"product_id"_s, latte.id},
                {u"product_name"_s, latte.name}, {u"qty"_s, 1}, {u"unit_price"_s, 400},
                {u"line_total"_s, 400}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
        // The soup's id appears only inside the cart's JSON text, not in a column of its own, so a
        // search of the id columns would miss it.
        c.insert(u"held_orders"_s,
            {{u"id"_s, newId()}, {u"label"_s, u"Table 2"_s}, {u"user_id"_s, cashierId},
                {u"cart_json"_s, uR"([{"productId":")"_s + soup.id + uR"("}])"_s}, {u"created_at"_s, now}});
    }));
    const QStringList pictures
        = importLog().value(u"restaurant"_s).images + importLog().value(u"cafe"_s).images;
    // Six pictures come from the restaurant, as its own test shows, and three from the café.
    ASSERT_EQ(pictures.size(), 9);

    const SampleDataRemoveResult removed = await(service.removeActivity());
    // Twenty were imported and three are in use, which leaves 17 to delete.
    EXPECT_EQ(removed.productsDeleted, 17);
    EXPECT_EQ(removed.productsDeactivated, 3);
    EXPECT_EQ(removed.categoriesDeleted, 0);
    // Both categories still hold a kept product, espresso and latte in one and soup in the other,
    // so neither can be deleted.
    EXPECT_EQ(removed.categoriesDeactivated, 2);
    // Milk and coffee extras stay linked to the kept latte; sugar, sauce and extras go.
    EXPECT_EQ(removed.groupsDeleted, 3);
    EXPECT_EQ(removed.groupsDeactivated, 2);

    const ValueRows kept = rows(u"SELECT name, is_active FROM products ORDER BY name"_s);
    ASSERT_EQ(kept.size(), 3);
    for (const ValueRow& row : kept) {
        EXPECT_EQ(row.value(u"is_active"_s).toInt(), 0) << row.value(u"name"_s).toString().toStdString();
    }
    EXPECT_EQ(
        scalar(
            u"SELECT COUNT(*) FROM categories WHERE is_active = 1 AND name IN ('Café', 'Restaurant menu')"_s)
            .toInt(),
        0);
    // Deleting a product has to take its journal rows along; a row left behind would refer to no
    // product.
    EXPECT_EQ(
        scalar(u"SELECT COUNT(*) FROM stock_movements WHERE product_id NOT IN (SELECT id FROM products)"_s)
            .toInt(),
        0);
    for (const QString& picture : pictures) {
        // The soup is kept, so its picture must stay; the other eight files go.
        EXPECT_EQ(pictureStored(picture), picture == soup.imagePath) << picture.toStdString();
    }
    EXPECT_TRUE(importLog().isEmpty());
    // The setting row itself is gone, not just emptied: the query finds no row, so the value is
    // invalid.
    EXPECT_FALSE(scalar(u"SELECT 1 FROM app_settings WHERE key = 'demo_import_items'"_s).isValid());
    EXPECT_TRUE(stockMismatches().isEmpty()) << stockMismatches().join(u", "_s).toStdString();
    const QList<AuditLogEntry> audit = auditRows(u"demo_data.remove"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().details,
        u"Demo data removed: 17 products deleted, 3 deactivated (used), 0 categories deleted, 2 deactivated, "
        u"3 add-on groups deleted, 2 deactivated"_s);
    EXPECT_EQ(await(service.activeImportedProducts()), 0);

    // Everything can be imported again; the kept products hold their barcodes, so new ones are drawn.
    EXPECT_EQ(importActivity(u"cafe"_s).products, 10);
    // The deactivated espresso and the new one stand side by side, each with its own barcode.
    EXPECT_EQ(scalar(u"SELECT COUNT(DISTINCT barcode) FROM products WHERE name = 'Espresso'"_s).toInt(), 2);
}

TEST_F(SampleDataServiceTest, ReusesActiveItemsAndRestoresInactiveOnesOnRemoval)
{
    // An active "Sauce" group exists before the import, so the restaurant has to link to it
    // instead of making a second one, and removal must leave it active.
    const AddonGroup sauce = await(AddonRepository().saveGroup(AddonGroupInput{
        std::nullopt, u"Sauce"_s, 0, 1, {AddonDraft{std::nullopt, u"Mayo"_s, 0, true}}, true}));
    Category cafe;
    cafe.name = u"Café"_s;
    const Category stored = await(CategoryRepository().create(cafe));
    // The café category also exists beforehand but is switched off, which is the state removal has
    // to bring back.
    await(CategoryRepository().deactivate(stored.id));

    importActivity(u"restaurant"_s);
    importActivity(u"cafe"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM addon_groups WHERE name = 'Sauce'"_s).toInt(), 1);
    // The category is found by name although inactive, then switched on. The record notes this as
    // reactivated, which is how removal can tell it from a category the import created.
    EXPECT_EQ(productNamed(u"Espresso"_s)->categoryId, stored.id);
    EXPECT_TRUE(importLog().value(u"cafe"_s).categoryReactivated);
    EXPECT_TRUE(scalar(u"SELECT is_active FROM categories WHERE id = ?"_s, {stored.id}).toBool());

    const SampleDataRemoveResult removed = await(service.removeActivity());
    EXPECT_EQ(removed.productsDeleted, 20);
    // The restaurant's category was made by the import and is deleted; the café's was there
    // before, so it is only switched off again.
    EXPECT_EQ(removed.categoriesDeleted, 1);
    EXPECT_EQ(removed.categoriesDeactivated, 1);
    EXPECT_FALSE(scalar(u"SELECT is_active FROM categories WHERE id = ?"_s, {stored.id}).toBool());
    EXPECT_TRUE(scalar(u"SELECT is_active FROM addon_groups WHERE id = ?"_s, {sauce.id}).toBool());
}

} // namespace
} // namespace zavod::test
