/*
 * Drives the expenses controller through its public calls and checks the stored rows,
 * notifications, dialog requests and observable fields that result. Dialog answers are queued
 * before the call that asks for them, and the recorded request is examined afterwards. The paging
 * tests share a subclass that starts on the second page of 51 rows. Three tests overlap coroutines
 * on purpose, two by holding the database with a gate and one by starting a search during a load,
 * so the order in which they start their tasks is part of what they test.
 */
#include "core/clock.h"
#include "core/formatting.h"
#include "core/money.h"
#include "data/database_service.h"
#include "expenses_screen_fixture.h"
#include "support/database_gate.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kPermissionTitle = u"Permission required"_s;
const QString kNoPermission = u"You don't have permission to manage expenses"_s;

class ExpensesControllerTest : public test::ExpensesScreenTest {
protected:
    // Given in local time, the form in which editAs also hands dates to the controller.
    QDateTime yesterday() const { return Clock::current().now().toLocalTime().addDays(-1); }

    // Files the expense under Rent with a padded description that should come back as "Taxi". The
    // result is the controller's success flag; the reason for a refusal is found in the
    // notifications.
    bool add(qint64 amount, const QString& method, const QString& receipt = QString())
    {
        return test::await(
            controller().addExpense(amount, rent.id, yesterday(), u" Taxi "_s, method, receipt));
    }

    // The expense the last successful add stored.
    Expense lastAdded()
    {
        // Each add dates its expense from the clock at that moment, so the latest one heads the
        // newest-first list. An empty list yields a default Expense.
        const PagedResult<Expense> page = test::await(expenses.listExpenses(1, 1));
        return page.items.value(0);
    }

    // Amount, category, date and description are passed back as they were, so only the method and
    // the receipt reference can differ.
    bool editAs(const Expense& expense, const QString& method, const QString& receipt)
    {
        return test::await(controller().editExpense(expense, expense.amount, expense.categoryId,
            expense.expenseDate.toLocalTime(), expense.description, method, receipt));
    }
};

TEST_F(ExpensesControllerTest, ACashExpenseTakesItsRecordersOpenShiftAndNoOtherDoes)
{
    // Only admin has an open shift, so a link on mona's cash expense would mean that somebody
    // else's shift was taken.
    const Shift adminShift = openShift(admin.id, 5000);
    struct Case {
        QString user;
        QString method;
        bool linked;
    };
    const QList<Case> cases{
        {u"admin"_s, u"cash"_s, true},
        {u"admin"_s, u"card"_s, false},
        {u"admin"_s, u"credit"_s, false},
        // mona has no open shift: saved without a link and without a word about it.
        {u"mona"_s, u"cash"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.user + u' ' + c.method).toStdString());
        const User user = switchTo(c.user);
        // Cleared after the sign-in so that the single notification expected below belongs to the
        // add alone.
        clearNotifications();
        // A receipt reference of spaces only counts as none and is stored as no value.
        ASSERT_TRUE(add(1250, c.method, u"  "_s));
        const Expense expense = lastAdded();
        EXPECT_EQ(expense.userId, user.id);
        EXPECT_EQ(expense.shiftId, c.linked ? std::optional(adminShift.id) : std::nullopt);
        EXPECT_EQ(expense.description, u"Taxi"_s);
        EXPECT_EQ(expense.receiptRef, std::nullopt);
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::success);
        EXPECT_EQ(lastNotification().message, u"Expense recorded"_s);
    }
}

TEST_F(ExpensesControllerTest, EditsLinkTheEditorsShiftToACashExpenseWithoutOneAndClearWhatIsCleared)
{
    // Recorded by admin while no shift was open.
    ASSERT_TRUE(add(800, u"cash"_s, u"R-17"_s));
    const Expense recorded = lastAdded();
    ASSERT_EQ(recorded.shiftId, std::nullopt);
    ASSERT_EQ(recorded.receiptRef, u"R-17"_s);

    const User editor = switchTo(u"mona"_s);
    const Shift monasShift = openShift(editor.id, 0);
    ASSERT_TRUE(editAs(recorded, u"cash"_s, u"R-17"_s));
    // The controller returns only a flag, so the row is read back. The next edit must start from
    // this state, with the shift link in place, to show that the link is dropped.
    Expense edited = stored(recorded.id);
    EXPECT_EQ(edited.shiftId, monasShift.id) << "the editor's shift, not the recorder's";
    EXPECT_EQ(edited.userId, admin.id) << "the recorder is never changed";

    // Cash to card drops the link; a cleared reference is stored as NULL.
    ASSERT_TRUE(editAs(edited, u"card"_s, u"   "_s));
    edited = stored(recorded.id);
    EXPECT_EQ(edited.paymentMethod, u"card"_s);
    EXPECT_EQ(edited.shiftId, std::nullopt);
    EXPECT_EQ(edited.receiptRef, std::nullopt);
    EXPECT_EQ(lastNotification().message, u"Expense updated"_s);
}

TEST_F(ExpensesControllerTest, ADeactivatedCategoryLeavesTheChoicesButKeepsNamingItsExpenses)
{
    const ExpenseCategory fuel = addCategory(u"Fuel"_s);
    const QDateTime now = Clock::current().now();
    addStored(u"Diesel"_s, 3000, now, fuel.id);
    addStored(u"May rent"_s, 1000, now);
    openAndLoad();
    // Reads the current choices on every call, so the same check serves before and after the
    // deactivation.
    const auto offers = [this](const QString& id) {
        for (const ExpenseCategory& category : controller().categories.value()) {
            if (category.id == id) {
                return true;
            }
        }
        return false;
    };
    const qsizetype offeredBefore = controller().categories.value().size();
    ASSERT_TRUE(offers(fuel.id));

    dialogs().confirmAnswers.enqueue(true);
    ASSERT_TRUE(test::await(controller().deactivateCategory(fuel)));
    // The deactivation triggers reloads through its event; the fields are compared only once those
    // have finished.
    settle();
    EXPECT_EQ(controller().categories.value().size(), offeredBefore - 1);
    EXPECT_FALSE(offers(fuel.id));
    EXPECT_TRUE(offers(rent.id));
    // The name map must keep inactive categories, or the Diesel expense would lose its category
    // name.
    EXPECT_EQ(controller().categoryNames.value().value(fuel.id), u"Fuel"_s);
    EXPECT_EQ(controller().expenses.value().size(), 2);
    ASSERT_FALSE(controller().categoryTotals.value().isEmpty());
    // Fuel's 3000 still leads Rent's 1000, and the month total stays at 3000 + 1000 = 4000.
    EXPECT_EQ(controller().categoryTotals.value().first(), (ExpenseCategoryTotal{u"Fuel"_s, 3000}));
    EXPECT_EQ(controller().monthTotal.value(), 4000);
    EXPECT_EQ(lastNotification().message, u"Category \"Fuel\" deactivated"_s);
}

// 51 expenses, newest first, so page 2 holds the oldest alone.
class ExpensesPagingTest : public ExpensesControllerTest {
protected:
    void SetUp() override
    {
        ExpensesControllerTest::SetUp();
        // The dates run one minute apart from 60 days ago, so item 50 is 50 minutes after item 0.
        // All are distinct and in the past, which keeps the list order fixed.
        const QDateTime base = Clock::current().now().addDays(-60);
        for (int i = 0; i < 51; ++i) {
            const Expense expense = addStored(u"Item %1"_s.arg(i), 100 + i, base.addSecs(qint64{60} * i));
            if (i == 0) {
                m_oldest = expense;
            }
        }
        openAndLoad();
        test::await(controller().loadExpenses(2));
        // With 50 rows to a page, the 51st stands alone on page 2. The tests below depend on this,
        // so SetUp checks it.
        ASSERT_EQ(controller().page.value(), 2);
        ASSERT_EQ(controller().expenses.value().size(), 1);
    }

    // Item 0, with an amount of 100: the single row on page 2.
    Expense m_oldest;
};

TEST_F(ExpensesPagingTest, DeletingTheOnlyRowOfTheLastPageShowsThePageBefore)
{
    // The answer must be waiting before the call, because the controller asks while the delete is
    // running.
    dialogs().confirmAnswers.enqueue(true);
    ASSERT_TRUE(test::await(controller().deleteExpense(m_oldest)));
    const ConfirmRequest asked = dialogs().confirmRequests.value(0);
    EXPECT_EQ(asked.title, u"Delete expense?"_s);
    EXPECT_TRUE(asked.message.contains(formatMoney(100))) << asked.message.toStdString();
    EXPECT_TRUE(asked.danger);
    settle();
    // Fifty rows fill exactly one page, so page 2 no longer exists and the controller has to step
    // back by itself.
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(controller().total.value(), 50);
    EXPECT_EQ(controller().expenses.value().size(), 50);
    EXPECT_EQ(lastNotification().message, u"Expense deleted"_s);
}

TEST_F(ExpensesPagingTest, EveryFilterReturnsToPageOne)
{
    const QDate today = Clock::current().now().toLocalTime().date();
    // Each filter matches all 51 rows: they are all filed under Rent, dated within the last year
    // and named "Item". The total therefore stays at 51 and page 2 remains reachable, even though
    // the filters pile up from one pass to the next. They are wrapped in functions so that none
    // starts before its turn.
    const QList<std::pair<const char*, std::function<QCoro::Task<>()>>> filters{
        {"category", [this] { return controller().setCategoryFilter(rent.id); }},
        {"range", [this, today] { return controller().setDateRange(today.addDays(-365), today); }},
        {"search", [this] { return controller().search(u"  Item  "_s); }},
    };
    for (const auto& [name, apply] : filters) {
        SCOPED_TRACE(name);
        // Going back to page 2 first is what makes the return to page 1 visible.
        test::await(controller().loadExpenses(2));
        ASSERT_EQ(controller().page.value(), 2);
        test::await(apply());
        EXPECT_EQ(controller().page.value(), 1);
        EXPECT_EQ(controller().total.value(), 51);
    }
    EXPECT_EQ(controller().searchText.value(), u"Item"_s);
    test::await(controller().setDateRange(std::nullopt, std::nullopt));
    EXPECT_EQ(controller().fromDate.value(), std::nullopt);
    EXPECT_EQ(controller().toDate.value(), std::nullopt);
}

TEST_F(ExpensesControllerTest, TheRangePickerSpansTwoThousandToTheEndOfNextYearAndOpensOnTheRangeShown)
{
    const QDate today = Clock::current().now().toLocalTime().date();
    const DateRange picked{today.addDays(-7), today};
    dialogs().dateRangeAnswers.enqueue(picked);
    test::await(controller().pickDateRange());
    // An empty answer stands for a cancelled picker.
    dialogs().dateRangeAnswers.enqueue(std::nullopt);
    test::await(controller().pickDateRange());

    const QList<DateRangeRequest> asked = dialogs().dateRangeRequests;
    ASSERT_EQ(asked.size(), 2);
    for (const DateRangeRequest& request : asked) {
        EXPECT_EQ(request.first, QDate(2000, 1, 1));
        // The limit follows the clock: with today in 2026, the last date offered is 31 December
        // 2027.
        EXPECT_EQ(request.last, QDate(today.year() + 1, 12, 31));
    }
    // No range was set at the first call, so the picker opens on an invalid start date; the second
    // opens on the range chosen just before.
    EXPECT_FALSE(asked[0].initial.start.isValid());
    EXPECT_EQ(asked[1].initial, picked);
    // Cancelling the second picker kept the range.
    EXPECT_EQ(controller().fromDate.value(), picked.start);
    EXPECT_EQ(controller().toDate.value(), picked.end);
}

TEST_F(ExpensesControllerTest, TheSummaryMonthStepsBackAndForthButNotPastTheCurrentMonth)
{
    const QDate today = Clock::current().now().toLocalTime().date();
    const QDate thisMonth(today.year(), today.month(), 1);
    openAndLoad();
    EXPECT_EQ(controller().summaryMonth.value(), thisMonth);
    EXPECT_FALSE(controller().canGoToNextMonth());
    test::await(controller().previousMonth());
    EXPECT_EQ(controller().summaryMonth.value(), thisMonth.addMonths(-1));
    EXPECT_TRUE(controller().canGoToNextMonth());
    test::await(controller().nextMonth());
    EXPECT_FALSE(controller().canGoToNextMonth());

    // Set directly to a past December to check that the step carries into January of the next
    // year.
    controller().summaryMonth = QDate(2024, 12, 1);
    test::await(controller().nextMonth());
    EXPECT_EQ(controller().summaryMonth.value(), QDate(2025, 1, 1));
}

TEST_F(ExpensesControllerTest, WithoutTheManagePermissionEveryWriteIsRefusedUnaskedAndWritesNothing)
{
    // Stored through the repository, so the row exists whatever the signed-in user may do on the
    // screen.
    const Expense expense = addStored(u"Paper"_s, 500, Clock::current().now());
    createUser(u"cathy"_s, UserRole::cashier, kPassword);
    switchTo(u"cathy"_s);
    EXPECT_FALSE(controller().canManageExpenses.value());
    // Counted after the account and sign-in steps, so that only the refused actions could change
    // the number.
    const int audits = auditCount();
    const qsizetype categories = rowCount(u"expense_categories"_s);
    // Two approvals are ready for the delete and the deactivation. If either wrongly asked, it
    // would go ahead and show up both in the requests and in the rows.
    dialogs().confirmAnswers << true << true;

    // Each action is reduced to a plain success flag so that one loop can check them all; creating
    // a category counts as success when it returns a value.
    const QList<std::pair<const char*, std::function<bool()>>> actions{
        {"add", [this] { return add(100, u"cash"_s); }},
        {"edit", [this, expense] { return editAs(expense, u"card"_s, {}); }},
        {"delete", [this, expense] { return test::await(controller().deleteExpense(expense)); }},
        {"create category",
            [this] { return test::await(controller().createCategory(u"Tea"_s)).has_value(); }},
        {"rename category", [this] { return test::await(controller().renameCategory(rent, u"Lease"_s)); }},
        {"deactivate category", [this] { return test::await(controller().deactivateCategory(rent)); }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        clearNotifications();
        EXPECT_FALSE(action());
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, kPermissionTitle);
        EXPECT_EQ(lastNotification().message, kNoPermission);
    }
    // The permission check has to come before the confirmation, so nobody is asked about an action
    // they may not take.
    EXPECT_TRUE(dialogs().confirmRequests.isEmpty());
    EXPECT_EQ(rowCount(u"expenses"_s), 1);
    EXPECT_EQ(rowCount(u"expense_categories"_s), categories);
    EXPECT_EQ(stored(expense.id), expense);
    EXPECT_EQ(auditCount(), audits);
}

TEST_F(ExpensesControllerTest, APermissionWithdrawnWhileTheShiftIsLookedUpStopsTheAdd)
{
    switchTo(u"mona"_s);
    // mona becomes a cashier in another screen; the session learns of it while the add runs.
    test::await(DatabaseService::instance().run([id = mona.id](Connection& c) {
        c.update(u"users"_s, {{u"role"_s, u"cashier"_s}}, u"id = ?"_s, {id});
    }));
    // The database holds still while both start, so the session's read is answered first.
    test::DatabaseGate gate;
    QCoro::Task<> sync = session().syncCurrentUser();
    // QCoro tasks run at once up to their first suspension. The add therefore starts while the
    // session still grants the permission, and its shift lookup waits behind the session's read.
    QCoro::Task<bool> adding = controller().addExpense(900, rent.id, yesterday(), u"Taxi"_s, u"cash"_s, {});
    gate.open();
    EXPECT_FALSE(test::await(std::move(adding)));
    // Awaited too, so that the sync has finished before the test ends.
    test::await(std::move(sync));
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Could not add the expense"_s);
    // The title and message differ from the refusal given up front, which shows that the add was
    // stopped at a later check.
    EXPECT_NE(lastNotification().message, kNoPermission);
    EXPECT_EQ(rowCount(u"expenses"_s), 0);
}

TEST_F(ExpensesControllerTest, ASignOutWhileTheShiftIsLookedUpStopsTheAddAsNobodySignedIn)
{
    test::DatabaseGate gate;
    // The logout has to start before the add, so that it is first in line when the gate opens.
    QCoro::Task<> signOut = session().logout();
    QCoro::Task<bool> adding = controller().addExpense(900, rent.id, yesterday(), u"Taxi"_s, u"cash"_s, {});
    gate.open();
    EXPECT_FALSE(test::await(std::move(adding)));
    test::await(std::move(signOut));
    // An up-front refusal would carry the permission title; this one shows that the add had
    // already begun.
    EXPECT_EQ(lastNotification().title, u"Could not add the expense"_s);
    EXPECT_EQ(lastNotification().message, u"No user is signed in"_s);
    EXPECT_EQ(rowCount(u"expenses"_s), 0);
}

TEST_F(ExpensesControllerTest, ABlankCategoryNameIsRefusedBeforeAnythingIsWritten)
{
    const qsizetype categories = rowCount(u"expense_categories"_s);
    EXPECT_EQ(test::await(controller().createCategory(u" \t "_s)), std::nullopt);
    EXPECT_EQ(lastNotification().title, u"Category"_s);
    EXPECT_EQ(lastNotification().message, u"Category name is required"_s);
    clearNotifications();
    // A null string is refused like one made of blanks.
    EXPECT_FALSE(test::await(controller().renameCategory(rent, QString())));
    EXPECT_EQ(lastNotification().message, u"Category name is required"_s);
    EXPECT_EQ(rowCount(u"expense_categories"_s), categories);
    EXPECT_EQ(
        test::await(expenses.findById<ExpenseCategory>(u"expense_categories"_s, rent.id))->name, u"Rent"_s);
}

TEST_F(ExpensesControllerTest, CategoriesAreCreatedAndRenamedTrimmedAndDuplicatesAreRefusedUnderTheirTitle)
{
    const std::optional<ExpenseCategory> tea = test::await(controller().createCategory(u"  Tea  "_s));
    ASSERT_TRUE(tea);
    EXPECT_EQ(tea->name, u"Tea"_s);
    EXPECT_EQ(lastNotification().message, u"Category \"Tea\" created"_s);
    // Names are compared without regard to case, and the message quotes the stored spelling
    // "Rent", not the typed one.
    EXPECT_EQ(test::await(controller().createCategory(u"rent"_s)), std::nullopt);
    EXPECT_EQ(lastNotification().title, u"Could not create the category"_s);
    EXPECT_EQ(lastNotification().message, u"Expense category \"Rent\" already exists"_s);
    ASSERT_TRUE(test::await(controller().renameCategory(*tea, u" Coffee "_s)));
    EXPECT_EQ(lastNotification().message, u"Category renamed to \"Coffee\""_s);
    // The tea object still says "Tea" although its row is now "Coffee". The clash is with Rent,
    // again in spite of the different case.
    EXPECT_FALSE(test::await(controller().renameCategory(*tea, u"RENT"_s)));
    EXPECT_EQ(lastNotification().title, u"Could not rename the category"_s);
}

TEST_F(ExpensesControllerTest, ADeclinedConfirmationWritesAndNotifiesNothing)
{
    const Expense expense = addStored(u"Paper"_s, 500, Clock::current().now());
    // Storing the expense announced itself, so that event is dropped before the declined actions
    // run.
    events.clear();
    const int audits = auditCount();
    // One refusal for each of the two calls below, taken in that order.
    dialogs().confirmAnswers << false << false;
    EXPECT_FALSE(test::await(controller().deleteExpense(expense)));
    EXPECT_FALSE(test::await(controller().deactivateCategory(rent)));
    EXPECT_EQ(dialogs().confirmRequests.size(), 2);
    EXPECT_EQ(dialogs().confirmRequests[1].message,
        u"Deactivate \"Rent\"? It can no longer be chosen for new expenses; its existing expenses are kept."_s);
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_TRUE(stored(expense.id).isActive);
    EXPECT_TRUE(test::await(expenses.findById<ExpenseCategory>(u"expense_categories"_s, rent.id))->isActive);
    EXPECT_EQ(auditCount(), audits);
    EXPECT_TRUE(eventsOf(DataDomain::expenses).isEmpty());
}

TEST_F(ExpensesControllerTest, AnEventStartedReloadDoesNotOverwriteANewerFilteredPage)
{
    const QDateTime now = Clock::current().now();
    addStored(u"Coffee beans"_s, 700, now);
    addStored(u"Printer ink"_s, 900, now);
    openAndLoad();
    ASSERT_EQ(controller().total.value(), 2);
    // A load from before the search runs past the end, so its second read ends after the search.
    QCoro::Task<> stale = controller().loadExpenses(5);
    // Started while the older load is still in flight, so the search is the newer request and its
    // result must win.
    QCoro::Task<> searching = controller().search(u"ink"_s);
    test::await(std::move(searching));
    // Awaited last so that the checks run after the older load has ended. Had it applied its
    // result, the total would be back at 2 in place of 1.
    test::await(std::move(stale));
    ASSERT_EQ(controller().expenses.value().size(), 1);
    EXPECT_EQ(controller().expenses.value().first().description, u"Printer ink"_s);
    EXPECT_EQ(controller().total.value(), 1);
}

} // namespace
} // namespace zavod
