/*
 * Tests that voiding a sale undoes its effects on stock, credit and loyalty points, and that a
 * refused void leaves no trace. Each test makes real sales through the fixture, voids them through
 * the repository, and then compares database rows and the change events that were sent. The events
 * and settings are shared within a test, so they are cleared or set again for each case, and the
 * events always just before the void.
 */
#include "core/errors.h"
#include "returns_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Gives each test two products and a customer of its own, with helpers that read or overwrite
// single columns directly.
class VoidSaleTest : public test::ReturnsTest {
protected:
    void SetUp() override
    {
        ReturnsTest::SetUp();
        tea = addProduct(u"Tea"_s, 10, 500);
        cola = addProduct(u"Cola"_s, 10, 1000);
        huda = addCustomer(u"Huda"_s);
    }

    Sale voidSale(const Sale& sale, const QString& reason)
    {
        return test::await(repo.voidSale(sale.id, reason));
    }
    qint64 pointsOf(const Customer& customer)
    {
        return scalar(u"SELECT loyalty_points FROM customers WHERE id = ?"_s, {customer.id}).toLongLong();
    }
    qint64 balanceOf(const Customer& customer)
    {
        return scalar(u"SELECT credit_balance FROM customers WHERE id = ?"_s, {customer.id}).toLongLong();
    }
    // Writes the column past the sales code, so a case can start from a balance that does not
    // match what the sale earned.
    void setPoints(const Customer& customer, qint64 points)
    {
        const QString id = customer.id;
        test::await(repo.db().run([id, points](Connection& c) {
            c.update(u"customers"_s, {{u"loyalty_points"_s, points}}, u"id = ?"_s, {id});
        }));
    }

    void setColaStock(double stock)
    {
        const QString id = cola.id;
        test::await(repo.db().run([id, stock](Connection& conn) {
            conn.update(u"products"_s, {{u"stock_qty"_s, stock}}, u"id = ?"_s, {id});
        }));
    }

    Product tea;
    Product cola;
    Customer huda;
};

TEST_F(VoidSaleTest, RefusedVoidsChangeNothing)
{
    const Sale done = create(paidInCash({line(tea, 1, 500)}));
    voidSale(done, u"typo"_s);
    // These sales have a customer, so a void that wrongly went through could also change customer
    // data.
    const Sale returnedAll = create(paidInCash({line(tea, 2, 500)}, huda.id));
    returnGoods(returnedAll, {returnOf(linesOf(returnedAll).first(), 2, 1000)});
    const Sale returnedPart = create(paidInCash({line(tea, 2, 500)}, huda.id));
    // One of two is returned here, so even a partial return is enough to block the void.
    returnGoods(returnedPart, {returnOf(linesOf(returnedPart).first(), 1, 500, false)});
    const QString unknown = newId();

    // `notFound` picks the exception type to expect: an unknown id raises NotFoundException, the
    // other cases ConflictException.
    struct Case {
        const char* name;
        QString saleId;
        QString message;
        bool notFound;
    };
    const QString hasReturns = u"Sale has returns and cannot be voided — process a return instead"_s;
    const Case cases[] = {
        {"unknown", unknown, u"Sale "_s + unknown + u" not found"_s, true},
        {"cancelled", done.id, u"Sale is already cancelled"_s, false},
        {"fully returned", returnedAll.id, hasReturns, false},
        {"partly returned", returnedPart.id, hasReturns, false},
    };
    for (const Case& c : cases) {
        // Taken right before the attempt, so the comparison sees only what the refused void did
        // and not the sales and returns above.
        const test::ReturnState before = returnState();
        events.clear();
        const QString id = c.saleId;
        const QString message = c.notFound
            ? test::messageOf<NotFoundException>([&] { test::await(repo.voidSale(id, u"why"_s)); })
            : test::messageOf<ConflictException>([&] { test::await(repo.voidSale(id, u"why"_s)); });
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(returnState(), before) << c.name;
        EXPECT_TRUE(changeEvents().isEmpty()) << c.name;
    }
}

TEST_F(VoidSaleTest, VoidPutsBackStockCreditAndPoints)
{
    struct Case {
        const char* name;
        bool withCustomer;
        qint64 credit; // of the total 2500
        QString rateAtVoid;
        qint64 pointsBefore; // set after the sale
        qint64 pointsAfter;
        std::optional<QString> notes;
        QString notesAfter;
    };
    // The sale of 2500 earns 25 points at rate 1, and the void takes points at the rate of the
    // moment: 40 - 25 = 15 in the first case, 60 - 50 = 10 at rate 2. With 5 points the balance
    // stops at 0 and does not go below. Rate 0 takes nothing, and a walk-in sale has no customer
    // to take from.
    const Case cases[] = {
        {"cash and credit", true, 1500, u"1"_s, 40, 15, std::nullopt, u"Voided: wrong customer"_s},
        {"rate raised since", true, 0, u"2"_s, 60, 10, u"gift"_s, u"gift\nVoided: wrong customer"_s},
        {"fewer points than earned", true, 2500, u"1"_s, 5, 0, std::nullopt, u"Voided: wrong customer"_s},
        {"rate 0", true, 0, u"0"_s, 30, 30, std::nullopt, u"Voided: wrong customer"_s},
        {"walk-in", false, 0, u"1"_s, 30, 30, std::nullopt, u"Voided: wrong customer"_s},
    };
    for (const Case& c : cases) {
        // The case before may have left another rate, so every sale is made at rate 1 again.
        setSetting(u"loyalty_points_per_currency"_s, u"1"_s);
        // The case before leaves cola at -2 + 1 = -1, so the stock is filled up before the next
        // sale.
        setColaStock(10.0);
        // A new customer for each case keeps points, balance and adjustments apart. For the
        // walk-in case it serves as a bystander who must stay unchanged.
        const Customer customer = addCustomer(QString::fromUtf8(c.name));
        const std::optional<QString> customerId = c.withCustomer ? std::optional(customer.id) : std::nullopt;
        // Three teas at 500 and one cola at 1000 make the 2500 that the payments below have to
        // cover.
        test::SaleDraft draftSale = draft({line(tea, 3, 500), line(cola, 1, 1000)}, customerId);
        draftSale.sale.notes = c.notes;
        // Cash covers what credit does not: 1000 beside 1500 on credit, and 0 when all 2500 is on
        // credit.
        draftSale.payments = {payment(u"cash"_s, 2500 - c.credit)};
        if (c.credit > 0) {
            draftSale.payments.append(payment(u"credit"_s, c.credit));
        }
        draftSale.sale.paidAmount = 2500;
        const Sale sale = create(draftSale);
        setPoints(customer, c.pointsBefore);
        // Sold out and more since: the void still puts the quantity back.
        setColaStock(-2.0);
        setSetting(u"loyalty_points_per_currency"_s, c.rateAtVoid);
        const double teaBefore = stockOf(tea.id);
        const double colaBefore = stockOf(cola.id);
        // Drops the events of the sale itself, so only those of the void are compared.
        events.clear();

        const Sale voided = voidSale(sale, u"wrong customer"_s);

        EXPECT_EQ(voided.status, u"cancelled"_s) << c.name;
        // The reason goes on a new line after an existing note, as in "gift", and stands alone
        // when there was none.
        EXPECT_EQ(voided.notes, c.notesAfter) << c.name;
        EXPECT_DOUBLE_EQ(stockOf(tea.id), teaBefore + 3) << c.name;
        EXPECT_DOUBLE_EQ(stockOf(cola.id), colaBefore + 1) << c.name;
        EXPECT_DOUBLE_EQ(colaBefore, -2);
        const ValueRows moves = rows(u"SELECT type, qty, reason, reference_type FROM stock_movements"
                                     " WHERE reference_id = ? AND type = 'in' ORDER BY rowid"_s,
            {sale.id});
        // One movement for each of the two lines. The query asks for type 'in' only, which leaves
        // out what the sale took from stock.
        ASSERT_EQ(moves.size(), 2) << c.name;
        EXPECT_EQ(moves[0].value(u"reason"_s).toString(), u"Sale "_s + sale.invoiceNo + u" voided"_s);
        EXPECT_EQ(moves[0].value(u"reference_type"_s).toString(), u"sale"_s);
        const ValueRows adjustments = rows(u"SELECT amount, notes FROM customer_transactions"
                                           " WHERE customer_id = ? AND type = 'adjustment'"_s,
            {customer.id});
        // Without credit there must be no adjustment at all, not one with amount 0.
        ASSERT_EQ(adjustments.size(), c.credit > 0 ? 1 : 0) << c.name;
        if (c.credit > 0) {
            // The sign is negative because the adjustment takes the debt away: 1500 owed and -1500
            // booked bring the balance back to 0.
            EXPECT_EQ(adjustments[0].value(u"amount"_s).toLongLong(), -c.credit) << c.name;
            EXPECT_EQ(
                adjustments[0].value(u"notes"_s).toString(), u"Sale "_s + sale.invoiceNo + u" voided"_s);
        }
        EXPECT_EQ(balanceOf(customer), 0) << c.name;
        EXPECT_EQ(pointsOf(customer), c.pointsAfter) << c.name;
        const QList<AuditLogEntry> audit = auditRows(u"sale.void"_s);
        ASSERT_FALSE(audit.isEmpty());
        // Audit entries of earlier cases are still there, so the last one is the entry of this
        // void.
        EXPECT_EQ(audit.last().details, u"Invoice "_s + sale.invoiceNo + u" voided: wrong customer"_s);
        EXPECT_EQ(audit.last().entityId, sale.id);
        const QString action = u"sale.void"_s;
        QList<DataChangeEvent> expected{
            {DataDomain::sales, action, sale.id}, {DataDomain::stock, action, sale.id}};
        // The customer event is due only if the customer's data could change, by credit or by
        // points. The cases "rate 0" and "walk-in" therefore expect the sales and stock events
        // alone.
        if (c.withCustomer && (c.credit > 0 || c.rateAtVoid != u"0"_s)) {
            expected.append({DataDomain::customers, action, customer.id});
        }
        EXPECT_EQ(changeEvents(), expected) << c.name;
    }
}

} // namespace
} // namespace zavod
