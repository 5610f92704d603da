/*
 * Exercises the supplier ledger and the supplier list against a real database. Ledger tests book
 * signed amounts through `SupplierRepository::addTransaction`, where a positive amount raises what
 * is owed and a negative one lowers it, and then compare the entry, the supplier's balance and the
 * other tables. List tests seed suppliers and compare the names returned, in order, for a search
 * text and the owed-only filter.
 */
#include "core/clock.h"
#include "purchases/purchases_fixture.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SupplierLedgerTest : public test::PurchasesTest {
protected:
    void SetUp() override
    {
        PurchasesTest::SetUp();
        acme = addSupplier(u"Acme"_s);
    }

    // Runs the entry in a transaction of its own and returns the amount really applied, which can
    // be smaller than the one asked for. A refusal comes out of here as an exception.
    qint64 book(const SupplierEntryDraft& draft, const Actor& actor = Actor{u"user"_s, {}, u"POS"_s, {}})
    {
        return test::await(purchases.db().transaction([draft, actor](Connection& tx) {
            return SupplierRepository::addTransaction(tx, draft, actor, nowIso());
        }));
    }

    SupplierEntryDraft draft(qint64 amount, bool clamp = false) const
    {
        SupplierEntryDraft d;
        d.supplierId = acme.id;
        // The type follows the sign; a zero amount is labelled a payment, which does not matter
        // because nothing is written for it.
        d.type = amount > 0 ? u"purchase_credit"_s : u"payment"_s;
        d.amount = amount;
        d.notes = u"note"_s;
        d.clampToZero = clamp;
        return d;
    }

    Supplier acme;
};

TEST_F(SupplierLedgerTest, EntriesMoveTheBalanceButNeverBelowZero)
{
    // `clamp` decides what happens to a payment larger than the balance: without it the entry is
    // refused, with it the amount is cut down to what is owed.
    struct Case {
        qint64 balance;
        qint64 amount;
        bool clamp;
        qint64 applied; // 0: nothing written
        bool refused;
    };
    // With 300 owed, a payment of 500 is refused, or booked as -300 when clamped, which leaves 0.
    // With nothing owed, clamping leaves nothing to book and no row is written. A charge on a
    // negative balance is applied in full: -50 and 200 give 150.
    const Case cases[] = {
        {500, 0, false, 0, false},
        {500, -200, false, -200, false},
        {500, -500, false, -500, false},
        {300, -500, false, 0, true},
        {300, -500, true, -300, false},
        {0, -100, true, 0, false},
        // A negative balance left by older data.
        {-50, -100, true, 0, false},
        {-50, 200, false, 200, false},
        {0, 700, false, 700, false},
    };
    const int auditBefore = auditCount();
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.balance) + " + " + std::to_string(c.amount);
        setBalance(acme.id, c.balance);
        // Read after `setBalance`, so that only a change made by the entry itself can show up as a
        // difference.
        const QVariant updatedBefore = scalar(u"SELECT updated_at FROM suppliers WHERE id = ?"_s, {acme.id});
        const test::PurchaseTables before = tables();
        if (c.refused) {
            try {
                book(draft(c.amount, c.clamp));
                // Reached only when no exception was thrown, which is the failure here.
                ADD_FAILURE() << label << " was booked";
            } catch (const SupplierLedgerRefusal& e) {
                EXPECT_EQ(e.message(), u"Payment exceeds the outstanding balance owed"_s) << label;
                EXPECT_EQ(e.key(), u"suppliers.validationAmountExceeds"_s) << label;
            }
            // A refusal must leave the tables exactly as they were, with no entry and no changed
            // balance.
            EXPECT_EQ(tables(), before) << label;
            continue;
        }
        EXPECT_EQ(book(draft(c.amount, c.clamp)), c.applied) << label;
        // Applying 0 is a success that writes nothing: even the supplier's `updated_at` stays the
        // same.
        if (c.applied == 0) {
            EXPECT_EQ(tables(), before) << label;
            EXPECT_EQ(scalar(u"SELECT updated_at FROM suppliers WHERE id = ?"_s, {acme.id}), updatedBefore);
            continue;
        }
        // `entriesOf` lists in the order written, so the last row is the one just booked.
        const ValueRow entry = entriesOf(acme.id).last();
        EXPECT_EQ(entry.value(u"amount"_s).toLongLong(), c.applied) << label;
        EXPECT_EQ(entry.value(u"balance_after"_s).toLongLong(), c.balance + c.applied) << label;
        EXPECT_EQ(balanceOf(acme.id), c.balance + c.applied) << label;
        EXPECT_NE(scalar(u"SELECT updated_at FROM suppliers WHERE id = ?"_s, {acme.id}), updatedBefore)
            << label;
    }
    // Nothing of it was audited or announced: the callers do that after their commit.
    EXPECT_EQ(auditCount(), auditBefore);
    EXPECT_TRUE(changeEvents().isEmpty());
}

TEST_F(SupplierLedgerTest, EntryKeepsItsReferenceAndTheTillUserOnly)
{
    SupplierEntryDraft d = draft(400);
    d.referenceType = u"purchase"_s;
    d.referenceId = u"p-1"_s;
    book(d, Actor{u"user"_s, ownerId, u"Owner"_s, {}});
    // The id of a waiter is not stored in `user_id`, even though the actor has one. The default
    // actor of the next call has no id at all, so its column is null as well.
    book(draft(-100), Actor{u"waiter"_s, u"w-1"_s, u"Sam"_s, u"waiter:sam"_s});
    book(draft(-100));

    const ValueRows entries = entriesOf(acme.id);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].value(u"type"_s).toString(), u"purchase_credit"_s);
    EXPECT_EQ(entries[0].value(u"reference_type"_s).toString(), u"purchase"_s);
    EXPECT_EQ(entries[0].value(u"reference_id"_s).toString(), u"p-1"_s);
    EXPECT_EQ(entries[0].value(u"notes"_s).toString(), u"note"_s);
    EXPECT_EQ(entries[0].value(u"user_id"_s).toString(), ownerId);
    EXPECT_TRUE(entries[1].value(u"user_id"_s).isNull());
    EXPECT_TRUE(entries[2].value(u"user_id"_s).isNull());
    EXPECT_TRUE(entries[2].value(u"reference_id"_s).isNull());
    // 400 - 100 - 100 leaves 200.
    EXPECT_EQ(entries[2].value(u"balance_after"_s).toLongLong(), 200);
}

TEST_F(SupplierLedgerTest, MissingSupplierIsNotFound)
{
    SupplierEntryDraft d = draft(100);
    // Everything but the supplier is valid, so the refusal can only come from the unknown id.
    d.supplierId = u"nobody"_s;
    EXPECT_EQ(test::refusalOf<NotFoundException>([&] { book(d); }), u"Supplier nobody not found"_s);
    EXPECT_EQ(test::refusalOf<NotFoundException>([&] { test::await(suppliers.balanceOf(u"nobody"_s)); }),
        u"Supplier nobody not found"_s);
    // The real supplier's balance is untouched by the failed booking.
    EXPECT_EQ(test::await(suppliers.balanceOf(acme.id)), 0);
}

TEST_F(SupplierLedgerTest, EntriesOfOneInstantListNewestWrittenFirst)
{
    const QString now = nowIso();
    const QString id = acme.id;
    // Every entry at the same millisecond, as a supplier payment writes them.
    test::await(purchases.db().transaction([id, now](Connection& tx) {
        // The running balances are 1000, 900, 700 and 400. Since the timestamps are equal, only
        // the order of writing can tell the entries apart.
        for (const qint64 amount : {1000, -100, -200, -300}) {
            SupplierEntryDraft d;
            d.supplierId = id;
            d.type = amount > 0 ? u"purchase_credit"_s : u"payment"_s;
            d.amount = amount;
            SupplierRepository::addTransaction(tx, d, Actor{}, now);
        }
    }));
    const PagedResult<SupplierTransaction> first = test::await(suppliers.listTransactions(acme.id, 1, 3));
    EXPECT_EQ(first.total, 4);
    ASSERT_EQ(first.items.size(), 3);
    // Newest first, three to a page: 400, 700 and 900 here, and the opening 1000 alone on the
    // second page.
    EXPECT_EQ(first.items[0].balanceAfter, 400);
    EXPECT_EQ(first.items[1].balanceAfter, 700);
    EXPECT_EQ(first.items[2].balanceAfter, 900);
    const PagedResult<SupplierTransaction> second = test::await(suppliers.listTransactions(acme.id, 2, 3));
    ASSERT_EQ(second.items.size(), 1);
    EXPECT_EQ(second.items[0].amount, 1000);
    // Listing an unknown supplier gives an empty page, unlike `balanceOf`, which throws.
    EXPECT_TRUE(test::await(suppliers.listTransactions(u"other"_s, 1, 25)).items.isEmpty());
}

class SupplierListTest : public test::PurchasesTest {
protected:
    // Returns just the names, in the order the repository gives them, from a first page of 50 that
    // is large enough for what these tests add.
    QStringList names(bool owedOnly, const std::optional<QString>& search)
    {
        QStringList out;
        for (const Supplier& s : test::await(suppliers.listSuppliers(1, 50, owedOnly, search)).items) {
            out << s.name;
        }
        return out;
    }
};

TEST_F(SupplierListTest, SearchMatchesTheStartOfNameOrPhoneLiterally)
{
    addSupplier(u"Abbas Trading"_s, u"0750 111"_s);
    addSupplier(u"Cab Supplies"_s, u"0770 222"_s);
    addSupplier(u"abacus"_s);
    // The next four names come in pairs that expose wildcards: if % and _ were not taken
    // literally, "100%" would also find "1000 Goods" and "Net_" would also find "NetXWorks".
    addSupplier(u"100% Fresh"_s, u"0771 333"_s);
    addSupplier(u"1000 Goods"_s);
    addSupplier(u"Net_Works"_s);
    addSupplier(u"NetXWorks"_s);

    struct Case {
        std::optional<QString> search;
        QStringList expected;
    };
    // "Cab Supplies" contains "ab" but does not start with it, so it is left out. "077" matches by
    // phone alone, and a blank search counts as none. The order ignores case: "abacus" precedes
    // "Abbas Trading", which plain byte order would reverse.
    const Case cases[] = {
        {u"ab"_s, {u"abacus"_s, u"Abbas Trading"_s}},
        {u"  AB "_s, {u"abacus"_s, u"Abbas Trading"_s}},
        {u"077"_s, {u"100% Fresh"_s, u"Cab Supplies"_s}},
        {u"100%"_s, {u"100% Fresh"_s}},
        {u"Net_"_s, {u"Net_Works"_s}},
        {u"%"_s, {}},
        {u"Cab"_s, {u"Cab Supplies"_s}},
        {u"   "_s,
            {u"100% Fresh"_s, u"1000 Goods"_s, u"abacus"_s, u"Abbas Trading"_s, u"Cab Supplies"_s,
                u"Net_Works"_s, u"NetXWorks"_s}},
        {std::nullopt,
            {u"100% Fresh"_s, u"1000 Goods"_s, u"abacus"_s, u"Abbas Trading"_s, u"Cab Supplies"_s,
                u"Net_Works"_s, u"NetXWorks"_s}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(false, c.search), c.expected) << c.search.value_or(u"(none)"_s).toStdString();
    }
}

TEST_F(SupplierListTest, OnlyActiveSuppliersAreListedAndOwedOnlyKeepsThoseOwedMoney)
{
    const Supplier owed = addSupplier(u"Owed"_s);
    const Supplier settled = addSupplier(u"Settled"_s);
    const Supplier gone = addSupplier(u"Gone"_s);
    const Supplier negative = addSupplier(u"Negative"_s);
    setBalance(owed.id, 900);
    // Owed the most but deactivated below, so it would appear in the owed-only list if inactive
    // suppliers were not left out.
    setBalance(gone.id, 5000);
    setBalance(negative.id, -10);
    test::await(suppliers.deactivateSupplier(gone.id));
    EXPECT_EQ(settled.balance, 0);

    EXPECT_EQ(names(false, std::nullopt), QStringList({u"Negative"_s, u"Owed"_s, u"Settled"_s}));
    EXPECT_EQ(names(true, std::nullopt), QStringList({u"Owed"_s}));
    // "G" is the start of "Gone", so the search does not bring an inactive supplier back either.
    EXPECT_EQ(names(true, u"G"_s), QStringList());
    // Page 2 of size 2 over Negative, Owed, Settled holds just the last one, while `total` still
    // counts all three active suppliers.
    const PagedResult<Supplier> page = test::await(suppliers.listSuppliers(2, 2));
    EXPECT_EQ(page.total, 3);
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].name, u"Settled"_s);
}

} // namespace
} // namespace zavod
