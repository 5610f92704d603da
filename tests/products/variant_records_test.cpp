/*
 * Checks the value code under variants and add-ons: text lists kept as JSON, option values joined
 * into a name, optional prices, choice rules, and records read from database rows. Many tests are
 * tables of inputs and expected results that print the input on failure. Add-on limits are
 * followed from the stored pair to a rule and back, then into error and summary texts. The row
 * tests create their own small tables, so NULL and malformed columns can be put in directly. Money
 * settings and language are shared state, set by the tests that depend on them.
 */
#include "core/money.h"
#include "core/string_list_json.h"
#include "core/translations.h"
#include "data/connection.h"
#include "products/addon_group.h"
#include "products/addon_rule.h"
#include "products/product_option.h"
#include "products/product_options_request.h"
#include "products/variant.h"
#include "products/variant_draft.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(DecodeStringList, OnlyANonEmptyJsonArrayOfTextsGivesValues)
{
    // Unusable input gives an empty list: a missing value, JSON that isn't an array, cut-off text
    // or a plain number. Inside an array null is dropped and other entries become text, so ["S",
    // null, 2] gives S and 2, and 3.0 reads as 3. Texts keep their spaces, and an empty one still
    // counts as a value.
    const std::pair<QVariant, QStringList> cases[] = {
        {QVariant(), {}},
        {QVariant(u""_s), {}},
        {QVariant(u"[]"_s), {}},
        {QVariant(u"null"_s), {}},
        {QVariant(u"{\"a\":\"S\"}"_s), {}},
        {QVariant(u"\"S\""_s), {}},
        {QVariant(u"[\"S\","_s), {}},
        {QVariant(u"not json"_s), {}},
        {QVariant(qint64(12)), {}},
        {QVariant(u"[\"S\", null, 2]"_s), {u"S"_s, u"2"_s}},
        {QVariant(u"[2.5, 3.0, true, \"Große\"]"_s), {u"2.5"_s, u"3"_s, u"true"_s, u"Große"_s}},
        {QVariant(u"[\" Large \", \"\"]"_s), {u" Large "_s, u""_s}},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(decodeStringList(input), expected) << "input: " << input.toString().toStdString();
    }
}

TEST(DecodeStringList, ReadsBackWhatIsWritten)
{
    // Quotes, a backslash, Arabic letters and an empty text are the entries that escaping or
    // filtering could lose on the way through JSON.
    const QStringList values{u"Small"_s, u"Quote \" and \\ slash"_s, u"حجم"_s, u""_s};
    EXPECT_EQ(encodeStringList({u"S"_s, u"M"_s}), u"[\"S\",\"M\"]"_s);
    EXPECT_EQ(encodeStringList({}), u"[]"_s);
    EXPECT_EQ(decodeStringList(encodeStringList(values)), values);
}

TEST(JoinOptionValues, TrimsEachValueAndKeepsEmptyOnes)
{
    // The separator is placed between empty values too: an empty text and a single space give " /
    // ".
    const std::pair<QStringList, QString> cases[] = {
        {{u" Large "_s, u"Vanilla"_s}, u"Large / Vanilla"_s},
        {{u"S"_s}, u"S"_s},
        {{u""_s, u" "_s}, u" / "_s},
        {{}, u""_s},
    };
    for (const auto& [values, expected] : cases) {
        EXPECT_EQ(joinOptionValues(values), expected) << values.join(u'|').toStdString();
    }
    // A draft's name follows the same rule, so the stray space before Mint is gone.
    VariantDraft draft;
    draft.optionValues = {u"Large"_s, u" Mint"_s};
    EXPECT_EQ(draft.name(), u"Large / Mint"_s);
}

TEST(ParseOptionalMoney, BlankAndRefusedTextGiveNothing)
{
    // Parsing depends on the current money settings, so the defaults are put in place first. With
    // them amounts come out in hundredths: 2.50 is 250 and $1,000 is 100000. A typed 0 is an
    // amount of 0, not a missing one.
    setCurrentMoneySettings(MoneySettings{});
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u"abc"_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u" 2.50 "_s, 250},
        {u"0"_s, 0},
        {u"$1,000"_s, 100000},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseOptionalMoney(text), expected) << "input: " << text.toStdString();
    }
}

struct LimitsCase {
    int min;
    int max;
    AddonChoiceRule rule;
};

TEST(AddonRule, StoredLimitsGiveTheirRule)
{
    // Numbers a mode doesn't use are filled with 1 for the minimum and 2 for the maximum: {0, 5}
    // becomes upTo with 1 and 5, {0, 1} becomes atMostOne with 1 and 2. Negative limits count as
    // 0, so {-3, -1} gives the same rule as {0, 0}. A reversed pair such as {3, 1} is kept as it
    // stands, under between.
    const LimitsCase cases[] = {
        {-3, -1, {AddonRuleMode::any, 1, 2}},
        {0, 0, {AddonRuleMode::any, 1, 2}},
        {0, 1, {AddonRuleMode::atMostOne, 1, 2}},
        {0, 5, {AddonRuleMode::upTo, 1, 5}},
        {1, 1, {AddonRuleMode::exactlyOne, 1, 2}},
        {2, 0, {AddonRuleMode::atLeast, 2, 2}},
        {1, 0, {AddonRuleMode::atLeast, 1, 2}},
        {2, 2, {AddonRuleMode::between, 2, 2}},
        {1, 3, {AddonRuleMode::between, 1, 3}},
        {3, 1, {AddonRuleMode::between, 3, 1}},
        {-2, 4, {AddonRuleMode::upTo, 1, 4}},
    };
    for (const LimitsCase& c : cases) {
        EXPECT_EQ(addonRuleFromLimits(c.min, c.max), c.rule) << c.min << ", " << c.max;
    }
}

TEST(AddonRule, EveryPairOfLimitsComesBackThroughItsRule)
{
    // All 49 pairs from 0 to 6 are tried, reversed ones included. For (0, 5) the rule holds a
    // minimum of 1, yet limits() must give back 0. Negative limits can't make this trip: (-3, -1)
    // and (0, 0) share one rule, so the original pair is lost.
    for (int min = 0; min <= 6; ++min) {
        for (int max = 0; max <= 6; ++max) {
            EXPECT_EQ(addonRuleFromLimits(min, max).limits(), std::make_pair(min, max)) << min << ", " << max;
        }
    }
}

TEST(AddonRule, ModesHaveTheirTextFormAndCopyReplacesOnlyWhatIsGiven)
{
    EXPECT_EQ(addonRuleModeName(AddonRuleMode::any), u"AddonRuleMode.any"_s);
    EXPECT_EQ(addonRuleModeName(AddonRuleMode::exactlyOne), u"AddonRuleMode.exactlyOne"_s);
    EXPECT_EQ(addonRuleModeName(AddonRuleMode::between), u"AddonRuleMode.between"_s);
    const AddonChoiceRule rule{AddonRuleMode::upTo, 1, 4};
    EXPECT_EQ(rule.copyWith(), rule);
    // Arguments go mode, minimum, maximum. This call leaves out the maximum and keeps 4; the next
    // passes nullopt for the first two and changes only the maximum.
    EXPECT_EQ(rule.copyWith(AddonRuleMode::between, 2), (AddonChoiceRule{AddonRuleMode::between, 2, 4}));
    EXPECT_EQ(rule.copyWith(std::nullopt, std::nullopt, 9), (AddonChoiceRule{AddonRuleMode::upTo, 1, 9}));
}

class AddonRuleTextTest : public ::testing::Test {
protected:
    // The expected texts are English, and the language is held by one shared instance, so it is
    // set before each test.
    void SetUp() override { AppTranslations::instance().setCurrentLanguage(u"en"_s); }
};

TEST_F(AddonRuleTextTest, ErrorsOnlyForNumbersTheModeCannotSave)
{
    const QString upTo = u"Enter 2 or more."_s;
    const QString atLeast = u"Enter 1 or more."_s;
    const QString between = u"The minimum must be 1 or more and not above the maximum."_s;
    // Only the numbers a mode uses are checked. The any mode passes with -5 and -5, upTo needs a
    // maximum of at least 2, and atLeast looks at the minimum, so a maximum of 0 does no harm. The
    // between mode compares both and refuses 4 and 3.
    const std::pair<AddonChoiceRule, std::optional<QString>> cases[] = {
        {{AddonRuleMode::any, -5, -5}, std::nullopt},
        {{AddonRuleMode::atMostOne, 0, 0}, std::nullopt},
        {{AddonRuleMode::exactlyOne, 9, 0}, std::nullopt},
        {{AddonRuleMode::upTo, 1, 2}, std::nullopt},
        {{AddonRuleMode::upTo, 1, 1}, upTo},
        {{AddonRuleMode::atLeast, 1, 0}, std::nullopt},
        {{AddonRuleMode::atLeast, 0, 5}, atLeast},
        {{AddonRuleMode::between, 1, 2}, std::nullopt},
        {{AddonRuleMode::between, 2, 2}, std::nullopt},
        {{AddonRuleMode::between, 1, 1}, between},
        {{AddonRuleMode::between, 0, 3}, between},
        {{AddonRuleMode::between, 4, 3}, between},
    };
    for (const auto& [rule, expected] : cases) {
        EXPECT_EQ(addonRuleError(rule), expected)
            << addonRuleModeName(rule.mode).toStdString() << ' ' << rule.min << ' ' << rule.max;
    }
}

TEST_F(AddonRuleTextTest, SummaryHasTheHeadAndTheDetailOfTheLimits)
{
    // The head follows the minimum: 0 is Optional, more is Required. A maximum of 0 means no upper
    // limit, so (2, 0) reads "at least 2" and (0, 0) has no detail. Equal limits give an exact
    // count, worded "Choose one" for 1.
    const std::pair<std::pair<int, int>, QString> cases[] = {
        {{0, 0}, u"Optional"_s},
        {{0, 1}, u"Optional · Choose one"_s},
        {{1, 1}, u"Required · Choose one"_s},
        {{0, 3}, u"Optional · Choose up to 3"_s},
        {{2, 0}, u"Required · Choose at least 2"_s},
        {{2, 2}, u"Required · Choose exactly 2"_s},
        {{1, 3}, u"Required · Choose 1 to 3"_s},
    };
    for (const auto& [limits, expected] : cases) {
        EXPECT_EQ(addonRuleSummary(limits.first, limits.second), expected)
            << limits.first << ", " << limits.second;
    }
}

TEST(ProductOptionsRequest, AVariantIsNeededForAFlaggedProductOrGivenVariants)
{
    ProductOptionsRequest request;
    EXPECT_FALSE(request.needsVariant());
    request.product.hasVariants = true;
    EXPECT_TRUE(request.needsVariant()); // even with no active variant left
    // Cleared so that the next check rests on the variant list alone; either condition is enough.
    request.product.hasVariants = false;
    request.variants = {ProductVariant{}};
    EXPECT_TRUE(request.needsVariant());
    EXPECT_EQ(request.quantity, 1);
}

class VariantRowTest : public ::testing::Test {
protected:
    // Opens the database on first use, and later calls in the same test share it. GoogleTest
    // builds a new fixture for each test, so tables made in one don't appear in another.
    Connection& connection()
    {
        if (!m_connection) {
            m_connection = std::make_unique<Connection>(m_dir.filePath(u"rows.db"_s));
        }
        return *m_connection;
    }

private:
    QTemporaryDir m_dir;
    // Declared after the directory, so it is destroyed first and the connection is gone before its
    // folder is removed.
    std::unique_ptr<Connection> m_connection;
};

TEST_F(VariantRowTest, NullNumbersAndFlagsReadAsTheirDefaults)
{
    Connection& c = connection();
    // No column has a declared type, so NULL, texts and fractions are stored as given.
    c.execute(u"CREATE TABLE v (id, product_id, name, option_values_json, barcode, sale_price, cost_price, "
              "stock_qty, is_active, position)"_s);
    c.execute(u"INSERT INTO v VALUES ('v1', 'p1', 'Large / Mint', '[\"Large\",\"Mint\"]', NULL, 350, NULL, "
              "NULL, NULL, 3)"_s);
    // Broken JSON gives no values, the empty barcode reads as none, and the price 100.9 is cut to
    // 100, not rounded to 101. The flag 0 must stay false, whereas the NULL flag in the row before
    // reads as true.
    c.execute(u"INSERT INTO v VALUES ('v2', 'p1', 'Small', 'broken', '', 100.9, 40, 2.5, 0, 1)"_s);
    // Ordering by rowid returns the rows as inserted, v1 then v2; their position values would put
    // v2 first.
    const QList<ProductVariant> read
        = c.selectFrom(u"v"_s, {.orderBy = u"rowid"_s}).all<ProductVariant, RecordReader<ProductVariant>>();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0],
        (ProductVariant{
            u"v1"_s, u"p1"_s, u"Large / Mint"_s, {u"Large"_s, u"Mint"_s}, std::nullopt, 350, 0, 0.0, true}));
    EXPECT_EQ(read[1], (ProductVariant{u"v2"_s, u"p1"_s, u"Small"_s, {}, std::nullopt, 100, 40, 2.5, false}));
}

TEST_F(VariantRowTest, OptionsAddonsAndGroupsRead)
{
    Connection& c = connection();
    c.execute(u"CREATE TABLE o (id, product_id, name, values_json, position)"_s);
    c.execute(u"INSERT INTO o VALUES ('o1', 'p1', 'Size', '[\"S\",\"M\"]', NULL)"_s);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_EQ((c.selectFrom(u"o"_s).first<ProductOption, RecordReader<ProductOption>>()),
        (ProductOption{u"o1"_s, u"p1"_s, u"Size"_s, {u"S"_s, u"M"_s}, 0}));

    c.execute(u"CREATE TABLE a (id, group_id, name, price, is_active)"_s);
    // Cheese covers the defaults, price 0 and active, while Ham shows that a stored 0 flag is not
    // replaced by the default.
    c.execute(u"INSERT INTO a VALUES ('a1', 'g1', 'Cheese', NULL, NULL), ('a2', 'g1', 'Ham', 120, 0)"_s);
    EXPECT_EQ((c.selectFrom(u"a"_s, {.orderBy = u"rowid"_s}).all<Addon, RecordReader<Addon>>()),
        (QList<Addon>{{u"a1"_s, u"g1"_s, u"Cheese"_s, 0, true}, {u"a2"_s, u"g1"_s, u"Ham"_s, 120, false}}));

    c.execute(u"CREATE TABLE g (id, name, min_select, max_select, is_active, created_at, updated_at)"_s);
    c.execute(u"INSERT INTO g VALUES ('g1', 'Extras', NULL, 2, NULL, '2026-03-01T10:00:00.000Z', "
              "'2026-03-02T11:30:00.000Z')"_s);
    const std::optional<AddonGroup> group
        = c.selectFrom(u"g"_s).first<AddonGroup, RecordReader<AddonGroup>>();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->minSelect, 0);
    EXPECT_EQ(group->maxSelect, 2);
    EXPECT_TRUE(group->isActive);
    // Table a holds two add-ons for g1, yet the list is empty: reading a group's row doesn't fetch
    // them.
    EXPECT_TRUE(group->addons.isEmpty());
    // The stored text ends in Z, so the time must come back as 10:00 UTC, not shifted by the local
    // zone.
    EXPECT_EQ(group->createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(group->updatedAt, QDateTime(QDate(2026, 3, 2), QTime(11, 30), Qt::UTC));
}

} // namespace
} // namespace zavod
