#include "core/clock.h"
#include "purchases/purchases_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The suite runs under UTC and under America/New_York: times are given in local time so that
// the expected day is the same in both.
QDateTime local(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), Qt::LocalTime);
}

class PurchaseNumberTest : public test::PurchasesTest {
protected:
    void SetUp() override
    {
        PurchasesTest::SetUp();
        rice = addProduct(u"Rice"_s, 0);
    }

    QString recordAt(const QDateTime& time)
    {
        return createAt({line(rice.id, 1, 100)}, purchaseOf({line(rice.id, 1, 100)}, std::nullopt, 100), time)
            .purchase.purchaseNo;
    }

    QString nextAt(const QDateTime& time)
    {
        const QString now = dateParam(time);
        return test::await(purchases.db().transaction(
            [now](Connection& tx) { return PurchaseRepository::nextPurchaseNo(tx, now); }));
    }

    Product rice;
};

TEST_F(PurchaseNumberTest, PurchasesOfOneDayCountUpAndCancelledOnesStillCount)
{
    test::ScopedFakeClock clock(local(14, 10, 0));
    const Purchase first = create({line(rice.id, 1, 100)}, purchaseOf({line(rice.id, 1, 100)}, std::nullopt));
    clock->advanceMs(60'000);
    const Purchase second
        = create({line(rice.id, 1, 100)}, purchaseOf({line(rice.id, 1, 100)}, std::nullopt));
    test::await(purchases.cancel(second.id));
    clock->advanceMs(60'000);
    const Purchase third = create({line(rice.id, 1, 100)}, purchaseOf({line(rice.id, 1, 100)}, std::nullopt));

    EXPECT_EQ(first.purchaseNo, u"PUR-20260314-0001"_s);
    EXPECT_EQ(second.purchaseNo, u"PUR-20260314-0002"_s);
    EXPECT_EQ(third.purchaseNo, u"PUR-20260314-0003"_s);
    EXPECT_EQ(first.createdAt, local(14, 10, 0).toUTC());
}

TEST_F(PurchaseNumberTest, TheLocalDayDecidesAroundMidnight)
{
    // Under New York the stored UTC times of the late ones already carry the next day.
    EXPECT_EQ(recordAt(local(13, 23, 30)), u"PUR-20260313-0001"_s);
    EXPECT_EQ(recordAt(local(13, 23, 59, 59)), u"PUR-20260313-0002"_s);
    EXPECT_EQ(recordAt(local(14, 0, 30)), u"PUR-20260314-0001"_s);
    EXPECT_EQ(recordAt(local(14, 21, 30)), u"PUR-20260314-0002"_s);
    EXPECT_EQ(recordAt(local(15, 0, 0)), u"PUR-20260315-0001"_s);
}

TEST_F(PurchaseNumberTest, OnlyNumbersOfThatDayCount)
{
    insertRawPurchases({u"PUR-20260313-0007"_s, u"PUR-20260315-0001"_s, u"PURX-20260314-0001"_s,
        u"PUR-202603140-0001"_s, u"PUR-20260314-0001"_s, u"PUR-20260314-0002"_s,
        // Numbers are only ever written in capitals, so a lower-case one is not the program's.
        u"pur-20260314-0003"_s});
    EXPECT_EQ(nextAt(local(14, 12, 0)), u"PUR-20260314-0003"_s);
}

TEST_F(PurchaseNumberTest, CounterWidensPastFourDigits)
{
    QStringList earlier;
    for (int n = 1; n <= 9999; ++n) {
        earlier << u"PUR-20260314-"_s + QString::number(n).rightJustified(4, u'0');
    }
    insertRawPurchases(earlier);
    EXPECT_EQ(recordAt(local(14, 12, 0)), u"PUR-20260314-10000"_s);
    EXPECT_EQ(recordAt(local(14, 12, 1)), u"PUR-20260314-10001"_s);
    EXPECT_EQ(recordAt(local(15, 8, 0)), u"PUR-20260315-0001"_s);
}

TEST_F(PurchaseNumberTest, TakenNumberFailsTheWholeRecording)
{
    // One purchase of the day is counted, so the next number is 0002, which already exists.
    insertRawPurchases({u"PUR-20260314-0002"_s});
    const test::PurchaseTables before = tables();
    EXPECT_ANY_THROW(recordAt(local(14, 12, 0)));
    EXPECT_EQ(tables(), before);
}

} // namespace
} // namespace zavod
