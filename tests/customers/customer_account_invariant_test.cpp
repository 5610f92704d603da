/*
 * Drives one customer through 120 pseudo-random account and loyalty steps and checks the stored
 * data after each of them. Sales and returns are booked directly, while payments, adjustments and
 * points go through the screen's controller, which reports whether it wrote anything. The test
 * predicts that answer from the balance and points read just before the step. The ledger must
 * always add up to the stored balance, and the points must match a running count kept in the test.
 */
#include "customers_screen_fixture.h"
#include "data/database_service.h"

#include <gtest/gtest.h>

#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CustomerAccountInvariantTest : public test::CustomersScreenTest {
protected:
    // The account and the points of `id` as stored, against what the steps so far must give.
    void expectConsistent(const QString& id, qint64 modelPoints)
    {
        const Customer customer = stored(id);
        const QList<CustomerTransaction> entries = entriesInWritingOrder(id);
        qint64 running = 0;
        qint64 sum = 0;
        for (const CustomerTransaction& entry : entries) {
            // Entries must come in writing order, because each one is checked against the balance
            // left by the one before it. For example 500 and then -200 must carry 500 and 300.
            ASSERT_EQ(entry.balanceAfter, running + entry.amount) << entry.type.toStdString();
            running = entry.balanceAfter;
            sum += entry.amount;
        }
        EXPECT_EQ(customer.creditBalance, sum);
        EXPECT_EQ(customer.creditBalance, entries.isEmpty() ? 0 : entries.last().balanceAfter);
        EXPECT_EQ(customer.loyaltyPoints, modelPoints);
        EXPECT_GE(customer.loyaltyPoints, 0);
    }
};

TEST_F(CustomerAccountInvariantTest, RandomAccountAndPointStepsKeepTheLedgerAndThePointsConsistent)
{
    const Customer customer = addCustomer(u"Invariant"_s, std::nullopt, 50000);
    // The fixed seed makes a failure repeatable, though uniform_int_distribution may draw other
    // values with another standard library.
    std::mt19937 random(20261216);
    const auto pick
        = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    qint64 points = 0;
    int booked = 0;
    int refused = 0;
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(step);
        // Read afresh in every step, since the controller is handed this copy and the expectations
        // below use its balance.
        const Customer opened = stored(customer.id);
        const qsizetype entriesBefore = rowCount(u"customer_transactions"_s);
        const int auditsBefore = auditCount();
        bool wrote = true;
        switch (pick(0, 5)) {
        case 0: // a credit sale at the till
            book(customer.id, pick(1, 400) * 25, u"credit_sale"_s);
            break;
        case 1: // a return refunded to the account
            book(customer.id, -pick(1, 200) * 25, u"return_credit"_s);
            break;
        case 2: { // a payment, sometimes 0, sometimes above the balance
            // One draw in four takes the balance plus 0, 100 or 200. With 500 owed that gives 500,
            // 600 or 700, and only the first may be accepted.
            const qint64 amount
                = pick(0, 3) == 0 ? opened.creditBalance + pick(0, 2) * 100 : pick(0, 300) * 10;
            wrote = test::await(
                controller().receivePayment(amount, opened, pick(0, 1) ? u"cash"_s : QString()));
            EXPECT_EQ(wrote, amount > 0 && amount <= opened.creditBalance);
            break;
        }
        case 3: { // an adjustment either way, sometimes 0 or without a reason
            const qint64 amount = pick(-200, 200) * 10;
            const QString reason = pick(0, 4) == 0 ? u"  "_s : u"correction"_s;
            wrote = test::await(controller().adjustCredit(opened, reason, amount));
            EXPECT_EQ(wrote, amount != 0 && !reason.trimmed().isEmpty());
            break;
        }
        case 4: { // points added, sometimes 0 or fewer
            const qint64 added = pick(-3, 30);
            wrote = test::await(controller().addPoints(opened, added));
            EXPECT_EQ(wrote, added > 0);
            if (wrote) {
                points += added;
            }
            break;
        }
        default: { // points redeemed, sometimes more than held
            // Reaches from -1 to ten above the points held, so both refusals and a redemption down
            // to zero can occur.
            const qint64 asked = pick(-1, static_cast<int>(points) + 10);
            wrote = test::await(controller().redeemPoints(opened, asked));
            EXPECT_EQ(wrote, asked > 0 && asked <= points);
            if (wrote) {
                points -= asked;
            }
            break;
        }
        }
        // A refused step must leave neither a ledger entry nor an audit row behind.
        if (!wrote) {
            ++refused;
            EXPECT_EQ(rowCount(u"customer_transactions"_s), entriesBefore);
            EXPECT_EQ(auditCount(), auditsBefore);
        } else {
            ++booked;
        }
        expectConsistent(customer.id, points);
        // ASSERT_EQ inside the helper leaves only the helper, so the loop has to stop itself.
        if (HasFatalFailure()) {
            return;
        }
    }
    // The seed gives a fair share of both.
    EXPECT_GT(booked, 40);
    EXPECT_GT(refused, 10);
}

} // namespace
} // namespace zavod
