/*
 * Runs a CustomerHistoryController for one buyer against the test database and checks its paging,
 * its reading of sale lines and its response to data changes. Tests write sales through the
 * fixture, open the controller, then read its values such as total, page, sales and itemsBySale.
 * The work is asynchronous, so awaited calls and drained events stand between an action and its
 * checks. The helpers share buyer and history; history is null until openHistory has run, so load
 * may only follow it.
 */
#include "core/change_event_bus.h"
#include "core/translations.h"
#include "customers/customer_history_controller.h"
#include "customers_screen_fixture.h"
#include "data/database_service.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CustomerHistoryControllerTest : public test::CustomersScreenTest {
protected:
    void SetUp() override
    {
        CustomersScreenTest::SetUp();
        buyer = addCustomer(u"Sara"_s, u"0790 555 0101"_s);
    }
    void TearDown() override
    {
        // A test that stops before openHistory leaves the pointer null, hence the guard. The
        // controller is closed and destroyed before the base teardown runs.
        if (history) {
            history->close();
        }
        history.reset();
        CustomersScreenTest::TearDown();
    }

    // A larger n is a newer sale: day(0) is 1 January 2026 at 10:00 UTC and day(4) is 5 January.
    QDateTime day(int n) const { return QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).addDays(n); }

    // Dates start again at day 0 on each call, so sales from a second call share dates with
    // earlier ones. Callers can rely on counts, not on which row comes first.
    void addSales(int count)
    {
        for (int i = 0; i < count; ++i) {
            addSale(buyer.id, day(i));
        }
    }

    void openHistory()
    {
        history = std::make_unique<CustomerHistoryController>(buyer);
        history->open();
        // A failed ASSERT here leaves this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(test::waitFor([this] { return !history->loading.value() && loadsSettled(); }));
    }

    bool loadsSettled()
    {
        // The job does nothing: awaiting it gives the database a turn, and draining events then
        // lets queued results arrive before loading is read. The answer is a snapshot, so callers
        // that need a result poll it through waitFor.
        test::await(DatabaseService::instance().run([](Connection&) {}));
        test::drainEvents();
        return !history->loading.value();
    }

    void load(int page) { test::await(history->loadPage(page)); }

    // Makes the lines unreadable until `restore`: the next read fails as a broken file would.
    void breakLines(bool broken)
    {
        // Renaming keeps the rows, so the second rename brings the same lines back. Calls must
        // alternate true and false, because each rename needs the name the other one left.
        test::await(DatabaseService::instance().run([broken](Connection& c) {
            c.execute(broken ? u"ALTER TABLE sale_items RENAME TO sale_items_away"_s
                             : u"ALTER TABLE sale_items_away RENAME TO sale_items"_s);
        }));
    }

    Customer buyer;
    std::unique_ptr<CustomerHistoryController> history;
};

TEST_F(CustomerHistoryControllerTest, ListsEveryStatusNewestFirstTwentyToAPage)
{
    addSale(buyer.id, day(1), u"cancelled"_s);
    addSale(buyer.id, day(2), u"returned"_s);
    addSale(buyer.id, day(3), u"partially_returned"_s);
    const Sale newest = addSale(buyer.id, day(4));
    // This sale is newer than the buyer's four. If it leaked into the list, both the total and the
    // first row would differ.
    addSale(addCustomer(u"Someone else"_s).id, day(5));
    openHistory();
    EXPECT_EQ(history->total.value(), 4);
    ASSERT_EQ(history->sales.value().size(), 4);
    EXPECT_EQ(history->sales.value().first().id, newest.id);
    EXPECT_EQ(history->sales.value().last().status, u"cancelled"_s);
}

TEST_F(CustomerHistoryControllerTest, PagesOfTwentyAndPagesBeforeTheFirst)
{
    struct Case {
        int sales;
        int requested;
        int page;
        int rows;
    };
    // With 21 sales, page 2 holds 21 - 20 = 1 row. Requests for page 0 and page -3 both land on
    // page 1.
    const Case cases[] = {{20, 1, 1, 20}, {21, 2, 2, 1}, {21, 0, 1, 20}, {21, -3, 1, 20}};
    int made = 0;
    for (const Case& c : cases) {
        // Adds just the difference to the previous case: 20, then 1, then 0 twice. The sales
        // column must therefore not decrease from one case to the next.
        addSales(c.sales - made);
        made = c.sales;
        if (!history) {
            openHistory();
        }
        load(c.requested);
        EXPECT_EQ(history->total.value(), c.sales);
        EXPECT_EQ(history->page.value(), c.page) << c.sales << " sales, page " << c.requested;
        EXPECT_EQ(history->sales.value().size(), c.rows) << c.sales << " sales, page " << c.requested;
    }
}

TEST_F(CustomerHistoryControllerTest, AShrunkLastPageShowsTheNewLastPage)
{
    addSales(41);
    openHistory();
    // 41 sales make pages of 20, 20 and 1, so page 3 exists for now.
    load(3);
    ASSERT_EQ(history->sales.value().size(), 1);
    // The oldest two sales leave the list.
    test::await(DatabaseService::instance().run([this](Connection& c) {
        c.execute(u"DELETE FROM sales WHERE id IN (SELECT id FROM sales WHERE customer_id = ? "
                  "ORDER BY created_at LIMIT 2)"_s,
            {buyer.id});
    }));
    // The same request now meets 39 sales, pages of 20 and 19, and is answered with page 2.
    load(3);
    EXPECT_EQ(history->total.value(), 39);
    EXPECT_EQ(history->page.value(), 2);
    EXPECT_EQ(history->sales.value().size(), 19);
}

TEST_F(CustomerHistoryControllerTest, LinesAreReadOnceAndAgainOnlyAfterAFailure)
{
    const Sale sale = addSale(buyer.id, day(1), u"completed"_s, std::nullopt,
        {{u"Latte"_s, u"Large"_s, 2, 350, {u"Oat milk"_s}}, {u"Croissant"_s, QString(), 1.5, 200}});
    openHistory();

    {
        test::ScopedLogCapture logs;
        breakLines(true);
        test::await(history->loadItems(sale.id));
        breakLines(false);
        EXPECT_FALSE(logs.texts(QtWarningMsg).isEmpty());
    }
    // A failed read leaves no entry for the sale. That is what allows the next loadItems call to
    // read again.
    EXPECT_FALSE(history->hasItems(sale.id));
    ASSERT_FALSE(notifications().isEmpty());
    EXPECT_EQ(notifications().last().title, trKey(u"customers.history.title"_s));

    test::await(history->loadItems(sale.id));
    ASSERT_TRUE(history->hasItems(sale.id));
    const QList<SaleItem> lines = history->itemsBySale.value().value(sale.id);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].productName, u"Latte"_s);
    EXPECT_EQ(lines[0].addons.value(0).name, u"Oat milk"_s);

    // Held lines are not read again: a read now would fail.
    breakLines(true);
    clearNotifications();
    test::await(history->loadItems(sale.id));
    breakLines(false);
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(history->itemsBySale.value().value(sale.id), lines);
}

TEST_F(CustomerHistoryControllerTest, ChangesReloadThePageAndKeepTheLinesRead)
{
    const Sale first
        = addSale(buyer.id, day(1), u"completed"_s, std::nullopt, {{u"Tea"_s, QString(), 1, 100}});
    openHistory();
    test::await(history->loadItems(first.id));
    ASSERT_TRUE(history->hasItems(first.id));
    const QList<DataDomain> domains{DataDomain::sales, DataDomain::returns, DataDomain::orders};
    // Counts the sales written so far, the first included, and also spaces the dates: the loop
    // uses days 11, 12 and 13.
    int expected = 1;
    for (const DataDomain domain : domains) {
        addSale(buyer.id, day(10 + expected));
        ++expected;
        emitDataChange(domain, u"test.change"_s);
        deliverEvents();
        ASSERT_TRUE(test::waitFor([&] { return loadsSettled() && history->total.value() == expected; }))
            << dataDomainName(domain).toStdString();
        EXPECT_TRUE(history->hasItems(first.id));
    }
    // Customers' own changes are not the history's.
    addSale(buyer.id, day(30));
    emitDataChange(DataDomain::customers, u"test.change"_s);
    deliverEvents();
    // The result is ignored. The call gives a reload time to finish if one had started; it would
    // have raised the total from 4 to 5.
    loadsSettled();
    EXPECT_EQ(history->total.value(), expected);
}

} // namespace
} // namespace zavod
