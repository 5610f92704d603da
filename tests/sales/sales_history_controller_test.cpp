/*
 * Checks the controller behind the sales history screen: its invoice list, its return list, the
 * detail of one sale and the notifications it raises. A test usually stores its rows first, opens
 * the controller with openAndLoad, drives it through run and then compares its observable values.
 * Changes made outside the controller reach it as bus events, and settle() must follow them before
 * anything is checked. The date range is set on the controller and narrows both lists, while
 * search, status, customer and cashier belong to the invoice tab. Several tests rely on rows being
 * stored without an event, to tell a list that was loaded again from one that was kept.
 */
#include "core/formatting.h"
#include "core/translations.h"
#include "sales/return_repository.h"
#include "sales/sale_repository.h"
#include "sales/sales_history_types.h"
#include "sales_history_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

class SalesHistoryControllerTest : public SalesHistoryTest { };

TEST_F(SalesHistoryControllerTest, StatusesAndMethodsReadTheirLabelsAndUnknownValuesShowAsStored)
{
    struct Case {
        QString value;
        QString status;
        QString method;
    };
    // Each value goes through both label functions, so a status word must come back unchanged as a
    // method and the other way round. "held" is known to neither, and "Cash" shows that the lookup
    // minds case.
    const Case cases[] = {
        {u"completed"_s, trKey(u"salesHistory.statusCompleted"_s), u"completed"_s},
        {u"returned"_s, trKey(u"salesHistory.statusReturned"_s), u"returned"_s},
        {u"partially_returned"_s, trKey(u"salesHistory.statusPartlyReturned"_s), u"partially_returned"_s},
        {u"cancelled"_s, trKey(u"salesHistory.statusVoided"_s), u"cancelled"_s},
        {u"held"_s, u"held"_s, u"held"_s},
        {u"cash"_s, u"cash"_s, trKey(u"salesHistory.methodCash"_s)},
        {u"card"_s, u"card"_s, trKey(u"salesHistory.methodCard"_s)},
        {u"credit"_s, u"credit"_s, trKey(u"salesHistory.methodCredit"_s)},
        {u"other"_s, u"other"_s, trKey(u"salesHistory.methodOther"_s)},
        {u"Cash"_s, u"Cash"_s, u"Cash"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saleStatusLabel(c.value), c.status) << c.value.toStdString();
        EXPECT_EQ(salesHistoryMethodLabel(c.value), c.method) << c.value.toStdString();
    }
    // The table above has trKey on its expected side and would also match if keys came back
    // untranslated. This literal pins a real text.
    EXPECT_EQ(trKey(u"salesHistory.statusVoided"_s), u"Voided"_s);
    EXPECT_EQ(salesHistoryTabName(SalesHistoryTab::invoices), u"SalesHistoryTab.invoices"_s);
    EXPECT_EQ(salesHistoryTabName(SalesHistoryTab::returns), u"SalesHistoryTab.returns"_s);
}

TEST_F(SalesHistoryControllerTest, OpensOnPageOneOfEveryInvoiceNewestFirstWithNames)
{
    const Customer omar = addCustomer(u"Omar"_s);
    // Dated a minute back so that it must come last, although it is stored first.
    addSale({.invoiceNo = u"INV-A"_s, .createdAt = now().addSecs(-60)});
    addSale({.invoiceNo = u"INV-B"_s, .customerId = omar.id});
    addSaleOfMissingCustomer(u"INV-C"_s);
    openAndLoad();

    EXPECT_EQ(controller().openTab.value(), SalesHistoryTab::invoices);
    EXPECT_EQ(controller().invoiceTab.salesTotal.value(), 3);
    EXPECT_EQ(controller().invoiceTab.salesPage.value(), 1);
    EXPECT_EQ(invoiceNumbers(), (QStringList{u"INV-C"_s, u"INV-B"_s, u"INV-A"_s}));
    EXPECT_EQ(controller().invoiceTab.customerNames.value().value(omar.id), u"Omar"_s);
    // A customer id without a customer row gets a fallback text instead of being left out of the
    // map.
    EXPECT_EQ(controller().invoiceTab.customerNames.value().value(u"gone-customer"_s), u"Unknown customer"_s);
    // One entry for Omar and one for the missing customer; INV-A names no customer and adds none.
    EXPECT_EQ(controller().invoiceTab.customerNames.value().size(), 2);
    EXPECT_EQ(controller().invoiceTab.cashierNames.value().value(admin.id), admin.fullName);
    EXPECT_FALSE(controller().invoiceTab.hasFilters());
    // The returns wait for their tab.
    EXPECT_TRUE(controller().returnTab.returns.value().isEmpty());
}

TEST_F(SalesHistoryControllerTest, ACashierSeesOnlyTheirOwnInvoicesButEveryReturn)
{
    const User cara = createUser(u"cara"_s, UserRole::cashier, kPassword);
    const Sale mine = addSale({.invoiceNo = u"INV-CARA"_s, .userId = cara.id});
    const Sale theirs = addSale({.invoiceNo = u"INV-ADMIN"_s});
    const QDateTime at = now();
    addReturn(theirs, u"RET-1"_s, at);
    addReturn(mine, u"RET-2"_s, at.addSecs(1));
    // The rows are stored first and the user is changed before the controller opens, so its first
    // load already runs as the cashier.
    await(session().logout());
    await(session().signInWithPassword(u"cara"_s, kPassword));
    openAndLoad();

    EXPECT_TRUE(controller().invoiceTab.signedInAsCashier());
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-CARA"_s});
    // Whatever the cashier filter holds, the cashier's own id decides.
    run(controller().invoiceTab.setCashierFilter(CashierOption{admin.id, admin.fullName}));
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-CARA"_s});

    // RET-1 belongs to the admin's sale, so seeing it here shows that returns are not narrowed to
    // the cashier.
    run(controller().selectTab(SalesHistoryTab::returns));
    EXPECT_EQ(returnNumbers(), (QStringList{u"RET-2"_s, u"RET-1"_s}));
}

TEST_F(SalesHistoryControllerTest, ADeactivatedSellerShowsAsTheIdInTheListAndByNameInTheDetail)
{
    const User dave = insertRawUser(u"dave"_s, UserRole::cashier, false, u"Dave Former"_s);
    const Sale sale = addSale({.invoiceNo = u"INV-DAVE"_s, .userId = dave.id});
    openAndLoad();

    // The list knows only the names of active users and falls back to the id. The detail looks the
    // seller up by itself and still finds the name.
    EXPECT_EQ(controller().invoiceTab.cashierNames.value().value(dave.id), dave.id);
    for (const CashierOption& option : controller().invoiceTab.cashierOptions.value()) {
        EXPECT_NE(option.userId, dave.id);
    }
    run(controller().detail.openSaleDetail(sale));
    EXPECT_EQ(controller().detail.detailCashierName.value(), u"Dave Former"_s);
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(controller().detail.openSale.value());
    EXPECT_EQ(controller().detail.openSale.value()->id, sale.id);
}

TEST_F(SalesHistoryControllerTest, CashierOptionsAreTheActiveUsersByFullNameInAnyCase)
{
    createUser(u"zed"_s, UserRole::cashier, kPassword); // "zed Full"
    insertRawUser(u"bea"_s, UserRole::manager, true, u"bea Low"_s);
    insertRawUser(u"carl"_s, UserRole::cashier, true, u"Carl High"_s);
    insertRawUser(u"gone"_s, UserRole::cashier, false, u"Aaron Gone"_s);
    openAndLoad();

    QStringList names;
    for (const CashierOption& option : controller().invoiceTab.cashierOptions.value()) {
        names << option.fullName;
    }
    // "Aaron Gone" would sort first but is inactive, so it must not appear at all.
    QStringList expected{admin.fullName, u"zed Full"_s, u"bea Low"_s, u"Carl High"_s};
    // Lower-cased on both sides: a plain comparison would put "Carl High" before "bea Low", since
    // capitals sort ahead of small letters.
    std::sort(expected.begin(), expected.end(),
        [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(names, expected);
}

TEST_F(SalesHistoryControllerTest, AVoidThatEmptiesTheLastFilteredPageMovesToTheNewLastPage)
{
    // One more than a page of 50, so the oldest sale stands alone on page 2.
    const QList<Sale> sales = addSales(51);
    openAndLoad();
    run(controller().invoiceTab.setStatusFilter(u"completed"_s));
    run(controller().invoiceTab.loadInvoices(2));
    ASSERT_EQ(controller().invoiceTab.salesPage.value(), 2);
    ASSERT_EQ(invoiceNumbers(), QStringList{u"INV-0001"_s});

    // The void takes the sale out of the "completed" filter. The total drops from 51 to 50, page 2
    // no longer exists and the controller has to step back to page 1.
    await(SaleRepository().voidSale(sales.first().id, u"wrong till"_s));
    // The void was made outside the controller, so the reload it sets off has to finish before the
    // checks.
    settle();
    EXPECT_EQ(controller().invoiceTab.salesTotal.value(), 50);
    EXPECT_EQ(controller().invoiceTab.salesPage.value(), 1);
    EXPECT_EQ(controller().invoiceTab.sales.value().size(), 50);
    EXPECT_EQ(controller().invoiceTab.sales.value().first().invoiceNo, u"INV-0051"_s);
}

TEST_F(SalesHistoryControllerTest, AVoidThatEmptiesPageOneLeavesAnEmptyList)
{
    const Sale only = addSale({.invoiceNo = u"INV-ONLY"_s});
    openAndLoad();
    run(controller().invoiceTab.setStatusFilter(u"completed"_s));
    ASSERT_EQ(invoiceNumbers(), QStringList{u"INV-ONLY"_s});

    await(SaleRepository().voidSale(only.id, u"test"_s));
    settle();
    EXPECT_TRUE(controller().invoiceTab.sales.value().isEmpty());
    EXPECT_EQ(controller().invoiceTab.salesTotal.value(), 0);
    // With nothing left to list the page stays at 1 and does not fall to 0.
    EXPECT_EQ(controller().invoiceTab.salesPage.value(), 1);
    EXPECT_TRUE(controller().invoiceTab.hasFilters());

    // The voided sale is listed under "cancelled".
    run(controller().invoiceTab.setStatusFilter(u"cancelled"_s));
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-ONLY"_s});
    EXPECT_EQ(saleStatusLabel(controller().invoiceTab.sales.value().first().status), u"Voided"_s);
}

TEST_F(SalesHistoryControllerTest, TheSearchMatchesTheStartOfTheInvoiceNumberAndBlanksFilterNothing)
{
    addSale({.invoiceNo = u"INV-20260101-0001"_s});
    addSale({.invoiceNo = u"INV-20260102-0001"_s});
    // Holds the searched text, but not at its start, so no prefix search below may find it.
    addSale({.invoiceNo = u"X-INV-20260101"_s});
    openAndLoad();

    struct Case {
        QString search;
        int expected;
    };
    // Blanks around the text are dropped and case is ignored, so " inv-2026 " finds the first two
    // sales. "20260101" occurs in two numbers but starts neither, hence 0.
    const Case cases[] = {
        {u"   "_s, 3},
        {u"INV-20260101"_s, 1},
        {u" inv-2026 "_s, 2},
        {u"20260101"_s, 0},
        {QString(), 3},
    };
    for (const Case& c : cases) {
        // The searches run one after another on the same controller, so the last, empty one also
        // shows that the list recovers from a search without hits.
        run(controller().invoiceTab.setSearch(c.search));
        EXPECT_EQ(controller().invoiceTab.salesTotal.value(), c.expected)
            << '"' << c.search.toStdString() << '"';
        EXPECT_EQ(controller().invoiceTab.salesPage.value(), 1);
    }
}

TEST_F(SalesHistoryControllerTest, ReturnsLoadOnTheFirstSwitchAndLaterOnlyWhenEmpty)
{
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s});
    const QDateTime at = now();
    openAndLoad();

    // Nothing to list yet: every switch asks again.
    run(controller().selectTab(SalesHistoryTab::returns));
    EXPECT_TRUE(controller().returnTab.returns.value().isEmpty());
    run(controller().selectTab(SalesHistoryTab::invoices));
    // Stored without a bus event, so only the load made by the next switch can bring it in.
    addReturn(sale, u"RET-1"_s, at);
    run(controller().selectTab(SalesHistoryTab::returns));
    EXPECT_EQ(returnNumbers(), QStringList{u"RET-1"_s});

    // A row is listed: a switch shows it as it was, without asking again.
    run(controller().selectTab(SalesHistoryTab::invoices));
    // Also stored silently. If the switch below queried again, RET-2 would show up at the top.
    addReturn(sale, u"RET-2"_s, at.addSecs(5));
    run(controller().selectTab(SalesHistoryTab::returns));
    EXPECT_EQ(returnNumbers(), QStringList{u"RET-1"_s});
    // Selecting the open tab does nothing.
    run(controller().selectTab(SalesHistoryTab::returns));
    EXPECT_EQ(returnNumbers(), QStringList{u"RET-1"_s});
}

TEST_F(SalesHistoryControllerTest, ADateRangeNarrowsBothListsAndReloadsThemOnTheReturnsTab)
{
    const QDateTime at = now();
    const Sale old = addSale({.invoiceNo = u"INV-OLD"_s, .createdAt = at.addDays(-10)});
    const Sale recent = addSale({.invoiceNo = u"INV-NEW"_s, .createdAt = at.addSecs(-30)});
    addReturn(old, u"RET-OLD"_s, at.addDays(-10).addSecs(60));
    addReturn(recent, u"RET-NEW"_s, at.addSecs(-10));
    openAndLoad();
    run(controller().selectTab(SalesHistoryTab::returns));
    ASSERT_EQ(returnNumbers(), (QStringList{u"RET-NEW"_s, u"RET-OLD"_s}));

    // The range is made of whole local days. It starts yesterday so that a sale of 30 seconds ago
    // still falls inside when the test runs just after midnight.
    const QDateTime local = at.toLocalTime();
    // The returns tab is open here, yet the invoices checked below must have been reloaded too.
    run(controller().setDateRange(startOfDay(local.addDays(-1)), endOfDay(local)));
    EXPECT_EQ(returnNumbers(), QStringList{u"RET-NEW"_s});
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-NEW"_s});
    EXPECT_TRUE(controller().invoiceTab.hasFilters());

    run(controller().clearFilters());
    EXPECT_EQ(returnNumbers(), (QStringList{u"RET-NEW"_s, u"RET-OLD"_s}));
    EXPECT_EQ(invoiceNumbers(), (QStringList{u"INV-NEW"_s, u"INV-OLD"_s}));
    EXPECT_FALSE(controller().invoiceTab.hasFilters());
}

TEST_F(SalesHistoryControllerTest, ReturnsOfAnotherRangeLoadAgainWhenTheirTabOpens)
{
    const QDateTime at = now();
    const Sale old = addSale({.invoiceNo = u"INV-OLD"_s, .createdAt = at.addDays(-10)});
    addReturn(old, u"RET-OLD"_s, at.addDays(-10).addSecs(60));
    openAndLoad();
    run(controller().selectTab(SalesHistoryTab::returns));
    run(controller().selectTab(SalesHistoryTab::invoices));
    ASSERT_EQ(returnNumbers(), QStringList{u"RET-OLD"_s});

    const QDateTime local = at.toLocalTime();
    // The range changes while the returns are hidden. A list with rows is normally kept on a
    // switch, so the change has to mark it as out of date; RET-OLD is ten days old and must
    // disappear.
    run(controller().setDateRange(startOfDay(local), endOfDay(local)));
    run(controller().selectTab(SalesHistoryTab::returns));
    EXPECT_TRUE(returnNumbers().isEmpty());
}

TEST_F(SalesHistoryControllerTest, AnyFilterOrSearchCountsAsFilteredUntilCleared)
{
    const Customer omar = addCustomer(u"Omar"_s);
    openAndLoad();
    const QDateTime at = now();
    // Functions rather than tasks, because a QCoro task starts running as soon as it is created.
    // Each setter must start only in its own turn.
    const std::function<QCoro::Task<>()> setters[] = {
        [&] { return controller().invoiceTab.setSearch(u"INV"_s); },
        [&] { return controller().invoiceTab.setStatusFilter(u"returned"_s); },
        [&] { return controller().invoiceTab.setCustomerFilter(omar); },
        [&] {
            return controller().invoiceTab.setCashierFilter(CashierOption{admin.id, admin.fullName});
        },
        [&] { return controller().setDateRange(at.addDays(-1), at); },
    };
    for (const auto& set : setters) {
        // From the second round on this also checks that clearFilters undid the setter before it.
        ASSERT_FALSE(controller().invoiceTab.hasFilters());
        run(set());
        EXPECT_TRUE(controller().invoiceTab.hasFilters());
        run(controller().clearFilters());
    }
    EXPECT_FALSE(controller().invoiceTab.hasFilters());
    EXPECT_EQ(controller().invoiceTab.searchText.value(), QString());
}

TEST_F(SalesHistoryControllerTest, TheDetailHoldsTheFreshSaleItsLinesAndTheRefundedAmountByLine)
{
    const Customer omar = addCustomer(u"Omar"_s, u"0790000001"_s);
    const Sale sale = addSale({.invoiceNo = u"INV-D"_s, .customerId = omar.id});
    const QString first = addSaleLine(sale, 600);
    const QString second = addSaleLine(sale, 400);
    const QDateTime at = now();
    const SaleReturn one = addReturn(sale, u"RET-1"_s, at);
    const SaleReturn two = addReturn(sale, u"RET-2"_s, at.addSecs(1));
    // The first line is refunded in two returns, 100 + 150 = 250, and the second once, 400.
    // refundedByLine has to add up across returns, by sale line.
    addReturnLine(one, first, 100);
    addReturnLine(two, first, 150);
    addReturnLine(two, second, 400);
    openAndLoad();

    Sale stale = sale;
    // The copy handed over carries a wrong total. The detail must show the stored one, which
    // proves that it reads the sale again.
    stale.total = 1;
    run(controller().detail.openSaleDetail(stale));
    ASSERT_TRUE(controller().detail.openSale.value());
    EXPECT_EQ(controller().detail.openSale.value()->total, sale.total);
    EXPECT_EQ(controller().detail.detailItems.value().size(), 2);
    EXPECT_EQ(controller().detail.detailReturns.value().size(), 2);
    // value_or lets a missing customer fail the comparison instead of dereferencing an empty
    // optional.
    EXPECT_EQ(controller().detail.detailCustomer.value().value_or(Customer{}).name, u"Omar"_s);
    EXPECT_EQ(controller().detail.detailCashierName.value(), admin.fullName);
    EXPECT_EQ(controller().detail.refundedByLine(), (QHash<QString, qint64>{{first, 250}, {second, 400}}));
    EXPECT_FALSE(controller().detail.loadingDetail.value());

    controller().detail.clearDetail();
    EXPECT_FALSE(controller().detail.openSale.value());
    EXPECT_TRUE(controller().detail.detailItems.value().isEmpty());
    EXPECT_TRUE(controller().detail.refundedByLine().isEmpty());
    EXPECT_EQ(controller().detail.detailCashierName.value(), QString());
}

TEST_F(SalesHistoryControllerTest, TheOriginalSaleOfAReturnOpensOnTheInvoicesTabOrIsReported)
{
    const Sale sale = addSale({.invoiceNo = u"INV-O"_s});
    addReturn(sale, u"RET-O"_s, now());
    openAndLoad();
    run(controller().selectTab(SalesHistoryTab::returns));

    // An unknown id must leave the open tab and the detail alone and only raise an error.
    run(controller().openOriginalSale(u"no-such-sale"_s));
    EXPECT_EQ(controller().openTab.value(), SalesHistoryTab::returns);
    EXPECT_FALSE(controller().detail.openSale.value());
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, trKey(u"salesHistory.notifyInvoiceTitle"_s));
    EXPECT_EQ(lastNotification().message, u"The original sale could not be found"_s);

    // With a sale that exists, the same call both changes the tab and opens the detail.
    run(controller().openOriginalSale(sale.id));
    EXPECT_EQ(controller().openTab.value(), SalesHistoryTab::invoices);
    ASSERT_TRUE(controller().detail.openSale.value());
    EXPECT_EQ(controller().detail.openSale.value()->invoiceNo, u"INV-O"_s);
}

TEST_F(SalesHistoryControllerTest, ChangesReloadTheListsAndASaleGoneClosesTheDetail)
{
    const Sale sale = addSale({.invoiceNo = u"INV-R"_s});
    openAndLoad();
    run(controller().selectTab(SalesHistoryTab::returns));
    run(controller().detail.openSaleDetail(sale));
    addSale({.invoiceNo = u"INV-R2"_s});
    addReturn(sale, u"RET-R"_s, now());
    // The new sale and return were written without an event. This single one must refresh both
    // lists and the open detail.
    bus().emitChange(DataDomain::returns, u"sale.return"_s, sale.id);
    settle();
    EXPECT_EQ(invoiceNumbers(), (QStringList{u"INV-R2"_s, u"INV-R"_s}));
    EXPECT_EQ(returnNumbers(), QStringList{u"RET-R"_s});
    EXPECT_EQ(controller().detail.detailReturns.value().size(), 1);

    // A row removed behind the program's back: the next reload finds the sale gone.
    await(DatabaseService::instance().run([id = sale.id](Connection& c) {
        c.execute(u"PRAGMA foreign_keys = OFF"_s);
        c.execute(u"DELETE FROM returns WHERE sale_id = ?"_s, {id});
        c.execute(u"DELETE FROM sales WHERE id = ?"_s, {id});
        // The setting belongs to the connection and would otherwise stay off for later statements.
        c.execute(u"PRAGMA foreign_keys = ON"_s);
    }));
    // Raw SQL announces nothing, so the event is sent by hand. The reload then finds no such sale
    // and has to close the detail.
    bus().emitChange(DataDomain::sales, u"sale.void"_s, sale.id);
    settle();
    EXPECT_FALSE(controller().detail.openSale.value());
    EXPECT_TRUE(controller().detail.detailReturns.value().isEmpty());
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-R2"_s});
}

TEST_F(SalesHistoryControllerTest, AReturnMadeWhileTheReturnsTabIsHiddenShowsWhenItOpens)
{
    const Sale sale = addSale({.invoiceNo = u"INV-H"_s});
    addReturn(sale, u"RET-1"_s, now().addSecs(-5));
    openAndLoad();
    run(controller().selectTab(SalesHistoryTab::returns));
    run(controller().selectTab(SalesHistoryTab::invoices));
    addReturn(sale, u"RET-2"_s, now());
    bus().emitChange(DataDomain::returns, u"sale.return"_s, sale.id);
    settle();
    // The hidden list is not reloaded at once. The event only marks it, so that the next switch
    // loads it even though it already has a row.
    EXPECT_EQ(returnNumbers(), QStringList{u"RET-1"_s});

    run(controller().selectTab(SalesHistoryTab::returns));
    EXPECT_EQ(returnNumbers(), (QStringList{u"RET-2"_s, u"RET-1"_s}));
}

TEST_F(SalesHistoryControllerTest, AFailedPageKeepsTheRowsShownAndSaysSo)
{
    addSales(3);
    openAndLoad();
    ASSERT_EQ(controller().invoiceTab.sales.value().size(), 3);
    // With the table gone under its old name, the next page query fails with a real SQL error.
    await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"ALTER TABLE sales RENAME TO sales_away"_s); }));
    run(controller().invoiceTab.loadInvoices(1));
    EXPECT_EQ(controller().invoiceTab.sales.value().size(), 3);
    // The loading flag has to drop on failure too, or the list would look busy for good.
    EXPECT_FALSE(controller().invoiceTab.loadingSales.value());
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, trKey(u"salesHistory.errSalesHistory"_s));
    // Gives the table its name back, so that nothing run after these checks meets a missing table.
    await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"ALTER TABLE sales_away RENAME TO sales"_s); }));
}

TEST_F(SalesHistoryControllerTest, AnOldPageThatAnswersAfterANewerFilterIsDropped)
{
    addSale({.invoiceNo = u"INV-DONE"_s});
    addSale({.invoiceNo = u"INV-VOID"_s, .status = u"cancelled"_s});
    openAndLoad();
    // The unfiltered reload is held back until the filtered one has finished.
    source().holdSales = [](const SaleQuery& query) { return !query.status; };
    // The task starts here and is kept unfinished, so that the filter can be set while its query
    // hangs.
    QCoro::Task<> old = controller().invoiceTab.loadInvoices(1);
    // The old query must have reached the gate first; otherwise the filter could be set before
    // there was anything to overtake.
    ASSERT_TRUE(waitFor([this] { return source().gate.waiting() == 1; }));
    // Stops holding new queries only. The one already at the gate waits until it is opened.
    source().holdSales = {};
    run(controller().invoiceTab.setStatusFilter(u"cancelled"_s));
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-VOID"_s});
    // The filtered load is done, but the older one is still under way, so the flag stays up.
    EXPECT_TRUE(controller().invoiceTab.loadingSales.value());

    // Lets the old answer arrive last. It covers both sales, so applying it would bring INV-DONE
    // back and raise the total from 1 to 2.
    source().gate.open();
    run(std::move(old));
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-VOID"_s});
    EXPECT_EQ(controller().invoiceTab.salesTotal.value(), 1);
    EXPECT_FALSE(controller().invoiceTab.loadingSales.value());
}

TEST_F(SalesHistoryControllerTest, APickedRangeFiltersByItsLocalDaysAndACancelledOneChangesNothing)
{
    openAndLoad();
    const int year = now().toLocalTime().date().year();
    // Answers are queued before the dialog is asked for; nullopt stands for a cancelled dialog.
    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    run(controller().pickDateRange());
    ASSERT_EQ(dialogs().dateRangeRequests.size(), 1);
    // The dialog offers whole years around today: in 2024 it would run from 1 January 2019 to 1
    // January 2025.
    EXPECT_EQ(dialogs().dateRangeRequests[0].first, QDate(year - 5, 1, 1));
    EXPECT_EQ(dialogs().dateRangeRequests[0].last, QDate(year + 1, 1, 1));
    // No range has been chosen yet, so the dialog opens without one.
    EXPECT_FALSE(dialogs().dateRangeRequests[0].initial.start.isValid());
    EXPECT_FALSE(controller().invoiceTab.rangeStart.value());

    const QDate from(year, 3, 1);
    const QDate to(year, 3, 31);
    dialogs().dateRangeAnswers.enqueue(DateRange{from, to});
    run(controller().pickDateRange());
    EXPECT_EQ(controller().invoiceTab.rangeStart.value(), startOfDay(from.startOfDay()));
    // 1 March plus 30 days is 31 March, and the range runs to the last millisecond of that day, so
    // sales made on it are included.
    EXPECT_EQ(controller().invoiceTab.rangeEnd.value(), endOfDay(from.startOfDay().addDays(30)));
    EXPECT_EQ(controller().invoiceTab.rangeStart.value()->toLocalTime().time(), QTime(0, 0));
    EXPECT_EQ(controller().invoiceTab.rangeEnd.value()->toLocalTime().time(), QTime(23, 59, 59, 999));

    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    run(controller().pickDateRange());
    // The dialog now opens on the range in force, and cancelling it must leave that range as it
    // was.
    EXPECT_EQ(dialogs().dateRangeRequests.last().initial, (DateRange{from, to}));
    EXPECT_EQ(controller().invoiceTab.rangeStart.value(), startOfDay(from.startOfDay()));
}

TEST_F(SalesHistoryControllerTest, ReprintsFailUnderTheirOwnTitlesWithoutAPrinter)
{
    openAndLoad();
    const Sale sale = addSale({.invoiceNo = u"INV-1"_s});
    const SaleReturn ret = addReturn(sale, u"RET-1"_s, now());
    // Drops whatever opening and storing may have raised, so that the count below covers the two
    // reprints alone.
    clearNotifications();
    run(controller().detail.reprintSale(sale));
    run(controller().detail.reprintReturn(ret));
    ASSERT_EQ(notifications().size(), 2);
    // Notifications come in the order of the calls, the sale first and the return second. Each has
    // its own title, and the message gives the cause.
    EXPECT_EQ(notifications()[0].title, u"Could not reprint the receipt"_s);
    EXPECT_EQ(notifications()[1].title, u"Could not reprint the return receipt"_s);
    EXPECT_EQ(notifications()[1].message, u"Printer service is not available"_s);
}

} // namespace
} // namespace zavod::test
