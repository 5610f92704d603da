/*
 * Pins down how a cart line is priced, named, copied, keyed for merging and stored as JSON, alone
 * and inside a held order. Most tests build a small line with the helpers, change one thing and
 * compare the result with an exact value or text. The JSON tests fix both directions: the precise
 * text written, and which incomplete or odd input is still read and which is refused with
 * std::invalid_argument.
 */
#include "pos/held_order.h"
#include "sales/cart_line.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Fields that are not passed keep the defaults of CartLine. The JSON tests depend on that, for
// example on the unit "pcs" and a cost of 0.
CartLine line(qint64 unitPrice, double qty, qint64 discount = 0, QList<LineAddon> addons = {})
{
    CartLine l;
    l.productId = u"p1"_s;
    l.name = u"Latte"_s;
    l.unitPrice = unitPrice;
    l.qty = qty;
    l.discountAmount = discount;
    l.addons = std::move(addons);
    return l;
}

// The name is the id in capitals, so a result that shows "a" can only have come from the id.
LineAddon addon(const QString& id, qint64 price)
{
    return LineAddon{id, u"Extras"_s, id.toUpper(), price};
}

// Addons are added to the unit price before multiplying, and the discount comes off afterwards:
// (250 + 20 + 30) x 1.5 = 450, less 50 gives 400. With 333 x 0.5 = 166.5 the gross becomes 167.
TEST(CartLineAmounts, RoundTheGrossHalfAwayFromZero)
{
    struct Case {
        CartLine line;
        qint64 gross;
        qint64 total;
        qint64 net;
    };
    const Case cases[] = {
        {line(333, 0.5), 167, 167, 167},
        {line(101, 0.5), 51, 51, 51},
        {line(250, 1.5, 50, {addon(u"a"_s, 20), addon(u"b"_s, 30)}), 450, 400, 400},
        {line(250, 3, 0, {addon(u"a"_s, 50)}), 900, 900, 900},
        {line(1000, 1, 1000), 1000, 0, 0},
        // A quantity lowered below a set discount: the line total goes negative, the net stops at 0.
        {line(1000, 1, 1500), 1000, -500, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line.grossAmount(), c.gross) << c.line.unitPrice << " x " << c.line.qty;
        EXPECT_EQ(c.line.lineTotal(), c.total) << c.line.unitPrice << " x " << c.line.qty;
        EXPECT_EQ(c.line.netAmount(), c.net) << c.line.unitPrice << " x " << c.line.qty;
    }
    EXPECT_EQ(line(250, 1, 0, {addon(u"a"_s, 20), addon(u"b"_s, 30)}).unitPriceWithAddons(), 300);
}

TEST(CartLineDisplayName, AddsTheVariantNameWhenThereIsOne)
{
    CartLine l = line(100, 1);
    EXPECT_EQ(l.displayName(), u"Latte"_s);
    // An empty variant name counts as none, so no dash is left hanging after the product name.
    l.variantName = u""_s;
    EXPECT_EQ(l.displayName(), u"Latte"_s);
    l.variantName = u"Large"_s;
    EXPECT_EQ(l.displayName(), u"Latte \u2014 Large"_s);
}

TEST(CartLineCopyWith, ReplacesOnlyWhatIsGiven)
{
    CartLine original = line(100, 2, 10, {addon(u"a"_s, 5)});
    original.notes = u"no sugar"_s;
    original.orderItemId = u"item-1"_s;

    // Only the quantity is given. The expected line starts as a full copy of the original, so the
    // comparison also proves that addons, notes and the order item id were carried over.
    const CartLine qtyOnly = original.copyWith(3);
    CartLine expected = original;
    expected.qty = 3;
    EXPECT_EQ(qtyOnly, expected);

    const CartLine all = original.copyWith(4, 250, 20, u"hot"_s);
    expected = original;
    expected.qty = 4;
    expected.unitPrice = 250;
    expected.discountAmount = 20;
    expected.notes = u"hot"_s;
    EXPECT_EQ(all, expected);

    // A note cannot be removed by passing nullopt, since that means "keep it". The last argument
    // clears it instead, and wins even over a note given in the same call.
    EXPECT_EQ(original.copyWith(1, std::nullopt, std::nullopt, u"ignored"_s, true).notes, std::nullopt);
    EXPECT_EQ(original.copyWith(1, std::nullopt, std::nullopt, std::nullopt, true).notes, std::nullopt);
}

TEST(CartLineMergeKey, JoinsProductVariantAddonsAndNote)
{
    // The addons go in as b, a and come out as a,b, so the order in which they were picked does
    // not keep two equal lines apart. The missing variant leaves its place empty between the bars.
    CartLine l = line(100, 1, 0, {addon(u"b"_s, 5), addon(u"a"_s, 5)});
    EXPECT_EQ(cartLineMergeKey(l), u"p1||a,b"_s);
    l.variantId = u"v1"_s;
    EXPECT_EQ(cartLineMergeKey(l), u"p1|v1|a,b"_s);
    // A note of spaces adds no fourth part to the key; a real one is trimmed and put in lower case
    // first, so "  No Ice " and "no ice" give the same key.
    l.notes = u"   "_s;
    EXPECT_EQ(cartLineMergeKey(l), u"p1|v1|a,b"_s);
    l.notes = u"  No Ice "_s;
    EXPECT_EQ(cartLineMergeKey(l), u"p1|v1|a,b|no ice"_s);
}

// Gives a value to each stored key except tax_rate. The Arabic letters in the name and the addon
// without an id bring non-ASCII text and a null into the exact comparison below.
CartLine fullLine()
{
    CartLine l;
    l.productId = u"p-42"_s;
    l.name = u"Cappuccino \u0643\u0628\u064a\u0631"_s;
    l.barcode = u"2012345678903"_s;
    l.unitPrice = 350;
    l.costPrice = 120;
    l.qty = 2;
    l.discountAmount = 50;
    l.unit = u"cup"_s;
    l.variantId = u"v-7"_s;
    l.variantName = u"Large"_s;
    l.addons
        = {LineAddon{u"a1"_s, u"Size"_s, u"Large"_s, 150}, LineAddon{std::nullopt, u"Milk"_s, u"Oat"_s, 0}};
    l.notes = u"extra hot"_s;
    l.orderItemId = u"oi-3"_s;
    return l;
}

// The whole text is compared, so renaming or reordering a key fails here. The quantity is a double
// and is written as 2.0 even when whole, while amounts stay integers.
TEST(CartLineJson, WritesTheStoredKeysInOrder)
{
    EXPECT_EQ(fullLine().toJson().dump(),
        R"({"product_id":"p-42","name":"Cappuccino كبير","barcode":"2012345678903","unit_price":350,)"
        R"("cost_price":120,"qty":2.0,"tax_rate":0,"discount_amount":50,"unit":"cup","variant_id":"v-7",)"
        R"("variant_name":"Large","addons":[{"id":"a1","group":"Size","name":"Large","price":150},)"
        R"({"id":null,"group":"Milk","name":"Oat","price":0}],"notes":"extra hot","order_item_id":"oi-3"})");
}

TEST(CartLineJson, LeavesOutNotesAndOrderItemWhenUnset)
{
    CartLine l = line(333, 0.5);
    EXPECT_EQ(l.toJson().dump(),
        R"({"product_id":"p1","name":"Latte","barcode":null,"unit_price":333,"cost_price":0,"qty":0.5,)"
        R"("tax_rate":0,"discount_amount":0,"unit":"pcs","variant_id":null,"variant_name":null,"addons":[]})");
    // Empty texts are treated like unset ones: the two keys are missing altogether, unlike barcode
    // or variant_id, which are written as null.
    l.notes = u""_s;
    l.orderItemId = u""_s;
    EXPECT_FALSE(l.toJson().contains("notes"));
    EXPECT_FALSE(l.toJson().contains("order_item_id"));
}

// Goes through text and not just through the JSON object, because a third has no exact decimal
// form: the digits written must be enough to get the identical double back.
TEST(CartLineJson, ReadsBackWhatItWrote)
{
    const CartLine lines[] = {fullLine(), line(333, 0.5), line(1, 1.0 / 3.0, 0, {addon(u"x"_s, 7)})};
    for (const CartLine& l : lines) {
        const Json reread = Json::parse(l.toJson().dump());
        EXPECT_EQ(CartLine::fromJson(reread), l) << l.toJson().dump();
    }
}

TEST(CartLineJson, FillsWhatOlderOrShorterLinesLeaveOut)
{
    const CartLine read = CartLine::fromJson(
        Json::parse(R"({"product_id":"p1","name":"Latte","unit_price":333,"cost_price":100,"qty":2})"));
    CartLine expected = line(333, 2.0);
    expected.costPrice = 100;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.unit, u"pcs"_s);
    EXPECT_EQ(read.discountAmount, 0);

    // An explicit null has to give the same line as a missing key, including the default unit
    // "pcs" and a discount of 0.
    const CartLine nulls = CartLine::fromJson(Json::parse(
        R"({"product_id":"p1","name":"Latte","barcode":null,"unit_price":333,"cost_price":100,"qty":2,)"
        R"("discount_amount":null,"unit":null,"variant_id":null,"variant_name":null,"addons":null,)"
        R"("notes":null,"order_item_id":null})"));
    EXPECT_EQ(nulls, expected);
}

TEST(CartLineJson, ReadsAddonsGivenAsTextOrBroken)
{
    // Replaces the addons of an otherwise valid line, so only their form decides the result.
    const auto withAddons = [](const Json& addons) {
        Json object = line(100, 1).toJson();
        object["addons"] = addons;
        return CartLine::fromJson(object).addons;
    };
    const QList<LineAddon> one{LineAddon{u"a1"_s, u"Size"_s, u"Large"_s, 150}};
    // Here the array is a JSON string that holds JSON text, and it is parsed a second time. Broken
    // text, an object or a number costs the addons but not the line.
    EXPECT_EQ(withAddons(Json(R"([{"id":"a1","group":"Size","name":"Large","price":150}])")), one);
    EXPECT_TRUE(withAddons(Json("[{broken")).isEmpty());
    EXPECT_TRUE(withAddons(Json::object()).isEmpty());
    EXPECT_TRUE(withAddons(Json(5)).isEmpty());
}

// Half goes away from zero on both sides: 332.5 becomes 333, 12.5 becomes 13 and -0.5 becomes -1.
// Rounding half to even would give 332, 12 and 0.
TEST(CartLineJson, RoundsStoredAmountsWithAFractionHalfAwayFromZero)
{
    const CartLine read = CartLine::fromJson(
        Json::parse(R"({"product_id":"p1","name":"Latte","unit_price":332.5,"cost_price":99.4,"qty":1,)"
                    R"("discount_amount":-0.5,"addons":[{"id":"a","group":"g","name":"n","price":12.5}]})"));
    EXPECT_EQ(read.unitPrice, 333);
    EXPECT_EQ(read.costPrice, 99);
    EXPECT_EQ(read.discountAmount, -1);
    EXPECT_EQ(read.addons.value(0).price, 13);
}

// Product id, name, unit price, cost price and quantity are required, and each is missing once.
// Numbers given as text are refused, as is 1e300, which does not fit 64 bits. An optional key may
// be absent or null, but a wrong type in unit or discount_amount is an error.
TEST(CartLineJson, RefusesWhatIsNotALine)
{
    const char* cases[] = {
        R"([])",
        R"("p1")",
        R"({"name":"Latte","unit_price":1,"cost_price":1,"qty":1})",
        R"({"product_id":7,"name":"Latte","unit_price":1,"cost_price":1,"qty":1})",
        R"({"product_id":"p1","unit_price":1,"cost_price":1,"qty":1})",
        R"({"product_id":"p1","name":"Latte","cost_price":1,"qty":1})",
        R"({"product_id":"p1","name":"Latte","unit_price":"1","cost_price":1,"qty":1})",
        R"({"product_id":"p1","name":"Latte","unit_price":1,"qty":1})",
        R"({"product_id":"p1","name":"Latte","unit_price":1,"cost_price":1})",
        R"({"product_id":"p1","name":"Latte","unit_price":1,"cost_price":1,"qty":"2"})",
        R"({"product_id":"p1","name":"Latte","unit_price":1e300,"cost_price":1,"qty":1})",
        R"({"product_id":"p1","name":"Latte","unit_price":1,"cost_price":1,"qty":1,"unit":5})",
        R"({"product_id":"p1","name":"Latte","unit_price":1,"cost_price":1,"qty":1,"discount_amount":"5"})",
    };
    for (const char* json : cases) {
        EXPECT_THROW(CartLine::fromJson(Json::parse(json)), std::invalid_argument) << json;
    }
}

TEST(HeldOrderCartJson, StoresTheLinesAsOneArrayInCartOrder)
{
    CartLine second = line(100, 3);
    second.productId = u"p2"_s;
    second.name = u"Tea"_s;
    const QList<CartLine> lines{line(333, 0.5), second};
    const QString text = HeldOrder::cartLinesToJson(lines);
    EXPECT_EQ(text,
        uR"([{"product_id":"p1","name":"Latte","barcode":null,"unit_price":333,"cost_price":0,"qty":0.5,)"
        uR"("tax_rate":0,"discount_amount":0,"unit":"pcs","variant_id":null,"variant_name":null,"addons":[]},)"
        uR"({"product_id":"p2","name":"Tea","barcode":null,"unit_price":100,"cost_price":0,"qty":3.0,)"
        uR"("tax_rate":0,"discount_amount":0,"unit":"pcs","variant_id":null,"variant_name":null,"addons":[]}])"_s);
    EXPECT_EQ(HeldOrder::cartLinesFromJson(text), lines);
    // An empty cart is stored as "[]", not as empty text, which reading refuses.
    EXPECT_EQ(HeldOrder::cartLinesToJson({}), u"[]"_s);

    HeldOrder held;
    held.cartJson = text;
    EXPECT_EQ(held.cartLines(), lines);
}

TEST(HeldOrderCartJson, AStoredWholeQuantityReadsAsARealNumber)
{
    // JSON keeps 2 and 2.0 apart as integer and real number. Both must read as the double 2.0 and
    // be written back in the real form.
    for (const QString& qty : {u"2"_s, u"2.0"_s}) {
        const auto lines = HeldOrder::cartLinesFromJson(
            uR"([{"product_id":"p1","name":"Latte","unit_price":1,"cost_price":1,"qty":)"_s + qty + u"}]"_s);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].qty, 2.0);
        EXPECT_EQ(HeldOrder::cartLinesToJson(lines).contains(u"\"qty\":2.0,"_s), true);
    }
}

// Covers text that does not parse as well as valid JSON of the wrong shape. Both must arrive as
// std::invalid_argument, which the JSON library's own parse error is not.
TEST(HeldOrderCartJson, RefusesTextThatIsNotAnArrayOfLines)
{
    const QString cases[]
        = {u""_s, u"not json"_s, u"{}"_s, u"[1]"_s, u"[{\"product_id\":\"p1\"}]"_s, u"[{"_s};
    for (const QString& text : cases) {
        EXPECT_THROW(HeldOrder::cartLinesFromJson(text), std::invalid_argument) << text.toStdString();
    }
}

} // namespace
} // namespace zavod
