/*
 * Runs a real ShiftsController against a seeded test database and checks what its observable
 * values, notifications and stored rows show. Two fixtures stand under the tests: one with small
 * helpers, and one that adds 59 closed shifts so that the history has a second page. A test
 * usually seeds rows first, then calls openScreen(), acts through the controller and awaits the
 * task. Changes that reach the controller as data events become visible only after settle(), so
 * checks on the current shift, its summary or a renamed user follow that call. Expected totals and
 * pages depend on the seeded counts, so changing a seed means recomputing them.
 */
#include "data/database_service.h"
#include "shifts_screen_fixture.h"
#include "support/database_gate.h"
#include "support/loopback_printer.h"
#include "support/wait_for.h"

#include <QSet>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ShiftsControllerTest : public test::ShiftsScreenTest {
protected:
    // Collects the owners of the rows on the loaded history page only, not of the whole filtered
    // history. Repeated owners collapse into one entry, so row counts have to be checked
    // separately through historyTotal or the size of historyItems.
    QSet<QString> shownUsers()
    {
        QSet<QString> ids;
        for (const Shift& shift : controller().historyItems.value()) {
            ids.insert(shift.userId);
        }
        return ids;
    }

    // Writes the name straight into the users row and leaves the caller's User object as it was. A
    // test that later compares against that object must set its fullName too.
    void setFullName(const User& user, const QString& fullName)
    {
        test::await(DatabaseService::instance().run([id = user.id, fullName](Connection& c) {
            c.update(u"users"_s, {{u"full_name"_s, fullName}}, u"id = ?"_s, {id});
        }));
    }

    // Reads the row back from the database, so a check does not rest on what the controller holds.
    // Several callers dereference the result at once, which requires an id that was really stored.
    std::optional<Shift> stored(const QString& id)
    {
        return test::await(shifts.findById<Shift>(u"shifts"_s, id));
    }

    QString lastTitle() const { return lastNotification().title; }
    QString lastMessage() const { return lastNotification().message; }
};

// 52 shifts of admin, 3 of mona and 4 of cara: two pages of everyone's shifts.
class ShiftsHistoryTest : public ShiftsControllerTest {
protected:
    void SetUp() override
    {
        // The base SetUp creates admin, mona and cara, whose ids the inserts below need.
        ShiftsControllerTest::SetUp();
        int minutes = 10;
        for (int i = 0; i < 52; ++i) {
            // The step is added before the call, so admin's shifts open 20 to 530 minutes ago,
            // mona's 540 to 560 and cara's 570 to 600. With the newest first and 50 to a page,
            // page 1 is all admin's and page 2 holds admin's last 2, mona's 3 and cara's 4. The
            // order of the three loops therefore matters to the tests.
            insertShift(admin.id, minutes += 10);
        }
        for (int i = 0; i < 3; ++i) {
            insertShift(mona.id, minutes += 10);
        }
        for (int i = 0; i < 4; ++i) {
            insertShift(cara.id, minutes += 10);
        }
    }
};

// Each case signs in afresh and opens a new screen, so no search or switch setting carries over
// from the case before.
TEST_F(ShiftsHistoryTest, ACashierSeesOnlyTheirOwnShiftsAndAManagerStartsWithEveryone)
{
    struct Case {
        QString user;
        QString search; // typed into the operator search before the check
        bool switchOff; // the all-users switch turned off before the check
        bool seesAll;
        bool startsWithAll;
        QSet<QString> users;
        int total;
    };
    const QList<Case> cases{
        {u"cara"_s, {}, false, false, false, {cara.id}, 4},
        // A search the cashier cannot make never widens or moves the list.
        {u"cara"_s, u"mona"_s, false, false, false, {cara.id}, 4},
        {u"mona"_s, {}, false, true, true, {admin.id, mona.id, cara.id}, 59},
        {u"mona"_s, {}, true, true, true, {mona.id}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            c.user.toStdString() + " search=" + c.search.toStdString() + (c.switchOff ? " off" : ""));
        switchTo(c.user);
        openScreen();
        EXPECT_EQ(controller().canViewAllShifts.value(), c.seesAll);
        EXPECT_EQ(controller().allUsers.value(), c.startsWithAll);
        // Of these cases only the one with 59 rows goes to page 2. It has to, because page 1 holds
        // nothing but admin's shifts and shownUsers() would miss mona and cara.
        if (c.total > ShiftsController::kPageSize) {
            test::await(controller().loadHistory(2));
            ASSERT_EQ(controller().historyPage.value(), 2);
        }
        if (!c.search.isEmpty()) {
            test::await(controller().setOperatorSearch(c.search));
        }
        // Switched off, the list narrows to the signed-in user's own shifts: mona, a manager, goes
        // from 59 rows to her 3.
        if (c.switchOff) {
            test::await(controller().setAllUsers(false));
            EXPECT_FALSE(controller().allUsers.value());
        }
        EXPECT_EQ(shownUsers(), c.users);
        EXPECT_EQ(controller().historyTotal.value(), c.total);
        if (c.switchOff) {
            EXPECT_EQ(controller().historyPage.value(), 1);
        }
    }
}

// The steps form one sequence on one screen, each starting from the filter, search and page that
// the last one left, so they cannot be reordered or run alone. The open shift added here brings
// the total to 60: 52 + 3 + 4 closed and 1 open. The search keeps page 2 because admin's 52 closed
// shifts still reach it, with 2 rows left over. A page number below 1 is taken as page 1.
TEST_F(ShiftsHistoryTest, AStatusChangeReturnsToPageOneAndASearchChangeKeepsThePage)
{
    insertShift(admin.id, 1, ShiftStatus::open);
    openScreen();
    struct Step {
        const char* what;
        std::function<QCoro::Task<>()> run;
        int page;
        int total;
    };
    const QList<Step> steps{
        {"page 2", [this] { return controller().loadHistory(2); }, 2, 60},
        {"closed only", [this] { return controller().setStatusFilter(ShiftStatus::closed); }, 1, 59},
        {"page 2 of the closed", [this] { return controller().loadHistory(2); }, 2, 59},
        {"admin's closed shifts", [this] { return controller().setOperatorSearch(u"adm"_s); }, 2, 52},
        {"admin's open shift", [this] { return controller().setStatusFilter(ShiftStatus::open); }, 1, 1},
        {"a page below 1", [this] { return controller().loadHistory(0); }, 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        test::await(step.run());
        EXPECT_EQ(controller().historyPage.value(), step.page);
        EXPECT_EQ(controller().historyTotal.value(), step.total);
    }
}

// Matching ignores case and the blanks around the text, and looks at both the user name and the
// full name. A search that finds nobody empties the history, while a blank one lifts the
// restriction.
TEST_F(ShiftsControllerTest, AnOperatorSearchTakesTheFirstActiveUserByUserNameWhoseNamesBeginWithIt)
{
    setFullName(mona, u"Mona Haddad"_s);
    // Keeps the local copy equal to the row, since the cases below copy mona and compare her
    // fullName with operatorName().
    mona.fullName = u"Mona Haddad"_s;
    const User moe = insertRawUser(u"moe"_s, UserRole::manager, true, u"Zed Kamal"_s);
    const User zaid = insertRawUser(u"zaid"_s, UserRole::cashier, true, u"Mohammed Ali"_s);
    const User aaro = insertRawUser(u"aaro"_s, UserRole::cashier, false, u"Mo Inactive"_s);
    for (const User& user : {admin, mona, moe, zaid, aaro}) {
        // One shift for each user makes the totals telling: 1 for a search that finds somebody, 5
        // for everyone. The 5 includes the shift of the deactivated aaro, whom a search does not
        // find.
        insertShift(user.id, 30);
    }
    openScreen();
    struct Case {
        QString search;
        std::optional<User> found; // none: the history is empty
        bool everyone = false;
    };
    const QList<Case> cases{
        {u"mo"_s, moe}, // moe, mona and zaid (by full name) match; moe comes first by user name
        {u"MONA"_s, mona},
        {u"moh"_s, zaid},
        {u"  zaid "_s, zaid},
        {u"Had"_s, std::nullopt}, // only a prefix of a name matches
        {u"Mo Ina"_s, std::nullopt}, // the only match is deactivated
        {u"zz"_s, std::nullopt},
        {u"   "_s, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        test::await(controller().setOperatorSearch(c.search));
        if (c.everyone) {
            EXPECT_EQ(controller().historyTotal.value(), 5);
        } else if (c.found) {
            EXPECT_EQ(shownUsers(), QSet<QString>{c.found->id});
            EXPECT_EQ(controller().historyTotal.value(), 1);
            EXPECT_EQ(controller().operatorName(c.found->id), c.found->fullName);
        } else {
            EXPECT_TRUE(controller().historyItems.value().isEmpty());
            EXPECT_EQ(controller().historyTotal.value(), 0);
            EXPECT_EQ(controller().historyPage.value(), 1);
        }
    }
}

// Three kinds of id are told apart: a known user gives the full name, a user id in the history
// without a users row gives the unknown label, and an id the history never brought up comes back
// unchanged. The rename goes through the users service, not through setFullName(), because the
// test depends on the event that follows it.
TEST_F(ShiftsControllerTest, AMissingUserShowsAsUnknownAndARenameShowsAfterTheUsersEvent)
{
    insertOrphanShift(u"gone-user"_s, 40);
    insertShift(mona.id, 30);
    openScreen();
    EXPECT_EQ(controller().historyTotal.value(), 2);
    EXPECT_EQ(controller().operatorName(u"gone-user"_s), u"Unknown user"_s);
    EXPECT_EQ(controller().operatorName(mona.id), u"mona Full"_s);
    EXPECT_EQ(controller().operatorName(u"never-seen"_s), u"never-seen"_s) << "an id without a name";

    User renamed = mona;
    renamed.fullName = u"Mona Haddad"_s;
    test::await(users().update(renamed));
    settle();
    EXPECT_EQ(controller().operatorName(mona.id), u"Mona Haddad"_s);
    EXPECT_EQ(controller().operatorName(u"gone-user"_s), u"Unknown user"_s);
}

TEST_F(ShiftsControllerTest, RefusedActionsAreShownUnderTheirTitlesAndWriteNothing)
{
    // Opened before the cases run, so that admin's attempt at a second shift has one to collide
    // with. The same shift serves the close without a user, and must still be open at the end.
    const Shift adminsShift = test::await(shifts.openShift(0, admin.id));
    const Shift closed = insertShift(mona.id, 90);
    openScreen();
    struct Case {
        const char* what;
        std::optional<QString> user;
        std::function<QCoro::Task<std::optional<Shift>>()> act;
        QString title;
        QString message;
    };
    const QList<Case> cases{
        {"open while nobody is signed in", std::nullopt, [this] { return controller().openShift(1000); },
            u"Open shift"_s, u"No user is signed in"_s},
        {"close while nobody is signed in", std::nullopt,
            [this, adminsShift] { return controller().closeShift(adminsShift, 0, std::nullopt); },
            u"Close shift"_s, u"You do not have permission to perform this action (closeShift)"_s},
        {"a second open shift", u"admin"_s, [this] { return controller().openShift(1000); }, u"Open shift"_s,
            u"User already has an open shift"_s},
        {"a negative float", u"mona"_s, [this] { return controller().openShift(-1); }, u"Open shift"_s,
            u"Opening cash cannot be negative"_s},
        {"closing a closed shift", u"mona"_s,
            [this, closed] { return controller().closeShift(closed, 0, std::nullopt); }, u"Close shift"_s,
            u"Shift is already closed"_s},
    };
    // A refusal shows in three ways here: an empty result, exactly one error notification and an
    // unchanged audit count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switchTo(c.user);
        // Counted after the user switch, so that anything the switch itself records stays out of
        // the comparison. The notifications are cleared at this point for the same reason.
        const int audits = auditCount();
        clearNotifications();
        EXPECT_EQ(test::await(c.act()), std::nullopt);
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastTitle(), c.title);
        EXPECT_EQ(lastMessage(), c.message);
        // The refusal leaves nothing running; a reload the sign-in switch brought may still end.
        EXPECT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));
        EXPECT_EQ(auditCount(), audits);
    }
    EXPECT_TRUE(stored(adminsShift.id)->isOpen());
    EXPECT_FALSE(test::await(shifts.findOpenShift(mona.id)).has_value());
}

// Covers three sources of change: the controller's own openShift(), a shift opened directly
// through the repository, and a sale written to the tables. In each case the panel is checked only
// after settle() has delivered the events and the reloads have ended.
TEST_F(ShiftsControllerTest, OpeningHereOrAtTheTillSwitchesThePanelThroughTheShiftsEventAlone)
{
    openScreen();
    ASSERT_FALSE(controller().currentShift.value());

    const std::optional<Shift> opened = test::await(controller().openShift(2500));
    ASSERT_TRUE(opened);
    EXPECT_EQ(lastNotification().title, u"Shift"_s);
    EXPECT_EQ(lastNotification().message, u"Shift opened"_s);
    settle();
    ASSERT_TRUE(controller().currentShift.value());
    EXPECT_EQ(controller().currentShift.value()->id, opened->id);
    ASSERT_TRUE(controller().currentSummary.value());
    EXPECT_EQ(controller().currentSummary.value()->openingCash, 2500);
    EXPECT_EQ(controller().historyTotal.value(), 1);
    EXPECT_EQ(controller().operatorName(admin.id), admin.fullName);

    // The till opens mona's shift while her screen is open.
    switchTo(u"mona"_s);
    openScreen();
    ASSERT_FALSE(controller().currentShift.value());
    // This call goes past the controller, which can learn of the shift only from the event.
    const Shift tills = test::await(shifts.openShift(4000, mona.id));
    settle();
    ASSERT_TRUE(controller().currentShift.value());
    EXPECT_EQ(controller().currentShift.value()->id, tills.id);

    // A sale of the shift shows in its figures after the sales event.
    addSale(tills.id, mona.id, 1250, u"card"_s);
    // The sale was inserted as plain rows, so the test raises the sales event by hand to make the
    // controller reload its summary.
    emitDataChange(DataDomain::sales, u"sale.create"_s);
    settle();
    ASSERT_TRUE(controller().currentSummary.value());
    EXPECT_EQ(controller().currentSummary.value()->salesTotal, 1250);
}

// The figures are 5000 opening cash plus a 3000 cash sale, so 8000 is expected; counting 7700
// leaves a difference of -300. Closing and printing are separate outcomes: closeAndPrint() still
// returns the closed shift when the printer cannot be reached, and the print error comes as a
// second notification after the success message.
TEST_F(ShiftsControllerTest, ACloseIsFollowedByItsZReportAndAFailedPrintLeavesTheShiftClosed)
{
    test::LoopbackPrinter printer;
    usePrinter(test::closedPort());
    const Shift open = test::await(shifts.openShift(5000, admin.id));
    addSale(open.id, admin.id, 3000, u"cash"_s);
    openScreen();
    ASSERT_TRUE(controller().currentShift.value());

    // The printer is down: the shift closes all the same and the failure is shown.
    clearNotifications();
    const std::optional<Shift> closed
        = test::await(controller().closeAndPrint(open, CloseShiftResult{7700, u"short 3.00"_s}));
    ASSERT_TRUE(closed);
    EXPECT_EQ(stored(open.id)->status, ShiftStatus::closed);
    EXPECT_EQ(stored(open.id)->cashDifference, -300);
    ASSERT_EQ(notifications().size(), 2);
    EXPECT_EQ(notifications()[0].message, u"Shift closed"_s);
    EXPECT_EQ(notifications()[1].kind, NotificationKind::error);
    EXPECT_EQ(notifications()[1].title, u"Print shift report"_s);
    settle();
    EXPECT_FALSE(controller().currentShift.value());

    // The printer is back: the Z report prints again, and nothing else changes.
    movePrinter(printer.port());
    // The report needs a summary beside the shift, so it is loaded afresh for the shift that is
    // now closed.
    const std::optional<ShiftSummary> summary = test::await(controller().loadSummary(open.id));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->expectedCash, 8000);
    EXPECT_TRUE(test::await(controller().printReport(true, *closed, *summary)));
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(printer.received().startsWith("\x1b@")) << "a reset first";
    EXPECT_TRUE(printer.received().contains("\x1dv0")) << "the report as one raster image";
    // Compares the whole stored shift with the one returned by the close, so a reprint that
    // touched any compared field would fail here.
    EXPECT_EQ(stored(open.id), closed);
}

// With no sales, the counted 1000 equals the opening cash. The second half asks for the summary of
// an unknown id, which gives an empty result and one shown message.
TEST_F(ShiftsControllerTest, TheZReportOfASuccessfulCloseReachesThePrinterAndAFailedSummaryIsShown)
{
    test::LoopbackPrinter printer;
    usePrinter(printer.port());
    const Shift open = test::await(shifts.openShift(1000, admin.id));
    openScreen();
    ASSERT_TRUE(test::await(controller().closeAndPrint(open, CloseShiftResult{1000, std::nullopt})));
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_FALSE(printer.received().isEmpty());

    clearNotifications();
    EXPECT_EQ(test::await(controller().loadSummary(u"no-such-shift"_s)), std::nullopt);
    EXPECT_EQ(lastTitle(), u"Shift summary"_s);
    EXPECT_EQ(lastMessage(), u"Shift no-such-shift not found"_s);
}

// Two loads overlap, and the one started last must win whatever order they finish in. The older
// one, for cara, would bring 4 rows; the newer one brings page 2 of all 59, which is 9 rows.
TEST_F(ShiftsHistoryTest, AnOlderHistoryLoadHeldBackBehindANewerOneNeverReplacesItsPage)
{
    openScreen();
    ASSERT_EQ(controller().historyTotal.value(), 59);
    // Page 2 once, so that its names are known and the newer load needs no read for them.
    test::await(controller().loadHistory(2));
    // Going back to page 1 makes the later check mean something: page 2 can then come only from
    // the newer load.
    test::await(controller().loadHistory(1));
    // The older load resolves an operator search first, so its page is read only after that
    // answer; the newer one (the search cleared, closed shifts of page 2) reads its page at once.
    QCoro::Task<> older = controller().setOperatorSearch(u"cara"_s);
    // Sets the value directly, since setOperatorSearch() would start a load of its own. The newer
    // load below then runs without a search.
    controller().operatorSearch = QString();
    QCoro::Task<> newer = controller().loadHistory(2);
    // The database stops after the newer page and before the older page's read.
    test::DatabaseGate gate;
    test::await(std::move(newer));
    EXPECT_EQ(controller().historyPage.value(), 2);
    EXPECT_EQ(controller().historyItems.value().size(), 9);
    EXPECT_EQ(controller().historyTotal.value(), 59);
    EXPECT_FALSE(controller().historyLoading.value()) << "the flag clears with the newest load";

    // Lets the older load finish its read. The values checked after it must be the same as before,
    // which shows that its late answer was dropped.
    gate.open();
    test::await(std::move(older));
    EXPECT_EQ(controller().historyPage.value(), 2);
    EXPECT_EQ(controller().historyItems.value().size(), 9);
    EXPECT_EQ(controller().historyTotal.value(), 59);
    EXPECT_FALSE(controller().historyLoading.value());
}

} // namespace
} // namespace zavod
