/*
 * Drives the controller of the suppliers screen and checks what its properties show: the paged and
 * sorted list, the selected supplier with its statement and purchase history, and the notices
 * after writes. Tests seed rows, call openAndLoad() and then await the controller's coroutines.
 * Where timing matters, a DatabaseGate holds the answers back so that requests overlap until it is
 * opened. What follows from a change event is read after settle(). Writes are checked against the
 * stored rows as well as the last notification.
 */
#include "core/change_event_bus.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "suppliers_screen_fixture.h"
#include "support/database_gate.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SuppliersControllerTest : public test::SuppliersScreenTest {
protected:
    // A missing note gets a marker of its own, so that it cannot pass for an empty one in a
    // comparison.
    QStringList entryNotes(const QString& supplierId)
    {
        QStringList notes;
        for (const SupplierTransaction& entry : entriesOf(supplierId)) {
            notes << entry.notes.value_or(u"<none>"_s);
        }
        return notes;
    }
};

// The list opens by name ascending, so the first click on the name flips it. Balance then starts
// ascending with cherry at 100, and the return to the name starts ascending again instead of
// recalling the earlier descending state.
TEST_F(SuppliersControllerTest, HeaderClicksFlipTheSameKeyAndStartAnotherAscending)
{
    addSupplier(u"banana"_s, std::nullopt, 300);
    addSupplier(u"Apple"_s, std::nullopt, 500);
    addSupplier(u"cherry"_s, std::nullopt, 100);
    openAndLoad();
    ASSERT_EQ(listedNames(), (QStringList{u"Apple"_s, u"banana"_s, u"cherry"_s}));
    struct Click {
        SupplierSort key;
        bool ascending;
        QStringList order;
    };
    // The clicks build on one another, so their order here matters. The first two give the same
    // order of names, which is why the key and the direction are checked as well.
    const QList<Click> clicks{
        {SupplierSort::name, false, {u"cherry"_s, u"banana"_s, u"Apple"_s}},
        {SupplierSort::balance, true, {u"cherry"_s, u"banana"_s, u"Apple"_s}},
        {SupplierSort::balance, false, {u"Apple"_s, u"banana"_s, u"cherry"_s}},
        {SupplierSort::name, true, {u"Apple"_s, u"banana"_s, u"cherry"_s}},
    };
    for (const Click& click : clicks) {
        test::await(controller().toggleSort(click.key));
        EXPECT_EQ(controller().sort.value(), click.key);
        EXPECT_EQ(controller().sortAscending.value(), click.ascending);
        EXPECT_EQ(listedNames(), click.order);
    }
}

// Pages are cut by name first and sorted by balance afterwards. Page 2 holds S50 to S59 with
// balances from 1000 down to 100, so it shows S59 first and S50 last. An ascending sort over all
// 60 would put S09 to S00 there.
TEST_F(SuppliersControllerTest, SortingByBalanceReordersOnlyTheSuppliersOfThePageByName)
{
    // Balances fall as names rise: a sort over every supplier would bring the last names first.
    for (int i = 0; i < 60; ++i) {
        // The leading zero makes the order of the names as text agree with the order of the
        // numbers.
        addSupplier(u"S%1"_s.arg(i, 2, 10, QChar(u'0')), std::nullopt, (60 - i) * 100);
    }
    openAndLoad();
    test::await(controller().toggleSort(SupplierSort::balance));
    test::await(controller().loadSuppliers(2));
    QStringList expected;
    for (int i = 59; i >= 50; --i) {
        expected << u"S%1"_s.arg(i, 2, 10, QChar(u'0'));
    }
    EXPECT_EQ(controller().page.value(), 2);
    EXPECT_EQ(controller().total.value(), 60);
    EXPECT_EQ(listedNames(), expected);
}

// 1000 at the start and a purchase of 400 make the listed 1400; booking 250 more makes 1650 in the
// database. The three entries counted are the opening balance, the purchase and that booking.
TEST_F(SuppliersControllerTest, ASelectionLoadsItsThreeAnswersSideBySideAndShowsTheStoredBalance)
{
    const Supplier supplier = addSupplier(u"Nile Mills"_s, std::nullopt, 1000);
    addPurchase(supplier.id, 400);
    openAndLoad();
    const Supplier listed = controller().suppliers.value().value(0);
    ASSERT_EQ(listed.balance, 1400);
    book(supplier.id, 250); // the list row is now stale

    test::DatabaseGate gate;
    // A QCoro::Task runs at once up to its first wait, so the loading flags are already set when
    // the call returns. It has to be awaited after gate.open(), because its answers are held back
    // until then.
    QCoro::Task<> selection = controller().selectSupplier(listed);
    // Both page loads are under way before either has an answer.
    EXPECT_TRUE(controller().transactionsLoading.value());
    EXPECT_TRUE(controller().purchasesLoading.value());
    EXPECT_EQ(controller().selected.value()->balance, 1400);
    gate.open();
    test::await(std::move(selection));
    EXPECT_EQ(controller().selected.value()->balance, 1650);
    EXPECT_EQ(controller().transactionsTotal.value(), 3);
    EXPECT_EQ(controller().purchasesTotal.value(), 1);
    EXPECT_FALSE(controller().transactionsLoading.value());
    EXPECT_FALSE(controller().purchasesLoading.value());
    // A selection refreshes the header but not the list row, which keeps the balance it was loaded
    // with.
    EXPECT_EQ(controller().suppliers.value().value(0).balance, 1400);
}

// The 30 purchases also make 30 account entries, and with 25 rows to a page both second pages hold
// 5. Clearing drops the rows and the totals but leaves the page numbers at 2, so the next
// selection has to set them back to 1 itself.
TEST_F(SuppliersControllerTest, ClearingKeepsThePageNumbersAndTheNextSelectionStartsAtOne)
{
    const Supplier supplier = addSupplier(u"Delta Foods"_s);
    for (int i = 0; i < 30; ++i) {
        addPurchase(supplier.id, 100 + i);
    }
    openAndLoad();
    test::await(controller().selectSupplier(supplier));
    test::await(controller().loadStatement(2));
    test::await(controller().loadPurchaseHistory(2));
    ASSERT_EQ(controller().transactions.value().size(), 5);
    ASSERT_EQ(controller().purchases.value().size(), 5);

    controller().clearSelection();
    EXPECT_FALSE(controller().selected.value());
    EXPECT_TRUE(controller().transactions.value().isEmpty());
    EXPECT_TRUE(controller().purchases.value().isEmpty());
    EXPECT_EQ(controller().transactionsTotal.value(), 0);
    EXPECT_EQ(controller().purchasesTotal.value(), 0);
    EXPECT_EQ(controller().transactionsPage.value(), 2);
    EXPECT_EQ(controller().purchasesPage.value(), 2);

    test::await(controller().selectSupplier(supplier));
    EXPECT_EQ(controller().transactionsPage.value(), 1);
    EXPECT_EQ(controller().purchasesPage.value(), 1);
    EXPECT_EQ(controller().transactions.value().size(), SuppliersController::kDetailPageSize);
}

// Two selections overlap while the gate is shut, so answers for the first supplier can come in
// when the second is already selected. They must be dropped, not shown for a moment and then
// replaced.
TEST_F(SuppliersControllerTest, AnotherSuppliersEntriesNeverStandUnderTheNewSelection)
{
    const Supplier first = addSupplier(u"First"_s, std::nullopt, 100);
    const Supplier second = addSupplier(u"Second"_s, std::nullopt, 200);
    openAndLoad();
    test::await(controller().selectSupplier(first));
    ASSERT_EQ(controller().transactions.value().value(0).supplierId, first.id);

    bool foreignShown = false;
    test::DatabaseGate gate;
    QCoro::Task<> a = controller().selectSupplier(first);
    QCoro::Task<> b = controller().selectSupplier(second);
    // Looks at the entries whenever they change, because a check at the end would miss foreign
    // rows that were overwritten since. The notifier works as long as `watch` lives.
    const QPropertyNotifier watch = controller().transactions.addNotifier([&] {
        for (const SupplierTransaction& entry : controller().transactions.value()) {
            foreignShown = foreignShown || entry.supplierId != second.id;
        }
    });
    // The entries loaded earlier for the first supplier are gone as soon as the selection changes,
    // before new ones have arrived.
    EXPECT_TRUE(controller().transactions.value().isEmpty());
    gate.open();
    // Both tasks are awaited, so that the outdated one has run to its end before the checks.
    test::await(std::move(a));
    test::await(std::move(b));
    EXPECT_FALSE(foreignShown);
    EXPECT_EQ(controller().selected.value()->id, second.id);
    EXPECT_EQ(controller().transactions.value().value(0).supplierId, second.id);
}

// 60 suppliers fill two pages, so the request for page 5 needs a second read and ends after the
// newer one for page 1. If the last answer to arrive won, the screen would jump to page 2.
TEST_F(SuppliersControllerTest, TheNewestListRequestWinsOverAnOlderOneThatEndsLater)
{
    for (int i = 0; i < 60; ++i) {
        addSupplier(u"S%1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    openAndLoad();
    test::DatabaseGate gate;
    // Page 5 runs past the end and reads the last page afterwards, after page 1 has answered.
    QCoro::Task<> old = controller().loadSuppliers(5);
    QCoro::Task<> newest = controller().loadSuppliers(1);
    gate.open();
    test::await(std::move(old));
    test::await(std::move(newest));
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(listedNames().value(0), u"S00"_s);
    // The outdated request must not leave the busy flag on either.
    EXPECT_FALSE(controller().isLoading.value());
}

// One supplier more than a page holds leaves a single row on page 2. Deactivating it empties that
// page, and the reload has to fall back to page 1 instead of showing nothing.
TEST_F(SuppliersControllerTest, DeactivatingTheLastOfTheLastPageShowsTheNewLastPage)
{
    for (int i = 0; i < SuppliersController::kPageSize + 1; ++i) {
        addSupplier(u"S%1"_s.arg(i, 2, 10, QChar(u'0')));
    }
    openAndLoad();
    test::await(controller().loadSuppliers(2));
    ASSERT_EQ(controller().page.value(), 2);
    const Supplier last = controller().suppliers.value().value(0);
    test::await(controller().selectSupplier(last));

    ASSERT_TRUE(test::await(controller().deactivateSupplier(last)));
    // The selection is gone when the call returns; the list is looked at after settle().
    EXPECT_FALSE(controller().selected.value());
    settle();
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(controller().total.value(), SuppliersController::kPageSize);
    EXPECT_EQ(controller().suppliers.value().size(), SuppliersController::kPageSize);
    // The row stays in the table with its flag off, and the list leaves it out.
    EXPECT_FALSE(stored(last.id).isActive);
}

// A blank phone means "no change", not "remove it": three blanks leave the old number in place. A
// phone with text is trimmed and replaces the stored one.
TEST_F(SuppliersControllerTest, AnEmptiedOptionalFieldKeepsTheStoredValueAndTheHeaderFollowsAtOnce)
{
    const Supplier supplier = addSupplier(u"Cairo Paper"_s, u"0100 111 2222"_s);
    openAndLoad();
    test::await(controller().selectSupplier(supplier));
    struct Edit {
        QString name;
        QString phone;
        QString expectedPhone;
    };
    const QList<Edit> edits{
        {u"  Cairo Paper Co  "_s, u"   "_s, u"0100 111 2222"_s},
        {u"Cairo Paper Co"_s, u" 0122 333 4444 "_s, u"0122 333 4444"_s},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.phone.toStdString());
        // Read again for each edit, so that the second one starts from what the first has stored.
        const Supplier current = stored(supplier.id);
        ASSERT_TRUE(test::await(controller().editSupplier(current, edit.name, edit.phone, {}, {}, {})));
        // Before any event reached the controller.
        EXPECT_EQ(controller().selected.value()->name, u"Cairo Paper Co"_s);
        EXPECT_EQ(controller().selected.value()->phone, edit.expectedPhone);
        EXPECT_EQ(stored(supplier.id).phone, edit.expectedPhone);
        EXPECT_EQ(stored(supplier.id).name, u"Cairo Paper Co"_s);
    }
}

// With both tables renamed the reload's queries fail. The list, the selection and the totals then
// stay as they were, and the failure shows up as a logged warning instead of a notice.
TEST_F(SuppliersControllerTest, AFailingEventReloadKeepsTheScreenAndShowsNothing)
{
    const Supplier supplier = addSupplier(u"Kept"_s, std::nullopt, 700);
    openAndLoad();
    test::await(controller().selectSupplier(supplier));
    clearNotifications();
    // Done after the first load, so that there is something on the screen to keep.
    execute(u"ALTER TABLE supplier_transactions RENAME TO supplier_transactions_gone"_s);
    execute(u"ALTER TABLE suppliers RENAME TO suppliers_gone"_s);
    // Has to exist before the event is sent, or the warnings of the reload would be missed.
    test::ScopedLogCapture log;
    emitDataChange(DataDomain::suppliers, u"supplier.update"_s, supplier.id);
    settle();
    EXPECT_EQ(listedNames(), QStringList{u"Kept"_s});
    EXPECT_EQ(controller().selected.value()->id, supplier.id);
    EXPECT_EQ(controller().transactionsTotal.value(), 1);
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_FALSE(controller().isLoading.value());
    EXPECT_FALSE(log.texts(QtWarningMsg).isEmpty());
}

// The arguments would be accepted from a permitted user, such as a payment of 100 against a
// balance of 500, so the missing permission is what refuses them. The supplier is added before the
// switch to the user without it.
TEST_F(SuppliersControllerTest, EveryWriteNeedsManageSuppliersAndWritesNothingWithout)
{
    const Supplier supplier = addSupplier(u"Guarded"_s, std::nullopt, 500);
    switchTo(u"cathy"_s);
    openAndLoad();
    const qsizetype suppliersBefore = rowCount(u"suppliers"_s);
    const qsizetype entriesBefore = rowCount(u"supplier_transactions"_s);
    struct Case {
        QString guardKey;
        // Held as a function because a QCoro::Task starts when it is made. Stored as tasks, the
        // four writes would run while the list is built, before clearNotifications() and outside
        // their own trace.
        std::function<QCoro::Task<bool>()> write;
    };
    const QList<Case> cases{
        {u"suppliers.guardAddSupplier"_s, [&] { return controller().addSupplier(u"New"_s, {}, {}, {}, {}); }},
        {u"suppliers.guardEditSupplier"_s,
            [&] { return controller().editSupplier(supplier, u"Renamed"_s, {}, {}, {}, {}); }},
        {u"suppliers.guardDeactivateSupplier"_s, [&] { return controller().deactivateSupplier(supplier); }},
        {u"suppliers.guardPaySupplier"_s, [&] { return controller().paySupplier(supplier, 100, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guardKey.toStdString());
        clearNotifications();
        EXPECT_FALSE(test::await(c.write()));
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        // The title tells which action was refused, the message which permission it needs.
        EXPECT_EQ(lastNotification().title, trKey(c.guardKey));
        EXPECT_EQ(lastNotification().message,
            u"You do not have permission to perform this action (manageSuppliers)"_s);
    }
    EXPECT_EQ(rowCount(u"suppliers"_s), suppliersBefore);
    EXPECT_EQ(rowCount(u"supplier_transactions"_s), entriesBefore);
    EXPECT_EQ(stored(supplier.id), supplier);
}

// The dialog's balance can be out of date, so both balances are limits. 600 is refused against the
// shown 500 although 900 is stored; 400 fits the shown 500 but is refused against the stored 300.
TEST_F(SuppliersControllerTest, APaymentIsCheckedAgainstTheDialogsBalanceAndTheStoredOne)
{
    openAndLoad();
    struct Case {
        const char* what;
        qint64 shownBalance;
        qint64 storedBalance;
        qint64 amount;
        QString messageKey;
    };
    const QList<Case> cases{
        {"zero", 500, 500, 0, u"suppliers.validationAmountPositive"_s},
        {"negative", 500, 500, -5, u"suppliers.validationAmountPositive"_s},
        {"above the dialog's balance", 500, 900, 600, u"suppliers.validationAmountExceeds"_s},
        {"above the stored balance", 500, 300, 400, u"suppliers.validationAmountExceeds"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Supplier supplier = addSupplier(QString::fromLatin1(c.what), std::nullopt, c.storedBalance);
        // Changes the copy handed to the controller and not the stored row, like a dialog opened
        // before the balance moved.
        supplier.balance = c.shownBalance;
        const qsizetype entriesBefore = rowCount(u"supplier_transactions"_s);
        clearNotifications();
        EXPECT_FALSE(test::await(controller().paySupplier(supplier, c.amount, {})));
        EXPECT_EQ(lastNotification().title, trKey(u"suppliers.guardPaySupplier"_s));
        EXPECT_EQ(lastNotification().message, trKey(c.messageKey));
        EXPECT_EQ(rowCount(u"supplier_transactions"_s), entriesBefore);
        EXPECT_EQ(stored(supplier.id).balance, c.storedBalance);
    }
}

// A blank note is replaced by the translated default before the payment is booked. Of the 550, 300
// go to the older purchase and 200 to the newer; the last 50, from the opening balance, go to an
// entry that bears the default note alone.
TEST_F(SuppliersControllerTest, AnEmptyNoteGivesEveryEntryOfThePaymentTheDefaultNote)
{
    const Supplier supplier = addSupplier(u"Noted"_s, std::nullopt, 50);
    const Purchase older = addPurchase(supplier.id, 300, 0, QDateTime::currentDateTimeUtc().addDays(-2));
    const Purchase newer = addPurchase(supplier.id, 200, 0, QDateTime::currentDateTimeUtc().addDays(-1));
    openAndLoad();
    const qsizetype before = entriesOf(supplier.id).size();
    // The supplier is read again because `supplier` still carries the balance of 50 from before
    // the purchases, and 550 would be refused against it.
    ASSERT_TRUE(test::await(controller().paySupplier(stored(supplier.id), 550, u"   "_s)));
    const QStringList notes = entryNotes(supplier.id).mid(before);
    const QString note = trKey(u"suppliers.defaultPaymentNote"_s);
    EXPECT_EQ(notes,
        (QStringList{
            note + u" \u00B7 "_s + older.purchaseNo, note + u" \u00B7 "_s + newer.purchaseNo, note}));
    EXPECT_EQ(stored(supplier.id).balance, 0);
}

// The wording follows the count: 0 and 3 take the plural, 1 the singular. Without an open purchase
// the payment is still recorded and announced.
TEST_F(SuppliersControllerTest, ThePaymentNoticeCountsThePurchasesPaid)
{
    openAndLoad();
    struct Case {
        int purchases;
        QString message;
    };
    const QList<Case> cases{
        {0, u"Payment to Zero Co recorded and applied to 0 purchases"_s},
        {1, u"Payment to One Co recorded and applied to 1 purchase"_s},
        {3, u"Payment to Three Co recorded and applied to 3 purchases"_s},
    };
    for (const Case& c : cases) {
        // Cuts the name out of the expected text. Counted from 0, words 2 and 3 of "Payment to
        // Zero Co recorded" are "Zero Co".
        const QString name = c.message.section(u' ', 2, 3);
        SCOPED_TRACE(name.toStdString());
        // Without purchases the debt has to come from the opening balance, since a payment of 0
        // would be refused. The other cases owe 100 for each purchase.
        const Supplier supplier = addSupplier(name, std::nullopt, c.purchases == 0 ? 400 : 0);
        for (int i = 0; i < c.purchases; ++i) {
            addPurchase(supplier.id, 100);
        }
        const Supplier current = stored(supplier.id);
        ASSERT_TRUE(test::await(controller().paySupplier(current, current.balance, {})));
        EXPECT_EQ(lastNotification().kind, NotificationKind::success);
        EXPECT_EQ(lastNotification().title, trKey(u"suppliers.notifySupplier"_s));
        EXPECT_EQ(lastNotification().message, c.message);
    }
}

// The notices are not cleared between the steps, so the loop near the end goes over those of all
// three writes.
TEST_F(SuppliersControllerTest, AddEditAndDeactivateAreAnnouncedUnderTheSupplierTitle)
{
    openAndLoad();
    // The name is trimmed for the notice as well as for the row, and the blank phone becomes no
    // value.
    ASSERT_TRUE(test::await(controller().addSupplier(u"  Fresh Farm  "_s, u" "_s, {}, u"Giza"_s, {})));
    EXPECT_EQ(lastNotification().message, u"Supplier \"Fresh Farm\" added"_s);
    // Lets the list catch up with the write before its first row is read.
    settle();
    const Supplier added = controller().suppliers.value().value(0);
    EXPECT_EQ(added.name, u"Fresh Farm"_s);
    EXPECT_EQ(added.phone, std::nullopt);
    EXPECT_EQ(added.address, u"Giza"_s);
    EXPECT_EQ(added.balance, 0);

    ASSERT_TRUE(test::await(controller().editSupplier(added, u"Fresh Farms"_s, {}, {}, {}, {})));
    EXPECT_EQ(lastNotification().message, u"Supplier \"Fresh Farms\" updated"_s);
    // Read again, because `added` still has the name from before the edit while the notice below
    // expects the new one.
    ASSERT_TRUE(test::await(controller().deactivateSupplier(stored(added.id))));
    EXPECT_EQ(lastNotification().message, u"Supplier \"Fresh Farms\" deactivated"_s);
    for (const Notification& notice : notifications()) {
        EXPECT_EQ(notice.title, u"Supplier"_s);
        EXPECT_EQ(notice.kind, NotificationKind::success);
    }
    settle();
    EXPECT_TRUE(controller().suppliers.value().isEmpty());
}

// A reload set off by an event replaces the values without switching a loading flag on. The
// balance becomes 100 + 900, and the two entries are the opening balance and the purchase.
TEST_F(SuppliersControllerTest, EventsReloadTheListAndTheSelectionWithoutABusyState)
{
    const Supplier supplier = addSupplier(u"Live"_s, std::nullopt, 100);
    openAndLoad();
    test::await(controller().selectSupplier(supplier));
    bool busyShown = false;
    // Records a flag that goes on and off again before the checks, which a look at the end would
    // miss. The array keeps the notifiers alive, as they stop when destroyed.
    const QPropertyNotifier watches[] = {
        controller().isLoading.addNotifier([&] { busyShown = busyShown || controller().isLoading.value(); }),
        controller().transactionsLoading.addNotifier(
            [&] { busyShown = busyShown || controller().transactionsLoading.value(); }),
        controller().purchasesLoading.addNotifier(
            [&] { busyShown = busyShown || controller().purchasesLoading.value(); }),
    };
    addPurchase(supplier.id, 900);
    // Sent after the purchase is stored, so that the reload it causes reads the new balance.
    emitDataChange(DataDomain::purchases, u"purchase.create"_s, supplier.id);
    settle();
    EXPECT_EQ(controller().suppliers.value().value(0).balance, 1000);
    EXPECT_EQ(controller().selected.value()->balance, 1000);
    EXPECT_EQ(controller().transactionsTotal.value(), 2);
    EXPECT_EQ(controller().purchasesTotal.value(), 1);
    EXPECT_FALSE(busyShown);
}

} // namespace
} // namespace zavod
