/*
 * Runs VariantRepository against the fixture's database and checks two things: the static checks
 * that clean or refuse options and variant drafts, and the saves, removals and barcode lookups. A
 * test writes a product, saves drafts through the helpers below, which wait for the asynchronous
 * result, and then often reads the tables back with plain SQL, so the repository's own answer is
 * not the sole evidence. The stock journal, the audit log and the recorded events are compared as
 * well. Tests that judge events clear the list before the call in question, so earlier saves do
 * not count.
 */
#include "core/errors.h"
#include "core/money.h"
#include "variants_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::messageOf;
using test::Movement;

// Turns the asynchronous repository calls into blocking ones, so an exception raised by the
// database work reaches the test body, where messageOf can catch it.
class VariantRepositoryTest : public test::VariantsTest {
protected:
    QList<ProductVariant> save(
        const QList<ProductOption>& options, const QString& productId, const QList<VariantDraft>& drafts)
    {
        return test::await(variants.saveVariations(options, productId, drafts));
    }
    // Wraps save for the cases that must fail. A ValidationException gives its message, while
    // another standard exception or a save that succeeds marks the test as failed and gives an
    // empty string.
    QString saveRefusal(
        const QList<ProductOption>& options, const QString& productId, const QList<VariantDraft>& drafts)
    {
        return messageOf<ValidationException>([&] { save(options, productId, drafts); });
    }
    QList<ProductVariant> allVariants(const QString& productId)
    {
        // The true argument brings in the inactive variants as well; without it the listing leaves
        // out what a save has dropped.
        return test::await(variants.listForProduct(productId, true));
    }
    // Every variants and options row and the product row, to show that a refused save wrote nothing.
    ValueRows snapshot(const QString& productId)
    {
        // The fixed order by id makes two snapshots comparable with ==, since SQL promises no row
        // order without it.
        ValueRows out
            = rows(u"SELECT * FROM product_variants WHERE product_id = ? ORDER BY id"_s, {productId});
        out << rows(u"SELECT * FROM product_options WHERE product_id = ? ORDER BY id"_s, {productId});
        out << rows(u"SELECT * FROM products WHERE id = ?"_s, {productId});
        // This counts the journal of the whole database, so a movement booked by mistake on
        // another product shows up too.
        out << rows(u"SELECT COUNT(*) AS n FROM stock_movements"_s);
        return out;
    }

    const ProductOption size = option(u"Size"_s, {u"Small"_s, u"Large"_s});
};

QList<ProductOption> optionsNamed(const QStringList& names)
{
    QList<ProductOption> out;
    for (const QString& name : names) {
        out << test::VariantsTest::option(name, {u"A"_s});
    }
    return out;
}

TEST_F(VariantRepositoryTest, OptionChecksNameTheFirstFault)
{
    QStringList thirtyOne;
    for (int i = 0; i < 31; ++i) {
        // The values 0 to 30 are distinct, so the limit of 30 is the one rule they break and no
        // duplicate gets in the way.
        thirtyOne << QString::number(i);
    }
    // Comparison ignores case and outer blanks: " size " repeats "Size", and the message quotes
    // the later spelling after trimming. Blank values are dropped before they are judged, so an
    // option given "" and "  " ends with none and is refused for that, not for listing a blank
    // twice.
    const std::pair<QList<ProductOption>, QString> cases[] = {
        {{}, u"Add at least one option (for example Size or Flavor)."_s},
        {optionsNamed({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}), u"A product can have at most 4 options."_s},
        {{option(u"  "_s, {u"S"_s})}, u"Every option needs a name."_s},
        {{option(u"Size"_s, {u"S"_s}), option(u" size "_s, {u"M"_s})}, u"Option \"size\" is listed twice."_s},
        {{option(u"Size"_s, {u" Small "_s, u"small"_s})}, u"Option \"Size\" lists \"small\" twice."_s},
        {{option(u" Size "_s, {u""_s, u"  "_s})}, u"Option \"Size\" needs at least one value."_s},
        {{option(u"Size"_s, thirtyOne)}, u"Option \"Size\" can have at most 30 values."_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            messageOf<ValidationException>([&c] { VariantRepository::validateOptions(c.first); }), c.second);
    }
}

TEST_F(VariantRepositoryTest, OptionsAreTrimmedAndEmptyValuesDropped)
{
    ProductOption typed = option(u" Size "_s, {u" S "_s, u""_s, u"M"_s});
    typed.id = u"opt-1"_s;
    const QList<ProductOption> cleaned
        = VariantRepository::validateOptions({typed, option(u"Flavour"_s, {u"Mint"_s})});
    ASSERT_EQ(cleaned.size(), 2);
    EXPECT_EQ(cleaned[0].id, u"opt-1"_s);
    EXPECT_EQ(cleaned[0].name, u"Size"_s);
    EXPECT_EQ(cleaned[0].values, (QStringList{u"S"_s, u"M"_s}));
    EXPECT_EQ(VariantRepository::validateOptions(optionsNamed({u"A"_s, u"B"_s, u"C"_s, u"D"_s})).size(), 4);
}

TEST_F(VariantRepositoryTest, VariantChecksNameTheFirstFault)
{
    const QList<ProductOption> options{size};
    VariantDraft negativeCost = draft({u"Small"_s});
    negativeCost.costPrice = -1;
    VariantDraft inactive = draft({u"Small"_s});
    inactive.isActive = false;
    QList<VariantDraft> tooMany;
    for (int i = 0; i < 301; ++i) {
        // 301 copies of the same variant break two rules, and the expected message shows that the
        // count is checked before the duplicates.
        tooMany << draft({u"Small"_s});
    }
    // Some entries pin the order of the number checks. NaN and infinity are not below zero, so
    // they pass the negative test and need the range check, while -1 is stopped as negative first.
    // kMoneyLimit itself is already outside the range. A price of -5 also gives a cost of -2, and
    // one message covers both. Barcodes are trimmed before they are compared, so " 123 " and "123"
    // collide.
    const std::pair<QList<VariantDraft>, QString> cases[] = {
        {{}, u"Add at least one variant."_s},
        {tooMany, u"A product can have at most 300 variants."_s},
        {{draft({u"Small"_s, u"Mint"_s})},
            u"Variant \"Small / Mint\" does not match the product's options."_s},
        {{draft({u" Medium "_s})}, u"Variant \"Medium\" does not match the product's options."_s},
        {{draft({u"Large"_s}), draft({u" large"_s})}, u"Variant \"large\" is listed twice."_s},
        {{draft({u"Small"_s}, -5)}, u"Variant \"Small\" has a negative price or cost."_s},
        {{negativeCost}, u"Variant \"Small\" has a negative price or cost."_s},
        {{draft({u"Small"_s}, 100, std::nullopt, -1)}, u"Variant \"Small\" has a negative initial stock."_s},
        {{draft({u"Small"_s}, 100, std::nullopt, std::numeric_limits<double>::quiet_NaN())},
            u"The initial stock of \"Small\" must be a number between -1,000,000,000 and 1,000,000,000"_s},
        {{draft({u"Small"_s}, 100, std::nullopt, std::numeric_limits<double>::infinity())},
            u"The initial stock of \"Small\" must be a number between -1,000,000,000 and 1,000,000,000"_s},
        {{draft({u"Small"_s}, kMoneyLimit)},
            u"The price of \"Small\" is outside the supported range of amounts"_s},
        {{draft({u"Small"_s}, 100, u" 123 "_s), draft({u"Large"_s}, 100, u"123"_s)},
            u"Barcode \"123\" is used by two variants."_s},
        {{inactive}, u"At least one variant must be active."_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            messageOf<ValidationException>([&] { VariantRepository::validateVariants(options, c.first); }),
            c.second);
    }
}

TEST_F(VariantRepositoryTest, VariantValuesTakeTheOptionsSpellingAndBlankBarcodesAreNone)
{
    // Values are matched to the options position by position, so LARGE is looked up among the
    // sizes and mint among the flavours.
    const QList<VariantDraft> cleaned = VariantRepository::validateVariants(
        {size, option(u"Flavour"_s, {u"Mint"_s})}, {draft({u" LARGE "_s, u"mint"_s}, 100, u"  "_s)});
    ASSERT_EQ(cleaned.size(), 1);
    EXPECT_EQ(cleaned[0].optionValues, (QStringList{u"Large"_s, u"Mint"_s}));
    EXPECT_FALSE(cleaned[0].barcode.has_value());
}

TEST_F(VariantRepositoryTest, TheFirstSaveMovesTheProductStockOntoTheFirstVariant)
{
    const Product tea = addProduct(u"Tea"_s, 12);
    events.clear();
    const QList<ProductVariant> saved
        = save({size}, tea.id, {draft({u"SMALL"_s}, 300, u"111"_s), draft({u"Large"_s}, 450)});

    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].name, u"Small"_s);
    EXPECT_EQ(saved[0].optionValues, QStringList{u"Small"_s});
    EXPECT_EQ(saved[0].barcode, u"111"_s);
    EXPECT_EQ(saved[0].stockQty, 12.0);
    EXPECT_EQ(saved[1].stockQty, 0.0);
    // The product's adjustment is refused once the flag is set, so its success shows the order.
    EXPECT_EQ(movementsOf(tea.id),
        (QList<Movement>{{u"adjustment"_s, -12, std::nullopt, u"Moved to variant Small"_s},
            {u"adjustment"_s, 12, saved[0].id, u"Moved from the product stock"_s}}));
    EXPECT_EQ(
        rows(u"SELECT reference_type FROM stock_movements WHERE reference_type = 'variants'"_s).size(), 2);
    // With variants, the product's stock column holds the sum over the active ones, here 12 + 0.
    EXPECT_EQ(productStock(tea.id), 12.0);
    EXPECT_TRUE(hasVariants(tea.id));
    // addProduct sets the price to 250, so 300 shows that the save rewrote the product's own
    // price.
    EXPECT_EQ(scalar(u"SELECT sale_price FROM products WHERE id = ?"_s, {tea.id}).toLongLong(), 300);

    const ValueRows options = rows(u"SELECT * FROM product_options WHERE product_id = ?"_s, {tea.id});
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0].value(u"values_json"_s).toString(), u"[\"Small\",\"Large\"]"_s);
    EXPECT_EQ(options[0].value(u"position"_s).toInt(), 0);

    const QList<AuditLogEntry> audit = auditRows(u"product.variants"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details, u"Variations of \"Tea\": 1 option(s), 2 active variant(s)"_s);
    EXPECT_EQ(audit[0].entityId, tea.id);
    EXPECT_EQ(eventsOf(DataDomain::products),
        (QList<DataChangeEvent>{{DataDomain::products, u"product.variants"_s, tea.id}}));
    EXPECT_EQ(eventsOf(DataDomain::stock),
        (QList<DataChangeEvent>{{DataDomain::stock, u"product.variants"_s, tea.id}}));
    // The loop keeps the last index seen for each domain. The checks above expect exactly one
    // event of each, so these are their positions and -1 does not remain when those checks hold.
    int productsAt = -1;
    int stockAt = -1;
    for (int i = 0; i < events.size(); ++i) {
        productsAt = events[i].domain == DataDomain::products ? i : productsAt;
        stockAt = events[i].domain == DataDomain::stock ? i : stockAt;
    }
    EXPECT_LT(productsAt, stockAt);
}

TEST_F(VariantRepositoryTest, OnlyANonZeroStockMovesAndANegativeOneToo)
{
    // Each pair gives the product's stock and the quantities expected in the journal, product
    // first and variant second. A stock of 0 books nothing, and -3 books +3 on the product and -3
    // on the variant.
    const std::pair<double, QList<double>> cases[] = {{0, {}}, {-3, {3, -3}}, {2.5, {-2.5, 2.5}}};
    for (const auto& [stock, moved] : cases) {
        const Product product = addProduct(u"P "_s + QString::number(stock), stock);
        // Large comes first here although the option lists Small first, so the stock must follow
        // the order of the drafts, not that of the option's values.
        save({size}, product.id, {draft({u"Large"_s}), draft({u"Small"_s})});
        QList<double> booked;
        for (const Movement& m : movementsOf(product.id)) {
            booked << m.qty;
        }
        EXPECT_EQ(booked, moved) << stock;
        EXPECT_EQ(productStock(product.id), stock);
        EXPECT_EQ(allVariants(product.id)[0].stockQty, stock) << "the first variant by position";
    }
}

TEST_F(VariantRepositoryTest, ThreeHundredVariantsSaveAndOneMoreIsRefusedUntouched)
{
    QStringList sizes;
    QStringList colours;
    // 20 sizes times 16 colours give 320 combinations, enough to cut out 301 and 300 distinct ones
    // while both options stay below 30 values.
    for (int i = 0; i < 20; ++i) {
        sizes << u"S"_s + QString::number(i);
    }
    for (int i = 0; i < 16; ++i) {
        colours << u"C"_s + QString::number(i);
    }
    const QList<ProductOption> options{option(u"Size"_s, sizes), option(u"Colour"_s, colours)};
    QList<VariantDraft> drafts;
    for (const QString& s : sizes) {
        for (const QString& c : colours) {
            drafts << draft({s, c});
        }
    }
    const Product shirt = addProduct(u"Shirt"_s, 4);
    const ValueRows before = snapshot(shirt.id);
    EXPECT_EQ(
        saveRefusal(options, shirt.id, drafts.mid(0, 301)), u"A product can have at most 300 variants."_s);
    EXPECT_EQ(snapshot(shirt.id), before);

    const QList<ProductVariant> saved = save(options, shirt.id, drafts.mid(0, 300));
    EXPECT_EQ(saved.size(), 300);
    EXPECT_EQ(test::await(variants.listForProduct(shirt.id)).size(), 300);
    EXPECT_EQ(productStock(shirt.id), 4.0);
}

TEST_F(VariantRepositoryTest, ADroppedVariantStaysInactiveWithItsStockAndBarcode)
{
    const Product tea = addProduct(u"Tea"_s, 5);
    const QList<ProductVariant> first
        = save({size}, tea.id, {draft({u"Small"_s}, 100, u"S-1"_s), draft({u"Large"_s}, 200, u"L-1"_s, 3)});
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(productStock(tea.id), 8.0);

    // Keep Small (by id), drop Large.
    const QList<ProductVariant> second
        = save({size}, tea.id, {draft({u"Small"_s}, 120, u"S-1"_s, 0, first[0].id)});
    ASSERT_EQ(second.size(), 2);
    const ProductVariant& dropped = second[1];
    EXPECT_EQ(dropped.id, first[1].id);
    EXPECT_FALSE(dropped.isActive);
    EXPECT_EQ(dropped.stockQty, 3.0);
    EXPECT_EQ(dropped.barcode, u"L-1"_s);
    // Only active variants count towards the product, so the dropped 3 leaves the sum: 8 - 3 = 5.
    EXPECT_EQ(productStock(tea.id), 5.0);
    EXPECT_EQ(test::await(variants.listForProduct(tea.id)).size(), 1);

    // Neither a new variant nor a product may take the dropped variant's barcode.
    const QString taken = u"Barcode \"L-1\" is already used by another product or variant."_s;
    // The Large draft has no id, so it stands for a new variant and not for the dropped row. That
    // row still holds L-1, and the save is refused instead of bringing it back.
    EXPECT_EQ(saveRefusal({size}, tea.id,
                  {draft({u"Small"_s}, 120, u"S-1"_s, 0, first[0].id), draft({u"Large"_s}, 200, u"L-1"_s)}),
        taken);
    Product other;
    other.name = u"Coffee"_s;
    other.barcode = u"L-1"_s;
    // Product creation looks at variant barcodes too, but reports the clash as a ConflictException
    // where a variant save throws a ValidationException.
    EXPECT_EQ(messageOf<ConflictException>([&] { test::await(products.create(other)); }), taken);
    EXPECT_TRUE(test::await(variants.isBarcodeTaken(u"L-1"_s, std::nullopt)));
}

TEST_F(VariantRepositoryTest, SwappingTwoBarcodesInOneSaveIsRefused)
{
    const Product tea = addProduct(u"Tea"_s);
    const QList<ProductVariant> saved
        = save({size}, tea.id, {draft({u"Small"_s}, 100, u"A"_s), draft({u"Large"_s}, 100, u"B"_s)});
    const ValueRows before = snapshot(tea.id);
    events.clear();
    // Each draft's barcode is checked against what the other rows hold now, not against what they
    // will hold after the save. B still belongs to Large when Small asks for it, and the first
    // clash in draft order is the one reported.
    EXPECT_EQ(saveRefusal({size}, tea.id,
                  {draft({u"Small"_s}, 100, u"B"_s, 0, saved[0].id),
                      draft({u"Large"_s}, 100, u"A"_s, 0, saved[1].id)}),
        u"Barcode \"B\" is already used by another product or variant."_s);
    EXPECT_EQ(snapshot(tea.id), before);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(auditRows(u"product.variants"_s).size(), 1);
}

TEST_F(VariantRepositoryTest, AVariantMayKeepItsBarcodeButNotTakeItsProducts)
{
    const Product tea = addProduct(u"Tea"_s, 0, u"T-1"_s);
    EXPECT_EQ(saveRefusal({size}, tea.id, {draft({u"Small"_s}, 100, u"T-1"_s)}),
        u"Barcode \"T-1\" is already used by another product or variant."_s);
    const QList<ProductVariant> saved = save({size}, tea.id, {draft({u"Small"_s}, 100, u"V-1"_s)});
    EXPECT_NO_THROW(save({size}, tea.id, {draft({u"Small"_s}, 150, u"V-1"_s, 0, saved[0].id)}));
    // The second argument names the variant whose own barcode is to be ignored. It excuses no
    // other holder: V-1 is taken for another id, and T-1 stays taken because a product holds it.
    EXPECT_FALSE(test::await(variants.isBarcodeTaken(u"V-1"_s, saved[0].id)));
    EXPECT_TRUE(test::await(variants.isBarcodeTaken(u"V-1"_s, u"another"_s)));
    EXPECT_TRUE(test::await(variants.isBarcodeTaken(u"T-1"_s, saved[0].id)));
    EXPECT_FALSE(test::await(variants.isBarcodeTaken(u"none"_s, std::nullopt)));
}

TEST_F(VariantRepositoryTest, InitialStockIsBookedOnlyForNewVariants)
{
    const Product tea = addProduct(u"Tea"_s);
    const Product coffee = addProduct(u"Coffee"_s);
    const QList<ProductVariant> teas = save({size}, tea.id, {draft({u"Small"_s}, 100, std::nullopt, 5)});
    // The product itself had no stock, so nothing is moved and the new variant's 5 is the one
    // entry, booked as "in" rather than as an adjustment.
    EXPECT_EQ(movementsOf(tea.id), (QList<Movement>{{u"in"_s, 5, teas[0].id, u"Initial stock"_s}}));

    // The 7 is ignored because the id belongs to a stored variant, so repeating a save cannot book
    // initial stock again.
    save({size}, tea.id, {draft({u"Small"_s}, 100, std::nullopt, 7, teas[0].id)});
    EXPECT_EQ(movementsOf(tea.id).size(), 1);
    EXPECT_EQ(productStock(tea.id), 5.0);

    // An id of another product's variant makes a new variant here.
    const QList<ProductVariant> coffees
        = save({size}, coffee.id, {draft({u"Small"_s}, 100, std::nullopt, 2, teas[0].id)});
    ASSERT_EQ(coffees.size(), 1);
    EXPECT_NE(coffees[0].id, teas[0].id);
    EXPECT_EQ(coffees[0].stockQty, 2.0);
    EXPECT_EQ(allVariants(tea.id).size(), 1);
    EXPECT_EQ(allVariants(tea.id)[0].stockQty, 5.0);
}

TEST_F(VariantRepositoryTest, OptionsAreReplacedInOrderKeepingGivenIds)
{
    const Product tea = addProduct(u"Tea"_s);
    save({size, option(u"Flavour"_s, {u"Mint"_s})}, tea.id, {draft({u"Small"_s, u"Mint"_s})});
    const QList<ProductOption> stored = test::await(variants.optionsForProduct(tea.id));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].name, u"Flavour"_s);
    EXPECT_EQ(stored[1].position, 1);

    ProductOption flavour = stored[1];
    flavour.values = {u"Mint"_s, u"Lemon"_s};
    save({flavour}, tea.id, {draft({u"Lemon"_s})});
    const QList<ProductOption> replaced = test::await(variants.optionsForProduct(tea.id));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0].id, stored[1].id);
    // Positions are numbered afresh from the list, so Flavour moves from 1 to 0.
    EXPECT_EQ(replaced[0].position, 0);
    EXPECT_EQ(replaced[0].values, (QStringList{u"Mint"_s, u"Lemon"_s}));
    const QList<ProductVariant> all = allVariants(tea.id);
    // Small / Mint no longer fits the options but stays as an inactive row beside the new Lemon.
    EXPECT_EQ(all.size(), 2);
    EXPECT_EQ(test::await(variants.listForProduct(tea.id)).first().name, u"Lemon"_s);
}

TEST_F(VariantRepositoryTest, AnOptionIdOfAnotherProductOrGivenTwiceGetsANewId)
{
    const Product tea = addProduct(u"Tea"_s);
    const Product coffee = addProduct(u"Coffee"_s);
    save({size}, tea.id, {draft({u"Small"_s})});
    ProductOption copied = test::await(variants.optionsForProduct(tea.id)).first();
    ProductOption flavour = option(u"Flavour"_s, {u"Mint"_s});
    // Both options now carry the id that Tea's option holds, so the save to Coffee meets a foreign
    // id and a repeated one at once.
    flavour.id = copied.id;
    save({copied, flavour}, coffee.id, {draft({u"Small"_s, u"Mint"_s})});

    const QList<ProductOption> stored = test::await(variants.optionsForProduct(coffee.id));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_NE(stored[0].id, copied.id);
    EXPECT_NE(stored[1].id, copied.id);
    EXPECT_NE(stored[0].id, stored[1].id);
    EXPECT_EQ(test::await(variants.optionsForProduct(tea.id)).first().id, copied.id);
}

TEST_F(VariantRepositoryTest, AMissingProductIsNotFoundAndNothingIsWritten)
{
    EXPECT_EQ(messageOf<NotFoundException>([&] { save({size}, u"gone"_s, {draft({u"Small"_s})}); }),
        u"Product gone not found"_s);
    EXPECT_EQ(messageOf<NotFoundException>([&] { test::await(variants.removeVariations(u"gone"_s)); }),
        u"Product gone not found"_s);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM product_options"_s).toInt(), 0);
    EXPECT_TRUE(auditRows(u"product.variants"_s).isEmpty());
}

TEST_F(VariantRepositoryTest, RemovalBringsTheActiveStockBackToTheProduct)
{
    const Product tea = addProduct(u"Tea"_s);
    const QList<ProductVariant> saved = save({size, option(u"Cup"_s, {u"Paper"_s, u"Glass"_s})}, tea.id,
        {draft({u"Small"_s, u"Paper"_s}, 100, std::nullopt, 4),
            draft({u"Large"_s, u"Paper"_s}, 100, std::nullopt, 6),
            draft({u"Small"_s, u"Glass"_s}, 100, std::nullopt, 9)});
    // The third is dropped with its 9 kept on its row.
    save({size, option(u"Cup"_s, {u"Paper"_s, u"Glass"_s})}, tea.id,
        {draft({u"Small"_s, u"Paper"_s}, 100, std::nullopt, 0, saved[0].id),
            draft({u"Large"_s, u"Paper"_s}, 100, std::nullopt, 0, saved[1].id)});
    EXPECT_EQ(productStock(tea.id), 10.0);
    // Remembering the journal's length lets mid(booked) below show just the entries the removal
    // adds.
    const qsizetype booked = movementsOf(tea.id).size();
    events.clear();

    test::await(variants.removeVariations(tea.id));

    const QString note = u"Variations removed — stock kept on the product"_s;
    // The variants are emptied first, -4 and -6, and the product then receives their sum of 10 in
    // one entry. The dropped variant gets no entry, which is why its row still shows 9 below.
    EXPECT_EQ(movementsOf(tea.id).mid(booked),
        (QList<Movement>{{u"adjustment"_s, -4, saved[0].id, note}, {u"adjustment"_s, -6, saved[1].id, note},
            {u"adjustment"_s, 10, std::nullopt, note}}));
    EXPECT_EQ(productStock(tea.id), 10.0);
    EXPECT_FALSE(hasVariants(tea.id));
    EXPECT_TRUE(test::await(variants.optionsForProduct(tea.id)).isEmpty());
    const QList<ProductVariant> after = allVariants(tea.id);
    ASSERT_EQ(after.size(), 3);
    for (const ProductVariant& v : after) {
        EXPECT_FALSE(v.isActive) << v.name.toStdString();
    }
    EXPECT_EQ(after[2].stockQty, 9.0);
    EXPECT_EQ(auditRows(u"product.variants"_s).last().details, u"Variations of \"Tea\" removed"_s);
    EXPECT_EQ(eventsOf(DataDomain::products).size(), 1);
    EXPECT_EQ(eventsOf(DataDomain::stock).size(), 1);

    // Sold as a plain product again, and a new save starts over from its own stock.
    save({size}, tea.id, {draft({u"Large"_s})});
    EXPECT_EQ(test::await(variants.listForProduct(tea.id)).size(), 1);
    EXPECT_EQ(productStock(tea.id), 10.0);
}

TEST_F(VariantRepositoryTest, RemovalOfAProductWithoutVariantsWritesAndAnnouncesNothing)
{
    const Product tea = addProduct(u"Tea"_s, 3);
    const ValueRows before = snapshot(tea.id);
    events.clear();
    // The total number of audit entries is compared, so an entry of another kind would be noticed
    // too.
    const int audits = auditCount();
    test::await(variants.removeVariations(tea.id));
    EXPECT_EQ(snapshot(tea.id), before);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(auditCount(), audits);
}

TEST_F(VariantRepositoryTest, ABarcodeFindsOnlyAnActiveVariantOfAnActiveProductWithVariants)
{
    const Product tea = addProduct(u"Tea"_s);
    const QList<ProductVariant> saved
        = save({size}, tea.id, {draft({u"Small"_s}, 100, u"S-1"_s), draft({u"Large"_s}, 100, u"L-1"_s)});
    const std::optional<VariantBarcodeMatch> match = test::await(variants.findByBarcode(u"S-1"_s));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->variant, saved[0]);
    EXPECT_EQ(match->product.id, tea.id);
    EXPECT_FALSE(test::await(variants.findByBarcode(u" S-1"_s))); // as given, not trimmed

    save({size}, tea.id, {draft({u"Small"_s}, 100, u"S-1"_s, 0, saved[0].id)});
    EXPECT_FALSE(test::await(variants.findByBarcode(u"L-1"_s))); // dropped
    // Small is still active, so a miss after this shows that the product's own state counts too.
    test::await(products.deactivate(tea.id));
    EXPECT_FALSE(test::await(variants.findByBarcode(u"S-1"_s)));
}

TEST_F(VariantRepositoryTest, DraftBarcodesAreCheckedBeforeTheProductIsWritten)
{
    const Product tea = addProduct(u"Tea"_s, 0, u"T-1"_s);
    const QList<ProductVariant> saved = save({size}, tea.id, {draft({u"Small"_s}, 100, u"V-1"_s)});
    // V-1 is free for this draft because the draft carries the id of the variant that holds it.
    VariationsDraft ok{{size}, {draft({u"Small"_s}, 100, u"V-1"_s, 0, saved[0].id), draft({u"Large"_s})}};
    EXPECT_NO_THROW(test::await(variants.ensureVariantBarcodesFree(ok)));
    // Here the barcode belongs to a product, and the blanks around T-1 must be trimmed before the
    // lookup or the clash would be missed.
    VariationsDraft clash{{size}, {draft({u"Small"_s}, 100, u"V-2"_s), draft({u"Large"_s}, 100, u" T-1 "_s)}};
    EXPECT_EQ(messageOf<ValidationException>([&] { test::await(variants.ensureVariantBarcodesFree(clash)); }),
        u"Barcode \"T-1\" is already used by another product or variant."_s);
}

} // namespace
} // namespace zavod
