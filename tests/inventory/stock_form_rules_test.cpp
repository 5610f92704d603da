/*
 * Checks the rules behind the stock forms without a database: when an action may be submitted, and
 * how quantities, movement types and item details are shown. Quantities reach the rules as typed
 * text, so the tables mix valid numbers with blanks, stray spaces and text that is no number. Most
 * tests are a table of inputs and expected results, and a failing row prints its input.
 */
#include "core/text_normalize.h"
#include "core/translations.h"
#include "inventory/inventory_text.h"
#include "inventory/stock_form_rules.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Sets an id, a name and the stock, and leaves the rest at its defaults; a test that needs a
// barcode or a unit adds it.
StockItem itemWithStock(double stock)
{
    StockItem item;
    item.productId = u"p1"_s;
    item.productName = u"Cola"_s;
    item.stockQty = stock;
    return item;
}

TEST(StockFormRulesTest, AdjustmentAppliesOnlyWithACountThatDiffersFromTheShownStock)
{
    struct Case {
        double shown;
        QString counted;
        bool enabled;
        QString difference;
    };
    // The difference is counted minus shown: 3.5 against 5 gives −1.5, and 0 against −3 gives +3.
    // A count equal to the stock shows 0 but cannot be applied. Input that is blank, unreadable or
    // negative shows a dash instead of a number, which keeps it distinct from a true zero
    // difference.
    const Case cases[] = {
        {5, u"5"_s, false, ltrIsolate(u"0"_s)},
        {5, u" 5.0 "_s, false, ltrIsolate(u"0"_s)},
        {5, u"7"_s, true, ltrIsolate(u"+2"_s)},
        {5, u"3.5"_s, true, ltrIsolate(u"-1.5"_s)},
        {5, u"0"_s, true, ltrIsolate(u"-5"_s)},
        {0, u"0"_s, false, ltrIsolate(u"0"_s)},
        {-3, u"0"_s, true, ltrIsolate(u"+3"_s)},
        {5, u""_s, false, u"\u2014"_s},
        {5, u"   "_s, false, u"\u2014"_s},
        {5, u"abc"_s, false, u"\u2014"_s},
        {5, u"1.2.3"_s, false, u"\u2014"_s},
        {5, u"-2"_s, false, u"\u2014"_s},
    };
    for (const Case& c : cases) {
        const StockItem item = itemWithStock(c.shown);
        EXPECT_EQ(canApplyAdjustment(item, c.counted), c.enabled)
            << c.counted.toStdString() << " against " << c.shown;
        EXPECT_EQ(adjustmentDifferenceText(c.counted, c.shown), c.difference)
            << c.counted.toStdString() << " against " << c.shown;
    }
    EXPECT_FALSE(canApplyAdjustment(std::nullopt, u"7"_s)) << "no selection";
}

// The first two rows pass, and each later row breaks a single condition, so a failure points at
// one rule. A reason made of spaces and tabs counts as missing. Stock is 1 while 2 may be entered,
// so this rule does not compare the quantity with the stock.
TEST(StockFormRulesTest, DamageNeedsASelectionAQuantityAboveZeroAndAReason)
{
    struct Case {
        bool selected;
        QString quantity;
        QString reason;
        bool enabled;
    };
    const Case cases[] = {
        {true, u"2"_s, u"Broken"_s, true},
        {true, u"0.5"_s, u"  Dropped "_s, true},
        {false, u"2"_s, u"Broken"_s, false},
        {true, u"0"_s, u"Broken"_s, false},
        {true, u""_s, u"Broken"_s, false},
        {true, u"x"_s, u"Broken"_s, false},
        {true, u"2"_s, u""_s, false},
        {true, u"2"_s, u" \t "_s, false},
    };
    for (const Case& c : cases) {
        const std::optional<StockItem> selection
            = c.selected ? std::optional(itemWithStock(1)) : std::nullopt;
        EXPECT_EQ(canWriteOffDamage(selection, c.quantity, c.reason), c.enabled)
            << c.selected << " '" << c.quantity.toStdString() << "' '" << c.reason.toStdString() << "'";
    }
}

// Places are compared after trimming and without regard to case, so "Shelf " and " SHELF" are the
// same place and the transfer is refused. As with damage, the quantity may exceed the stock of 1.
TEST(StockFormRulesTest, TransferNeedsAQuantityAboveZeroAndTwoDifferentPlaces)
{
    struct Case {
        bool selected;
        QString quantity;
        QString from;
        QString to;
        bool enabled;
    };
    const Case cases[] = {
        {true, u"5"_s, u"Store room"_s, u"Shelf"_s, true},
        {true, u"5"_s, u" Store room "_s, u"  Shelf"_s, true},
        {true, u"5"_s, u"Shelf"_s, u"shelf"_s, false},
        {true, u"5"_s, u"Shelf "_s, u" SHELF"_s, false},
        {true, u"5"_s, u""_s, u"Shelf"_s, false},
        {true, u"5"_s, u"Store room"_s, u"   "_s, false},
        {true, u"0"_s, u"Store room"_s, u"Shelf"_s, false},
        {true, u""_s, u"Store room"_s, u"Shelf"_s, false},
        {false, u"5"_s, u"Store room"_s, u"Shelf"_s, false},
    };
    for (const Case& c : cases) {
        const std::optional<StockItem> selection
            = c.selected ? std::optional(itemWithStock(1)) : std::nullopt;
        EXPECT_EQ(canTransferStock(selection, c.quantity, c.from, c.to), c.enabled)
            << c.selected << " '" << c.quantity.toStdString() << "' '" << c.from.toStdString() << "' '"
            << c.to.toStdString() << "'";
    }
}

TEST(StockFormRulesTest, SignedQuantitiesCarryTheirSignInFrontAndReadLeftToRight)
{
    struct Case {
        double value;
        QString digits;
        QuantitySign sign;
    };
    // Negative zero can come out of floating-point arithmetic; it must print as a plain 0 and
    // count as zero, not as negative.
    const Case cases[] = {
        {2, u"+2"_s, QuantitySign::positive},
        {0.25, u"+0.25"_s, QuantitySign::positive},
        {0, u"0"_s, QuantitySign::zero},
        {-0.0, u"0"_s, QuantitySign::zero},
        {-2, u"-2"_s, QuantitySign::negative},
        {-1.5, u"-1.5"_s, QuantitySign::negative},
    };
    for (const Case& c : cases) {
        // U+2066 and U+2069 open and close a left-to-right isolate. Without it, a sign could end
        // up on the wrong side of its digits inside right-to-left text.
        EXPECT_EQ(signedQuantityText(c.value), u"\u2066"_s + c.digits + u"\u2069"_s) << c.value;
        EXPECT_EQ(quantitySign(c.value), c.sign) << c.value;
    }
}

TEST(StockFormRulesTest, MovementTypesAreTonedByTheWayTheyMoveStock)
{
    // The match is exact: "Sale" with a capital, an empty type and the unknown "recount" all fall
    // back to neutral instead of failing.
    const std::pair<QString, MovementTone> cases[] = {
        {u"purchase"_s, MovementTone::incoming},
        {u"in"_s, MovementTone::incoming},
        {u"return"_s, MovementTone::incoming},
        {u"sale"_s, MovementTone::outgoing},
        {u"out"_s, MovementTone::outgoing},
        {u"damage"_s, MovementTone::outgoing},
        {u"transfer"_s, MovementTone::moving},
        {u"adjustment"_s, MovementTone::neutral},
        {u"recount"_s, MovementTone::neutral},
        {u""_s, MovementTone::neutral},
        {u"Sale"_s, MovementTone::neutral},
    };
    for (const auto& [type, tone] : cases) {
        EXPECT_EQ(movementTypeTone(type), tone) << type.toStdString();
    }
}

TEST(StockFormRulesTest, ItemDetailsNameTheBarcodeOrItsAbsenceAndTheStockWithItsUnit)
{
    // The language is held by a shared instance, so it is set here instead of relying on what an
    // earlier test left; the expected labels are the English ones.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    StockItem item = itemWithStock(12.5);
    item.barcode = u"6221234567890"_s;
    item.unit = u"kg"_s;
    EXPECT_EQ(stockItemDetails(item, u"inventory.picker.stock"_s),
        u"6221234567890 \u00B7 Stock: "_s + ltrIsolate(u"12.5"_s) + u" "_s + trKey(u"core.unit.kg"_s));
    // A barcode that is present but empty must read the same as none. The second call passes
    // another label key, which shows that the caller chooses the wording in front of the stock.
    item.barcode = u""_s;
    item.unit = u"pcs"_s;
    item.stockQty = -2;
    EXPECT_EQ(stockItemDetails(item, u"inventory.common.currentStock"_s),
        u"No barcode \u00B7 Current stock: "_s + ltrIsolate(u"-2"_s) + u" "_s + trKey(u"core.unit.pcs"_s));
}

} // namespace
} // namespace zavod
