/*
 * Checks how returns are booked: which ones are refused, what a stored one writes and announces,
 * where refunds stop and how return numbers are given out. The tests start from one cash sale to a
 * customer, made in SetUp, and return parts of it through the repository. A refusal is judged by
 * its kind and message, and by a snapshot and the change events around the attempt, which must
 * show no trace of it. ReturnNumberTest builds on the same fixture and adds returns with numbers
 * of its own choosing.
 */
#include "core/clock.h"
#include "core/errors.h"
#include "returns_fixture.h"
#include "shifts/shift_repository.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The suite runs under UTC and under America/New_York: times are given in local time so that
// the expected day is the same in both.
QDateTime local(int day, int hour, int minute = 0)
{
    // The month is fixed, so the tests name just a day of March 2026.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// The kind and message of the refusal `run` throws.
struct Refusal {
    QString kind;
    QString message;
    // Together with the stream operator below this lets EXPECT_EQ compare refusals and print both
    // sides.
    bool operator==(const Refusal&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Refusal& r)
{
    return out << r.kind.toStdString() << ": " << r.message.toStdString();
}
// Turns the exception thrown by `run` into a value that a table of cases can hold. If `run`
// returns normally the kind is "none" with an empty message. An exception of another type is not
// caught here and fails the test, so it cannot pass for a refusal.
Refusal refusalOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ValidationException& e) {
        return {u"validation"_s, QString::fromUtf8(e.what())};
    } catch (const NotFoundException& e) {
        return {u"not found"_s, QString::fromUtf8(e.what())};
    } catch (const ConflictException& e) {
        return {u"conflict"_s, QString::fromUtf8(e.what())};
    }
    return {u"none"_s, {}};
}

// Starts each test with a sale of 2 Tea and 3 Cola to Huda, 1000 + 3000 = 4000 in cash. Stock is
// then 8 Tea and 7 Cola, and her credit balance is 0.
class ReturnRepositoryTest : public test::ReturnsTest {
protected:
    void SetUp() override
    {
        ReturnsTest::SetUp();
        tea = addProduct(u"Tea"_s, 10, 500);
        cola = addProduct(u"Cola"_s, 10, 1000);
        huda = addCustomer(u"Huda"_s);
        // Sold to a customer because a credit refund needs an account to go to.
        sale = create(paidInCash({line(tea, 2, 500), line(cola, 3, 1000)}, huda.id));
        const QList<SaleItem> lines = linesOf(sale);
        // Relies on the lines coming back in the order in which they were sold. These copies are
        // not refreshed, so after a return their returned quantity is out of date.
        teaLine = lines[0];
        colaLine = lines[1];
    }

    // The movements booked under one return's id, in the order of writing; empty if nothing was
    // restocked.
    ValueRows movementsOf(const QString& referenceId)
    {
        return rows(u"SELECT product_id, type, qty, reference_type FROM stock_movements"
                    " WHERE reference_id = ? ORDER BY rowid"_s,
            {referenceId});
    }
    // Reads the stored status, as the Sale held by a test does not follow later returns.
    QString statusOf(const Sale& s)
    {
        return scalar(u"SELECT status FROM sales WHERE id = ?"_s, {s.id}).toString();
    }

    Product tea;
    Product cola;
    Customer huda;
    Sale sale;
    SaleItem teaLine;
    SaleItem colaLine;
};

TEST_F(ReturnRepositoryTest, RefusedReturnsLeaveEverythingAsItWas)
{
    // Without a customer, for the case of a credit refund that has no account to go to.
    const Sale walkIn = create(paidInCash({line(tea, 1, 500)}));
    const SaleItem walkInLine = linesOf(walkIn).first();
    const Sale voided = create(paidInCash({line(tea, 1, 500)}));
    test::await(repo.voidSale(voided.id, u"typo"_s));
    const SaleItem voidedLine = linesOf(voided).first();
    const QString unknownSale = newId();
    const QString unknownLine = newId();

    struct Case {
        const char* name;
        std::function<void()> run;
        Refusal refusal;
    };
    // Packs a return into a call that runs later, inside refusalOf. The sale and items are
    // captured by copy, since the arguments are often temporaries that are gone by then.
    const auto attempt
        = [this](const Sale& s, const QList<SaleReturnItem>& items, const QString& method = u"cash"_s) {
              return [this, s, items, method] { returnGoods(s, items, method); };
          };
    // A real sale under an id that is not stored, so the id is the one thing wrong with it.
    Sale missing = sale;
    missing.id = unknownSale;
    SaleReturnItem strayItem = returnOf(teaLine, 1, 500);
    strayItem.saleItemId = unknownLine;
    SaleReturn noCustomer = returnFor(walkIn, {returnOf(walkInLine, 1, 500)}, u"credit"_s);

    // Tea has 2 units and 1000 to give back, and most amounts miss a limit narrowly: 1001 is one
    // too many, and two items of 600 fit singly but not together. NaN is refused as not positive
    // because comparisons with it are false, while infinity is positive and is stopped by the
    // range. In the case of a later item the Cola before it is valid, so nothing of that first
    // item may remain.
    const Case cases[] = {
        {"no items", attempt(sale, {}), {u"validation"_s, u"A return must contain at least one item"_s}},
        {"unknown sale", attempt(missing, {returnOf(teaLine, 1, 500)}),
            {u"not found"_s, u"Sale "_s + unknownSale + u" not found"_s}},
        {"cancelled sale", attempt(voided, {returnOf(voidedLine, 1, 500)}),
            {u"conflict"_s, u"Cannot return a cancelled sale"_s}},
        {"zero quantity", attempt(sale, {returnOf(teaLine, 0, 0)}),
            {u"validation"_s, u"Return qty must be positive"_s}},
        {"negative quantity", attempt(sale, {returnOf(teaLine, -1, 0)}),
            {u"validation"_s, u"Return qty must be positive"_s}},
        {"infinite quantity", attempt(sale, {returnOf(teaLine, std::numeric_limits<double>::infinity(), 0)}),
            {u"validation"_s, u"Return qty must be a number between -1,000,000,000 and 1,000,000,000"_s}},
        {"quantity not a number",
            attempt(sale, {returnOf(teaLine, std::numeric_limits<double>::quiet_NaN(), 0)}),
            {u"validation"_s, u"Return qty must be positive"_s}},
        {"unknown line", attempt(sale, {strayItem}),
            {u"not found"_s, u"Sale item "_s + unknownLine + u" not found"_s}},
        {"line of another sale", attempt(sale, {returnOf(walkInLine, 1, 500)}),
            {u"validation"_s, u"Return item does not belong to the referenced sale"_s}},
        {"a thousandth over the rest", attempt(sale, {returnOf(teaLine, 2.001, 1000)}),
            {u"validation"_s, u"Return qty 2.001 exceeds remaining 2.0 for \"Tea\""_s}},
        {"a later item over the rest",
            attempt(sale, {returnOf(colaLine, 1, 1000), returnOf(teaLine, 3, 1000)}),
            {u"validation"_s, u"Return qty 3.0 exceeds remaining 2.0 for \"Tea\""_s}},
        {"credit without a customer",
            [this, noCustomer, walkInLine] {
                test::await(returnRepo.createReturn({returnOf(walkInLine, 1, 500)}, noCustomer));
            },
            {u"validation"_s, u"Credit refund requires a customer"_s}},
        {"refund above the line", attempt(sale, {returnOf(teaLine, 1, 1001)}),
            {u"validation"_s, u"Refund exceeds the amount left to refund for \"Tea\""_s}},
        {"negative refund", attempt(sale, {returnOf(teaLine, 1, -1)}),
            {u"validation"_s, u"Refund exceeds the amount left to refund for \"Tea\""_s}},
        {"a header total beyond its lines",
            [this] {
                SaleReturn forged = returnFor(sale, {returnOf(teaLine, 1, 500)}, u"credit"_s);
                // The header claims far more than the 500 of its line. If it were booked as given,
                // Huda would be credited with 1,000,000.
                forged.subtotal = 1'000'000;
                forged.total = 1'000'000;
                test::await(returnRepo.createReturn({returnOf(teaLine, 1, 500)}, forged));
            },
            {u"validation"_s, u"Return total (1000000) must equal the sum of its lines' refunds (500)"_s}},
        {"a reason longer than a note",
            [this] {
                SaleReturn longWinded = returnFor(sale, {returnOf(teaLine, 1, 500)});
                // 1,048,576 characters, far beyond the limit of 4000.
                longWinded.reason = QString(1 << 20, u'r');
                test::await(returnRepo.createReturn({returnOf(teaLine, 1, 500)}, longWinded));
            },
            {u"validation"_s, u"Must be at most 4000 characters"_s}},
        {"a header total below its lines",
            [this] {
                SaleReturn forged = returnFor(sale, {returnOf(teaLine, 1, 500)});
                // Too low is refused like too high: the header must equal its lines, not just stay
                // within them.
                forged.total = 0;
                test::await(returnRepo.createReturn({returnOf(teaLine, 1, 500)}, forged));
            },
            {u"validation"_s, u"Return total (0) must equal the sum of its lines' refunds (500)"_s}},
        {"two items over the line together",
            attempt(sale, {returnOf(teaLine, 1, 600), returnOf(teaLine, 1, 600)}),
            {u"validation"_s, u"Refund exceeds the amount left to refund for \"Tea\""_s}},
    };
    for (const Case& c : cases) {
        const test::ReturnState before = returnState();
        // Drops the events of the setup and of earlier cases, so any event found below was
        // announced by this refused attempt.
        events.clear();
        EXPECT_EQ(refusalOf(c.run), c.refusal) << c.name;
        EXPECT_EQ(returnState(), before) << c.name;
        EXPECT_TRUE(changeEvents().isEmpty()) << c.name;
    }
}

TEST_F(ReturnRepositoryTest, ASaleOrReturnIntoAShiftThatIsNotOpenIsRefusedWithNothingWritten)
{
    // Two tills of one cashier: the other one has closed the shift this till still names.
    const auto openShift = [this] {
        // Opens a shift for the fixture's cashier and hands back its id. It is called again at the
        // end for the shift that accepts both.
        return test::await(repo.db().transaction([this](Connection& tx) {
            return ShiftRepository::openShift(tx, 0, cashierId, Actor{}, nowIso()).id;
        }));
    };
    const QString closed = openShift();
    test::await(repo.db().transaction([closed](Connection& tx) {
        ShiftRepository::closeShift(tx, closed, 0, std::nullopt, Actor{}, nowIso());
    }));
    const QString unknown = newId();
    // Returns a call that builds a fresh sale on each run, so the same code serves the closed, the
    // unknown and the open shift.
    const auto sellInto = [this](const QString& shiftId) {
        return [this, shiftId] {
            test::SaleDraft d = paidInCash({line(tea, 1, 500)});
            d.sale.shiftId = shiftId;
            create(d);
        };
    };
    // The same for a return of one Tea from the sale of SetUp, differing between runs in the shift
    // alone.
    const auto returnInto = [this](const QString& shiftId) {
        return [this, shiftId] {
            SaleReturn ret = returnFor(sale, {returnOf(teaLine, 1, 500)});
            ret.shiftId = shiftId;
            test::await(returnRepo.createReturn({returnOf(teaLine, 1, 500)}, ret));
        };
    };
    const struct {
        const char* name;
        std::function<void()> run;
        Refusal refusal;
    } cases[] = {
        {"sale, closed shift", sellInto(closed), {u"conflict"_s, u"Shift is already closed"_s}},
        {"sale, unknown shift", sellInto(unknown), {u"not found"_s, u"Shift "_s + unknown + u" not found"_s}},
        {"return, closed shift", returnInto(closed), {u"conflict"_s, u"Shift is already closed"_s}},
        {"return, unknown shift", returnInto(unknown),
            {u"not found"_s, u"Shift "_s + unknown + u" not found"_s}},
    };
    for (const auto& c : cases) {
        const test::ReturnState before = returnState();
        events.clear();
        EXPECT_EQ(refusalOf(c.run), c.refusal) << c.name;
        EXPECT_EQ(returnState(), before) << c.name;
        EXPECT_TRUE(changeEvents().isEmpty()) << c.name;
    }

    // The shift that is open takes both.
    const QString open = openShift();
    // Same sale and same return as in the refused cases, now accepted. This shows that the shift
    // was the reason for the refusals.
    EXPECT_EQ(refusalOf(sellInto(open)), (Refusal{u"none"_s, {}}));
    EXPECT_EQ(refusalOf(returnInto(open)), (Refusal{u"none"_s, {}}));
    // Exactly one of each carries the shift's id, so it was stored and not merely checked.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM sales WHERE shift_id = ?"_s, {open}).toInt(), 1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM returns WHERE shift_id = ?"_s, {open}).toInt(), 1);
}

TEST_F(ReturnRepositoryTest, AHairOverTheRestPassesAndEndsTheLine)
{
    // Fractional quantities can add up to a hair more than was sold, so 1e-10 over the rest is let
    // through, while the 0.001 over in the refused cases is not.
    returnGoods(sale, {returnOf(teaLine, 2 + 1e-10, 1000)});
    EXPECT_NEAR(
        scalar(u"SELECT returned_qty FROM sale_items WHERE id = ?"_s, {teaLine.id}).toDouble(), 2, 1e-9);
    // Tea is finished but the 3 Cola are still out, so the sale is returned in part.
    EXPECT_EQ(statusOf(sale), u"partially_returned"_s);
}

TEST_F(ReturnRepositoryTest, CreditReturnThenCashReturnOfTheRest)
{
    // Must stand before the first return, as both the return number and the creation time are
    // taken from the clock.
    test::ScopedFakeClock clock(local(14, 10));
    const QString day = u"20260314"_s;
    // Drops what the sale in SetUp announced, so that the list compared below holds the return's
    // events alone.
    events.clear();

    const SaleReturn first = returnGoods(sale, {returnOf(teaLine, 2, 1000)}, u"credit"_s);

    EXPECT_EQ(first.returnNo, u"RET-"_s + day + u"-0001"_s);
    EXPECT_EQ(first.total, 1000);
    // The time is stored in UTC, although the day in the return number is the local one.
    EXPECT_EQ(first.createdAt, local(14, 10).toUTC());
    EXPECT_EQ(statusOf(sale), u"partially_returned"_s);
    EXPECT_DOUBLE_EQ(
        scalar(u"SELECT returned_qty FROM sale_items WHERE id = ?"_s, {teaLine.id}).toDouble(), 2);
    // 10 less the 2 sold, plus the 2 put back.
    EXPECT_DOUBLE_EQ(stockOf(tea.id), 10);
    const ValueRows teaMoves = movementsOf(first.id);
    ASSERT_EQ(teaMoves.size(), 1);
    EXPECT_EQ(teaMoves[0].value(u"type"_s).toString(), u"return"_s);
    EXPECT_DOUBLE_EQ(teaMoves[0].value(u"qty"_s).toDouble(), 2);
    EXPECT_EQ(teaMoves[0].value(u"reference_type"_s).toString(), u"return"_s);
    const ValueRows entries = rows(u"SELECT type, amount, notes, reference_type, reference_id, balance_after"
                                   " FROM customer_transactions WHERE customer_id = ?"_s,
        {huda.id});
    // The sale was paid in cash and left no entry, so the refund's entry is the first on the
    // account.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value(u"type"_s).toString(), u"return_credit"_s);
    // A credit refund lowers what the customer owes: 0 - 1000 = -1000, which leaves the shop owing
    // her.
    EXPECT_EQ(entries[0].value(u"amount"_s).toLongLong(), -1000);
    EXPECT_EQ(entries[0].value(u"balance_after"_s).toLongLong(), -1000);
    EXPECT_EQ(entries[0].value(u"notes"_s).toString(),
        u"Return RET-"_s + day + u"-0001 for sale "_s + sale.invoiceNo);
    EXPECT_EQ(entries[0].value(u"reference_id"_s).toString(), first.id);
    const QList<AuditLogEntry> audit = auditRows(u"sale.return"_s);
    ASSERT_EQ(audit.size(), 1);
    // The audit entry names the sale by its id, unlike the note on the account, which uses the
    // invoice number.
    EXPECT_EQ(audit[0].details, u"Return RET-"_s + day + u"-0001 for sale "_s + sale.id + u", refund 1000"_s);
    EXPECT_EQ(audit[0].entity, u"return"_s);
    EXPECT_EQ(audit[0].entityId, first.id);
    const QString action = u"sale.return"_s;
    // Lists compare in order, so the sequence of the events is checked too. Stock appears because
    // the goods were restocked and customers because the refund went to credit.
    EXPECT_EQ(changeEvents(),
        (QList<DataChangeEvent>{{DataDomain::returns, action, first.id}, {DataDomain::sales, action, sale.id},
            {DataDomain::stock, action, first.id}, {DataDomain::customers, action, huda.id}}));

    events.clear();
    // One minute later on the same day, so the counter goes on to 0002.
    clock->advanceMs(60'000);
    // The rest of the sale, refunded in cash and not restocked: the opposite of the first return
    // on both counts.
    const SaleReturn second = returnGoods(sale, {returnOf(colaLine, 3, 3000, false)});

    EXPECT_EQ(second.returnNo, u"RET-"_s + day + u"-0002"_s);
    EXPECT_EQ(statusOf(sale), u"returned"_s);
    // Stays at the 7 left after the sale, as goods that are not restocked add no stock and no
    // movement.
    EXPECT_DOUBLE_EQ(stockOf(cola.id), 7);
    EXPECT_TRUE(movementsOf(second.id).isEmpty());
    const ValueRows item = rows(u"SELECT restock, product_id, unit_price, line_total FROM return_items"
                                " WHERE return_id = ?"_s,
        {second.id});
    ASSERT_EQ(item.size(), 1);
    EXPECT_EQ(item[0].value(u"restock"_s).toInt(), 0);
    EXPECT_EQ(item[0].value(u"product_id"_s).toString(), cola.id);
    EXPECT_EQ(item[0].value(u"line_total"_s).toLongLong(), 3000);
    // Still the one entry of the first return; a cash refund does not touch the account.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM customer_transactions"_s).toInt(), 1);
    // No stock and no customers event this time, since neither was changed.
    EXPECT_EQ(changeEvents(),
        (QList<DataChangeEvent>{
            {DataDomain::returns, action, second.id}, {DataDomain::sales, action, sale.id}}));
    EXPECT_EQ(test::await(returnRepo.listReturns(10, 1, sale.id)).total, 2);
}

TEST_F(ReturnRepositoryTest, TaxOnAReturnIsFoldedIntoItsSubtotal)
{
    SaleReturn ret = returnFor(sale, {returnOf(teaLine, 1, 500)});
    // 450 + 50 still makes the total of 500 that the line gives, so the return is accepted. It is
    // stored with the tax inside the subtotal, which keeps subtotal and total equal.
    ret.subtotal = 450;
    ret.taxAmount = 50;
    const SaleReturn stored = test::await(returnRepo.createReturn({returnOf(teaLine, 1, 500)}, ret));
    EXPECT_EQ(stored.subtotal, 500);
    EXPECT_EQ(stored.taxAmount, 0);
    EXPECT_EQ(stored.total, 500);
}

TEST_F(ReturnRepositoryTest, RefundsOfALineStopAtItsTotal)
{
    // 333 + 334 = 667 leaves 2333 of the line's 3000. The third unit is still free to return, so
    // 2334 is refused for its amount alone, by a single unit.
    returnGoods(sale, {returnOf(colaLine, 1, 333)});
    returnGoods(sale, {returnOf(colaLine, 1, 334)});
    const QString message
        = test::messageOf<ValidationException>([&] { returnGoods(sale, {returnOf(colaLine, 1, 2334)}); });
    EXPECT_EQ(message, u"Refund exceeds the amount left to refund for \"Cola\""_s);

    // Exactly the rest is accepted, though it is far more than one unit's price: the limit is what
    // the line has left, not a share for each unit.
    returnGoods(sale, {returnOf(colaLine, 1, 2333)});
    EXPECT_EQ(scalar(u"SELECT SUM(line_total) FROM return_items WHERE sale_item_id = ?"_s, {colaLine.id})
                  .toLongLong(),
        3000);
}

// A sale stored before its lines had to add up to its total may claim more in its lines.
TEST_F(ReturnRepositoryTest, ReturnsOfASaleStopAtWhatTheSaleTookWhateverItsLinesSay)
{
    const Sale overstated = create(paidInCash({line(tea, 2, 500)}));
    // Changes the stored total directly, as a sale made through the repository would have to match
    // its lines. The line still says 1000, the sale now 700.
    rows(u"UPDATE sales SET total = 700 WHERE id = ?"_s, {overstated.id});
    const SaleItem teaRow = linesOf(overstated).first();
    returnGoods(overstated, {returnOf(teaRow, 1, 500)});

    const test::ReturnState before = returnState();
    // The line alone would allow another 500, but the sale has 700 - 500 = 200 left, and the lower
    // limit decides.
    EXPECT_EQ(
        test::messageOf<ValidationException>([&] { returnGoods(overstated, {returnOf(teaRow, 1, 500)}); }),
        u"Refund (500) exceeds what the sale has left to refund (200)"_s);
    EXPECT_EQ(returnState(), before);
    // The 200 that are left can still be refunded, which brings the returns to exactly what the
    // sale took.
    returnGoods(overstated, {returnOf(teaRow, 1, 200)});
    EXPECT_EQ(
        scalar(u"SELECT SUM(total) FROM returns WHERE sale_id = ?"_s, {overstated.id}).toLongLong(), 700);
}

// Adds a way to ask for the next return number at a chosen time and a way to store returns under
// given numbers.
class ReturnNumberTest : public ReturnRepositoryTest {
protected:
    // Asks for the number without storing a return, so asking does not use it up.
    QString nextAt(const QDateTime& time)
    {
        const QString now = dateParam(time);
        return test::await(
            repo.db().transaction([now](Connection& tx) { return ReturnRepository::nextReturnNo(tx, now); }));
    }
    // Writes bare rows past the repository, which would choose the numbers itself. They have no
    // items and amounts of 0, and share one transaction, which matters for the thousands of rows
    // below.
    void insertRawReturns(const QStringList& numbers)
    {
        const QString saleId = sale.id;
        const QString user = cashierId;
        test::await(repo.db().transaction([numbers, saleId, user](Connection& tx) {
            const QString now = nowIso();
            for (const QString& number : numbers) {
                tx.insert(u"returns"_s,
                    {{u"id"_s, newId()}, {u"return_no"_s, number}, {u"sale_id"_s, saleId},
                        {u"user_id"_s, user}, {u"refund_method"_s, u"cash"_s}, {u"subtotal"_s, 0},
                        {u"total"_s, 0}, {u"created_at"_s, now}});
            }
        }));
    }
};

TEST_F(ReturnNumberTest, ReturnsOfOneLocalDayCountUpFromOne)
{
    QStringList numbers;
    {
        // From 23:58 the three returns come 20 seconds apart, so the last is still on the 14th. In
        // New York it is already the 15th in UTC by then, which would show if the day were taken
        // from the stored time. The block ends the fake clock before the next day is asked for.
        test::ScopedFakeClock clock(local(14, 23, 58));
        for (int i = 0; i < 3; ++i) {
            numbers << returnGoods(sale, {returnOf(colaLine, 1, 1000)}).returnNo;
            clock->advanceMs(20'000);
        }
    }
    EXPECT_EQ(numbers, (QStringList{u"RET-20260314-0001"_s, u"RET-20260314-0002"_s, u"RET-20260314-0003"_s}));
    // Midnight local time already belongs to the new day, and its count starts again at one.
    EXPECT_EQ(nextAt(local(15, 0, 0)), u"RET-20260315-0001"_s);
}

TEST_F(ReturnNumberTest, CounterWidensPastTheFourDigitsAndCountsOnlyItsDay)
{
    // Numbers that must not count for the 14th: the day before, the day after, and one with a
    // different prefix but the same date.
    insertRawReturns({u"RET-20260313-0004"_s, u"RET-20260315-0001"_s, u"RETX-20260314-0001"_s});
    QStringList earlier;
    for (int n = 1; n <= 9999; ++n) {
        // Padded with zeros to four digits, as the repository writes them: 7 becomes 0007.
        earlier << u"RET-20260314-"_s + QString::number(n).rightJustified(4, u'0');
    }
    insertRawReturns(earlier);
    // After 9999 the number grows to five digits instead of being cut or starting over.
    EXPECT_EQ(nextAt(local(14, 12)), u"RET-20260314-10000"_s);
    // A day without returns starts at one, however many the days before it had.
    EXPECT_EQ(nextAt(local(16, 12)), u"RET-20260316-0001"_s);
}

} // namespace
} // namespace zavod
