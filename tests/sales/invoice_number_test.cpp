/*
 * Checks the numbers given to sales: prefix, local day and a counter that starts at 0001 each day.
 * Numbers are obtained either by storing a real sale at a given time or by asking for the next one
 * alone, and rows inserted directly stand for earlier sales. The tests cover midnight, the stored
 * prefix, foreign numbers, long counters and a number that is already taken.
 */
#include "core/clock.h"
#include "sales/sales_fixture.h"

#include <gtest/gtest.h>

#include <exception>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The suite runs under UTC and under America/New_York: times are given in local time so that
// the expected day is the same in both.
QDateTime local(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), Qt::LocalTime);
}

class InvoiceNumberTest : public test::SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        cola = addProduct(u"Cola"_s, 1000);
    }

    QString sellAt(const QDateTime& time)
    {
        return createAt(paidInCash({line(cola, 1, 100)}), time).sale.invoiceNo;
    }

    // Asks for the number without storing a sale, so repeated calls give the same counter until a
    // row is added.
    QString nextAt(const QDateTime& time)
    {
        const QString now = dateParam(time);
        return test::await(
            repo.db().transaction([now](Connection& tx) { return SaleRepository::nextInvoiceNo(tx, now); }));
    }

    Product cola;
};

TEST_F(InvoiceNumberTest, SalesOfOneDayCountUpFromOne)
{
    test::ScopedFakeClock clock(local(14, 10, 0));
    const Sale first = create(paidInCash({line(cola, 1, 100)}));
    clock->advanceMs(60'000);
    const Sale second = create(paidInCash({line(cola, 1, 100)}));
    clock->advanceMs(60'000);
    const Sale third = create(paidInCash({line(cola, 1, 100)}));

    EXPECT_EQ(first.invoiceNo, u"INV-20260314-0001"_s);
    EXPECT_EQ(second.invoiceNo, u"INV-20260314-0002"_s);
    EXPECT_EQ(third.invoiceNo, u"INV-20260314-0003"_s);
    // The number uses the local day, but the stored time is UTC.
    EXPECT_EQ(first.createdAt, local(14, 10, 0).toUTC());
}

TEST_F(InvoiceNumberTest, TheLocalDayDecidesAroundMidnight)
{
    // Under New York the first sale's stored UTC time already carries the 14th.
    EXPECT_EQ(sellAt(local(13, 23, 59, 30)), u"INV-20260313-0001"_s);
    EXPECT_EQ(sellAt(local(13, 23, 59, 59)), u"INV-20260313-0002"_s);
    // One second after the sale before it, the new day starts its own count at 0001.
    EXPECT_EQ(sellAt(local(14, 0, 0, 0)), u"INV-20260314-0001"_s);
    EXPECT_EQ(sellAt(local(14, 0, 0, 30)), u"INV-20260314-0002"_s);
    // Daylight saving began on 8 March in New York: the local day still holds after 01:59 → 03:00.
    EXPECT_EQ(sellAt(QDateTime(QDate(2026, 3, 8), QTime(3, 0), Qt::LocalTime)), u"INV-20260308-0001"_s);
}

TEST_F(InvoiceNumberTest, PrefixIsUsedAsStored)
{
    struct Case {
        std::optional<QString> prefix;
        QString expected;
    };
    // A missing setting falls back to INV, but an empty one is kept and leaves the number starting
    // with a dash. Spaces are not trimmed. Nothing is stored between the cases, so each ends in
    // 0001.
    const Case cases[] = {
        {u"INV"_s, u"INV-20260314-0001"_s},
        {std::nullopt, u"INV-20260314-0001"_s},
        {u""_s, u"-20260314-0001"_s},
        {u" Shop 2 "_s, u" Shop 2 -20260314-0001"_s},
    };
    for (const Case& c : cases) {
        setSetting(u"invoice_prefix"_s, c.prefix);
        EXPECT_EQ(nextAt(local(14, 12, 0)), c.expected) << c.prefix.value_or(u"(none)"_s).toStdString();
    }
}

TEST_F(InvoiceNumberTest, OnlyNumbersOfThatPrefixAndDayCount)
{
    // Only the last two rows count, which makes the next number 3. The others have a neighbouring
    // day, or a prefix that is longer or shorter than INV by a letter.
    insertRawSales({u"INV-20260313-0007"_s, u"INV-20260315-0001"_s, u"INVX-20260314-0001"_s,
        u"IN-20260314-0001"_s, u"INV-20260314-0001"_s, u"INV-20260314-0002"_s});
    EXPECT_EQ(nextAt(local(14, 12, 0)), u"INV-20260314-0003"_s);
}

TEST_F(InvoiceNumberTest, CounterWidensPastTheFourDigits)
{
    QStringList earlier;
    for (int n = 1; n <= 9; ++n) {
        earlier << u"INV-20260314-"_s + QString::number(n).rightJustified(4, u'0');
    }
    insertRawSales(earlier);
    EXPECT_EQ(nextAt(local(14, 12, 0)), u"INV-20260314-0010"_s);

    earlier.clear();
    // Fills the day up to 9999. Four digits are a minimum width, not a limit, so the next number
    // is 10000 and does not start again.
    for (int n = 10; n <= 9999; ++n) {
        earlier << u"INV-20260314-"_s + QString::number(n).rightJustified(4, u'0');
    }
    insertRawSales(earlier);
    EXPECT_EQ(sellAt(local(14, 12, 0)), u"INV-20260314-10000"_s);
}

TEST_F(InvoiceNumberTest, TakenNumberFailsTheWholeSale)
{
    // One sale of the day is counted, so the next number is 0002, which already exists.
    insertRawSales({u"INV-20260314-0002"_s});
    // Taken after the raw row is in, so any difference later comes from the failed sale alone.
    const test::WrittenState before = writtenState();

    try {
        sellAt(local(14, 12, 0));
        ADD_FAILURE() << "the taken number was written";
    } catch (const std::exception& e) {
        EXPECT_TRUE(isUniqueConstraintFailure(e)) << e.what();
    }

    // The failure must leave nothing behind: no sale, payment or stock change, and cola still at
    // the 1000 it was set up with.
    EXPECT_EQ(writtenState(), before);
    EXPECT_DOUBLE_EQ(stockOf(cola.id), 1000);
}

} // namespace
} // namespace zavod
