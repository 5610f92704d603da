/*
 * Drives an OptionsSelection the way a cashier would and checks what it reports: chosen values,
 * matched variant, prices, messages and the final result. The free functions build small requests
 * in memory around one product with the id "p", so a test spells out just what it varies. A
 * selection gets its request at construction, and the tests then change it step by step, because
 * several messages depend on what was tapped before. The fixture sets the language to English, as
 * expectations compare whole sentences, and puts the money settings back afterwards.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "pos/options_selection.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Texts are checked in English.
class OptionsSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        // Taken before the test body runs, so TearDown puts back the same settings whatever
        // happens in between.
        m_money = currentMoneySettings();
    }
    void TearDown() override { setCurrentMoneySettings(m_money); }

private:
    MoneySettings m_money;
};

// The name is joined from the option values, so {"S", "Red"} gives the "S / Red" seen in status
// lines. With an empty list the caller has to set a name itself.
ProductVariant variant(const QString& id, const QStringList& values, double stock, qint64 price = 1000)
{
    ProductVariant v;
    v.id = id;
    v.productId = u"p"_s;
    v.name = joinOptionValues(values);
    v.optionValues = values;
    v.salePrice = price;
    v.stockQty = stock;
    return v;
}

// The id is derived from the name, so options within one request need different names to keep
// their ids apart.
ProductOption option(const QString& name, const QStringList& values)
{
    return ProductOption{u"o-"_s + name, u"p"_s, name, values, 0};
}

Product product(bool hasVariants, qint64 price = 1000)
{
    Product p;
    p.id = u"p"_s;
    p.name = u"Shirt"_s;
    p.salePrice = price;
    p.hasVariants = hasVariants;
    return p;
}

// A max of 0 means no upper limit: the rule text for 2 and 0 is "Choose at least 2".
AddonGroup group(const QString& id, const QString& name, int min, int max, const QList<Addon>& addons)
{
    AddonGroup g;
    g.id = id;
    g.name = name;
    g.minSelect = min;
    g.maxSelect = max;
    g.addons = addons;
    return g;
}

// The group id is fixed to "g", so a group that holds these add-ons must be created with that id
// too. The name comes from the id: "A" becomes "Addon A".
Addon addon(const QString& id, qint64 price = 0)
{
    return Addon{id, u"g"_s, u"Addon "_s + id, price, true};
}

// Size (S, L) and Colour (Red, Blue) sold as S / Red and L / Blue.
ProductOptionsRequest shirts(std::optional<QString> preselected = std::nullopt)
{
    ProductOptionsRequest request;
    request.product = product(true);
    request.options = {option(u"Size"_s, {u"S"_s, u"L"_s}), option(u"Colour"_s, {u"Red"_s, u"Blue"_s})};
    // Two of the four combinations are left out, S / Blue and L / Red. Every value can therefore
    // be sold, yet choosing one rules out a value of the other option.
    request.variants = {variant(u"sr"_s, {u"S"_s, u"Red"_s}, 4), variant(u"lb"_s, {u"L"_s, u"Blue"_s}, 2)};
    request.preselectedVariantId = std::move(preselected);
    return request;
}

// The product has no variants, so no variant has to be matched and the price starts from the
// product's own.
ProductOptionsRequest withAddons(const QList<AddonGroup>& groups, qint64 price = 1000)
{
    ProductOptionsRequest request;
    request.product = product(false, price);
    request.addonGroups = groups;
    return request;
}

TEST_F(OptionsSelectionTest, ChoosingAValueThatDoesNotCombineMovesTheOtherOptionsAndDimsWhatNoLongerFits)
{
    OptionsSelection selection(shirts());
    // Nothing was preselected, so the selection opens on the first listed variant, which is in
    // stock.
    ASSERT_EQ(selection.chosenValues(), (QList<std::optional<QString>>{u"S"_s, u"Red"_s}));
    const ValueChipState blue = selection.valueState(1, u"Blue"_s);
    EXPECT_TRUE(blue.available);
    EXPECT_FALSE(blue.compatible) << "Blue is dimmed while S is chosen";
    // The lookup ignores letter case: "red" finds the chosen "Red".
    EXPECT_EQ(selection.valueState(1, u"red"_s), (ValueChipState{true, true, true}));

    // There is no L / Red, so the new value wins and the other option gives way: Red moves to Blue
    // and the match becomes "lb".
    selection.chooseValue(0, u"L"_s);
    EXPECT_EQ(selection.chosenValues(), (QList<std::optional<QString>>{u"L"_s, u"Blue"_s}));
    EXPECT_EQ(selection.matchedVariant()->id, u"lb"_s);
    EXPECT_TRUE(selection.canAdd());
    EXPECT_FALSE(selection.valueState(1, u"Red"_s).compatible);
    // The expected text goes through the same isolate helpers as the real one, because the
    // invisible direction marks are part of the compared string.
    EXPECT_EQ(selection.statusLine(),
        (VariantStatusLine{firstStrongIsolate(u"L / Blue"_s) + u"  \u00B7  "_s + ltrIsolate(formatMoney(1000))
                + u"  \u00B7  "_s + ltrIsolate(u"2 pcs"_s) + u" in stock"_s,
            StatusTone::success}));

    // The request has two selectors, at positions 0 and 1, so position 5 must leave the choice
    // alone.
    selection.chooseValue(5, u"S"_s);
    EXPECT_EQ(selection.matchedVariant()->id, u"lb"_s) << "a position outside the selectors is ignored";
}

TEST_F(OptionsSelectionTest, AmongEquallyFittingVariantsTheEarlierInTheListIsChosen)
{
    struct Case {
        const char* name;
        QStringList order; // ids of the variants after "1x", in list order
        QString expected;
    };
    // From 1 / x, choosing y fits 2 / y and 3 / y equally well, as both keep y and both move A
    // away from 1. Only the list order can decide, so the cases swap it.
    const QList<Case> cases{
        {"2/y listed first", {u"2y"_s, u"3y"_s}, u"2y"_s},
        {"3/y listed first", {u"3y"_s, u"2y"_s}, u"3y"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductOptionsRequest request;
        request.product = product(true);
        request.options = {option(u"A"_s, {u"1"_s, u"2"_s, u"3"_s}), option(u"B"_s, {u"x"_s, u"y"_s})};
        request.variants = {variant(u"1x"_s, {u"1"_s, u"x"_s}, 1)};
        for (const QString& id : c.order) {
            // The id doubles as the values: "2y" is split into "2" and "y".
            request.variants.append(variant(id, {id.left(1), id.right(1)}, 1));
        }
        OptionsSelection selection(request);
        selection.chooseValue(1, u"y"_s);
        ASSERT_TRUE(selection.matchedVariant());
        EXPECT_EQ(selection.matchedVariant()->id, c.expected);
    }
}

TEST_F(OptionsSelectionTest, APreselectedVariantOutOfStockOpensChosenWithAddDisabled)
{
    struct Case {
        const char* name;
        double otherStock;
        VariantStatusLine status;
    };
    // The stock of the other variant decides the wording. With 2 left, the line names the chosen
    // variant as out of stock; with 0, it speaks of the whole product.
    const QList<Case> cases{
        {"another in stock", 2,
            {firstStrongIsolate(u"S / Red"_s) + u"  \u00B7  Out of stock"_s, StatusTone::error}},
        {"none in stock", 0, {u"\"Shirt\" has no variant available for sale"_s, StatusTone::error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductOptionsRequest request = shirts(u"sr"_s);
        request.variants[0].stockQty = 0;
        request.variants[1].stockQty = c.otherStock;
        OptionsSelection selection(request);
        EXPECT_EQ(selection.chosenValues(), (QList<std::optional<QString>>{u"S"_s, u"Red"_s}));
        EXPECT_FALSE(selection.canAdd());
        // No result may leave the selection while adding is disabled, even though a variant is
        // matched.
        EXPECT_FALSE(selection.toResult());
        EXPECT_EQ(selection.statusLine(), c.status);
        EXPECT_EQ(selection.basePrice(), 1000) << "the matched variant still prices the line";
    }
}

TEST_F(OptionsSelectionTest, VariantsWithoutStoredOptionsAreChosenByNameWithTheirPrices)
{
    ProductOptionsRequest request;
    request.product = product(true);
    // There are no options in the request and no values on the variants, so the selection has to
    // make up a single selector named "Variant" from the variant names.
    request.variants = {variant(u"a"_s, {}, 1, 400), variant(u"b"_s, {}, 1, 600)};
    request.variants[0].name = u"Small"_s;
    request.variants[1].name = u"Large"_s;
    OptionsSelection selection(request);
    ASSERT_EQ(selection.options(), (QList<OptionSelector>{{u"Variant"_s, {u"Small"_s, u"Large"_s}}}));
    EXPECT_EQ(selection.chipPrice(0, u"Large"_s), 600);
    selection.chooseValue(0, u"Large"_s);
    EXPECT_EQ(selection.matchedVariant()->id, u"b"_s);

    OptionsSelection twoOptions(shirts());
    // A single value such as S does not settle a variant when there are two options, so there is
    // no one price to show.
    EXPECT_EQ(twoOptions.chipPrice(0, u"S"_s), std::nullopt) << "with two options no chip shows a price";
}

TEST_F(OptionsSelectionTest, ARequiredGroupsMessageShowsOnlyAfterAFailedAddAndGoesWithAChoice)
{
    const Addon ketchup = addon(u"k"_s);
    const AddonGroup sauce = group(u"g"_s, u"Sauce"_s, 1, 0, {ketchup, addon(u"m"_s)});
    OptionsSelection selection(withAddons({sauce}));
    // Adding stays enabled although the required group is empty; tryAdd does the refusing, which
    // gives it the chance to reveal the message.
    EXPECT_TRUE(selection.canAdd());
    EXPECT_EQ(selection.groupMessage(sauce), std::nullopt);

    // A refused add returns nothing and switches showAllErrors on. From then on, unmet groups show
    // their message.
    EXPECT_EQ(selection.tryAdd(), std::nullopt);
    EXPECT_TRUE(selection.showAllErrors());
    EXPECT_EQ(selection.groupMessage(sauce), u"Choose at least 1 from Sauce"_s);

    EXPECT_EQ(selection.toggleAddon(sauce, ketchup), std::nullopt);
    EXPECT_EQ(selection.groupMessage(sauce), std::nullopt);
    // Unchecking the last choice afterwards shows the message at once.
    selection.toggleAddon(sauce, ketchup);
    EXPECT_EQ(selection.groupMessage(sauce), u"Choose at least 1 from Sauce"_s);
}

TEST_F(OptionsSelectionTest, AThirdAddOnOfAGroupOfAtMostTwoStaysUncheckedWithAMessage)
{
    const QList<Addon> addons{addon(u"a"_s), addon(u"b"_s), addon(u"c"_s)};
    const AddonGroup extras = group(u"g"_s, u"Extras"_s, 0, 2, addons);
    OptionsSelection selection(withAddons({extras}));
    selection.toggleAddon(extras, addons[0]);
    selection.toggleAddon(extras, addons[1]);
    // The refusal comes back to the caller and is also kept as the group's message.
    EXPECT_EQ(selection.toggleAddon(extras, addons[2]), u"Choose at most 2 from Extras"_s);
    EXPECT_FALSE(selection.isAddonChosen(extras, u"c"_s));
    EXPECT_EQ(selection.groupMessage(extras), u"Choose at most 2 from Extras"_s);
    // The two add-ons still chosen satisfy the limits of 0 to 2, so the group itself is valid. The
    // message is about the rejected tap.
    EXPECT_EQ(selection.groupError(extras), std::nullopt);

    // Unchecking "a" makes room again, so the old refusal must disappear while "b" stays chosen.
    selection.toggleAddon(extras, addons[0]);
    EXPECT_EQ(selection.groupMessage(extras), std::nullopt);
    EXPECT_EQ(selection.chosenAddonIds().value(u"g"_s), QStringList{u"b"_s});
}

TEST_F(OptionsSelectionTest, TappingTheChosenTileOfASingleChoiceGroupClearsItOnlyWhenOptional)
{
    struct Case {
        int min;
        std::optional<QString> afterSecondTap;
    };
    // With a minimum of 0, the second tap on "a" clears the group. With a minimum of 1, it would
    // leave the group unmet, so "a" stays.
    const QList<Case> cases{{0, std::nullopt}, {1, u"a"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        const AddonGroup size = group(u"g"_s, u"Size"_s, c.min, 1, {addon(u"a"_s), addon(u"b"_s)});
        OptionsSelection selection(withAddons({size}));
        selection.chooseSingleAddon(size, u"b"_s);
        selection.chooseSingleAddon(size, u"a"_s);
        EXPECT_EQ(selection.chosenAddonIds().value(u"g"_s), QStringList{u"a"_s})
            << "a tile replaces the choice";
        selection.chooseSingleAddon(size, u"a"_s);
        EXPECT_EQ(selection.singleChoice(size), c.afterSecondTap);
    }
}

TEST_F(OptionsSelectionTest, AddOnsComeBackInGroupAndAddOnOrderWithThePricesAddedUp)
{
    const Addon a = addon(u"A"_s, 250);
    const Addon b = addon(u"B"_s, 100);
    const Addon c = addon(u"C"_s, 0);
    const AddonGroup extras = group(u"g"_s, u"Extras"_s, 0, 0, {a, b, c});
    OptionsSelection selection(withAddons({extras}));
    // C is chosen before A on purpose: the result must follow the order of the group, not that of
    // the taps.
    selection.toggleAddon(extras, c);
    selection.toggleAddon(extras, a);
    selection.increaseQuantity();
    selection.increaseQuantity();

    // The base of 1000 plus 250 for A and 0 for C gives 1250. Two increases from 1 make the
    // quantity 3, so the total is 3750.
    EXPECT_EQ(selection.unitPrice(), 1250);
    EXPECT_EQ(selection.total(), 3750);
    const std::optional<ProductOptionsResult> result = selection.toResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->variant, std::nullopt);
    EXPECT_EQ(result->quantity, 3);
    EXPECT_EQ(result->addons,
        (QList<LineAddon>{{u"A"_s, u"Extras"_s, u"Addon A"_s, 250}, {u"C"_s, u"Extras"_s, u"Addon C"_s, 0}}));
}

TEST_F(OptionsSelectionTest, TheQuantityNeverGoesBelowOne)
{
    OptionsSelection selection(withAddons({}));
    EXPECT_FALSE(selection.canDecrease());
    selection.decreaseQuantity();
    EXPECT_EQ(selection.quantity(), 1);
    for (int i = 0; i < 4; ++i) {
        selection.increaseQuantity();
    }
    // Starting at 1, the refused decrease leaves no debt behind: 1 + 4 + 1 = 6.
    selection.increaseQuantity();
    EXPECT_EQ(selection.quantity(), 6);
    EXPECT_TRUE(selection.canDecrease());
}

TEST_F(OptionsSelectionTest, TheRuleLineOfAGroupFollowsItsLimits)
{
    struct Case {
        int min;
        int max;
        std::optional<QString> text;
    };
    // A maximum of 1 reads "Choose one" whatever the minimum, equal limits collapse to one number,
    // and 0 to 0 has no rule to show.
    const QList<Case> cases{
        {0, 1, u"Choose one"_s},
        {1, 1, u"Choose one"_s},
        {0, 3, u"Choose up to 3"_s},
        {2, 2, u"Choose 2"_s},
        {1, 3, u"Choose 1 to 3"_s},
        {2, 0, u"Choose at least 2"_s},
        {0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        EXPECT_EQ(addonGroupRuleText(c.min, c.max), c.text);
    }
}

} // namespace
} // namespace zavod
