/*
 * Checks the rules behind the sale detail screen and its return dialog on sales and lines built in
 * memory. One group derives which actions are offered from status, lines, returns and role, and
 * tests when a line still counts as returnable. Another drives ReturnDialogState through changes
 * of quantity, restocking and refund method, watching refunds and the submit flag after the edits.
 * The rest pins the texts for add-ons and quantities, including how typed quantities are read.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "sales/return_dialog_state.h"
#include "sales/sale_detail_actions.h"
#include "sales_history_fixture.h"
#include "users/permission.h"
#include "users/user_role.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// The id also goes into the product name, and returned is the quantity taken back by earlier
// returns.
SaleItem soldLine(const QString& id, double qty, double returned, qint64 lineTotal = 1000)
{
    SaleItem item;
    item.id = id;
    item.productName = u"Item "_s + id;
    item.qty = qty;
    item.returnedQty = returned;
    // The unit price is cut to a whole amount, so it need not multiply back: 1000 for 3 gives 333,
    // and 3 x 333 = 999. Expected refunds should be worked out from lineTotal. A quantity of zero
    // skips the division.
    item.unitPrice = qty > 0 ? qint64(double(lineTotal) / qty) : lineTotal;
    item.lineTotal = lineTotal;
    return item;
}

Sale saleWith(const QString& status, std::optional<QString> customerId = std::nullopt)
{
    Sale sale;
    sale.id = u"sale-1"_s;
    sale.invoiceNo = u"INV-1"_s;
    sale.status = status;
    // Without a customer id the sale is a walk-in, for which the dialog offers no refund to
    // credit.
    sale.customerId = std::move(customerId);
    return sale;
}

TEST(SaleDetailActions, FollowTheStatusTheReturnsAndTheRole)
{
    const QList<SaleItem> untouched{soldLine(u"a"_s, 3, 0), soldLine(u"b"_s, 1, 0)};
    const QList<SaleItem> partly{soldLine(u"a"_s, 3, 1), soldLine(u"b"_s, 1, 0)};
    const QList<SaleItem> fully{soldLine(u"a"_s, 3, 3), soldLine(u"b"_s, 1, 1)};
    const QList<SaleReturn> none;
    const QList<SaleReturn> one{SaleReturn{}};
    const QString nothingLeft = u"salesHistory.nothingLeftToReturn"_s;
    const QString hasReturns = u"salesHistory.saleHasReturnsVoidUnavailable"_s;
    const QString voided = u"salesHistory.saleAlreadyVoided"_s;
    struct Case {
        const char* name;
        QString status;
        QList<SaleItem> items;
        QList<SaleReturn> returns;
        UserRole role;
        // In the initialisers below, the first value follows the role, the second says whether the
        // state of the sale permits the action, and the third is the translation key of the reason
        // when it does not. A cashier on a completed sale thus gets false, true and no reason.
        SaleActionState returnGoods;
        SaleActionState voidSale;
    };
    // The two actions are decided separately. Returning goods needs a status that allows it and a
    // line with quantity left, so a completed sale without lines cannot be returned but can still
    // be voided. Voiding is blocked by earlier returns or by an earlier void, each with its own
    // reason.
    const Case cases[] = {
        {"completed, no returns", u"completed"_s, untouched, none, UserRole::manager, {true, true, {}},
            {true, true, {}}},
        {"partly returned", u"partially_returned"_s, partly, one, UserRole::manager, {true, true, {}},
            {true, false, hasReturns}},
        {"fully returned", u"returned"_s, fully, one, UserRole::admin, {true, false, nothingLeft},
            {true, false, hasReturns}},
        // The status alone decides: lines that still show quantity left do not reopen it.
        {"returned status, lines not yet caught up", u"returned"_s, partly, one, UserRole::owner,
            {true, false, nothingLeft}, {true, false, hasReturns}},
        {"voided", u"cancelled"_s, untouched, none, UserRole::owner, {true, false, nothingLeft},
            {true, false, voided}},
        {"cashier, completed", u"completed"_s, untouched, none, UserRole::cashier, {false, true, {}},
            {false, true, {}}},
        {"cashier, voided", u"cancelled"_s, untouched, none, UserRole::cashier, {false, false, nothingLeft},
            {false, false, voided}},
        {"completed without lines", u"completed"_s, {}, none, UserRole::manager, {true, false, nothingLeft},
            {true, true, {}}},
    };
    for (const Case& c : cases) {
        // The role is turned into two permission flags here, so SaleDetailActions works from flags
        // and needs no knowledge of roles.
        const SaleDetailActions actions = SaleDetailActions::of(saleWith(c.status), c.items, c.returns,
            roleGrants(c.role, Permission::processReturn), roleGrants(c.role, Permission::voidSale));
        // Reprinting is expected to be open in all of the cases, voided sales and cashiers
        // included.
        EXPECT_EQ(actions.reprint, (SaleActionState{true, true, {}})) << c.name;
        EXPECT_EQ(actions.returnGoods, c.returnGoods) << c.name;
        EXPECT_EQ(actions.voidSale, c.voidSale) << c.name;
    }
}

TEST(SaleDetailActions, ALineCountsAsOpenOnlyAboveTheTolerance)
{
    // Quantities are doubles, so a tiny remainder has to count as nothing left: 1e-10 is ignored
    // while 1e-8 still counts, which puts the tolerance between the two. Returning 2.5 of 2 leaves
    // a negative rest and also counts as closed.
    const struct {
        double qty;
        double returned;
        bool left;
    } cases[] = {{1, 0, true}, {1, 1, false}, {1, 1 - 1e-10, false}, {1, 1 - 1e-8, true}, {0.5, 0.25, true},
        {2, 2.5, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(hasQuantityLeft(soldLine(u"a"_s, c.qty, c.returned)), c.left) << c.qty << " " << c.returned;
        // A sale with this single line must give the same answer as the line itself, so both
        // functions have to share one tolerance.
        EXPECT_EQ(
            returnPossible(saleWith(u"partially_returned"_s), {soldLine(u"a"_s, c.qty, c.returned)}), c.left);
    }
}

class SaleAddonsTextTest : public SalesHistoryTest { };

TEST_F(SaleAddonsTextTest, NamesWithAPriceOnlyWhenItIsNotZero)
{
    const QList<LineAddon> addons{{std::nullopt, u"Sauces"_s, u"Ketchup"_s, 0},
        {u"x"_s, u"Extras"_s, u"Cheese"_s, 150}, {std::nullopt, u"Extras"_s, u"Refund"_s, -50}};
    // The expected price is built with the same helpers as the text, so this test fixes the layout
    // and not the money format.
    const QString plus150 = ltrIsolate(u"+"_s + formatMoney(150));
    const QString plusMinus50 = ltrIsolate(u"+"_s + formatMoney(-50));
    EXPECT_EQ(saleAddonsText(addons),
        u"Ketchup  \u00B7  Cheese "_s + plus150 + u"  \u00B7  Refund "_s + plusMinus50);
    EXPECT_EQ(saleAddonsText({addons[0]}), u"Ketchup"_s);
    EXPECT_EQ(saleAddonsText({}), QString());
}

TEST(ReturnDialogState, OffersOnlyLinesWithQuantityLeftAndTheirEarlierRefunds)
{
    // Two of the five lines drop out: "done" has nothing left, and "almost" has a rest of 1e-10,
    // which is below the tolerance. The others keep their order but are renumbered, so index 0 is
    // "open".
    const QList<SaleItem> items{soldLine(u"done"_s, 2, 2), soldLine(u"open"_s, 3, 1),
        soldLine(u"almost"_s, 1, 1 - 1e-10), soldLine(u"fresh"_s, 2, 0), soldLine(u"weighed"_s, 1.25, 0.25)};
    // The map holds earlier refunds by line id. The entry for "done" has no line to go to and must
    // do no harm.
    const ReturnDialogState state(
        saleWith(u"partially_returned"_s), items, {{u"open"_s, 300}, {u"done"_s, 1000}});

    ASSERT_EQ(state.lineCount(), 3);
    EXPECT_EQ(state.line(0).item.id, u"open"_s);
    EXPECT_EQ(state.line(1).item.id, u"fresh"_s);
    EXPECT_EQ(state.line(2).item.id, u"weighed"_s);
    EXPECT_EQ(state.line(0).refundedBefore, std::optional<qint64>(300));
    // No earlier refund is an empty optional, which is distinct from a refund of 0.
    EXPECT_EQ(state.line(1).refundedBefore, std::nullopt);
    EXPECT_DOUBLE_EQ(state.remaining(0), 2.0);
    EXPECT_DOUBLE_EQ(state.remaining(2), 1.0);
    for (int i = 0; i < state.lineCount(); ++i) {
        EXPECT_EQ(state.line(i).qty, 0.0);
        EXPECT_TRUE(state.line(i).restock);
    }
    EXPECT_EQ(state.refundMethod(), u"cash"_s);
    EXPECT_FALSE(state.isBusy());
    EXPECT_FALSE(state.canSubmit());
    EXPECT_EQ(state.totalRefund(), 0);

    const ReturnDialogState nothing(saleWith(u"returned"_s), {soldLine(u"done"_s, 2, 2)}, {});
    EXPECT_EQ(nothing.lineCount(), 0);
    EXPECT_FALSE(nothing.canSubmit());
}

TEST(ReturnDialogState, QuantitiesStayWithinWhatIsLeftAndRefundsFollowEveryChange)
{
    // Line "a": 3 sold for 1000, 1 returned earlier for 333; line "b": 2 sold for 500.
    ReturnDialogState state(saleWith(u"partially_returned"_s),
        {soldLine(u"a"_s, 3, 1, 1000), soldLine(u"b"_s, 2, 0, 500)}, {{u"a"_s, 333}});
    struct Step {
        const char* name;
        int line;
        double typed;
        double kept;
        qint64 refund;
        qint64 total;
        bool canSubmit;
    };
    // The steps build on each other, so a total includes what the other line still holds: half of
    // "b" is 0.5 / 2 x 500 = 125, and with 334 from "a" the total is 459. Taking both units left
    // of "a" refunds the remainder, 1000 - 333 = 667. A quantity of 1e-10 is kept as typed, but
    // refunds nothing and does not allow submitting by itself.
    const Step steps[] = {
        {"7 with 2 left", 0, 7, 2, 667, 667, true},
        {"negative", 0, -3, 0, 0, 0, false},
        {"one of the earlier line", 0, 1, 1, 334, 334, true},
        {"a tenth below the tolerance", 1, 1e-10, 1e-10, 0, 334, true},
        {"half a unit", 1, 0.5, 0.5, 125, 459, true},
        {"NaN", 1, std::nan(""), 0, 0, 334, true},
        {"back to none", 0, 0, 0, 0, 0, false},
        {"only a quantity below the tolerance", 1, 1e-10, 1e-10, 0, 0, false},
    };
    for (const Step& s : steps) {
        state.setQty(s.line, s.typed);
        EXPECT_DOUBLE_EQ(state.line(s.line).qty, s.kept) << s.name;
        EXPECT_EQ(state.refund(s.line), s.refund) << s.name;
        EXPECT_EQ(state.totalRefund(), s.total) << s.name;
        EXPECT_EQ(state.canSubmit(), s.canSubmit) << s.name;
    }

    // Stepping obeys the same bounds as typing. The line holds 1e-10 from the last step, so one
    // down stops at 0, and three up stop at the 2 units sold.
    state.stepQty(1, -1);
    EXPECT_EQ(state.line(1).qty, 0.0);
    state.stepQty(1, +1);
    state.stepQty(1, +1);
    state.stepQty(1, +1);
    EXPECT_EQ(state.line(1).qty, 2.0);
    // Being busy blocks submitting without touching the quantities, so the dialog can be submitted
    // again as soon as the flag is cleared.
    state.setBusy(true);
    EXPECT_FALSE(state.canSubmit());
    state.setBusy(false);
    EXPECT_TRUE(state.canSubmit());
}

TEST(ReturnDialogState, RestockCanChangeOnlyWhileTheLineTakesSomethingBack)
{
    ReturnDialogState state(saleWith(u"completed"_s), {soldLine(u"a"_s, 2, 0)}, {});
    EXPECT_FALSE(state.canChangeRestock(0));
    // The return value tells whether the change was accepted; a refused one leaves the stored
    // choice as it was.
    EXPECT_FALSE(state.setRestock(0, false));
    EXPECT_TRUE(state.line(0).restock);
    state.setQty(0, 1);
    EXPECT_TRUE(state.setRestock(0, false));
    EXPECT_FALSE(state.line(0).restock);
    state.setQty(0, 0);
    // Locked again, with the choice made while it was open.
    EXPECT_FALSE(state.setRestock(0, true));
    EXPECT_FALSE(state.line(0).restock);
}

TEST(ReturnDialogState, CreditNeedsACustomerOnTheSale)
{
    ReturnDialogState walkIn(saleWith(u"completed"_s), {soldLine(u"a"_s, 1, 0)}, {});
    EXPECT_FALSE(walkIn.creditAvailable());
    // A refused method must leave the previous one in place, otherwise the dialog could submit a
    // credit refund that has no account to go to.
    EXPECT_FALSE(walkIn.setRefundMethod(u"credit"_s));
    EXPECT_EQ(walkIn.refundMethod(), u"cash"_s);

    ReturnDialogState known(saleWith(u"completed"_s, u"cust-1"_s), {soldLine(u"a"_s, 1, 0)}, {});
    EXPECT_TRUE(known.creditAvailable());
    EXPECT_TRUE(known.setRefundMethod(u"credit"_s));
    EXPECT_EQ(known.refundMethod(), u"credit"_s);
    // Having a customer does not open other methods: "card" is refused and "credit" stays
    // selected.
    EXPECT_FALSE(known.setRefundMethod(u"card"_s));
    EXPECT_EQ(known.refundMethod(), u"credit"_s);
}

TEST(ReturnQtyText, WholeNumbersBareOthersWithThreeDecimalsAndOnlyNumbersParse)
{
    // The number of decimals depends on the exact value, not on the rounded text: 2.0004 is not
    // whole, so it appears as "2.000" while 2 appears as "2".
    const std::pair<double, QString> shown[] = {{0, u"0"_s}, {2, u"2"_s}, {1.5, u"1.500"_s},
        {0.125, u"0.125"_s}, {2.0004, u"2.000"_s}, {10, u"10"_s}};
    for (const auto& [qty, text] : shown) {
        EXPECT_EQ(returnQtyText(qty), text) << qty;
    }
    // A missing digit on one side of the point is accepted, so half-typed input such as "2." still
    // reads as 2. A lone point holds no digit and gives no value, which the caller can tell apart
    // from zero.
    const std::pair<QString, std::optional<double>> parsed[]
        = {{u"7"_s, 7.0}, {u"1.5"_s, 1.5}, {u".5"_s, 0.5}, {u"2."_s, 2.0}, {u""_s, std::nullopt},
            {u"."_s, std::nullopt}, {u"1.2.3"_s, std::nullopt}, {u"abc"_s, std::nullopt}};
    for (const auto& [text, value] : parsed) {
        EXPECT_EQ(parseReturnQty(text), value) << text.toStdString();
    }
}

} // namespace
} // namespace zavod::test
