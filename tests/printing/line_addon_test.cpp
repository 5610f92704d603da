/*
 * Covers how the add-ons of a cart line are stored as JSON, read back, compared and priced.
 * Writing is strict, with a fixed key order, and an empty list is stored as no value. Reading is
 * lenient: text or JSON that is not a list gives no add-ons, and unusable fields fall back to
 * defaults, so damaged data does not throw. A separate key ignores the order of the add-ons, and
 * prices are whole numbers throughout.
 */
#include "printing/line_addon.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

LineAddon addon(std::optional<QString> id, const QString& group, const QString& name, qint64 price)
{
    return LineAddon{std::move(id), group, name, price};
}

TEST(LineAddonJson, WritesCompactObjectsWithTheirKeysInOrder)
{
    const QList<LineAddon> addons{
        addon(u"a1"_s, u"Size"_s, u"Large"_s, 150),
        addon(std::nullopt, u"Sauce"_s, u"\"Hot\" \u0634\u0637\u0629"_s, 0),
    };
    EXPECT_EQ(lineAddonsToJson(addons),
        uR"([{"id":"a1","group":"Size","name":"Large","price":150},)"
        uR"({"id":null,"group":"Sauce","name":"\"Hot\" شطة","price":0}])"_s);
}

TEST(LineAddonJson, AnEmptyListIsStoredAsNothing)
{
    // The stored text is absent, while the JSON array form is still an array.
    EXPECT_EQ(lineAddonsToJson({}), std::nullopt);
    EXPECT_EQ(lineAddonsToJsonArray({}).dump(), "[]");
}

TEST(LineAddonJson, ReadsBackWhatItWrote)
{
    // Includes a negative price and an empty id, which must come back as empty and not as missing.
    const QList<LineAddon> addons{
        addon(u"a1"_s, u"Size"_s, u"Large"_s, 150),
        addon(std::nullopt, u"Extras"_s, u"Cheese"_s, -20),
        addon(u""_s, u""_s, u""_s, 0),
    };
    EXPECT_EQ(parseLineAddons(lineAddonsToJson(addons)), addons);
    EXPECT_EQ(parseLineAddons(lineAddonsToJsonArray(addons)), addons);
}

TEST(ParseLineAddons, GivesNoAddonsForWhatIsNotAStoredList)
{
    const std::optional<QString> texts[] = {
        std::nullopt,
        u""_s,
        u"not json"_s,
        u"[{\"id\":\"a1\""_s,
        uR"({"id":"a1","group":"Size","name":"Large","price":150})"_s,
        u"42"_s,
        u"null"_s,
        u"\"[]\""_s,
        u"[]"_s,
    };
    for (const auto& text : texts) {
        EXPECT_TRUE(parseLineAddons(text).isEmpty()) << text.value_or(u"<none>"_s).toStdString();
    }
    const Json values[] = {Json(nullptr), Json(42), Json(true), Json::object(), Json("")};
    for (const Json& value : values) {
        EXPECT_TRUE(parseLineAddons(value).isEmpty()) << value.dump();
    }
}

TEST(ParseLineAddons, ReadsAListOrTheTextOfAList)
{
    const Json list = Json::parse(R"([{"id":"a1","group":"Size","name":"Large","price":150}])");
    const QList<LineAddon> expected{addon(u"a1"_s, u"Size"_s, u"Large"_s, 150)};
    EXPECT_EQ(parseLineAddons(list), expected);
    // A JSON string is unpacked and parsed as a list, so both forms give the same add-ons.
    EXPECT_EQ(parseLineAddons(Json(list.dump())), expected);
}

TEST(ParseLineAddons, SkipsElementsThatAreNotObjects)
{
    // Only the one object among the six elements survives; its missing group and name become empty
    // text.
    const auto addons
        = parseLineAddons(std::optional<QString>(uR"([1,"x",null,[],{"id":"b","price":5},true])"_s));
    EXPECT_EQ(addons, (QList<LineAddon>{addon(u"b"_s, u""_s, u""_s, 5)}));
}

// Missing and unusable values read leniently: a stored list must always read.
TEST(LineAddonFromMap, FillsMissingOrUnusableValues)
{
    struct Case {
        const char* json;
        LineAddon expected;
    };
    // Values of the wrong type are not converted: the id 7 reads as missing and the price "150" as
    // 0. Fractions are cut towards zero, so -149.9 gives -149. Prices beyond the qint64 range give
    // 0, while the largest qint64 is read exactly, which would fail if it passed through a double.
    const Case cases[] = {
        {R"({"id":"a1","group":"Size","name":"Large","price":150})",
            addon(u"a1"_s, u"Size"_s, u"Large"_s, 150)},
        {R"({"name":"Large"})", addon(std::nullopt, u""_s, u"Large"_s, 0)},
        {R"({"id":null,"group":null,"name":null,"price":null})", addon(std::nullopt, u""_s, u""_s, 0)},
        {R"({"id":7,"group":["x"],"name":{},"price":"150"})", addon(std::nullopt, u""_s, u""_s, 0)},
        {R"({"id":"a","price":149.9})", addon(u"a"_s, u""_s, u""_s, 149)},
        {R"({"id":"a","price":-149.9})", addon(u"a"_s, u""_s, u""_s, -149)},
        {R"({"id":"a","price":1e30})", addon(u"a"_s, u""_s, u""_s, 0)},
        {R"({"id":"a","price":18446744073709551615})", addon(u"a"_s, u""_s, u""_s, 0)},
        {R"({"price":9223372036854775807,"id":"a"})", addon(u"a"_s, u""_s, u""_s, 9223372036854775807)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineAddon::fromMap(Json::parse(c.json)), c.expected) << c.json;
    }
}

TEST(LineAddonFromMap, HeldCartsRoundAFractionalPriceHalfAwayFromZero)
{
    const std::pair<const char*, qint64> cases[] = {
        {R"({"price":149.5})", 150},
        {R"({"price":149.4})", 149},
        {R"({"price":-149.5})", -150},
        {R"({"price":150})", 150},
    };
    for (const auto& [json, price] : cases) {
        // Without the `rounded` argument 149.5 would be cut to 149.
        EXPECT_EQ(LineAddon::fromMap(Json::parse(json), StoredAmountReading::rounded).price, price) << json;
    }
}

TEST(LineAddonsKey, SortsIdsAndNamesTheAddonsWithoutOne)
{
    const auto large = addon(std::nullopt, u"Size"_s, u"Large"_s, 0);
    const auto cheese = addon(u"b2"_s, u"Extras"_s, u"Cheese"_s, 50);
    const auto bacon = addon(u"a9"_s, u"Extras"_s, u"Bacon"_s, 80);
    EXPECT_EQ(lineAddonsKey({}), u""_s);
    EXPECT_EQ(lineAddonsKey({large}), u"Size:Large"_s);
    // An add-on with an id is listed by that id alone; one without is listed as group:name. The
    // parts are sorted, so the same choices made in another order give the same key.
    EXPECT_EQ(lineAddonsKey({cheese, large, bacon}), u"Size:Large,a9,b2"_s);
    EXPECT_EQ(lineAddonsKey({bacon, cheese}), lineAddonsKey({cheese, bacon}));
}

TEST(SumAddonPrices, AddsThePricesOfOneUnit)
{
    EXPECT_EQ(sumAddonPrices({}), 0);
    // 20 + 30 = 50, with no quantity involved.
    EXPECT_EQ(sumAddonPrices({addon(u"a"_s, u"g"_s, u"x"_s, 20), addon(u"b"_s, u"g"_s, u"y"_s, 30)}), 50);
}

} // namespace
} // namespace zavod
