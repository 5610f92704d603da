/*
 * Pins how the till's edit forms turn typed text into values and which message key comes back for
 * text they refuse. Text first passes a field check, which gives nothing when it is fine or a
 * translation key when it is not; the value is read from the form afterwards. Amounts are typed in
 * major units and come out in minor ones, so 2.50 becomes 250. The fixture fixes the language and
 * the money settings, because the expected texts are spelled out in English and in the default
 * currency format.
 */
#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "pos/held_order_label.h"
#include "pos/line_edit_form.h"
#include "pos/sale_discount_form.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SaleEditFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        // The current settings are read before they are replaced, so that TearDown can hand them
        // back to whatever runs next in the process.
        m_money = currentMoneySettings();
        setCurrentMoneySettings(MoneySettings{});
    }
    void TearDown() override { setCurrentMoneySettings(m_money); }

private:
    MoneySettings m_money;
};

TEST_F(SaleEditFormsTest, TillNumbersAreDigitsWithOnePoint)
{
    // Outer spaces and grouping commas are dropped, and a point may lead or trail the digits. A
    // lone point, a second point, a sign or an exponent gives no number at all, and that is kept
    // apart from a typed zero.
    const QList<std::pair<QString, std::optional<double>>> cases{
        {u"12"_s, 12},
        {u" 0.5 "_s, 0.5},
        {u"5."_s, 5},
        {u".5"_s, 0.5},
        {u"1,250.75"_s, 1250.75},
        {QString(), std::nullopt},
        {u"."_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u"-3"_s, std::nullopt},
        {u"1e3"_s, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(readTillNumber(text), expected) << text.toStdString();
    }
}

TEST_F(SaleEditFormsTest, TheLineEditorOpensWithTheLineAndChecksItsFields)
{
    CartLine line;
    line.name = u"Tea"_s;
    line.qty = 2;
    line.unitPrice = 123456;
    line.discountAmount = 50;
    line.notes = u"no sugar"_s;
    // The last flag stands for café mode: false here, so values() gives no note, while the next
    // test passes true and gets its note back.
    const LineEditForm start = LineEditForm::of(line, true, false);
    EXPECT_EQ(start.quantity, u"2"_s);
    EXPECT_EQ(start.unitPrice, u"1,234.56"_s);
    EXPECT_EQ(start.discount, u"0.50"_s);
    EXPECT_FALSE(start.quantityCheck());
    EXPECT_FALSE(start.unitPriceCheck()) << "the grouped amount it opens with passes";
    // Opening and confirming without typing must change nothing: 123456 is shown as 1,234.56 and
    // has to parse back to 123456, comma included.
    const LineEditValues untouched = start.values();
    EXPECT_EQ(untouched.unitPrice, 123456);
    EXPECT_EQ(untouched.discount, 50);
    EXPECT_FALSE(untouched.notes) << "outside café mode the note is left alone";
    line.qty = 0.25;
    EXPECT_EQ(LineEditForm::of(line, true, false).quantity, u"0.25"_s);

    struct Case {
        const char* field;
        QString text;
        bool canDiscount;
        std::optional<QString> key;
    };
    // A key of nullopt means the text is accepted. An empty discount passes, while an empty price
    // does not. The last row shows that a discount nobody may give is not checked either, so bad
    // text there cannot block the form.
    const QList<Case> cases{
        {"quantity", u"0.5"_s, true, std::nullopt},
        {"quantity", u"0"_s, true, u"pos.mustBeGreaterThanZero"_s},
        {"quantity", u" "_s, true, u"pos.enterNumber"_s},
        {"quantity", u"."_s, true, u"pos.enterNumber"_s},
        {"price", u""_s, true, u"pos.enterPrice"_s},
        {"price", u"1.2.3"_s, true, u"pos.invalidAmount"_s},
        {"price", u"5."_s, true, std::nullopt},
        {"discount", u""_s, true, std::nullopt},
        {"discount", u".."_s, true, u"pos.invalidAmount"_s},
        {"discount", u".."_s, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Starting from a fresh copy keeps one case's text out of the next.
        LineEditForm form = start;
        form.canDiscount = c.canDiscount;
        const std::string field = c.field;
        if (field == "quantity") {
            form.quantity = c.text;
            EXPECT_EQ(form.quantityCheck(), c.key) << c.text.toStdString();
        } else if (field == "price") {
            form.unitPrice = c.text;
            EXPECT_EQ(form.unitPriceCheck(), c.key) << c.text.toStdString();
        } else {
            form.discount = c.text;
            EXPECT_EQ(form.discountCheck(), c.key) << c.text.toStdString();
        }
    }
}

TEST_F(SaleEditFormsTest, LineValuesParseMoneyAndDropTheDiscountWithoutPermission)
{
    LineEditForm form{u" 1.5 "_s, u"2.50"_s, u"0.75"_s, u"  extra hot "_s, true, true};
    LineEditValues values = form.values();
    EXPECT_DOUBLE_EQ(values.qty, 1.5);
    EXPECT_EQ(values.unitPrice, 250);
    EXPECT_EQ(values.discount, 75);
    EXPECT_EQ(values.notes, u"extra hot"_s);

    // The text 0.75 is still in the field; without the permission values() ignores it and gives 0.
    form.canDiscount = false;
    EXPECT_EQ(form.values().discount, 0);

    // The field checks let "5." through as a number, but values() parses money more strictly and
    // throws. The first form has it as the price, the second as the discount, so both parses are
    // covered.
    for (LineEditForm broken : {LineEditForm{u"1"_s, u"5."_s, u""_s, {}, true, false},
             LineEditForm{u"1"_s, u"5"_s, u"5."_s, {}, true, false}}) {
        try {
            broken.values();
            ADD_FAILURE() << "5. is no amount";
        } catch (const ValidationException& refused) {
            EXPECT_EQ(refused.message(), u"Invalid amount: 5."_s);
        }
    }
}

TEST_F(SaleEditFormsTest, SaleDiscountChecksFollowTheMode)
{
    struct Case {
        SaleDiscountMode mode;
        QString text;
        std::optional<QString> key;
        // In amount mode this is in minor units, so 100.5 gives 10050; in percent mode it is the
        // number as typed. The limit of 100 holds for percentages alone.
        double value; // when accepted
    };
    const QList<Case> cases{
        {SaleDiscountMode::percent, u"100"_s, std::nullopt, 100},
        {SaleDiscountMode::percent, u"100.5"_s, u"pos.percentCannotExceed100"_s, 0},
        {SaleDiscountMode::amount, u"100.5"_s, std::nullopt, 10050},
        {SaleDiscountMode::percent, u"12.5"_s, std::nullopt, 12.5},
        {SaleDiscountMode::amount, u""_s, u"pos.enterNumber"_s, 0},
        {SaleDiscountMode::percent, u"."_s, u"pos.enterNumber"_s, 0},
        {SaleDiscountMode::amount, u"0"_s, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const SaleDiscountForm form{c.mode, c.text};
        EXPECT_EQ(form.valueCheck(), c.key) << c.text.toStdString();
        // A refused text has no value to compare, so the 0 in those rows is a filler.
        if (!c.key) {
            EXPECT_DOUBLE_EQ(form.discountValue(), c.value) << c.text.toStdString();
        }
    }
    EXPECT_THROW((SaleDiscountForm{SaleDiscountMode::amount, u"5."_s}.discountValue()), ValidationException);
}

TEST_F(SaleEditFormsTest, TheHoldLabelProposesTheTimeAndRefusesBlankText)
{
    EXPECT_EQ(defaultHeldOrderLabel(QTime(14, 5)), u"Order 14:05"_s);
    EXPECT_EQ(heldOrderLabelCheck(u"  \t"_s), u"pos.enterAName"_s);
    // Spaces around a real name are no reason to refuse it; the check looks for text that is blank
    // throughout.
    EXPECT_FALSE(heldOrderLabelCheck(u" Table 4 "_s));
}

TEST_F(SaleEditFormsTest, TheAddonsNoteGivesThePricePerUnitAndTheNames)
{
    const QList<LineAddon> addons{
        {u"a"_s, u"Milk"_s, u"Oat"_s, 50}, {std::nullopt, u"Extras"_s, u"Shot"_s, 75}};
    // The prices add up, 50 + 75 = 125, and the brackets list the chosen options, not their
    // groups. The invisible marks around the sum isolate it as left-to-right, so the plus and the
    // currency sign keep their places inside right-to-left text.
    EXPECT_EQ(addonsPerUnitNote(addons), u"Add-ons per unit: \u2066+$1.25\u2069 (Oat, Shot)"_s);
    EXPECT_TRUE(addonsPerUnitNote({}).isEmpty());
}

} // namespace
} // namespace zavod
