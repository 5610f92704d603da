/*
 * Checks how purchases, their lines, suppliers and supplier ledger entries pass through the
 * database, and the rules a purchase works out from its own fields. The database tests turn a
 * record into a row, insert it and read it back by id; some replace values in the row first, to
 * store what the record type itself would not hold. The rule tests need no database and work on
 * records in memory.
 */
#include "core/clock.h"
#include "core/translations.h"
#include "purchases/purchase.h"
#include "purchases/purchases_fixture.h"
#include "purchases/supplier.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Times with milliseconds, as stored.
const QDateTime kReceived(QDate(2026, 3, 14), QTime(8, 15, 30, 123), Qt::UTC);
// The received, created and updated times all differ, so a column written to or read from the
// wrong field shows up in the comparison.
const QDateTime kCreated(QDate(2026, 3, 14), QTime(8, 15, 31, 456), Qt::UTC);
const QDateTime kUpdated(QDate(2026, 3, 15), QTime(23, 59, 59, 999), Qt::UTC);

class PurchaseRecordTest : public test::PurchasesTest {
protected:
    // Inserts the row as given and reads it back as a T by the row's own id. The table has to
    // match T, and the result is empty when no row is found.
    template <typename T> std::optional<T> readBack(const QString& table, const QVariantMap& row)
    {
        return test::await(purchases.db().run([table, row](Connection& c) {
            c.insert(table, row);
            return BaseRepository::findById<T>(c, table, row.value(u"id"_s).toString());
        }));
    }

    // Sets each optional field, so that none passes the comparison just by being empty on both
    // sides. The amounts fit together: 12000 - 500 = 11500.
    Purchase fullPurchase(const Supplier& supplier) const
    {
        Purchase p;
        p.id = newId();
        p.purchaseNo = u"PUR-20260314-0001"_s;
        p.supplierId = supplier.id;
        p.userId = ownerId;
        p.invoiceRef = u"INV-77"_s;
        p.subtotal = 12000;
        p.discountAmount = 500;
        p.total = 11500;
        p.paidAmount = 4000;
        p.paymentMethod = u"card"_s;
        p.notes = u"Fragile"_s;
        p.receivedAt = kReceived;
        p.createdAt = kCreated;
        p.updatedAt = kUpdated;
        return p;
    }
};

TEST_F(PurchaseRecordTest, EveryRecordReadsBackAsItWasWritten)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    const Product tea = addProduct(u"Tea"_s, 0);
    const QString large = addVariant(tea.id, u"Large"_s, 0, 300, 150);

    const Purchase purchase = fullPurchase(acme);
    EXPECT_EQ(readBack<Purchase>(u"purchases"_s, purchase.toRow()), purchase);

    Purchase walkIn = fullPurchase(acme);
    walkIn.id = newId();
    // A purchase number can be stored only once, so the second purchase needs its own besides a
    // new id.
    walkIn.purchaseNo = u"PUR-20260314-0002"_s;
    walkIn.supplierId.reset();
    walkIn.invoiceRef.reset();
    walkIn.paymentMethod.reset();
    walkIn.notes.reset();
    const QVariantMap walkInRow = walkIn.toRow();
    // An empty optional must be in the row as an explicit null and not be left out.
    EXPECT_TRUE(walkInRow.contains(u"supplier_id"_s));
    EXPECT_TRUE(walkInRow.value(u"supplier_id"_s).isNull());
    EXPECT_EQ(readBack<Purchase>(u"purchases"_s, walkInRow), walkIn);

    PurchaseItem item = line(tea.id, 2.5, 333, large, u"Large"_s);
    item.purchaseId = purchase.id;
    item.createdAt = kCreated;
    // 2.5 × 333 is 832.5, and the half is rounded up to 833.
    EXPECT_EQ(item.lineTotal, 833);
    EXPECT_EQ(readBack<PurchaseItem>(u"purchase_items"_s, item.toRow()), item);
    PurchaseItem plain = line(tea.id, 1, 10);
    plain.purchaseId = purchase.id;
    plain.createdAt = kCreated;
    const QVariantMap plainRow = plain.toRow();
    // The row keeps all nine columns for a line without a variant; the missing one is there as
    // null.
    EXPECT_EQ(plainRow.size(), 9);
    EXPECT_TRUE(plainRow.value(u"variant_id"_s).isNull());
    EXPECT_EQ(readBack<PurchaseItem>(u"purchase_items"_s, plainRow), plain);

    Supplier supplier;
    supplier.id = newId();
    supplier.name = u"Bright Foods"_s;
    supplier.phone = u"0770 123"_s;
    supplier.address = u"Erbil"_s;
    supplier.balance = 2500;
    supplier.isActive = false;
    supplier.createdAt = kCreated;
    supplier.updatedAt = kUpdated;
    // The flag is written as the number 0, not as text.
    EXPECT_EQ(supplier.toRow().value(u"is_active"_s), QVariant(0));
    EXPECT_EQ(readBack<Supplier>(u"suppliers"_s, supplier.toRow()), supplier);

    SupplierTransaction entry;
    entry.id = newId();
    entry.supplierId = acme.id;
    entry.type = u"purchase_credit"_s;
    entry.amount = 7500;
    entry.balanceAfter = 7500;
    entry.referenceType = u"purchase"_s;
    entry.referenceId = purchase.id;
    entry.notes = u"Purchase PUR-20260314-0001 on credit"_s;
    entry.userId = ownerId;
    entry.createdAt = kCreated;
    EXPECT_EQ(readBack<SupplierTransaction>(u"supplier_transactions"_s, entry.toRow()), entry);
    // The same entry with its four optional fields empty, to show that they come back empty and
    // not as blank text. It needs its own id because the first entry is already stored.
    SupplierTransaction bare = entry;
    bare.id = newId();
    bare.referenceType.reset();
    bare.referenceId.reset();
    bare.notes.reset();
    bare.userId.reset();
    EXPECT_EQ(readBack<SupplierTransaction>(u"supplier_transactions"_s, bare.toRow()), bare);
}

TEST_F(PurchaseRecordTest, StoredRealsReadAsTruncatedMoneyAndAnyNonZeroFlagIsActive)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    const Product tea = addProduct(u"Tea"_s, 0);
    // A whole real and one with a fraction both have to read as 1250: the fraction is cut off,
    // where rounding would give 1251.
    for (const double stored : {1250.0, 1250.7}) {
        QVariantMap row = fullPurchase(acme).toRow();
        for (const QString& money :
            {u"subtotal"_s, u"discount_amount"_s, u"tax_amount"_s, u"total"_s, u"paid_amount"_s}) {
            row.insert(money, stored);
        }
        // Gives each pass its own number, PUR-1250 and then PUR-1250.7, as both rows stay in the
        // table.
        row.insert(u"purchase_no"_s, u"PUR-"_s + QString::number(stored));
        const Purchase p = *readBack<Purchase>(u"purchases"_s, row);
        EXPECT_EQ(p.subtotal, 1250) << stored;
        EXPECT_EQ(p.discountAmount, 1250) << stored;
        EXPECT_EQ(p.taxAmount, 1250) << stored;
        EXPECT_EQ(p.total, 1250) << stored;
        EXPECT_EQ(p.paidAmount, 1250) << stored;

        PurchaseItem item = line(tea.id, 1, 0);
        item.purchaseId = p.id;
        item.createdAt = kCreated;
        QVariantMap itemRow = item.toRow();
        // Replaced in the row and not in the item, whose money fields hold whole minor units and
        // could not carry the fraction.
        itemRow.insert(u"unit_cost"_s, stored);
        itemRow.insert(u"line_total"_s, stored);
        const PurchaseItem readItem = *readBack<PurchaseItem>(u"purchase_items"_s, itemRow);
        EXPECT_EQ(readItem.unitCost, 1250) << stored;
        EXPECT_EQ(readItem.lineTotal, 1250) << stored;

        SupplierTransaction entry;
        entry.id = newId();
        entry.supplierId = acme.id;
        entry.type = u"payment"_s;
        entry.createdAt = kCreated;
        QVariantMap entryRow = entry.toRow();
        // Cutting goes towards zero for negative amounts too: -1250.7 reads as -1250, where
        // rounding down would give -1251.
        entryRow.insert(u"amount"_s, -stored);
        entryRow.insert(u"balance_after"_s, stored);
        const SupplierTransaction readEntry
            = *readBack<SupplierTransaction>(u"supplier_transactions"_s, entryRow);
        EXPECT_EQ(readEntry.amount, -1250) << stored;
        EXPECT_EQ(readEntry.balanceAfter, 1250) << stored;
    }

    // The value 0.5 is the telling case: turned into a whole number first it would become 0 and
    // read as inactive.
    const std::pair<QVariant, bool> flags[] = {
        {QVariant(0), false},
        {QVariant(0.0), false},
        {QVariant(1), true},
        {QVariant(2), true},
        {QVariant(-1), true},
        {QVariant(0.5), true},
    };
    for (const auto& [stored, active] : flags) {
        Supplier s;
        s.id = newId();
        s.name = u"S"_s;
        s.balance = 0;
        s.createdAt = kCreated;
        s.updatedAt = kCreated;
        QVariantMap row = s.toRow();
        row.insert(u"is_active"_s, stored);
        row.insert(u"balance"_s, 1250.7);
        const Supplier read = *readBack<Supplier>(u"suppliers"_s, row);
        EXPECT_EQ(read.isActive, active) << stored.toString().toStdString();
        EXPECT_EQ(read.balance, 1250);
    }
}

TEST(PurchaseRules, PaymentStateAndRemainingBalanceFollowThePaidAmount)
{
    struct Case {
        qint64 total;
        qint64 paid;
        PurchasePaymentState state;
        qint64 remaining;
    };
    // Fully paid is decided first, so a total of 0 with nothing paid counts as paid. Zero or less
    // paid on a positive total is unpaid, and a negative payment adds to what is owed: 1000 - (-5)
    // = 1005.
    const Case cases[] = {
        {1000, 1000, PurchasePaymentState::paid, 0},
        {0, 0, PurchasePaymentState::paid, 0},
        {1000, 1, PurchasePaymentState::partial, 999},
        {1000, 999, PurchasePaymentState::partial, 1},
        {1000, 0, PurchasePaymentState::unpaid, 1000},
        {1000, -5, PurchasePaymentState::unpaid, 1005},
        // Older data may hold more paid than the total: nothing is owed then.
        {1000, 1200, PurchasePaymentState::paid, 0},
    };
    for (const Case& c : cases) {
        Purchase p;
        p.total = c.total;
        p.paidAmount = c.paid;
        EXPECT_EQ(p.paymentState(), c.state) << c.total << "/" << c.paid;
        EXPECT_EQ(p.remainingBalance(), c.remaining) << c.total << "/" << c.paid;
    }
}

// Fields not named in the argument keep their value, and an empty argument gives an equal copy.
TEST(PurchaseRules, CopyWithReplacesOnlyTheNumberTaxAndTotal)
{
    Purchase p;
    p.id = u"p1"_s;
    p.purchaseNo = u""_s;
    p.subtotal = 10000;
    p.taxAmount = 500;
    p.total = 10500;
    p.paidAmount = 300;
    p.notes = u"n"_s;

    const Purchase numbered = p.copyWith({.purchaseNo = u"PUR-20260314-0001"_s});
    Purchase expected = p;
    expected.purchaseNo = u"PUR-20260314-0001"_s;
    EXPECT_EQ(numbered, expected);

    // A tax of 0 given on purpose has to replace the 500, so zero must not be taken for "not
    // given".
    const Purchase taxFree = p.copyWith({.taxAmount = 0, .total = 10000});
    expected = p;
    expected.taxAmount = 0;
    expected.total = 10000;
    EXPECT_EQ(taxFree, expected);
    EXPECT_EQ(p.copyWith({}), p);
}

TEST(PurchaseRules, LineLabelNamesTheProductOrFallsBackToItsId)
{
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    const QHash<QString, QString> names{{u"p1"_s, u"Coffee"_s}};
    struct Case {
        QString productId;
        std::optional<QString> variantName;
        QString expected;
    };
    // An empty variant name counts as none and adds no dash. An id without a known name is shown
    // after the translated word for product, and a variant name is still added to it.
    const Case cases[] = {
        {u"p1"_s, std::nullopt, u"Coffee"_s},
        {u"p1"_s, u""_s, u"Coffee"_s},
        {u"p1"_s, u"Large"_s, u"Coffee — Large"_s},
        {u"gone"_s, std::nullopt, u"Product gone"_s},
        {u"gone"_s, u"Small"_s, u"Product gone — Small"_s},
    };
    for (const Case& c : cases) {
        PurchaseItem item;
        item.productId = c.productId;
        item.variantName = c.variantName;
        EXPECT_EQ(purchaseLineLabel(item, names), c.expected) << c.expected.toStdString();
    }
    // The fallback word follows the current language, while the id after it stays as it is.
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    PurchaseItem missing;
    missing.productId = u"gone"_s;
    EXPECT_EQ(purchaseLineLabel(missing, names), u"المنتج gone"_s);
    // The language is shared by the process, so it is put back for the tests that run after this
    // one.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
}

} // namespace
} // namespace zavod
