/*
 * Checks how supplier accounts are written: paying what is owed, and creating, editing and
 * deactivating a supplier. The payment tests build purchases through owe(), which sets the
 * received and the created time apart, then pay and compare the returned parts with paid_amount,
 * the account entries, the stored balance, the audit rows and the change events. An amount goes to
 * the open purchases by received time, and what they do not take becomes an entry of its own.
 * Calls end in test::await, so the reads after them see finished work.
 */
#include "core/clock.h"
#include "purchases/purchases_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Before the test clock's time, so that what is paid now is written after the purchases.
const QDateTime kDay(QDate(2025, 11, 1), QTime(9, 0), Qt::UTC);

// The balance is what is still owed to the supplier, so a purchase raises it and a payment lowers
// it.
class SupplierPaymentTest : public test::PurchasesTest {
protected:
    void SetUp() override
    {
        PurchasesTest::SetUp();
        rice = addProduct(u"Rice"_s, 0);
        acme = addSupplier(u"Acme"_s);
    }

    // A purchase of `total` from the supplier (Acme by default) received at `received`, written
    // at `created`.
    Purchase owe(qint64 total, const QDateTime& received, const QDateTime& created, qint64 paid = 0,
        const std::optional<QString>& supplierId = std::nullopt)
    {
        // A single line of quantity 1 makes the purchase total equal to `total`.
        const QList<PurchaseItem> lines{line(rice.id, 1, total)};
        Purchase p = purchaseOf(lines, supplierId.value_or(acme.id), paid);
        // The received time is a field of the purchase, the created time an argument of createAt.
        // Keeping them apart lets a test tell payment in received order from payment in written
        // order.
        p.receivedAt = received;
        return createAt(lines, p, created).purchase;
    }

    // The parts returned name the purchases paid and what went to each. A remainder booked without
    // a purchase is not among them, so their sum can be less than `amount`.
    QList<SupplierPaymentPart> pay(qint64 amount, const QString& notes = u"Cash"_s)
    {
        return test::await(suppliers.applyPayment(acme.id, amount, notes));
    }

    // Reads the column by SQL, so the check does not rest on the parts that the payment itself
    // returned.
    qint64 paidOf(const QString& purchaseId)
    {
        return scalar(u"SELECT paid_amount FROM purchases WHERE id = ?"_s, {purchaseId}).toLongLong();
    }

    Product rice;
    Supplier acme;
};

// The purchase received first is written last, so a payment in written order would land on `newer`
// and fail here.
TEST_F(SupplierPaymentTest, SmallPaymentPaysPartOfTheOldestOpenPurchase)
{
    const Purchase newer = owe(2000, kDay.addDays(1), kDay.addDays(1));
    const Purchase older = owe(1000, kDay, kDay.addDays(2));

    const QList<SupplierPaymentPart> parts = pay(400);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].purchaseId, older.id);
    EXPECT_EQ(parts[0].applied, 400);
    EXPECT_EQ(paidOf(older.id), 400);
    EXPECT_EQ(paidOf(newer.id), 0);
    // The payment is the newest entry of the account. It is stored as a negative amount, and
    // balance_after is 2000 + 1000 - 400.
    const ValueRow entry = entriesOf(acme.id).last();
    EXPECT_EQ(entry.value(u"amount"_s).toLongLong(), -400);
    EXPECT_EQ(entry.value(u"balance_after"_s).toLongLong(), 2600);
    EXPECT_EQ(entry.value(u"notes"_s).toString(), u"Cash · "_s + older.purchaseNo);
    EXPECT_EQ(entry.value(u"reference_id"_s).toString(), older.id);
    EXPECT_EQ(balanceOf(acme.id), 2600);
}

// Of the 3500, a takes 1000, b takes 2000 and the last 500 go to c, which stays open. b and c tie
// on the received time, so the earlier creation, day 4 against day 5, puts b first. a leads
// although it was created after both.
TEST_F(SupplierPaymentTest, PaymentPaysInReceivedOrderWithCreationBreakingTiesAndTheBalanceSteppingDown)
{
    // Written in another order than received; b and c were received at the same moment.
    const Purchase c = owe(3000, kDay.addDays(1), kDay.addDays(5));
    const Purchase a = owe(1000, kDay, kDay.addDays(6));
    const Purchase b = owe(2000, kDay.addDays(1), kDay.addDays(4));
    // Created before the other open purchases but received after them, so it would be paid first
    // if creation time led. Here the money runs out before its turn.
    const Purchase later = owe(500, kDay.addDays(2), kDay.addDays(1));
    // Already paid in full, so it adds nothing to the balance and must be passed over, although it
    // was received before the others. Otherwise a fourth part would come back.
    const Purchase settled = owe(700, kDay.addDays(-1), kDay, 700);
    EXPECT_EQ(balanceOf(acme.id), 6500);
    // The purchases have written entries too; with this count mid() leaves just those of the
    // payment.
    const int entriesBefore = int(entriesOf(acme.id).size());

    // The blanks around the note are trimmed before the purchase number is joined on, as the
    // expected notes below show.
    const QList<SupplierPaymentPart> parts = pay(3500, u"  Cash  "_s);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].purchaseId, a.id);
    EXPECT_EQ(parts[1].purchaseId, b.id);
    EXPECT_EQ(parts[2].purchaseId, c.id);
    EXPECT_EQ(paidOf(a.id), 1000);
    EXPECT_EQ(paidOf(b.id), 2000);
    EXPECT_EQ(paidOf(c.id), 500);
    EXPECT_EQ(paidOf(later.id), 0);
    EXPECT_EQ(paidOf(settled.id), 700);

    const ValueRows entries = entriesOf(acme.id).mid(entriesBefore);
    ASSERT_EQ(entries.size(), 3);
    const Purchase order[] = {a, b, c};
    // The balance runs down entry by entry: 6500 - 1000 = 5500, 5500 - 2000 = 3500, 3500 - 500 =
    // 3000.
    const qint64 after[] = {5500, 3500, 3000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].value(u"type"_s).toString(), u"payment"_s);
        EXPECT_EQ(entries[i].value(u"reference_type"_s).toString(), u"purchase"_s);
        EXPECT_EQ(entries[i].value(u"reference_id"_s).toString(), order[i].id);
        EXPECT_EQ(entries[i].value(u"notes"_s).toString(), u"Cash · "_s + order[i].purchaseNo);
        EXPECT_EQ(entries[i].value(u"balance_after"_s).toLongLong(), after[i]);
    }
    // The statement shows the entry with the final balance first, although all share one instant.
    const PagedResult<SupplierTransaction> statement = test::await(suppliers.listTransactions(acme.id, 1, 1));
    EXPECT_EQ(statement.items[0].balanceAfter, 3000);

    // One audit row stands for the whole payment, however many entries it was split into.
    const QList<AuditLogEntry> audit = auditRows(u"supplier.payment"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details, std::optional<QString>(u"Payment of 3500 applied to 3 purchase(s)"_s));
    EXPECT_EQ(audit[0].entity, std::optional<QString>(u"supplier"_s));
    EXPECT_EQ(audit[0].entityId, std::optional<QString>(acme.id));
    const QString action = u"supplier.payment"_s;
    // Both events carry the supplier's id, even the one for the purchases domain, and the
    // suppliers event comes first.
    const QList<DataChangeEvent> expected{
        {DataDomain::suppliers, action, acme.id}, {DataDomain::purchases, action, acme.id}};
    EXPECT_EQ(changeEvents(), expected);
}

// An account can owe more than its open purchases add up to. In the first case 1250 is open and
// the balance is 2000: paying 1800 settles both purchases, leaves 550 for an entry without a
// reference and brings the balance to 200.
TEST_F(SupplierPaymentTest, WhatNoOpenPurchaseTakesIsBookedAsOneUnreferencedEntry)
{
    struct Case {
        const char* label;
        QList<qint64> open; // unpaid totals, oldest first
        // Set by hand, whatever the sum of `open` is. It must be at least `amount`, or the payment
        // is refused.
        qint64 balance;
        qint64 amount;
        QString notes;
        // The amount less the sum of `open`, written as a positive number; the entry holds it
        // negated.
        qint64 rest;
    };
    const Case cases[] = {
        {"more than all open", {1000, 250}, 2000, 1800, u"Cash"_s, 550},
        {"none open", {}, 700, 700, u"Cash"_s, 700},
        {"none open, no note", {}, 700, 300, u"  "_s, 300},
    };
    for (const Case& c : cases) {
        // A supplier per case keeps the open purchases and the debt of one case out of the next.
        const Supplier supplier = addSupplier(QString::fromUtf8(c.label));
        QStringList ids;
        for (qsizetype i = 0; i < c.open.size(); ++i) {
            ids << owe(c.open[i], kDay.addDays(int(i)), kDay.addDays(int(i)), 0, supplier.id).id;
        }
        // Comes after the purchases, because creating them raises the balance as well.
        setBalance(supplier.id, c.balance);
        const int entriesBefore = int(entriesOf(supplier.id).size());
        // Events pile up over the cases, so this position marks where those of the present payment
        // begin.
        const qsizetype seen = changeEvents().size();

        const QList<SupplierPaymentPart> parts
            = test::await(suppliers.applyPayment(supplier.id, c.amount, c.notes));
        EXPECT_EQ(parts.size(), c.open.size()) << c.label;
        for (const QString& id : ids) {
            // The comparison yields 1 when the purchase is paid in full.
            EXPECT_EQ(scalar(u"SELECT paid_amount = total FROM purchases WHERE id = ?"_s, {id}).toInt(), 1)
                << c.label;
        }
        const ValueRows entries = entriesOf(supplier.id).mid(entriesBefore);
        ASSERT_EQ(entries.size(), c.open.size() + 1) << c.label;
        const ValueRow& rest = entries.last();
        EXPECT_EQ(rest.value(u"amount"_s).toLongLong(), -c.rest) << c.label;
        EXPECT_TRUE(rest.value(u"reference_type"_s).isNull()) << c.label;
        EXPECT_TRUE(rest.value(u"reference_id"_s).isNull()) << c.label;
        // With neither a note nor a purchase number to write, the column stays null instead of
        // holding blanks.
        EXPECT_EQ(rest.value(u"notes"_s), c.notes.trimmed().isEmpty() ? QVariant() : QVariant(c.notes))
            << c.label;
        EXPECT_EQ(rest.value(u"balance_after"_s).toLongLong(), c.balance - c.amount) << c.label;
        EXPECT_EQ(balanceOf(supplier.id), c.balance - c.amount) << c.label;
        QList<DataDomain> domains;
        for (const DataChangeEvent& e : changeEvents().mid(seen)) {
            domains << e.domain;
        }
        // With nothing open no purchase changes, so no event is sent for that domain.
        const QList<DataDomain> expected = c.open.isEmpty()
            ? QList<DataDomain>{DataDomain::suppliers}
            : QList<DataDomain>{DataDomain::suppliers, DataDomain::purchases};
        EXPECT_EQ(domains, expected) << c.label;
        EXPECT_EQ(auditRows(u"supplier.payment"_s).last().details,
            std::optional<QString>(u"Payment of "_s + QString::number(c.amount) + u" applied to "_s
                + QString::number(c.open.size()) + u" purchase(s)"_s))
            << c.label;
    }
}

// Without a note the separator goes too: the entry holds the bare purchase number.
TEST_F(SupplierPaymentTest, EmptyNoteNamesEachPurchaseAlone)
{
    const Purchase p = owe(1000, kDay, kDay);
    pay(1000, QString());
    EXPECT_EQ(entriesOf(acme.id).last().value(u"notes"_s).toString(), p.purchaseNo);
}

// A refusal must leave both the tables and the list of events as they were. The limit is the
// balance itself: with 1000 owed, 1001 is one too many.
TEST_F(SupplierPaymentTest, RefusedPaymentsWriteNothing)
{
    owe(1000, kDay, kDay);
    struct Case {
        QString supplierId;
        qint64 amount;
        QString key;
        QString message;
    };
    const Case cases[] = {
        {acme.id, 0, u"suppliers.validationAmountPositive"_s, u"Payment amount must be greater than zero"_s},
        {acme.id, -3, u"suppliers.validationAmountPositive"_s, u"Payment amount must be greater than zero"_s},
        // Refused before the supplier is even looked for.
        {u"nobody"_s, 0, u"suppliers.validationAmountPositive"_s,
            u"Payment amount must be greater than zero"_s},
        {acme.id, 1001, u"suppliers.validationAmountExceeds"_s,
            u"Payment exceeds the outstanding balance owed"_s},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, so that a stray write is reported under the case that made it.
        const test::PurchaseTables before = tables();
        const qsizetype seen = changeEvents().size();
        try {
            test::await(suppliers.applyPayment(c.supplierId, c.amount, u"Cash"_s));
            // Reached when the payment returns normally. An exception of another type is not
            // caught below and fails the test by leaving it.
            ADD_FAILURE() << c.amount << " was paid";
        } catch (const SupplierLedgerRefusal& e) {
            EXPECT_EQ(e.key(), c.key) << c.amount;
            EXPECT_EQ(e.message(), c.message) << c.amount;
        }
        EXPECT_EQ(tables(), before) << c.amount;
        EXPECT_EQ(changeEvents().size(), seen) << c.amount;
    }
    // The core refuses the same way, before anything is read.
    EXPECT_EQ(test::refusalOf<SupplierLedgerRefusal>([&] {
        test::await(purchases.db().transaction([](Connection& tx) {
            return SupplierRepository::applyPayment(tx, u"nobody"_s, 0, QString(), Actor{}, nowIso());
        }));
    }),
        u"Payment amount must be greater than zero"_s);
    // With a valid amount the same unknown id gets past the amount check and fails at the lookup,
    // with another exception type.
    EXPECT_EQ(test::refusalOf<NotFoundException>(
                  [&] { test::await(suppliers.applyPayment(u"nobody"_s, 5, QString())); }),
        u"Supplier nobody not found"_s);
}

// 2305 pays 230 purchases in full and puts 5 on the next one, which makes 231 parts. The 19 after
// it stay untouched, so 19 * 10 + 5 = 195 is still owed.
TEST_F(SupplierPaymentTest, ManyOpenPurchasesArePaidInBatchesOldestFirst)
{
    // Local copies for the [=] lambda, which takes them by value; naming acme or rice inside it
    // would read the fixture through `this`.
    const QString supplierId = acme.id;
    const QString productId = rice.id;
    const QString user = ownerId;
    // 250 purchases of 10 each, received one minute apart, written newest first.
    const QStringList oldestFirst = test::await(purchases.db().transaction([=](Connection& tx) {
        QStringList ids;
        for (int i = 0; i < 250; ++i) {
            PurchaseItem item = line(productId, 1, 10);
            Purchase p;
            p.id = newId();
            p.supplierId = supplierId;
            p.userId = user;
            p.subtotal = 10;
            p.total = 10;
            // i = 0 is received 249 minutes after kDay and i = 249 at kDay itself, while the
            // creation time below runs forward by a second a step. The two orders are exact
            // opposites.
            p.receivedAt = kDay.addSecs(60 * (249 - i));
            // Prepending turns the written order round: the id written last, which was received
            // first, ends up at index 0.
            ids.prepend(
                PurchaseRepository::create(tx, {item}, p, Actor{}, dateParam(kDay.addSecs(i))).purchase.id);
        }
        return ids;
    }));
    ASSERT_EQ(balanceOf(acme.id), 2500);

    const QList<SupplierPaymentPart> parts = pay(2305);
    ASSERT_EQ(parts.size(), 231);
    for (int i = 0; i < 231; ++i) {
        ASSERT_EQ(parts[i].purchaseId, oldestFirst[i]) << i;
    }
    EXPECT_EQ(parts.last().applied, 5);
    EXPECT_EQ(paidOf(oldestFirst[229]), 10);
    EXPECT_EQ(paidOf(oldestFirst[230]), 5);
    EXPECT_EQ(paidOf(oldestFirst[231]), 0);
    EXPECT_EQ(balanceOf(acme.id), 195);
    // What is open over the purchases equals the balance here, because the whole debt comes from
    // these purchases.
    EXPECT_EQ(scalar(u"SELECT SUM(total - paid_amount) FROM purchases"_s).toLongLong(), 195);
}

class SupplierWritesTest : public test::PurchasesTest { };

// Optional texts that are blank or empty after trimming become null, so both "   " and "" end as
// no value. The balance and the active flag of the draft are ignored.
TEST_F(SupplierWritesTest, CreateStoresATrimmedSupplierWithItsAuditEntryAndEvent)
{
    Supplier draft;
    draft.id = newId();
    draft.name = u"  Acme  "_s;
    draft.phone = u" 0750 "_s;
    draft.email = u"   "_s;
    draft.address = u""_s;
    draft.notes = std::nullopt;
    draft.balance = 900;
    draft.isActive = false;
    const Supplier stored = test::await(suppliers.createSupplier(draft));

    EXPECT_EQ(stored.id, draft.id);
    EXPECT_EQ(stored.name, u"Acme"_s);
    EXPECT_EQ(stored.phone, std::optional<QString>(u"0750"_s));
    EXPECT_FALSE(stored.email.has_value());
    EXPECT_FALSE(stored.address.has_value());
    EXPECT_FALSE(stored.notes.has_value());
    // The balance comes only from account entries, of which a new supplier has none.
    EXPECT_EQ(stored.balance, 0);
    EXPECT_TRUE(stored.isActive);
    EXPECT_EQ(stored.createdAt, stored.updatedAt);
    EXPECT_EQ(test::await(suppliers.getById(draft.id)), stored);
    // Asks the columns themselves, since a stored empty string could also be read back as no
    // value.
    EXPECT_TRUE(scalar(u"SELECT email IS NULL AND address IS NULL FROM suppliers"_s).toBool());

    const QList<AuditLogEntry> audit = auditRows(u"supplier.create"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details, std::optional<QString>(u"Supplier \"Acme\" created"_s));
    EXPECT_EQ(audit[0].entity, std::optional<QString>(u"supplier"_s));
    EXPECT_EQ(audit[0].entityId, std::optional<QString>(draft.id));
    const QList<DataChangeEvent> expected{{DataDomain::suppliers, u"supplier.create"_s, draft.id}};
    EXPECT_EQ(changeEvents(), expected);
}

// An update takes the name and the contact fields from the copy it is given; the balance, the
// active flag and the creation time keep their stored values. Deactivating is allowed with 800
// still owed.
TEST_F(SupplierWritesTest, UpdateWritesTheContactFieldsOnlyAndDeactivationKeepsTheAccount)
{
    const Supplier acme = addSupplier(u"Acme"_s, u"0750"_s);
    const Product rice = addProduct(u"Rice"_s, 0);
    const QList<PurchaseItem> lines{line(rice.id, 1, 800)};
    create(lines, purchaseOf(lines, acme.id));
    const Supplier before = *test::await(suppliers.getById(acme.id));

    Supplier edited = before;
    edited.name = u"Acme Foods"_s;
    edited.phone = u"0751"_s;
    edited.email = u"a@acme.test"_s;
    edited.address = u"Erbil"_s;
    edited.notes = u"Fridays"_s;
    // This field and the next two are changed to show that the update ignores them.
    edited.balance = 0;
    edited.isActive = false;
    edited.createdAt = kDay;
    test::await(suppliers.updateSupplier(edited));

    // Starts from the edited copy and puts back the ignored fields, so that one comparison of
    // whole suppliers covers the rest.
    Supplier expected = edited;
    expected.balance = 800;
    expected.isActive = true;
    expected.createdAt = before.createdAt;
    const Supplier after = *test::await(suppliers.getById(acme.id));
    // The new time comes from the clock and cannot be known beforehand, so it is taken from the
    // result and checked on its own below.
    expected.updatedAt = after.updatedAt;
    EXPECT_EQ(after, expected);
    EXPECT_GT(after.updatedAt, before.updatedAt);
    EXPECT_EQ(auditRows(u"supplier.update"_s).last().details,
        std::optional<QString>(u"Supplier \"Acme Foods\" updated"_s));

    const int entries = int(entriesOf(acme.id).size());
    test::await(suppliers.deactivateSupplier(acme.id));
    const Supplier inactive = *test::await(suppliers.getById(acme.id));
    EXPECT_FALSE(inactive.isActive);
    EXPECT_EQ(inactive.balance, 800);
    EXPECT_EQ(entriesOf(acme.id).size(), entries);
    const QList<AuditLogEntry> audit = auditRows(u"supplier.deactivate"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit[0].details, std::optional<QString>(u"Supplier deactivated"_s));
    EXPECT_EQ(
        changeEvents().last(), (DataChangeEvent{DataDomain::suppliers, u"supplier.deactivate"_s, acme.id}));
}

// A write that finds no row is reported by an exception rather than passing in silence, while
// getById answers the same id with an empty optional.
TEST_F(SupplierWritesTest, WritesOfAMissingSupplierAreNotFound)
{
    Supplier ghost;
    ghost.id = u"ghost"_s;
    ghost.name = u"Ghost"_s;
    const test::PurchaseTables before = tables();
    EXPECT_EQ(test::refusalOf<NotFoundException>([&] { test::await(suppliers.updateSupplier(ghost)); }),
        u"Record ghost not found in suppliers"_s);
    EXPECT_EQ(
        test::refusalOf<NotFoundException>([&] { test::await(suppliers.deactivateSupplier(u"ghost"_s)); }),
        u"Record ghost not found in suppliers"_s);
    EXPECT_EQ(tables(), before);
    EXPECT_TRUE(changeEvents().isEmpty());
    EXPECT_FALSE(test::await(suppliers.getById(u"ghost"_s)).has_value());
}

} // namespace
} // namespace zavod
