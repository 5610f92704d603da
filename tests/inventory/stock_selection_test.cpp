/*
 * Checks the pieces that choose a stock item: a selection that rereads its item, a search that
 * waits for typing to pause, and the controller's openings and date range picker. Most of the
 * tests are about timing. They start an asynchronous read, change the state before the answer
 * arrives, then release the answer and check whether it was applied or dropped. A database gate
 * holds real reads back and a scripted search holds fake ones, so the order of events is set by
 * the test and not by luck.
 */
#include "core/async.h"
#include "core/clock.h"
#include "core/service_registry.h"
#include "core/text_normalize.h"
#include "data/database_service.h"
#include "inventory/stock_item_search.h"
#include "inventory/stock_selection.h"
#include "inventory_fixture.h"
#include "support/database_gate.h"
#include "support/scripted_dialog_service.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Seeds one plain product, Cola with 10 in stock, and one product with a single variant, Tea in
// Green with 4. The members hold their ids, and the tests turn an id into a full item when they
// need one.
class StockSelectionTest : public test::InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        cola = addProduct(u"Cola"_s, 10).id;
        tea = addProduct(u"Tea"_s).id;
        green = addVariant(tea, u"Green"_s, 4);
    }

    // Writes the stock column directly, so a selection that has already been made holds an
    // outdated figure until it is refreshed.
    void setStock(const QString& productId, double stock)
    {
        setProductColumns(productId, {{u"stock_qty"_s, stock}});
    }

    QString cola;
    QString tea;
    QString green;
};

// The result of refresh tells whether the answer was applied: true when the item was reread and is
// still chosen, false when nothing was chosen or the choice changed meanwhile.
TEST_F(StockSelectionTest, ARefreshReplacesTheSelectionOnlyWhileItIsStillTheSameItem)
{
    StockSelection selection;
    EXPECT_FALSE(test::await(selection.refresh(controller().actions))) << "nothing without a selection";

    selection.choose(item(cola));
    setStock(cola, 7);
    EXPECT_TRUE(test::await(selection.refresh(controller().actions)));
    EXPECT_EQ(selection.item.value()->stockQty, 7);

    // The user picks another item while the read is under way: the answer is dropped. The
    // database thread is held so that the read is still under way when the user acts.
    setStock(cola, 3);
    // Read before the gate is created, because a read started while the database thread is held
    // could not finish.
    const StockItem other = item(tea, green);
    test::DatabaseGate gate;
    QCoro::Task<bool> pending = selection.refresh(controller().actions);
    selection.choose(other);
    // Opened after the new choice and before the await: earlier, the answer might arrive too soon
    // to test anything; later, the await would wait for a read that cannot run.
    gate.open();
    EXPECT_FALSE(test::await(std::move(pending)));
    // Had the late answer been applied, the selection would have gone back to Cola with 3 in
    // stock.
    EXPECT_EQ(selection.item.value()->key(), tea + u"|"_s + green);
    EXPECT_EQ(selection.item.value()->stockQty, 4);

    // Cleared meanwhile: it stays cleared.
    test::DatabaseGate again;
    // The selection is Tea in Green at this point, so this refresh reads that item while clear()
    // empties the selection.
    pending = selection.refresh(controller().actions);
    selection.clear();
    again.open();
    EXPECT_FALSE(test::await(std::move(pending)));
    EXPECT_FALSE(selection.item.value().has_value());
}

TEST_F(StockSelectionTest, AnItemWhoseRowIsGoneKeepsTheSelectionAsItWas)
{
    StockSelection selection;
    const StockItem chosen = item(cola);
    selection.choose(chosen);
    // The product has got variants since it was chosen: it has no stock item of its own any more.
    addVariant(cola, u"Small"_s, 2);
    EXPECT_FALSE(test::await(selection.refresh(controller().actions)));
    // The whole item is compared, so neither its stock nor any other compared field may change
    // when the row cannot be found.
    EXPECT_EQ(selection.item.value(), chosen);
}

TEST_F(StockSelectionTest, AFollowingSelectionRefreshesOnEveryRaiseOfTheRefreshTick)
{
    // Held by pointer so that the test can destroy it while a refresh is still on its way.
    auto selection = std::make_unique<StockSelection>();
    selection->choose(item(cola));
    selection->follow(controller().actions);
    setStock(cola, 9);
    // Adding one makes the value differ from the last, which is what a follower reacts to. Nothing
    // here awaits the refresh, so the test polls for the new stock of 9.
    controller().actions.refreshTick = controller().actions.refreshTick.value() + 1;
    ASSERT_TRUE(test::waitFor([&] { return selection->item.value()->stockQty == 9; }));

    // A form that has gone takes no answer.
    setStock(cola, 1);
    controller().actions.refreshTick = controller().actions.refreshTick.value() + 1;
    // Destroyed right after the tick, before the answer can be delivered. Draining the events then
    // gives the late answer its chance to arrive; there is nothing left to compare, so the test
    // passes if that does no harm.
    selection.reset();
    test::drainEvents();
}

// Answers the searches when told, in any order, recording what was asked.
struct ScriptedSearch {
    // One search that has been asked and not yet answered. The struct is copied, one copy in the
    // list and one in the waiting coroutine, so the answer and the flag sit behind shared
    // pointers: what answer() writes through the list is seen by the coroutine.
    struct Pending {
        QString text;
        std::shared_ptr<QList<StockItem>> answer;
        std::shared_ptr<bool> released;
    };
    QList<QString> asked;
    QList<Pending> pending;
    // Counts the searches that have returned their answer, so that a test can wait for an answer
    // whose effect should be invisible.
    int finished = 0;

    // Gives a search that notes its text at once, then sleeps in steps of 2 ms until answer()
    // releases it. Sleeping with co_await keeps the event loop running, so timers and other
    // searches go on meanwhile.
    StockItemSearch::SearchFunction function()
    {
        return [this](QString text) -> QCoro::Task<QList<StockItem>> {
            asked << text;
            Pending waiting{text, std::make_shared<QList<StockItem>>(), std::make_shared<bool>(false)};
            pending << waiting;
            while (!*waiting.released) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            }
            ++finished;
            co_return *waiting.answer;
        };
    }

    // Releases the oldest unanswered search for this text. Those already released are passed over,
    // so asking the same text twice needs two answers, given in the order asked.
    void answer(const QString& text, QList<StockItem> items)
    {
        for (Pending& waiting : pending) {
            if (waiting.text == text && !*waiting.released) {
                *waiting.answer = std::move(items);
                *waiting.released = true;
                return;
            }
        }
        // Marks the test as failed without stopping it, so a mistyped text shows up here by name
        // and not just as a later timeout.
        ADD_FAILURE() << "no search for " << text.toStdString();
    }
};

// The id comes from the name, so two items built from the same name compare equal and expected
// lists can be written inline.
StockItem named(const QString& name)
{
    StockItem item;
    item.productId = name.toLower();
    item.productName = name;
    return item;
}

TEST(StockItemSearchTest, TypingFasterThanTheQuietTimeSearchesOnceWithTheTrimmedText)
{
    ScriptedSearch script;
    StockItemSearch search(script.function());
    // Each change comes before the quiet time of the previous one has passed, so the four texts
    // lead to one search, for the last text without its blanks. Draining the events shows that a
    // turn of the event loop alone does not start it.
    for (const QString& text : {u"c"_s, u"co"_s, u"col"_s, u" cola "_s}) {
        search.textChanged(text);
        test::drainEvents();
    }
    EXPECT_TRUE(search.isPending());
    EXPECT_TRUE(script.asked.isEmpty());
    ASSERT_TRUE(test::waitFor([&] { return !script.asked.isEmpty(); }));
    // Waiting and running are separate states: isPending() covers the quiet time before a search
    // starts, and loading covers the time from its start to its answer.
    EXPECT_FALSE(search.isPending()) << "nothing more is waiting to run";
    EXPECT_EQ(script.asked, QList<QString>{u"cola"_s});
    EXPECT_TRUE(search.loading.value());
    script.answer(u"cola"_s, {named(u"Cola"_s)});
    ASSERT_TRUE(test::waitFor([&] { return !search.loading.value(); }));
    EXPECT_EQ(search.results.value(), QList<StockItem>{named(u"Cola"_s)});
}

TEST(StockItemSearchTest, ASlowAnswerForAnOlderTextNeverReplacesTheNewerList)
{
    ScriptedSearch script;
    StockItemSearch search(script.function());
    // Calling search() directly skips the quiet time, and the coroutines run up to their first
    // wait at once, so both texts are already recorded in the check below.
    runDetached(u"search"_s, search.search(u"te"_s));
    runDetached(u"search"_s, search.search(u"tea"_s));
    ASSERT_EQ(script.asked, (QList<QString>{u"te"_s, u"tea"_s}));
    script.answer(u"tea"_s, {named(u"Tea"_s)});
    ASSERT_TRUE(test::waitFor([&] { return !search.loading.value(); }));
    // The older search would bring two items, Tea and Teapot. It answers last, so a list that took
    // whichever answer came last would end up with both.
    script.answer(u"te"_s, {named(u"Tea"_s), named(u"Teapot"_s)});
    // Waits for the older search to return before looking at the list; checked sooner, the result
    // would be right merely because the answer had not arrived.
    ASSERT_TRUE(test::waitFor([&] { return script.finished == 2; }));
    test::drainEvents();
    EXPECT_EQ(search.results.value(), QList<StockItem>{named(u"Tea"_s)});
    EXPECT_FALSE(search.loading.value());
}

TEST(StockItemSearchTest, ClosingCancelsAPendingSearchAndDropsAnswersUnderWay)
{
    ScriptedSearch script;
    auto search = std::make_unique<StockItemSearch>(script.function());
    // Sets up both cases at once: "a" is running and waits for its answer, while "ab" is still in
    // its quiet time when the search object is destroyed.
    runDetached(u"search"_s, search->search(u"a"_s));
    search->textChanged(u"ab"_s);
    EXPECT_TRUE(search->isPending());
    search.reset();
    script.answer(u"a"_s, {named(u"Apple"_s)});
    ASSERT_TRUE(test::waitFor([&] { return script.finished == 1; }));
    test::drainEvents();
    EXPECT_EQ(script.asked, QList<QString>{u"a"_s}) << "the pending search never ran";
}

TEST_F(StockSelectionTest, ThePickerSearchFindsActiveItemsByNameOrBarcodeAndNothingForNoMatch)
{
    // Uses the controller's real search instead of the script, so the texts go through to the
    // seeded products.
    StockItemSearch search(
        [this](QString text) { return controller().actions.searchStockItems(std::move(text)); });
    // An empty text is a valid search that lists the active items, which is how a picker can show
    // something before anyone types.
    test::await(search.search(u""_s));
    QStringList names;
    for (const StockItem& found : search.results.value()) {
        names << found.displayName();
    }
    EXPECT_EQ(names, (QStringList{u"Cola"_s, u"Tea — Green"_s}));
    test::await(search.search(u"  te "_s));
    ASSERT_EQ(search.results.value().size(), 1);
    EXPECT_EQ(search.results.value().first().variantId, green);
    // The previous search left one item in the list, so this also shows that an answer without
    // matches empties it.
    test::await(search.search(u"zzz"_s));
    EXPECT_TRUE(search.results.value().isEmpty());
    EXPECT_FALSE(search.loading.value());
}

// Adds a dialog service that answers from queues filled by the test, so code that opens a dialog
// gets its reply without a person or a window.
class InventoryOpeningTest : public StockSelectionTest {
protected:
    void SetUp() override
    {
        StockSelectionTest::SetUp();
        auto dialogs = std::make_shared<test::ScriptedDialogService>();
        // The registry shares ownership of the service; this plain pointer just gives the tests
        // the scripted type, and TearDown clears it before the base class takes the rest down.
        m_dialogs = dialogs.get();
        services().registerPermanent<DialogService>(dialogs);
    }

    void TearDown() override
    {
        m_dialogs = nullptr;
        StockSelectionTest::TearDown();
    }

    test::ScriptedDialogService& dialogs() { return *m_dialogs; }

private:
    test::ScriptedDialogService* m_dialogs = nullptr;
};

TEST_F(InventoryOpeningTest, AnAdjustOpeningChoosesAPlainProductOrSearchesTheVariantsOfOne)
{
    controller().open({{u"productId"_s, cola}, {u"productName"_s, u"Cola"_s}, {u"action"_s, u"adjust"_s}});
    EXPECT_EQ(controller().currentTab.value(), InventoryTab::adjustment);
    // The tab is set before open() returns, but whether the product has variants must first be
    // looked up, so the request turns up later.
    ASSERT_TRUE(test::waitFor([this] { return controller().actions.pendingAdjustment.value().has_value(); }));
    EXPECT_EQ(controller().actions.takePendingAdjustment(), (AdjustRequest{item(cola), u"Cola"_s}));
    EXPECT_FALSE(controller().actions.pendingAdjustment.value().has_value()) << "taken once";

    InventoryController withVariants;
    withVariants.open({{u"productId"_s, tea}, {u"productName"_s, u"Tea"_s}, {u"action"_s, u"adjust"_s}});
    EXPECT_EQ(withVariants.currentTab.value(), InventoryTab::adjustment);
    ASSERT_TRUE(test::waitFor([&] { return withVariants.actions.pendingAdjustment.value().has_value(); }));
    // Tea has a variant, so no single item can be chosen for the user: the request carries no item
    // and passes the product name on as a text to search for.
    EXPECT_EQ(withVariants.actions.pendingAdjustment.value(), (AdjustRequest{std::nullopt, u"Tea"_s}));
    withVariants.close();
    controller().close();
}

TEST_F(InventoryOpeningTest, EveryOtherOpeningStartsOnTheMovementsTab)
{
    // An adjustment needs both the action and a product. The last case has the action with an
    // empty product id, which counts as no product.
    const QVariantMap openings[] = {
        {},
        {{u"productId"_s, cola}, {u"productName"_s, u"Cola"_s}},
        {{u"productId"_s, cola}, {u"action"_s, u"view"_s}},
        {{u"productId"_s, u""_s}, {u"productName"_s, u"Cola"_s}, {u"action"_s, u"adjust"_s}},
    };
    for (const QVariantMap& arguments : openings) {
        InventoryController opened;
        opened.open(arguments);
        EXPECT_EQ(opened.currentTab.value(), InventoryTab::movements) << arguments.size();
        // Gives a request that arrives late, as it does in an adjust opening, the chance to show
        // up before its absence is checked.
        test::drainEvents();
        EXPECT_FALSE(opened.actions.pendingAdjustment.value().has_value());
        opened.close();
    }
}

TEST_F(InventoryOpeningTest, TheDateRangePickerOffersFiveYearsBackToNextYearAndSetsWholeLocalDays)
{
    const QDate today = Clock::current().now().toLocalTime().date();
    // Answers are taken in order: the first call picks a single day, the second is closed without
    // a choice.
    dialogs().dateRangeAnswers.enqueue(DateRange{QDate(2026, 3, 4), QDate(2026, 3, 4)});
    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    test::await(controller().journal.pickMovementDateRange());
    ASSERT_EQ(dialogs().dateRangeRequests.size(), 1);
    const DateRangeRequest first = dialogs().dateRangeRequests.first();
    // Both limits fall on 1 January: on any day of 2026 the picker would run from 1 January 2021
    // to 1 January 2027.
    EXPECT_EQ(first.first, QDate(today.year() - 5, 1, 1));
    EXPECT_EQ(first.last, QDate(today.year() + 1, 1, 1));
    EXPECT_FALSE(first.initial.start.isValid());
    const std::optional<MovementDateRange> range = controller().journal.movementDateRange.value();
    ASSERT_TRUE(range);
    // Start and end are the same day, so the range must run from midnight to the last millisecond
    // of that local day; with midnight at both ends it would cover a single instant. The bounds
    // are then converted to UTC.
    EXPECT_EQ(range->start, QDateTime(QDate(2026, 3, 4), QTime(0, 0), Qt::LocalTime).toUTC());
    EXPECT_EQ(range->end, QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59, 999), Qt::LocalTime).toUTC());
    EXPECT_EQ(movementDateRangeLabel(range), ltrIsolate(u"04/03/2026 \u2013 04/03/2026"_s));

    // Closed without a choice: the range stays, and it was offered as the initial range.
    test::await(controller().journal.pickMovementDateRange());
    EXPECT_EQ(dialogs().dateRangeRequests.last().initial, (DateRange{QDate(2026, 3, 4), QDate(2026, 3, 4)}));
    EXPECT_EQ(controller().journal.movementDateRange.value(), range);
    EXPECT_EQ(movementDateRangeLabel(std::nullopt), u"Any date"_s);
}

} // namespace
} // namespace zavod
