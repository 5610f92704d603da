/*
 * Puts the suppliers controller on top of a working database and gives tests short helpers to
 * write and read what it shows. The write helpers run repository calls in DatabaseService
 * transactions and block until these finish, so a test can read the result on its next line. SetUp
 * has to come first, because purchases use the product and the owner it stores. The controller is
 * built there but opened only by openAndLoad; after a write, settle gives it time to reload.
 */
#include "suppliers_screen_fixture.h"

#include "core/clock.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "products/product_repository.h"
#include "purchases/purchase_repository.h"
#include "support/test_accounts.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

void SuppliersScreenTest::SetUp()
{
    ScreensTest::SetUp();
    cathy = createUser(u"cathy"_s, UserRole::cashier, kPassword);
    admin = signInAsOwner();
    // Drops what the steps above raised, so a test sees only the notifications it causes.
    clearNotifications();
    Product draft;
    draft.name = u"Flour"_s;
    draft.salePrice = 200;
    draft.costPrice = 100;
    draft.barcode = u"FLOUR-1"_s;
    product = await(DatabaseService::instance().transaction(
        [draft](Connection& tx) { return ProductRepository::create(tx, draft, Actor{}, nowIso()); }));
    m_controller = std::make_unique<SuppliersController>();
}

void SuppliersScreenTest::TearDown()
{
    // gtest runs TearDown even when SetUp failed, so there may be no controller yet.
    if (m_controller) {
        m_controller->close();
    }
    m_controller.reset();
    ScreensTest::TearDown();
}

User SuppliersScreenTest::switchTo(const QString& username)
{
    await(session().logout());
    // Any name but "admin" gets kPassword, so the user must have been created with it, as cathy
    // is.
    const QString password = username == u"admin"_s ? initialOwnerPassword() : kPassword;
    return await(signInKnown(session(), username, password));
}

Supplier SuppliersScreenTest::addSupplier(
    const QString& name, const std::optional<QString>& phone, qint64 owed)
{
    Supplier supplier;
    supplier.name = name;
    supplier.phone = phone;
    const Supplier made = await(DatabaseService::instance().transaction([supplier](Connection& tx) {
        return SupplierRepository::createSupplier(tx, supplier, Actor{}, nowIso());
    }));
    if (owed != 0) {
        book(made.id, owed);
    }
    // `made` predates the booking, so the supplier is read again.
    return stored(made.id);
}

Purchase SuppliersScreenTest::addPurchase(const QString& supplierId, qint64 total, qint64 paid,
    const std::optional<QDateTime>& receivedAt, bool cancelled, const std::optional<QString>& invoiceRef)
{
    PurchaseItem line;
    line.productId = product.id;
    // One unit costing the whole total keeps unit cost, line total, subtotal and total equal.
    line.qty = 1;
    line.unitCost = total;
    line.lineTotal = total;
    Purchase purchase;
    purchase.supplierId = supplierId;
    purchase.userId = admin.id;
    purchase.subtotal = total;
    purchase.total = total;
    purchase.paidAmount = paid;
    purchase.invoiceRef = invoiceRef;
    if (paid > 0) {
        purchase.paymentMethod = u"cash"_s;
    }
    purchase.receivedAt = receivedAt.value_or(Clock::current().now()).toUTC();
    const QString now = nowIso();
    const Purchase made
        = await(DatabaseService::instance().transaction([line, purchase, now](Connection& tx) {
              return PurchaseRepository::create(tx, {line}, purchase, Actor{}, now).purchase;
          }));
    if (!cancelled) {
        return made;
    }
    // Cancelling needs a stored purchase, so it runs in a second transaction and its record is the
    // one returned.
    return await(DatabaseService::instance().transaction([id = made.id](Connection& tx) {
        return PurchaseRepository::cancel(tx, id, Actor{}, nowIso()).purchase;
    }));
}

void SuppliersScreenTest::book(const QString& supplierId, qint64 amount)
{
    SupplierEntryDraft draft;
    draft.supplierId = supplierId;
    // The sign stays in the amount: -300 becomes a "payment" of -300.
    draft.type = amount > 0 ? u"purchase_credit"_s : u"payment"_s;
    draft.amount = amount;
    await(DatabaseService::instance().transaction(
        [draft](Connection& tx) { SupplierRepository::addTransaction(tx, draft, Actor{}, nowIso()); }));
}

Supplier SuppliersScreenTest::stored(const QString& id)
{
    // An unknown id gives a default Supplier instead of a failure.
    return await(suppliers.getById(id)).value_or(Supplier{});
}

QList<SupplierTransaction> SuppliersScreenTest::entriesOf(const QString& supplierId)
{
    return await(DatabaseService::instance().run([supplierId](Connection& c) {
        return c
            .selectFrom(u"supplier_transactions"_s,
                {.where = u"supplier_id = ?"_s, .args = {supplierId}, .orderBy = u"rowid"_s})
            .all<SupplierTransaction, RecordReader<SupplierTransaction>>();
    }));
}

qsizetype SuppliersScreenTest::rowCount(const QString& table)
{
    return await(DatabaseService::instance().run([table](Connection& c) {
        return c.rawQuery(u"SELECT 1 FROM "_s + table);
    })).size();
}

void SuppliersScreenTest::execute(const QString& sql)
{
    await(DatabaseService::instance().run([sql](Connection& c) { c.rawQuery(sql); }));
}

void SuppliersScreenTest::openAndLoad()
{
    controller().open();
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(waitFor([this] { return !controller().isLoading.value(); }));
}

void SuppliersScreenTest::settle()
{
    deliverEvents();
    // A reload reads the page, then the record, the entries and the purchases one after another.
    for (int round = 0; round < 5; ++round) {
        // Waiting for an empty job gives a read queued earlier time to finish, and draining lets
        // the controller start the next. Four reads in a row need four rounds, so five leave one
        // to spare.
        await(DatabaseService::instance().run([](Connection&) {}));
        drainEvents();
    }
}

QStringList SuppliersScreenTest::listedNames()
{
    QStringList names;
    for (const Supplier& supplier : controller().suppliers.value()) {
        names << supplier.name;
    }
    return names;
}

} // namespace zavod::test
