/*
 * Exercises the purchases list controller end to end: a test stores rows through the screen
 * fixture, awaits one of the controller's coroutines, then reads back its property values, the
 * notifications and the stored records. The list tests store their rows before openAndLoad(), so
 * that the first load already sees them. Filter, paging and search calls are awaited one after
 * another, except where a test holds two of them open to force an order of answers. The refusal
 * tests clear the notifications before every attempt and compare a snapshot from before the
 * attempts with one from after, so a partial write would show.
 */
#include "core/clock.h"
#include "core/formatting.h"
#include "purchases_screen_fixture.h"
#include "support/database_gate.h"

#include <QPropertyNotifier>

#include <gtest/gtest.h>

#include <chrono>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Reads the given date and time in the machine's own time zone and returns the same instant in
// UTC. With the default of noon, converting back to local time gives the same calendar day.
QDateTime localAt(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toUTC();
}

class PurchasesControllerTest : public test::PurchasesScreenTest {
protected:
    // Keeps the order the controller holds the suppliers in, so comparing with a list checks the
    // sorting as well as the content.
    QStringList optionNames()
    {
        QStringList names;
        for (const Supplier& supplier : controller().suppliers.value()) {
            names.append(supplier.name);
        }
        return names;
    }
};

TEST_F(PurchasesControllerTest, OpensOnPageOneNewestFirstWithTheSupplierOptions)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    addSupplier(u"Bolt"_s);
    // Nothing is filtered here, so the total counts all 120 rows while the page holds only
    // kPageSize of them. The numbers come back oldest first, which is why the last one is expected
    // at the top of the page.
    const QStringList numbers = insertPurchases(120, localAt(2024, 1, 1), acme.id);
    openAndLoad();
    EXPECT_EQ(controller().total.value(), 120);
    EXPECT_EQ(controller().page.value(), 1);
    ASSERT_EQ(controller().purchases.value().size(), PurchasesController::kPageSize);
    EXPECT_EQ(shownNumbers().first(), numbers.last());
    EXPECT_EQ(optionNames(), (QStringList{u"Acme"_s, u"Bolt"_s}));
    EXPECT_EQ(controller().supplierLabel(acme.id), u"Acme"_s);
    EXPECT_FALSE(controller().hasActiveFilters());
}

TEST_F(PurchasesControllerTest, TheSearchKeepsRowsOfTheShownPageOnlyAndLeavesTheTotalAndPager)
{
    const QStringList numbers = insertPurchases(120, localAt(2024, 1, 1));
    openAndLoad();
    // The newest of the 120 purchases, so it is on page 1 and on no other page. That makes it a
    // search text that finds one row on page 1 and none on page 3.
    const QString onPageOne = numbers.last();

    test::await(controller().setSearch(onPageOne));
    EXPECT_EQ(shownNumbers(), QStringList{onPageOne});
    EXPECT_EQ(controller().total.value(), 120);

    // The search text stays set across the page change. It is applied to the rows of page 3, where
    // nothing matches, so an empty page here does not mean that the page number is out of range.
    test::await(controller().goToPage(3));
    EXPECT_TRUE(shownNumbers().isEmpty());
    EXPECT_EQ(controller().page.value(), 3);
    EXPECT_EQ(controller().total.value(), 120) << "the pager still counts every purchase";
}

TEST_F(PurchasesControllerTest, TheSearchMatchesNumbersAndInvoiceReferencesInAnyCase)
{
    // Only the second and third purchases carry an invoice reference. The first has none, so the
    // search also has to cope with a row where that field is empty.
    insertPurchase({u"PUR-20240305-0001"_s, localAt(2024, 3, 5)});
    insertPurchase({u"PUR-20230305-0001"_s, localAt(2023, 3, 5), {}, 1000, 0, u"received"_s, u"inv-77a"_s});
    insertPurchase({u"PUR-20230306-0001"_s, localAt(2023, 3, 6), {}, 1000, 0, u"received"_s, u"X-1"_s});
    openAndLoad();
    struct Case {
        QString text;
        QStringList expected;
    };
    // The third case shows that the text is trimmed and matched anywhere in the number: "0305" is
    // found in both 20240305 and 20230305 but not in 20230306. The first two differ from the
    // stored text in case, one against the number and one against the invoice reference.
    const QList<Case> cases{
        {u"pur-2024"_s, {u"PUR-20240305-0001"_s}},
        {u"INV-77"_s, {u"PUR-20230305-0001"_s}},
        {u"  0305  "_s, {u"PUR-20240305-0001"_s, u"PUR-20230305-0001"_s}},
        {u"zzz"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each call replaces the text of the case before it, so the cases do not build on each
        // other. The total stays 3 even for "zzz", because the search does not touch the count.
        test::await(controller().setSearch(c.text));
        EXPECT_EQ(shownNumbers(), c.expected);
        EXPECT_EQ(controller().total.value(), 3);
    }
}

TEST_F(PurchasesControllerTest, CancellingTheLastPurchaseOfTheLastPageShowsThePageBefore)
{
    // With 50 rows to a page, 101 received purchases fill two pages and leave one row on page 3.
    // The cancelled purchase is older still and would sit on that page too if the status filter
    // did not hide it.
    insertPurchases(101, localAt(2024, 1, 1));
    insertPurchase({u"PUR-OLD-C"_s, localAt(2023, 1, 1), {}, 1000, 0, u"cancelled"_s});
    openAndLoad();
    // The filter is what makes the cancelled row leave the list. Without it the purchase would
    // stay on page 3 with a new status, and the page would never run empty.
    test::await(controller().setStatusFilter(u"received"_s));
    test::await(controller().goToPage(3));
    // Newest first puts number 0001, the oldest received purchase, alone on the last page. This
    // must hold before the cancellation, or the step back to page 2 would prove nothing.
    ASSERT_EQ(shownNumbers(), QStringList{u"PUR-20240101-0001"_s});
    EXPECT_EQ(controller().total.value(), 101);

    const QString lastId = controller().purchases.value().first().id;
    ASSERT_TRUE(test::await(controller().cancelPurchase(lastId)));
    // The list catches up after the cancellation itself has finished, so the page and the total
    // are read only once that work has settled. 100 rows are left, which is exactly two pages, and
    // the last row is now 0002.
    settle();
    EXPECT_EQ(controller().page.value(), 2);
    EXPECT_EQ(controller().total.value(), 100);
    EXPECT_EQ(controller().purchases.value().size(), 50);
    EXPECT_EQ(shownNumbers().last(), u"PUR-20240101-0002"_s);
}

TEST_F(PurchasesControllerTest, SuppliersOutsideTheOptionsLabelTheirPurchasesUnknown)
{
    QStringList many;
    for (int i = 0; i < PurchasesController::kSupplierOptions; ++i) {
        // Pads the index to three digits, so 7 becomes "A supplier 007" and the names sort in
        // number order.
        many.append(u"A supplier %1"_s.arg(i, 3, 10, QChar(u'0')));
    }
    addSuppliers(many);
    // The names added above already fill all the option places, so this active supplier falls
    // outside the list although it is stored and has a purchase.
    const Supplier late = addSupplier(u"Zed beyond the options"_s);
    const Supplier gone = addSupplier(u"Aaa gone"_s);
    deactivateSupplier(gone.id);
    insertPurchase({u"PUR-1"_s, localAt(2024, 1, 1), late.id});
    insertPurchase({u"PUR-2"_s, localAt(2024, 1, 2), gone.id});
    insertPurchase({u"PUR-3"_s, localAt(2024, 1, 3)});
    openAndLoad();

    const QStringList options = optionNames();
    EXPECT_EQ(options.size(), PurchasesController::kSupplierOptions);
    EXPECT_FALSE(options.contains(late.name));
    EXPECT_FALSE(options.contains(gone.name));
    // A supplier id that is not among the options gets a fallback label, whether the supplier is
    // beyond the limit or deactivated. A purchase with no supplier id at all is a different case
    // with a label of its own.
    EXPECT_EQ(controller().supplierLabel(late.id), u"Unknown supplier"_s);
    EXPECT_EQ(controller().supplierLabel(gone.id), u"Unknown supplier"_s);
    EXPECT_EQ(controller().supplierLabel(std::nullopt), u"Walk-in (cash)"_s);
}

TEST_F(PurchasesControllerTest, ADateRangeSpansWholeLocalDaysBothIncluded)
{
    // The two bounds are local times, the first and the last millisecond of the range. The
    // purchases named "before" and "after" lie one millisecond outside them, so a bound that is
    // off by the smallest step changes the result.
    const QDateTime firstStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime lastEnd = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59, 999));
    insertPurchase({u"before"_s, firstStart.addMSecs(-1)});
    insertPurchase({u"first"_s, firstStart});
    insertPurchase({u"last"_s, lastEnd});
    insertPurchase({u"after"_s, lastEnd.addMSecs(1)});
    openAndLoad();

    test::await(controller().setDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    // The controller takes plain dates but holds instants: the start of the first day and
    // 23:59:59.999 of the last day, both in UTC.
    EXPECT_EQ(controller().fromDate.value(), firstStart.toUTC());
    EXPECT_EQ(controller().toDate.value(), lastEnd.toUTC());
    EXPECT_EQ(shownNumbers(), (QStringList{u"last"_s, u"first"_s}));
    EXPECT_EQ(controller().total.value(), 2);
    EXPECT_TRUE(controller().hasActiveFilters());
}

TEST_F(PurchasesControllerTest, ThePickerOffersFiveYearsBackToNextYearAndOpensOnTheRange)
{
    openAndLoad();
    // The expected years follow the current clock, so the test does not depend on the year it runs
    // in.
    const int year = Clock::current().now().toLocalTime().date().year();
    dialogs().dateRangeAnswers.enqueue(DateRange{QDate(year, 2, 1), QDate(year, 2, 10)});
    test::await(controller().pickDateRange());
    // An empty answer stands for a dismissed picker. This second request is made while the first
    // range is active, so it shows both what the picker opens on and that dismissing it keeps that
    // range.
    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    test::await(controller().pickDateRange());

    ASSERT_EQ(dialogs().dateRangeRequests.size(), 2);
    const DateRangeRequest& first = dialogs().dateRangeRequests[0];
    EXPECT_EQ(first.first, QDate(year - 5, 1, 1));
    EXPECT_EQ(first.last, QDate(year + 1, 1, 1));
    EXPECT_FALSE(first.initial.start.isValid());
    EXPECT_EQ(dialogs().dateRangeRequests[1].initial, (DateRange{QDate(year, 2, 1), QDate(year, 2, 10)}));
    EXPECT_EQ(controller().fromDate.value(), startOfDay(QDateTime(QDate(year, 2, 1), QTime(0, 0))))
        << "a dismissed picker changes nothing";
}

TEST_F(PurchasesControllerTest, TheSearchAloneIsAnActiveFilterAndClearingEmptiesIt)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    insertPurchase({u"PUR-1"_s, localAt(2024, 1, 1), acme.id, 1000, 0, u"cancelled"_s});
    insertPurchase({u"PUR-2"_s, localAt(2024, 1, 2)});
    openAndLoad();
    // Matches neither purchase. The list is empty although both rows are stored, and the search
    // alone has to count as an active filter.
    test::await(controller().setSearch(u"PUR-9"_s));
    EXPECT_TRUE(controller().hasActiveFilters());
    EXPECT_TRUE(shownNumbers().isEmpty());

    // PUR-1 meets all three of these filters, so clearing only some of the fields would leave
    // PUR-2 out of the final list. Both rows come back only when the search and the filters are
    // all gone.
    test::await(controller().setSupplierFilter(acme.id));
    test::await(controller().setStatusFilter(u"cancelled"_s));
    test::await(controller().setDateRange(QDate(2024, 1, 1), QDate(2024, 1, 1)));
    test::await(controller().clearFilters());
    EXPECT_FALSE(controller().hasActiveFilters());
    EXPECT_EQ(controller().search.value(), QString());
    EXPECT_EQ(controller().supplierFilter.value(), std::nullopt);
    EXPECT_EQ(controller().fromDate.value(), std::nullopt);
    EXPECT_EQ(shownNumbers(), (QStringList{u"PUR-2"_s, u"PUR-1"_s}));
}

TEST_F(PurchasesControllerTest, OneRecordingsBurstOfEventsReloadsOnceWithTheSupplierOptions)
{
    // A quiet time no run outlasts: the burst ends when the test flushes the bus.
    bus().setDebounceInterval(std::chrono::hours(1));
    const Supplier acme = addSupplier(u"Acme"_s);
    const Product cola = addProduct(u"Cola"_s);
    openAndLoad();
    int listChanges = 0;
    // The notifier has to stay alive for the whole test, since its destruction ends the
    // subscription and the count would stop. It is created after the first load, so that load is
    // not counted.
    const QPropertyNotifier watch = controller().purchases.addNotifier([&] { ++listChanges; });
    // Written without an event: only the recording's suppliers event can bring it in.
    addSupplier(u"Bolt"_s);

    const std::optional<Purchase> stored
        = test::await(controller().recordPurchase(draftOf(cola, 2, 300, acme.id)));
    ASSERT_TRUE(stored);
    // Lets queued work run before the count is checked, so that a reload started too early would
    // have had its chance to show up.
    test::drainEvents();
    EXPECT_EQ(listChanges, 0) << "nothing reloads while the burst goes on";

    bus().flush();
    ASSERT_TRUE(test::waitFor([&] { return shownNumbers() == QStringList{stored->purchaseNo}; }));
    // Waiting for the new row only proves that one reload took place. Draining once more gives a
    // second reload time to arrive, which would raise the count above 1.
    test::drainEvents();
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(optionNames(), (QStringList{u"Acme"_s, u"Bolt"_s}));
}

TEST_F(PurchasesControllerTest, AnAnswerForOlderFiltersArrivingLastIsDropped)
{
    // The two rows differ in status, so the list tells whose answer was kept: the filtered one
    // holds only PUR-C, the unfiltered one holds both.
    insertPurchase({u"PUR-R"_s, localAt(2024, 1, 2)});
    insertPurchase({u"PUR-C"_s, localAt(2024, 1, 1), {}, 1000, 0, u"cancelled"_s});
    openAndLoad();
    QCoro::Task<> older;
    QCoro::Task<> newer;
    {
        // Holds back the database until open() is called, so both requests are under way before
        // either can get an answer.
        test::DatabaseGate gate;
        // The quiet reload reads the supplier options first, so its page read queues after the
        // filter change's and answers last.
        older = controller().onDataChanged(DataDomain::suppliers);
        newer = controller().setStatusFilter(u"cancelled"_s);
        EXPECT_TRUE(controller().loading.value());
        gate.open();
        // The newer task is awaited first and the older one after it, so the late answer has been
        // handled by the time the list is checked. Both finish while the gate object still exists.
        test::await(std::move(newer));
        test::await(std::move(older));
    }
    EXPECT_EQ(shownNumbers(), QStringList{u"PUR-C"_s});
    EXPECT_EQ(controller().total.value(), 1);
    // Dropping the older answer must not leave the loading flag set.
    EXPECT_FALSE(controller().loading.value());
}

TEST_F(PurchasesControllerTest, RecordingWorksOutTheAmountsAndNamesTheNumber)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    const Product cola = addProduct(u"Cola"_s);
    const Product tea = addProduct(u"Tea"_s);
    // The lines stay the same in all cases, so the subtotal is always 833 + 167 = 1000. Only the
    // discount and the paid amount vary: a discount of 5000 stops at a total of 0 instead of going
    // negative, and one of 100 gives 900.
    struct Case {
        const char* name;
        qint64 discount;
        qint64 paid;
        qint64 subtotal;
        qint64 total;
        std::optional<QString> method;
    };
    // Lines: 2.5 × 333 = 832.5 → 833, and 1 × 167.
    const QList<Case> cases{
        {"a discount above the subtotal leaves 0", 5000, 0, 1000, 0, std::nullopt},
        {"nothing paid stores no method", 100, 0, 1000, 900, std::nullopt},
        {"a payment keeps its method", 0, 400, 1000, 1000, u"card"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseDraft draft = draftOf(cola, 2.5, 333, acme.id);
        // Borrows the single line of a second draft, since draftOf() builds a draft for one
        // product.
        draft.lines.append(draftOf(tea, 1, 167).lines.first());
        draft.discount = c.discount;
        draft.paidAmount = c.paid;
        // Set in every case, also when nothing is paid. The stored method is expected to be empty
        // then, so the controller has to drop it itself.
        draft.paymentMethod = u"card"_s;
        draft.invoiceRef = u"INV-9"_s;
        clearNotifications();
        const std::optional<Purchase> stored = test::await(controller().recordPurchase(draft));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->subtotal, c.subtotal);
        EXPECT_EQ(stored->total, c.total);
        EXPECT_EQ(stored->taxAmount, 0);
        EXPECT_EQ(stored->paymentMethod, c.method);
        EXPECT_EQ(stored->userId, admin.id);
        EXPECT_EQ(stored->invoiceRef, u"INV-9"_s);
        EXPECT_EQ(stored->status, u"received"_s);
        const QList<PurchaseItem> lines = test::await(purchases.listItems(stored->id));
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].lineTotal, 833);
        EXPECT_EQ(lines[1].lineTotal, 167);
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::success);
        EXPECT_EQ(lastNotification().title, u"Purchase recorded"_s);
        EXPECT_EQ(lastNotification().message,
            u"Purchase "_s + stored->purchaseNo + u" was recorded and its stock added"_s);
    }
}

TEST_F(PurchasesControllerTest, RefusedActionsSayWhyAndWriteNothing)
{
    const Product cola = addProduct(u"Cola"_s);
    // Has 1000 open, so a payment of 100 or a cancellation would be possible for a user with the
    // right. In those cases the refusal therefore comes from the permission check and not from the
    // amounts.
    const Purchase open = recordStored(cola.id, 1, 1000, std::nullopt);
    createUser(u"cathy"_s, UserRole::cashier, kPassword);
    struct Case {
        const char* name;
        std::optional<QString> user; // none: nobody signed in
        int action; // 0 record, 1 pay, 2 cancel
        bool emptyDraft;
        QString message;
    };
    const QList<Case> cases{
        {"a cashier records", u"cathy"_s, 0, false, u"You don't have permission to record purchases"_s},
        {"a cashier pays", u"cathy"_s, 1, false, u"You don't have permission to record supplier payments"_s},
        {"a cashier cancels", u"cathy"_s, 2, false, u"You don't have permission to cancel purchases"_s},
        {"nobody records", std::nullopt, 0, false, u"No user is signed in"_s},
        {"nobody pays", std::nullopt, 1, false, u"You don't have permission to record supplier payments"_s},
        {"no lines", u"admin"_s, 0, true, u"Add at least one product line"_s},
    };
    // Taken after the product, the purchase and the user are stored and before the first attempt,
    // so only the refused actions can make a difference.
    const ValueRows before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts signed out, so a case without a user really has none and no user
        // carries over from the case before.
        test::await(session().logout());
        if (c.user) {
            switchTo(*c.user);
        }
        clearNotifications();
        bool done = false;
        if (c.action == 0) {
            PurchaseDraft draft = draftOf(cola, 1, 100);
            if (c.emptyDraft) {
                draft.lines.clear();
            }
            done = test::await(controller().recordPurchase(draft)).has_value();
        } else if (c.action == 1) {
            done = test::await(controller().recordPayment(open.id, 100));
        } else {
            done = test::await(controller().cancelPurchase(open.id));
        }
        EXPECT_FALSE(done);
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, u"Purchases"_s);
        EXPECT_EQ(lastNotification().message, c.message);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PurchasesControllerTest, ARepositoryRefusalIsShownUnderTheActionsTitle)
{
    const Product cola = addProduct(u"Cola"_s);
    // One purchase is fully paid and the other is cancelled before the snapshot. That leaves a
    // balance of 0 for the payment case and a purchase that cannot be cancelled a second time.
    const Purchase paidUp = recordStored(cola.id, 1, 1000, std::nullopt, 1000);
    const Purchase open = recordStored(cola.id, 1, 1000, std::nullopt);
    test::await(purchases.cancel(open.id));
    struct Case {
        const char* name;
        int action;
        QString title;
        QString message;
    };
    // These refusals come from below the permission checks, so each carries the title of its
    // action, unlike the shared "Purchases" title of the permission refusals.
    const QList<Case> cases{
        {"paid above the total", 0, u"Could not record the purchase"_s,
            u"Paid amount exceeds purchase total"_s},
        {"a payment beyond what is owed", 1, u"Could not record the payment"_s,
            u"Payment 1 exceeds remaining balance 0"_s},
        {"a second cancellation", 2, u"Could not cancel the purchase"_s, u"Purchase is already cancelled"_s},
    };
    const ValueRows before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearNotifications();
        bool done = false;
        if (c.action == 0) {
            PurchaseDraft draft = draftOf(cola, 1, 100);
            // One unit at 100 gives a total of 100, so 101 is the smallest overpayment.
            draft.paidAmount = 101;
            done = test::await(controller().recordPurchase(draft)).has_value();
        } else if (c.action == 1) {
            done = test::await(controller().recordPayment(paidUp.id, 1));
        } else {
            done = test::await(controller().cancelPurchase(open.id));
        }
        EXPECT_FALSE(done);
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().title, c.title);
        EXPECT_EQ(lastNotification().message, c.message);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PurchasesControllerTest, PayingAndCancellingSayDoneAndALaterPaymentKeepsTheMethod)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    const Product cola = addProduct(u"Cola"_s);
    const Purchase purchase = recordStored(cola.id, 1, 1000, acme.id, 200);
    // The call takes no payment method. The paid amount grows from 200 to 500, and the method
    // stored with the first payment stays.
    ASSERT_TRUE(test::await(controller().recordPayment(purchase.id, 300)));
    EXPECT_EQ(lastNotification().title, u"Payment recorded"_s);
    std::optional<Purchase> stored = test::await(controller().loadPurchase(purchase.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->paidAmount, 500);
    EXPECT_EQ(stored->paymentMethod, u"cash"_s);

    ASSERT_TRUE(test::await(controller().cancelPurchase(purchase.id)));
    EXPECT_EQ(lastNotification().title, u"Purchase cancelled"_s);
    EXPECT_EQ(test::await(controller().loadPurchase(purchase.id))->status, u"cancelled"_s);
    // An unknown id gives an empty result and does not throw.
    EXPECT_EQ(test::await(controller().loadPurchase(u"missing"_s)), std::nullopt);
}

TEST_F(PurchasesControllerTest, TheLinesProductsLeaveOutWhatIsNoLongerStored)
{
    const Product cola = addProduct(u"Cola"_s);
    const Product tea = addProduct(u"Tea"_s);
    PurchaseItem first;
    first.productId = cola.id;
    // A copy with the same product id. The four lines thus name three different products, one of
    // which is not stored, which leaves two entries in the result.
    PurchaseItem second = first;
    PurchaseItem third;
    third.productId = tea.id;
    PurchaseItem gone;
    gone.productId = u"removed-product"_s;
    const QHash<QString, Product> products
        = test::await(controller().loadLineProducts({first, second, third, gone}));
    EXPECT_EQ(products.size(), 2);
    EXPECT_EQ(products.value(cola.id).name, u"Cola"_s);
    EXPECT_EQ(products.value(tea.id).name, u"Tea"_s);
    // A product that has been removed is left out silently and not reported as an error.
    EXPECT_TRUE(notifications().isEmpty());
}

} // namespace
} // namespace zavod
