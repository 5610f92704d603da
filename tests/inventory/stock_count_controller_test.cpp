/*
 * Drives the inventory screen's controller through whole stock counts, from starting and entering
 * quantities to searching, paging and ending, and checks what the user would see against what the
 * database holds. A test usually adds products, opens the screen on the count tab, starts a count
 * and awaits controller tasks one by one. The shown state is read from the controller's observable
 * values, while refusals and endings are read from notifications. Writes also raise change events
 * that reload the screen later, so tests that go on to page or filter settle those reloads first.
 * The last tests put two requests in flight together to fix which answer stays on show.
 */
#include "core/translations.h"
#include "stock_count_fixture.h"
#include "support/database_gate.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Lets a test have two tasks under way and poll for their ends, since awaiting one would block
// before the other is begun. QCoro tasks start running when called, so the work is already going
// when this returns. The task is taken by value to live in this coroutine's frame; the flag is
// only pointed to, so it must outlive the task. If the task throws, the flag stays false and the
// waiting test times out.
QCoro::Task<> markDone(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

class StockCountControllerTest : public test::StockCountTest {
protected:
    // Waits for the opening load to end before choosing the tab, so that the two loads do not
    // overlap. A failed ASSERT leaves only this helper: the calling test still runs on, with the
    // failure recorded.
    void openOn(InventoryTab tab)
    {
        controller().open();
        ASSERT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));
        test::await(controller().selectTab(tab));
    }

    // The names in the order shown, so a comparison checks sorting as well as content. A variant's
    // line reads as product and variant together, such as "Tablet — Slab".
    QStringList shownNames()
    {
        QStringList names;
        for (const InventoryAuditItem& line : controller().counts.auditLines.value()) {
            names << line.displayName();
        }
        return names;
    }

    // Empty when the controller shows no running count. Callers dereference the result directly,
    // so they first assert that a count was started.
    std::optional<QString> currentId()
    {
        const std::optional<InventoryAudit> audit = controller().counts.currentAudit.value();
        return audit ? std::optional(audit->id) : std::nullopt;
    }

    int countsStored() { return scalar(u"SELECT COUNT(*) FROM inventory_audits"_s).toInt(); }

    // A write's change event is heard after the bus's quiet time, and the reload it brings can
    // supersede a page asked for next, so that the page shows only after that request has
    // answered. Hear the events now, and let a reload of our own run behind them.
    void settleReloads()
    {
        bus().flush();
        test::await(controller().reloadOnChange());
    }
};

// The steps depend on their order, because each inherits the session the one before it left. The
// second step signs the cashier in, the next three keep that session with an empty arrange, and
// the last logs out. The owner's count runs throughout, so the cashier's start must be refused for
// permission and the signed-out start for the missing login, not for the count in progress.
TEST_F(StockCountControllerTest, RefusedActionsOnlyTellWhy)
{
    const QString cola = addProduct(u"Cola"_s, 10).id;
    openOn(InventoryTab::audit);
    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, QString())));
    // Read while the owner's count is running, since the cashier's entry needs a real line to be
    // refused on.
    const InventoryAuditItem line = lineOf(*currentId(), cola);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<QCoro::Task<bool>()> act;
        QString key;
        QString titleKey;
    };
    InventoryController& c = controller();
    const Case cases[] = {
        {"second start", [] {}, [&] { return c.counts.startAudit(std::nullopt, u"again"_s); },
            u"inventory.msg.auditInProgress"_s, u"inventory.notify.audit"_s},
        {"cashier starts", [this] { signInAsCashier(); },
            [&] { return c.counts.startAudit(std::nullopt, QString()); },
            u"inventory.msg.noManagePermission"_s, u"inventory.notify.permission"_s},
        {"cashier counts", [] {}, [&] { return c.counts.recordCount(line, 3); },
            u"inventory.msg.noManagePermission"_s, u"inventory.notify.permission"_s},
        {"cashier completes", [] {}, [&] { return c.counts.completeAudit(true); },
            u"inventory.msg.noManagePermission"_s, u"inventory.notify.permission"_s},
        {"cashier cancels", [] {}, [&] { return c.counts.cancelAudit(); },
            u"inventory.msg.noManagePermission"_s, u"inventory.notify.permission"_s},
        {"nobody signed in", [this] { test::await(session().logout()); },
            [&] { return c.counts.startAudit(std::nullopt, QString()); },
            u"inventory.msg.auditLoginRequired"_s, u"inventory.notify.audit"_s},
    };
    // Taken after the owner's start, so the rows of the running count belong to the state that
    // each refusal must leave as it was.
    const ValueRows before = countState();
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        step.arrange();
        // Cleared after arranging, so that a notice raised by signing in or out cannot be counted
        // as the refusal's single one.
        clearNotifications();
        EXPECT_FALSE(test::await(step.act()));
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, trKey(step.titleKey));
        EXPECT_EQ(lastNotification().message, trKey(step.key));
        EXPECT_EQ(countState(), before);
    }
}

// Leftover search, filter and page are planted first, because a new count shown through them would
// look empty or start on the wrong page.
TEST_F(StockCountControllerTest, StartingShowsTheNewCountWithItsLinesFromAFreshSearch)
{
    addProducts(3, u"Item"_s);
    openOn(InventoryTab::audit);
    EXPECT_FALSE(controller().counts.currentAudit.value());
    // These values are set directly, without the calls that also load lines, so only the start
    // that follows can bring them back to their defaults.
    controller().counts.lineSearch = u"left over"_s;
    controller().counts.uncountedOnly = true;
    controller().counts.linesPage = 4;

    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, u"  shelf A  "_s)));
    ASSERT_TRUE(controller().counts.currentAudit.value());
    // The spaces around the notes are trimmed before they are stored.
    EXPECT_EQ(controller().counts.currentAudit.value()->notes, u"shelf A"_s);
    EXPECT_EQ(controller().counts.currentAudit.value()->userId, ownerUser.id);
    EXPECT_EQ(controller().counts.lineSearch.value(), QString());
    EXPECT_FALSE(controller().counts.uncountedOnly.value());
    EXPECT_EQ(controller().counts.linesPage.value(), 1);
    EXPECT_EQ(controller().counts.linesTotal.value(), 3);
    EXPECT_EQ(shownNames(), (QStringList{u"Item 0001"_s, u"Item 0002"_s, u"Item 0003"_s}));
    EXPECT_EQ(controller().counts.historyTotal.value(), 1);
    // The whole records are compared, so the history must hold the new count as it is shown above,
    // not just the same id.
    EXPECT_EQ(controller().counts.auditHistory.value().first(), *controller().counts.currentAudit.value());
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().message, trKey(u"inventory.msg.auditStarted"_s));

    // Blank notes are stored as none.
    ASSERT_TRUE(test::await(controller().counts.cancelAudit()));
    // The first count had to be cancelled before this one, as a second start is refused while a
    // count runs.
    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, u"   "_s)));
    EXPECT_FALSE(controller().counts.currentAudit.value()->notes);
}

// One product goes through three counts in a row, so each round starts from the stock the last one
// left. In the first, 10 on hand and 8 counted give a difference of -2, and reconciling brings the
// stock to 8. The later rounds count 8 against 8, and the stock stays at 8.
TEST_F(StockCountControllerTest, EachEndingTellsItsChoiceAndLeavesTheCountAtTheTopOfTheHistory)
{
    const QString cola = addProduct(u"Cola"_s, 10).id;
    openOn(InventoryTab::audit);
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>()> end;
        NotificationKind kind;
        QString key;
        QString status;
        double stock;
    };
    InventoryController& c = controller();
    const Case cases[] = {
        {"reconcile", [&] { return c.counts.completeAudit(true); }, NotificationKind::success,
            u"inventory.msg.auditCompletedReconciled"_s, u"completed"_s, 8},
        {"counts only", [&] { return c.counts.completeAudit(false); }, NotificationKind::success,
            u"inventory.msg.auditCompletedNoAdjust"_s, u"completed"_s, 8},
        {"cancel", [&] { return c.counts.cancelAudit(); }, NotificationKind::info,
            u"inventory.msg.auditCancelled"_s, u"cancelled"_s, 8},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(test::await(c.counts.startAudit(std::nullopt, QString())));
        // The start's own reload has to be over before a line is taken from the shown list and
        // counted.
        settleReloads();
        // Kept now because ending the count empties the current one, and the history is checked
        // for this id afterwards.
        const QString id = *currentId();
        ASSERT_TRUE(test::await(c.counts.recordCount(c.counts.auditLines.value().first(), 8)));
        settleReloads();
        EXPECT_EQ(c.counts.auditLines.value().first().countedQty, 8.0);
        // Drops the notices of the start and the entry, so the last one read below can only come
        // from the ending.
        clearNotifications();

        ASSERT_TRUE(test::await(step.end()));
        settleReloads();
        EXPECT_FALSE(c.counts.currentAudit.value());
        EXPECT_TRUE(c.counts.auditLines.value().isEmpty());
        EXPECT_EQ(c.counts.linesTotal.value(), 0);
        EXPECT_EQ(c.counts.linesPage.value(), 1);
        ASSERT_FALSE(c.counts.auditHistory.value().isEmpty());
        EXPECT_EQ(c.counts.auditHistory.value().first().id, id);
        EXPECT_EQ(c.counts.auditHistory.value().first().status, step.status);
        EXPECT_EQ(lastNotification().kind, step.kind);
        EXPECT_EQ(lastNotification().message, trKey(step.key));
        EXPECT_DOUBLE_EQ(stockOf(cola), step.stock);
    }
    // Nothing to end: nothing happens.
    clearNotifications();
    // With no count running, both endings return false without a notice, unlike the refusals for
    // permission or login, which do tell the user.
    EXPECT_FALSE(test::await(c.counts.completeAudit(true)));
    EXPECT_FALSE(test::await(c.counts.cancelAudit()));
    EXPECT_TRUE(notifications().isEmpty());
}

// The refusals here come from the data rather than from the session. Each must return false, leave
// the running count on show and reach the user as an error.
TEST_F(StockCountControllerTest, ARepositoryRefusalKeepsTheStateAndShowsItsMessage)
{
    const QString tea = addProduct(u"Tea"_s, 5).id;
    openOn(InventoryTab::audit);
    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, QString())));
    const InventoryAudit running = *controller().counts.currentAudit.value();
    ASSERT_TRUE(
        test::await(controller().counts.recordCount(controller().counts.auditLines.value().first(), 2)));
    // The count holds a line for Tea as a plain product. Giving Tea a variant after the start
    // makes that line no longer fit the product, and the completion is refused.
    addVariant(tea, u"Green"_s, 5);
    clearNotifications();

    EXPECT_FALSE(test::await(controller().counts.completeAudit(true)));
    EXPECT_EQ(controller().counts.currentAudit.value(), running);
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, trKey(u"inventory.notify.audit"_s));
    // The count is still open after the refused completion, so an entry gets as far as the check
    // of its quantity. The message shown is the plain sentence itself, not a translation key's
    // text.
    EXPECT_FALSE(
        test::await(controller().counts.recordCount(controller().counts.auditLines.value().first(), -1)));
    EXPECT_EQ(lastNotification().message, u"Counted quantity cannot be negative"_s);
    // Read from the table, as the controller's value alone would not show that the stored count is
    // still open.
    EXPECT_EQ(auditRow(running.id).value(u"status"_s).toString(), u"in_progress"_s);
}

// Whichever tab the screen opens on, a count left running is known and blocks a second one.
TEST_F(StockCountControllerTest, TheOpeningLoadFindsACountAlreadyRunning)
{
    addProduct(u"Cola"_s, 10);
    // Started through the repository, so the controller has not taken part and can learn of the
    // count only from its opening load.
    const InventoryAudit running = start();
    controller().open();
    // Waits for the count itself to appear, as that is the part of the opening load this test is
    // about.
    ASSERT_TRUE(test::waitFor([&] { return controller().counts.currentAudit.value().has_value(); }));
    EXPECT_EQ(controller().currentTab.value(), InventoryTab::movements);
    EXPECT_EQ(controller().counts.currentAudit.value()->id, running.id);
    EXPECT_TRUE(controller().counts.auditLines.value().isEmpty()) << "the lines come with the tab";
    EXPECT_FALSE(test::await(controller().counts.startAudit(std::nullopt, QString())));
    EXPECT_EQ(lastNotification().message, trKey(u"inventory.msg.auditInProgress"_s));
    // The refused start added no second row beside the running count.
    EXPECT_EQ(countsStored(), 1);

    test::await(controller().selectTab(InventoryTab::audit));
    EXPECT_EQ(controller().counts.linesTotal.value(), 1);
    EXPECT_EQ(controller().counts.historyTotal.value(), 1);
}

// Each change of search or filter must go back to page 1, because the page left behind may not
// exist in the shorter result. The names with % and _ check that these are taken literally: "50%"
// must not find "500 off", nor "a_" find "axb kit", as they would if left as SQL LIKE wildcards.
TEST_F(StockCountControllerTest, SearchAndFilterReloadFromTheFirstPage)
{
    addProduct(u"Abacus"_s, 1);
    addProduct(u"Crab sticks"_s, 1);
    addProduct(u"Plain"_s, 1, u"ab"_s);
    const QString tablet = addProduct(u"Tablet"_s).id;
    addVariant(tablet, u"Slab"_s, 1);
    addProduct(u"50% off"_s, 1);
    addProduct(u"500 off"_s, 1);
    addProduct(u"a_b kit"_s, 1);
    addProduct(u"axb kit"_s, 1);
    addProducts(150, u"Item"_s);
    openOn(InventoryTab::audit);
    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, QString())));
    settleReloads();

    const std::pair<QString, QStringList> searches[] = {
        {u"ab"_s, {u"Abacus"_s, u"Plain"_s, u"Tablet — Slab"_s}},
        {u"50%"_s, {u"50% off"_s}},
        {u"a_"_s, {u"a_b kit"_s}},
    };
    for (const auto& [text, expected] : searches) {
        // Every round begins unfiltered on page 3, so that page 1 afterwards is the work of the
        // search and not a leftover of the round before.
        test::await(controller().counts.setAuditSearch(QString()));
        test::await(controller().counts.loadAuditLines(3));
        ASSERT_EQ(controller().counts.linesPage.value(), 3);
        test::await(controller().counts.setAuditSearch(text));
        EXPECT_EQ(controller().counts.lineSearch.value(), text);
        EXPECT_EQ(shownNames(), expected) << text.toStdString();
        EXPECT_EQ(controller().counts.linesTotal.value(), expected.size());
        EXPECT_EQ(controller().counts.linesPage.value(), 1);
    }
    test::await(controller().counts.setAuditSearch(QString()));
    // Eight lines from the named products and 150 from the numbered ones. Tablet counts once,
    // through its variant, and has no line of its own. At 50 lines a page this gives four pages,
    // so page 3 exists.
    EXPECT_EQ(controller().counts.linesTotal.value(), 158);

    // Uncounted only on page 3 reloads page 1.
    const QList<InventoryAuditItem> firstPage = controller().counts.auditLines.value();
    for (int i = 0; i < 10; ++i) {
        // Counting the first ten lines leaves 158 - 10 = 148 uncounted, so the filtered list must
        // begin with the eleventh, at index 10.
        ASSERT_TRUE(test::await(controller().counts.recordCount(firstPage[i], 1)));
    }
    settleReloads();
    test::await(controller().counts.loadAuditLines(3));
    ASSERT_EQ(controller().counts.linesPage.value(), 3);
    // A change-event reload under way meanwhile reads the first page as well.
    bool filtered = false;
    bool reloaded = false;
    // The filter is set going before the reload, and neither is awaited, so the reload runs while
    // the filter's own request may still be open. Both must end before the result is read.
    QCoro::Task<> filter = markDone(controller().counts.setUncountedOnly(true), &filtered);
    QCoro::Task<> reload = markDone(controller().reloadOnChange(), &reloaded);
    ASSERT_TRUE(test::waitFor([&] { return filtered && reloaded; }));
    EXPECT_EQ(controller().counts.linesPage.value(), 1);
    EXPECT_EQ(controller().counts.linesTotal.value(), 148);
    EXPECT_EQ(controller().counts.auditLines.value().first().id, firstPage[10].id);
}

// Counting the only line of the last page of uncounted lines leaves one page fewer: the new last
// page is shown.
TEST_F(StockCountControllerTest, AFilterLeavingFewerPagesShowsTheLast)
{
    addProducts(51, u"Item"_s);
    openOn(InventoryTab::audit);
    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, QString())));
    settleReloads();
    test::await(controller().counts.setUncountedOnly(true));
    test::await(controller().counts.loadAuditLines(2));
    ASSERT_EQ(controller().counts.auditLines.value().size(), 1);
    ASSERT_TRUE(
        test::await(controller().counts.recordCount(controller().counts.auditLines.value().first(), 4)));
    EXPECT_EQ(controller().counts.linesPage.value(), 1);
    EXPECT_EQ(controller().counts.linesTotal.value(), 50);
    EXPECT_EQ(controller().counts.auditLines.value().size(), 50);

    // The same fallback for a page asked for directly: page 7 of a single page shows page 1.
    test::await(controller().counts.loadAuditLines(7));
    EXPECT_EQ(controller().counts.linesPage.value(), 1);
}

// A page read past the end needs a second read; a request made meanwhile is the one shown.
TEST_F(StockCountControllerTest, TheNewestLinesRequestWins)
{
    // The start's change event would bring a reload that can begin after both requests and so
    // outdate them both, with its own answer still to come when they have ended. Its quiet time
    // outlasts the test.
    bus().setDebounceInterval(std::chrono::hours(1));
    addProducts(60, u"Item"_s);
    openOn(InventoryTab::audit);
    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, QString())));
    // Both requests are out before the first read is answered.
    test::DatabaseGate gate;
    // Sixty lines fill two pages, so page 9 lies past the end and this older request needs its
    // second read just when the newer one is waiting.
    QCoro::Task<> older = controller().counts.loadAuditLines(9);
    QCoro::Task<> newer = controller().counts.setAuditSearch(u"Item 0060"_s);
    gate.open();
    // Both are awaited, so the older request has had every chance to overwrite the newer one's
    // lines before they are checked.
    test::await(std::move(older));
    test::await(std::move(newer));
    EXPECT_EQ(shownNames(), QStringList{u"Item 0060"_s});
    EXPECT_EQ(controller().counts.linesTotal.value(), 1);
}

// A change-event reload that starts while a page is asked for asks for that page too, so the page
// the user went to stays on show whichever answer comes last.
TEST_F(StockCountControllerTest, AReloadDuringAPageRequestKeepsTheRequestedPage)
{
    addProducts(120, u"Item"_s);
    openOn(InventoryTab::audit);
    ASSERT_TRUE(test::await(controller().counts.startAudit(std::nullopt, QString())));
    settleReloads();
    bool paged = false;
    bool reloaded = false;
    // The page request goes out first, so the reload that follows finds page 3 already asked for
    // though not yet shown.
    QCoro::Task<> page = markDone(controller().counts.loadAuditLines(3), &paged);
    QCoro::Task<> reload = markDone(controller().reloadOnChange(), &reloaded);
    ASSERT_TRUE(test::waitFor([&] { return paged && reloaded; }));
    EXPECT_EQ(controller().counts.linesPage.value(), 3);
    EXPECT_EQ(shownNames().value(0), u"Item 0101"_s);
}

} // namespace
} // namespace zavod
