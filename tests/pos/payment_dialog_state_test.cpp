/*
 * Checks how PaymentDialogState spreads an amount due over payment rows, and how the opening cash
 * text is validated. Amounts go in as typed text and come out as whole minor units, so "12.00"
 * counts as 1200. Tendered, credit, remaining and change follow from the rows, and drafts() turns
 * the rows into the payments to hand on. Row positions matter throughout, because adding a row
 * fills it from the others and removing one shifts those behind it.
 */
#include "core/money.h"
#include "pos/opening_cash_validator.h"
#include "pos/payment_dialog_state.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PaymentDialogStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_money = currentMoneySettings();
        // Default settings make expected texts such as "1,250.00" independent of what was set
        // before the test.
        setCurrentMoneySettings(MoneySettings{});
    }
    void TearDown() override { setCurrentMoneySettings(m_money); }

    // tendered, on credit, remaining, change
    static QList<qint64> figures(const PaymentDialogState& state)
    {
        return {state.tendered(), state.onCredit(), state.remaining(), state.change()};
    }

    // The rows given, in order, in place of the opening cash row.
    static PaymentDialogState stateWith(qint64 due, const QList<std::pair<QString, QString>>& rows)
    {
        PaymentDialogState state(due);
        // The wanted rows go in before the opening row comes out, because the state refuses to
        // remove its last row.
        for (const auto& row : rows) {
            state.addRow(row.first);
        }
        state.removeRow(0);
        // Amounts are set last: addRow fills in its own amount, and removing row 0 has by now
        // moved the wanted rows to positions 0 and up.
        for (int i = 0; i < int(rows.size()); ++i) {
            state.setAmountText(i, rows[i].second);
        }
        return state;
    }

private:
    MoneySettings m_money;
};

TEST_F(PaymentDialogStateTest, OpensWithOneCashRowHoldingTheWholeDue)
{
    const PaymentDialogState state(125000);
    ASSERT_EQ(state.rows().size(), 1);
    EXPECT_EQ(state.rows()[0].method, u"cash"_s);
    EXPECT_EQ(state.rows()[0].amountText, u"1,250.00"_s);
    // The opening row covers the due exactly, so nothing remains and there is no change.
    EXPECT_EQ(figures(state), (QList<qint64>{125000, 0, 0, 0}));
    EXPECT_TRUE(state.canComplete());
    EXPECT_EQ(state.drafts(), (QList<PaymentDraft>{{u"cash"_s, 125000, std::nullopt}}));
}

TEST_F(PaymentDialogStateTest, RowsSplitTheDueAndEveryFigureFollowsThem)
{
    struct Case {
        const char* what;
        QList<std::pair<QString, QString>> rows; // method, amount text
        QList<qint64> figures;
        bool canComplete;
    };
    // The due is 1000 throughout. Credit counts as tendered: 600 in cash and 400 on credit cover
    // it. "1.005" becomes 101, which with 899 makes exactly 1000; rounding down would leave 1
    // open. When the two oversized rows count as 0, the 102 of the third row leaves 898.
    const QList<Case> cases{
        {"a card overpays", {{u"card"_s, u"12.00"_s}}, {1200, 0, 0, 200}, true},
        {"cash and credit cover it", {{u"cash"_s, u"6"_s}, {u"credit"_s, u"4"_s}}, {1000, 400, 0, 0}, true},
        {"short", {{u"cash"_s, u"6.50"_s}}, {650, 0, 350, 0}, false},
        {"an unreadable amount counts as 0", {{u"cash"_s, u"1.2.3"_s}, {u"card"_s, u"10"_s}}, {1000, 0, 0, 0},
            true},
        {"more decimals round half up", {{u"cash"_s, u"1.005"_s}, {u"card"_s, u"8.99"_s}}, {1000, 0, 0, 0},
            true},
        // Two rows of 2^63 - 1 minor units used to wrap the sum round to the amount due.
        {"amounts past the money range count as 0",
            {{u"cash"_s, u"92233720368547758.07"_s}, {u"card"_s, u"92233720368547758.07"_s},
                {u"cash"_s, u"1.02"_s}},
            {102, 0, 898, 0}, false},
        {"the largest amounts add up exactly",
            {{u"cash"_s, u"99999999999.99"_s}, {u"credit"_s, u"99999999999.99"_s}},
            {19'999'999'999'998, 9'999'999'999'999, 0, 19'999'999'999'998 - 1000}, true},
    };
    for (const Case& c : cases) {
        const PaymentDialogState state = stateWith(1000, c.rows);
        EXPECT_EQ(figures(state), c.figures) << c.what;
        EXPECT_EQ(state.canComplete(), c.canComplete) << c.what;
    }
}

TEST_F(PaymentDialogStateTest, AnOverpayingCardIsPassedOnWhole)
{
    const PaymentDialogState state = stateWith(1000, {{u"card"_s, u"12.00"_s}});
    EXPECT_EQ(state.change(), 200);
    // The draft carries the full 1200; the change of 200 is reported separately and not taken off
    // the payment.
    EXPECT_EQ(state.drafts(), (QList<PaymentDraft>{{u"card"_s, 1200, std::nullopt}}));
}

TEST_F(PaymentDialogStateTest, NewRowsHoldWhatRemainsAndFillRemainingCompletesARow)
{
    PaymentDialogState state(1000);
    state.addRow(u"card"_s);
    EXPECT_EQ(state.rows()[1].amountText, QString()) << "nothing remains";
    state.setAmountText(0, u"6.50"_s);
    // With 650 in cash and an empty card row, 1000 - 650 = 350 is filled in.
    state.addRow(u"other"_s);
    EXPECT_EQ(state.rows()[2].amountText, u"3.50"_s);

    state.setAmountText(2, QString());
    // Row 2 was just emptied, so the other rows hold 650 and row 1 receives the missing 350.
    state.fillRemaining(1);
    EXPECT_EQ(state.rows()[1].amountText, u"3.50"_s);
    // Rows 0 and 1 now add up to 1000. Filling writes an explicit "0" here, whereas a new row with
    // nothing remaining stays empty.
    state.fillRemaining(2);
    EXPECT_EQ(state.rows()[2].amountText, u"0"_s) << "the others cover the due";

    // The last row stays.
    state.removeRow(2);
    state.removeRow(1);
    // By now this is the last row, so the call must change nothing.
    state.removeRow(0);
    ASSERT_EQ(state.rows().size(), 1);
    EXPECT_EQ(state.rows()[0].amountText, u"6.50"_s);
}

TEST_F(PaymentDialogStateTest, DraftsSkipZeroRowsKeepOrderAndTrimOrDropReferences)
{
    PaymentDialogState state(3000);
    // With 10.00 of 30.00 covered, the first added row is filled with the rest, which is why the
    // test then sets the amount of every added row itself.
    state.setAmountText(0, u"10"_s);
    for (const QString& method : {u"card"_s, u"card"_s, u"other"_s, u"cash"_s}) {
        state.addRow(method);
    }
    state.setAmountText(1, u"5"_s);
    state.setReference(1, u"  R-17 "_s);
    state.setAmountText(2, u"7"_s);
    state.setReference(2, u"typed"_s);
    // An erased reference must end up as no value in the draft, not as an empty string.
    state.setReference(2, QString()); // erased again
    state.setAmountText(3, u"8"_s);
    state.setAmountText(4, u"0"_s);
    // The two card rows stay separate payments, the spaces around the reference are gone, and the
    // last row is left out because its amount is 0.
    EXPECT_EQ(state.drafts(),
        (QList<PaymentDraft>{{u"cash"_s, 1000, std::nullopt}, {u"card"_s, 500, u"R-17"_s},
            {u"card"_s, 700, std::nullopt}, {u"other"_s, 800, std::nullopt}}));

    // Nothing due: the zero cash row can be completed, but makes no payment.
    const PaymentDialogState nothing(0);
    EXPECT_EQ(nothing.rows()[0].amountText, u"0.00"_s);
    EXPECT_TRUE(nothing.canComplete());
    EXPECT_TRUE(nothing.drafts().isEmpty());
}

TEST(OpeningCashValidatorTest, AsksForADecimalNumber)
{
    // Expected values are translation keys, and no value means the text is accepted. Missing or
    // blank text asks for an amount; a lone point or a second point is invalid. Zero is a valid
    // float, outer spaces are ignored, and digits on one side of the point are enough.
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> cases{
        {std::nullopt, u"pos.enterCashFloat"_s},
        {u"  "_s, u"pos.enterCashFloat"_s},
        {u"."_s, u"pos.invalidAmount"_s},
        {u"1.2.3"_s, u"pos.invalidAmount"_s},
        {u"0"_s, std::nullopt},
        {u"12.5"_s, std::nullopt},
        {u" .5 "_s, std::nullopt},
        {u"7."_s, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(openingCashValidator(text), expected) << text.value_or(u"<none>"_s).toStdString();
    }
}

} // namespace
} // namespace zavod
