/*
 * Checks how overlapping loads of a paged list are kept apart. LoadSequence hands out a ticket per
 * load: only the newest is current, and the loading flag stays up until the last ticket is gone.
 * PagedLoader combines such tickets with a page read and the reporting of errors, and gives no
 * page when a load is outdated, refused or without its owner. The fake reads note each page asked
 * for and can wait at gates, so a test decides which load finishes first.
 */
#include "core/errors.h"
#include "core/load_sequence.h"
#include "core/paged_loader.h"
#include "core/service_registry.h"
#include "support/recording_notification_sink.h"
#include "support/test_environment.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>

#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// One page of a list of `total` numbered rows, as a repository gives it.
struct NumberPage {
    QList<int> items;
    int total = 0;
    int page = 1;
};

NumberPage pageOf(int total, int page, int pageSize)
{
    NumberPage result;
    result.total = total;
    // A page below 1 counts as 1; a page past the end keeps its number and simply has no rows.
    result.page = qMax(1, page);
    // With 51 rows and pages of 50, page 2 runs from row 51 to min(51, 100), which is one row.
    for (int row = (result.page - 1) * pageSize + 1; row <= qMin(total, result.page * pageSize); ++row) {
        result.items.append(row);
    }
    return result;
}

// The pages asked for, in order, and a gate each read waits at until the test opens it.
struct Reads {
    QList<int> asked;
    QList<std::shared_ptr<QPromise<void>>> gates;
    bool gated = false;
    bool failing = false;

    // Opens the gates that exist now and skips finished ones; a read that starts later adds a gate
    // this call does not reach.
    void openAll()
    {
        for (const auto& gate : gates) {
            if (!gate->future().isFinished()) {
                gate->finish();
            }
        }
    }
};

QCoro::Task<NumberPage> readNumbers(std::shared_ptr<Reads> reads, int total, int page, int pageSize)
{
    // Noted before any wait, so the list shows the order in which reads began, not the order in
    // which they ended.
    reads->asked.append(page);
    if (reads->gated) {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        // The list and the waiting coroutine share the gate, so it lives until both have let go of
        // it.
        reads->gates.append(gate);
        co_await gate->future();
    }
    // Checked after the gate, so a read can also fail late, once it has been released.
    if (reads->failing) {
        throw ConflictException(u"The list is locked"_s);
    }
    co_return pageOf(total, page, pageSize);
}

auto numbersFetch(std::shared_ptr<Reads> reads, int total, int pageSize)
{
    // Each read receives its own shared pointer, so the record stays alive even if this lambda is
    // gone while the read waits.
    return [reads, total, pageSize](int page) { return readNumbers(reads, total, page, pageSize); };
}

// The expected outcome of one request: the pages read in order, the number of the page returned
// and its count of rows.
struct FallbackCase {
    int total;
    int requested;
    QList<int> asked;
    int shown;
    int rows;
};

TEST(FetchPageOrLast, APagePastTheEndReadsTheNewLastPage)
{
    // In the third case, 120 rows at 50 a page make three pages, so a request for page 7 finds
    // nothing and goes straight to page 3 with its 20 rows, without trying 6, 5 and 4. In the
    // first, page 2 still has a row and no second read is made.
    const FallbackCase cases[] = {
        {51, 2, {2}, 2, 1},
        // The last row of the last page went: page 2 is empty, page 1 is the new last page.
        {50, 2, {2, 1}, 1, 50},
        {120, 7, {7, 3}, 3, 20},
        {10, 1, {1}, 1, 10},
        // Nothing left at all: the empty page stays, there is no page to fall back to.
        {0, 3, {3}, 3, 0},
    };
    for (const FallbackCase& row : cases) {
        SCOPED_TRACE(testing::Message() << row.total << " rows, page " << row.requested);
        auto reads = std::make_shared<Reads>();
        const NumberPage page
            = test::await(fetchPageOrLast<NumberPage>(numbersFetch(reads, row.total, 50), row.requested, 50));
        EXPECT_EQ(reads->asked, row.asked);
        EXPECT_EQ(page.page, row.shown);
        EXPECT_EQ(page.items.size(), row.rows);
    }
}

TEST(LoadSequence, OnlyTheNewestTicketIsCurrentAndTheFlagWaitsForTheLastLoad)
{
    QProperty<bool> loading{false};
    LoadSequence loads(&loading);
    // Held in an optional so the test can end the load by destroying its ticket.
    std::optional<LoadTicket> first = loads.begin();
    EXPECT_TRUE(loading.value());
    EXPECT_TRUE(first->isCurrent());

    // The first load is outdated from here on but still counts as running, which is why the flag
    // has to wait for it.
    std::optional<LoadTicket> second = loads.begin();
    EXPECT_FALSE(first->isCurrent());
    EXPECT_TRUE(second->isCurrent());
    EXPECT_EQ(loads.running(), 2);

    // A copy is the same load: it ends with the last copy.
    std::optional<LoadTicket> copy = second;
    second.reset();
    EXPECT_TRUE(loading.value());
    copy.reset();
    EXPECT_TRUE(loading.value()) << "the older load still runs";
    first.reset();
    EXPECT_FALSE(loading.value());
    EXPECT_EQ(loads.running(), 0);

    const LoadTicket third = loads.begin();
    // Makes the ticket outdated without starting a newer load.
    loads.invalidate();
    EXPECT_FALSE(third.isCurrent());
}

TEST(LoadSequence, ATicketOutlivingItsSequenceLeavesTheFlagAlone)
{
    auto loading = std::make_unique<QProperty<bool>>(false);
    auto loads = std::make_unique<LoadSequence>(loading.get());
    std::optional<LoadTicket> ticket = loads->begin();
    // The sequence goes first because it holds a pointer to the flag; the ticket is left to
    // outlive both.
    loads.reset();
    loading.reset();
    EXPECT_FALSE(ticket->isCurrent());
    ticket.reset(); // must not write to the flag that went with its owner
}

class PagedLoaderTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        m_sink = sink.get();
        services().registerPermanent<NotificationSink>(sink);
    }

    // Writes its result through the pointer, so the target must outlive the task. The list has 120
    // rows in pages of 50, so pages 1 to 3 exist.
    QCoro::Task<> loadInto(int page, std::shared_ptr<Reads> reads, std::optional<NumberPage>* out)
    {
        *out = co_await m_loader.load(&m_owner, page, numbersFetch(reads, 120, 50), u"Numbers"_s);
    }

    QObject m_owner;
    QProperty<bool> m_loading{false};
    // Declared after the flag whose address it takes, so it is destroyed before it.
    PagedLoader<NumberPage> m_loader{50, &m_loading};
    test::RecordingNotificationSink* m_sink = nullptr;
};

TEST_F(PagedLoaderTest, AnOlderLoadThatFinishesLastGivesNothing)
{
    auto reads = std::make_shared<Reads>();
    reads->gated = true;
    std::optional<NumberPage> older;
    std::optional<NumberPage> newer;
    QCoro::Task<> olderLoad = loadInto(3, reads, &older);
    QCoro::Task<> newerLoad = loadInto(1, reads, &newer);
    // Both reads have started and now wait at their gates; index 0 belongs to the older load.
    ASSERT_EQ(reads->gates.size(), 2);
    EXPECT_TRUE(m_loading.value());

    reads->gates[1]->finish();
    test::await(std::move(newerLoad));
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->page, 1);
    EXPECT_TRUE(m_loading.value()) << "the older load is still running";

    // The older read itself succeeds, but its ticket is no longer current, so its page is dropped.
    // Its end is also what lowers the flag.
    reads->gates[0]->finish();
    test::await(std::move(olderLoad));
    EXPECT_FALSE(older);
    EXPECT_FALSE(m_loading.value());
}

TEST_F(PagedLoaderTest, ARefusedReadIsShownAndGivesNothing)
{
    auto reads = std::make_shared<Reads>();
    reads->failing = true;
    // Starts with a page in it, so an empty result proves that the load wrote one and did not just
    // leave the variable alone.
    std::optional<NumberPage> page = NumberPage{};
    test::await(loadInto(2, reads, &page));
    EXPECT_FALSE(page);
    EXPECT_FALSE(m_loading.value());
    ASSERT_EQ(m_sink->shown.size(), 1);
    EXPECT_EQ(m_sink->shown[0].title, u"Numbers"_s);
    EXPECT_EQ(m_sink->shown[0].message, u"The list is locked"_s);
}

TEST_F(PagedLoaderTest, LoadsUnderWayWhenTheScreenClosesGiveNothing)
{
    auto reads = std::make_shared<Reads>();
    reads->gated = true;
    std::optional<NumberPage> page = NumberPage{};
    QCoro::Task<> load = loadInto(1, reads, &page);
    // The read is still held at its gate, so the load becomes outdated before it can return a
    // page.
    m_loader.invalidate();
    reads->openAll();
    test::await(std::move(load));
    EXPECT_FALSE(page);
}

// Reports through a bool that starts as false, so true means the load came to its end and brought
// no page.
QCoro::Task<> loadForGoneOwner(
    PagedLoader<NumberPage>* loader, QObject* owner, std::shared_ptr<Reads> reads, bool* gaveNothing)
{
    const std::optional<NumberPage> page
        = co_await loader->load(owner, 1, numbersFetch(reads, 5, 50), u"x"_s);
    *gaveNothing = !page;
}

TEST_F(PagedLoaderTest, AnOwnerGoneDuringTheReadGetsNothing)
{
    auto reads = std::make_shared<Reads>();
    reads->gated = true;
    auto owner = std::make_unique<QObject>();
    bool gaveNothing = false;
    QCoro::Task<> load = loadForGoneOwner(&m_loader, owner.get(), reads, &gaveNothing);
    // The loader and its flag live on; only the object the load was started for is gone when the
    // read resumes.
    owner.reset();
    reads->openAll();
    test::await(std::move(load));
    EXPECT_TRUE(gaveNothing);
}

} // namespace
} // namespace zavod
