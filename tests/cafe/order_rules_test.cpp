/*
 * Checks the pure order rules by calling them directly, with no fixture, database or session.
 * Inputs go through a rule and the result is compared with a literal, in several tests row by row
 * from a table of cases. Rules that refuse by throwing are run through one helper that turns the
 * exception into its message, so that a pass and a refusal can be compared as plain text. The
 * tests share no state and can run in any order.
 */
#include "cafe/delivery_details.h"
#include "cafe/order_repository.h"
#include "cafe/order_rules.h"
#include "core/errors.h"
#include "core/text_normalize.h"
#include "products/addon_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The message a rule refuses with; "" when it passes.
QString refusal(const std::function<void()>& rule)
{
    // Only a ValidationException becomes text; another exception type escapes and fails the test
    // instead of passing as a refusal.
    try {
        rule();
    } catch (const ValidationException& e) {
        return e.message();
    }
    return {};
}

TEST(OrderRulesTest, PhoneKeys)
{
    // Below five digits there is no key, and longer numbers keep their last nine digits. So +962
    // (79) 012-3456 has the digits 962790123456 and gives 790123456, which a local spelling of the
    // same number gives too.
    const struct {
        QString phone;
        std::optional<QString> key;
    } cases[] = {
        {u"1234"_s, std::nullopt},
        {u"12345"_s, u"12345"_s},
        // An eleven-digit local number typed in Arabic-Indic digits.
        {u"\u0660\u0667\u0669\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"_s, u"901234567"_s},
        {u"+962 (79) 012-3456"_s, u"790123456"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(phoneKey(c.phone), c.key) << c.phone.toStdString();
    }
}

TEST(OrderRulesTest, LineTotalsRoundTheGrossThenTakeTheDiscount)
{
    // 101 × 0.5 is 50.5, and the half rounds up to 51.
    OrderItem plain;
    plain.unitPrice = 101;
    plain.qty = 0.5;
    EXPECT_EQ(plain.lineTotal(), 51);

    // The add-ons raise the unit price before the quantity applies: (250 + 20 + 30) × 1.5 = 450,
    // less the discount of 50 gives 400. The two add helpers take a running sum, hence 7 + 50 =
    // 57. The stored add-on amount is for one unit, 50 and not 75.
    OrderItem withAddons;
    withAddons.unitPrice = 250;
    withAddons.qty = 1.5;
    withAddons.discountAmount = 50;
    withAddons.addons = {{u"a"_s, u"Extras"_s, u"Cheese"_s, 20}, {u"b"_s, u"Extras"_s, u"Sauce"_s, 30}};
    EXPECT_EQ(withAddons.lineTotal(), 400);
    EXPECT_EQ(addItemGross(0, withAddons), 450);
    EXPECT_EQ(addItemDiscount(7, withAddons), 57);
    EXPECT_EQ(withAddons.toRow().value(u"addons_amount"_s).toLongLong(), 50);
    EXPECT_EQ(withAddons.toRow().value(u"line_total"_s).toLongLong(), 400);
}

TEST(OrderRulesTest, StoredAddonLists)
{
    // A line without add-ons is stored as no value, not as an empty JSON array.
    EXPECT_FALSE(lineAddonsToJson({}).has_value());
    EXPECT_EQ(lineAddonsToJson({{u"a1"_s, u"Size"_s, u"Large"_s, 150}}),
        u"[{\"id\":\"a1\",\"group\":\"Size\",\"name\":\"Large\",\"price\":150}]"_s);
    // Broken JSON, an object in place of an array and a null text each read as no add-ons, so one
    // bad stored value does not stop an order from loading.
    for (const QString& text : {u"x{"_s, u"{\"id\":\"a1\"}"_s, QString()}) {
        EXPECT_TRUE(parseLineAddons(std::optional<QString>(text)).isEmpty()) << text.toStdString();
    }
    // A missing group or price does not drop the entry; they fall back to an empty text and 0.
    const QList<LineAddon> read
        = parseLineAddons(std::optional<QString>(u"[{\"id\":\"a1\",\"name\":\"Oat\"}]"_s));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().group, u""_s);
    EXPECT_EQ(read.first().price, 0);
}

TEST(OrderRulesTest, MergeKeys)
{
    // This add-on has no id, so its key is built from group and name instead.
    const LineAddon large{std::nullopt, u"Size"_s, u"Large"_s, 50};
    const LineAddon a{u"a"_s, u"Milk"_s, u"Oat"_s, 20};
    const LineAddon b{u"b"_s, u"Shot"_s, u"Extra"_s, 30};
    EXPECT_EQ(lineAddonsKey({large}), u"Size:Large"_s);
    // The order in which add-ons were picked must not matter, or the same drink would get two
    // keys.
    EXPECT_EQ(lineMergeKey(u"p"_s, u"v"_s, {b, a}, std::nullopt),
        lineMergeKey(u"p"_s, u"v"_s, {a, b}, std::nullopt));
    // The parts are product, variant, add-ons and note, joined by bars. A missing variant leaves
    // its place empty, and the note is trimmed and lower-cased.
    EXPECT_EQ(lineMergeKey(u"p"_s, std::nullopt, {a}, u"  No Ice "_s), u"p||a|no ice"_s);
    EXPECT_EQ(lineMergeKey(u"p"_s, std::nullopt, {}, u"no ice"_s),
        lineMergeKey(u"p"_s, std::nullopt, {}, u" NO ICE"_s));
    // A line with a note and one without must keep different keys, since they are prepared
    // differently.
    EXPECT_NE(lineMergeKey(u"p"_s, std::nullopt, {}, u"no ice"_s),
        lineMergeKey(u"p"_s, std::nullopt, {}, std::nullopt));
}

TEST(OrderRulesTest, QuantityTextsNumbersAndLabels)
{
    // At most three decimals are kept and trailing zeros are cut, so 1/3 becomes 0.333 and 0.0004
    // shrinks to a plain 0.
    const std::pair<double, QString> quantities[]
        = {{2.0, u"2"_s}, {1.50, u"1.5"_s}, {1.0 / 3.0, u"0.333"_s}, {0.0004, u"0"_s}};
    for (const auto& [qty, text] : quantities) {
        EXPECT_EQ(formatQty(qty), text) << qty;
    }
    CartLine latte;
    latte.name = u"Latte"_s;
    latte.variantName = u"Large"_s;
    latte.qty = 2;
    EXPECT_EQ(orderLineSummary(latte), u"Latte \u2014 Large \u00d72"_s);

    EXPECT_EQ(shortOrderNumber(u"ORD-20260314-0007"_s), u"#0007"_s);
    // A number without dashes has no last part to cut out and comes back whole, without the hash
    // sign.
    EXPECT_EQ(shortOrderNumber(u"ORD20260314"_s), u"ORD20260314"_s);

    Order order;
    order.orderType = u"dine_in"_s;
    EXPECT_EQ(OrderRepository::orderLabel(order), u"Table"_s);
    order.tableName = u"T5"_s;
    EXPECT_EQ(OrderRepository::orderLabel(order), u"Table T5"_s);
    // The table name T5 is still set from the step above, which shows that the label uses it for
    // dine-in orders alone.
    order.orderType = u"delivery"_s;
    EXPECT_EQ(OrderRepository::orderLabel(order), u"Delivery"_s);
    order.orderType = u"takeaway"_s;
    EXPECT_EQ(OrderRepository::orderLabel(order), u"Takeaway"_s);
}

TEST(OrderRulesTest, DraftsAreCheckedInOrder)
{
    // The type is compared exactly, so "Dine_In" is refused even with a table. A phone made of
    // spaces counts as missing, while "0790" passes although it has too few digits for a phone
    // key: the draft rule only asks that something was entered.
    const struct {
        OrderDraft draft;
        QString message;
    } cases[] = {
        {{.orderType = u"Dine_In"_s, .tableId = u"t"_s}, u"Unknown order type \"Dine_In\""_s},
        {{.orderType = u"dine_in"_s}, u"Choose a table for a dine-in order."_s},
        {{.orderType = u"takeaway"_s, .tableId = u"t"_s}, u"Only a dine-in order has a table."_s},
        {{.orderType = u"delivery"_s, .tableId = u"t"_s}, u"Only a dine-in order has a table."_s},
        {{.orderType = u"delivery"_s, .customerPhone = u"   "_s},
            u"A delivery order needs the customer's phone number."_s},
        {{.orderType = u"delivery"_s, .customerPhone = u"0790"_s}, u""_s},
        {{.orderType = u"dine_in"_s, .tableId = u"t"_s}, u""_s},
        {{.orderType = u"takeaway"_s}, u""_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal([&] { OrderRepository::validateDraft(c.draft); }), c.message)
            << c.draft.orderType.toStdString();
    }
}

TEST(OrderRulesTest, LinesAreCheckedInOrder)
{
    // The fixed add-on of 5 makes the subtotal (price + 5) × quantity, so the discount limit is
    // seen to include add-ons.
    const auto make = [](double qty, qint64 price, qint64 discount) {
        CartLine l;
        l.productId = u"p"_s;
        l.name = u"Tea"_s;
        l.qty = qty;
        l.unitPrice = price;
        l.discountAmount = discount;
        l.addons = {{u"a"_s, u"Milk"_s, u"Oat"_s, 5}};
        return l;
    };
    const QString qty = u"The quantity must be greater than zero."_s;
    const QString price = u"Price cannot be negative"_s;
    const QString discount = u"Line discount cannot exceed the line subtotal"_s;
    // Where a line breaks two rules, the quantity is reported before the price. NaN needs its own
    // row because it compares false with any number, so a test for "zero or less" alone would let
    // it through. A negative discount gets the same message as one that is too large.
    const struct {
        CartLine line;
        QString message;
    } cases[] = {
        {make(0, 100, 0), qty},
        {make(std::numeric_limits<double>::quiet_NaN(), 100, 0), qty},
        {make(-1, -5, 0), qty},
        {make(1, -1, 0), price},
        {make(1.5, 100, -1), discount},
        // (100 + 5) × 1.5 = 157.5 rounds to 158.
        {make(1.5, 100, 158), u""_s},
        {make(1.5, 100, 159), discount},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal([&] { OrderRepository::validateLines({c.line}); }), c.message)
            << c.line.qty << " " << c.line.unitPrice << " " << c.line.discountAmount;
    }
    // The first line is valid, so the refusal comes from the second, which proves that checking
    // goes on past the first line.
    EXPECT_EQ(refusal([&] { OrderRepository::validateLines({make(1, 100, 0), make(0, -1, 0)}); }), qty);
}

// Builds a group whose id doubles as its name. Options are named by their id in capitals and
// priced 10, 20, 30 by position, so expected names and prices can be read from the call.
AddonGroup group(const QString& name, int minSelect, int maxSelect, const QStringList& ids)
{
    AddonGroup g;
    g.id = name;
    g.name = name;
    g.minSelect = minSelect;
    g.maxSelect = maxSelect;
    for (const QString& id : ids) {
        g.addons.append({id, g.id, id.toUpper(), 10 * (g.addons.size() + 1), true});
    }
    return g;
}

TEST(OrderRulesTest, AddonChoices)
{
    // Size needs exactly one option; Extras takes none, one or two.
    const QList<AddonGroup> groups
        = {group(u"Size"_s, 1, 1, {u"s"_s, u"l"_s}), group(u"Extras"_s, 0, 2, {u"x"_s, u"y"_s, u"z"_s})};
    const QString unknown = u"An option you chose is not available any more."_s;
    // Results follow the order of the groups and their options, not of the choice: z, l, x gives
    // L, X, Z. An id chosen twice counts once, so l, l still fits a group with a maximum of one.
    const struct {
        QStringList chosen;
        QString message;
        QStringList names;
    } cases[] = {
        {{u"z"_s, u"l"_s, u"x"_s}, u""_s, {u"L"_s, u"X"_s, u"Z"_s}},
        {{u"l"_s, u"l"_s}, u""_s, {u"L"_s}},
        {{}, u"Check the choice for \"Size\"."_s, {}},
        {{u"s"_s, u"l"_s}, u"Check the choice for \"Size\"."_s, {}},
        {{u"s"_s, u"x"_s, u"y"_s, u"z"_s}, u"Check the choice for \"Extras\"."_s, {}},
        {{u"s"_s, u"gone"_s}, unknown, {}},
    };
    for (const auto& c : cases) {
        QStringList names;
        // The choices are resolved before the loop body first runs, so a refusal leaves the names
        // empty.
        const QString message = refusal([&] {
            for (const LineAddon& addon : resolveAddonChoices(groups, c.chosen)) {
                names << addon.name;
            }
        });
        EXPECT_EQ(message, c.message) << c.chosen.join(u',').toStdString();
        EXPECT_EQ(names, c.names) << c.chosen.join(u',').toStdString();
    }
    const QList<LineAddon> chosen = resolveAddonChoices(groups, {u"y"_s, u"s"_s});
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.first(), (LineAddon{u"s"_s, u"Size"_s, u"S"_s, 10}));
    EXPECT_EQ(chosen.last(), (LineAddon{u"y"_s, u"Extras"_s, u"Y"_s, 20}));
}

TEST(OrderRulesTest, UniqueFailuresAndDeliveryDetails)
{
    EXPECT_TRUE(isUniqueConstraintError(std::runtime_error("UNIQUE constraint failed: orders.table_id")));
    // The match ignores letter case, and a column name narrows it to failures on that column.
    EXPECT_TRUE(isUniqueConstraintError(
        std::runtime_error("unique constraint failed: WAITERS.PIN_HASH"), u"waiters.pin_hash"_s));
    EXPECT_FALSE(isUniqueConstraintError(
        std::runtime_error("UNIQUE constraint failed: waiters.username"), u"waiters.pin_hash"_s));
    EXPECT_FALSE(isUniqueConstraintError(std::runtime_error("")));
    EXPECT_FALSE(isUniqueConstraintError(std::runtime_error("NOT NULL constraint failed: orders.id")));
    EXPECT_EQ(tableOccupiedError(), u"This table already has an open order."_s);

    // A phone of spaces does not count as a phone, but the name alone keeps the details from being
    // empty.
    Order order;
    order.customerName = u"Sara"_s;
    order.customerPhone = u"  "_s;
    const DeliveryDetails details = DeliveryDetails::fromOrder(order);
    EXPECT_EQ(details.customerName, u"Sara"_s);
    EXPECT_FALSE(details.hasPhone());
    EXPECT_FALSE(details.isEmpty());
    EXPECT_TRUE((DeliveryDetails{u" "_s, std::nullopt, u""_s, std::nullopt}).isEmpty());
    EXPECT_TRUE((DeliveryDetails{std::nullopt, u" 0790 "_s, std::nullopt, std::nullopt}).hasPhone());
}

TEST(OrderRulesTest, ItemCopies)
{
    OrderItem item;
    item.qty = 2;
    item.notes = u"oat"_s;
    item.unitPrice = 100;
    const QDateTime later(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
    // An absent quantity keeps the old one, and notes that are not passed are carried over.
    const OrderItem kept = item.copyWith(3.0, later);
    EXPECT_EQ(kept.qty, 3.0);
    EXPECT_EQ(kept.notes, u"oat"_s);
    EXPECT_EQ(kept.updatedAt, later);
    // The clear flag wins over the new note passed beside it.
    EXPECT_FALSE(item.copyWith(std::nullopt, later, u"soy"_s, true).notes.has_value());
    const OrderItem priced = item.copyWith(std::nullopt, later, u"soy"_s, false, 20, 90);
    EXPECT_EQ(priced.qty, 2.0);
    EXPECT_EQ(priced.notes, u"soy"_s);
    EXPECT_EQ(priced.discountAmount, 20);
    EXPECT_EQ(priced.unitPrice, 90);
}

} // namespace
} // namespace zavod
