/*
 * Drives the expense dialog, the category name dialog and the expenses view through their real
 * widgets, then checks the widgets, the notifications, the scanner's paused flag and the stored
 * data. Saving is asynchronous, so the helpers of the test class wait on a QPointer, which turns
 * null once its dialog is deleted. Where the controller's lists must reflect a change, settle()
 * comes before they are read, because the reload starts from a debounced event.
 */
#include "core/clock.h"
#include "core/scanner_input_service.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/labeled_field.h"
#include "expenses/ui/category_name_dialog.h"
#include "expenses/ui/expense_categories_tab.h"
#include "expenses/ui/expense_category_row.h"
#include "expenses/ui/expense_dialog.h"
#include "expenses/ui/expenses_tab.h"
#include "expenses/ui/expenses_view.h"
#include "expenses_ui_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ExpenseDialogsTest : public test::ExpensesUiTest {
protected:
    // Presses the primary button and waits until the dialog has settled: closed, or open again
    // with its buttons back.
    template <typename D> void pressSave(QPointer<D>& dialog)
    {
        dialog->primaryButton()->click();
        // The null test has to come first: a save that succeeds can delete the dialog during this
        // wait, and isSaving() must not be called then. A failed ASSERT leaves only this helper,
        // and the calling test goes on after it.
        ASSERT_TRUE(test::waitFor([&] { return !dialog || !dialog->isSaving(); }));
        test::drainEvents();
    }

    // Waits until the dialog is destroyed, not merely hidden, since a QPointer clears only then.
    // The drain lets events queued by the closing run before the caller looks at the scanner or
    // the stored data.
    template <typename D> void waitClosed(QPointer<D>& dialog)
    {
        ASSERT_TRUE(test::waitFor([&] { return !dialog; }));
        test::drainEvents();
    }
};

TEST_F(ExpenseDialogsTest, WithoutCategoriesTheDialogAsksForOneAndThePlusButtonMakesAndChoosesIt)
{
    openAndLoad();
    // The repository is called directly, so the controller's list is stale until settle() has let
    // its reload finish. The assertion after it makes sure the dialog really starts without
    // categories.
    for (const ExpenseCategory& category : test::await(expenses.listExpenseCategories())) {
        test::await(expenses.deactivateExpenseCategory(category.id));
    }
    settle();
    ASSERT_TRUE(controller().categories.value().isEmpty());

    QPointer<ExpenseDialog> dialog = openExpenseDialog(&controller(), std::nullopt, window());
    test::drainEvents();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->title(), u"Add expense"_s);
    EXPECT_TRUE(scanner().paused());
    // -1 is Qt's index for no selection.
    EXPECT_EQ(dialog->categoryChoice()->currentIndex(), -1);
    EXPECT_EQ(dialog->paymentMethod(), u"cash"_s);
    // Arabic-Indic digits one and two, the Arabic decimal separator and digit five: 12.5, which is
    // stored further down as 1250 hundredths.
    dialog->amountField()->setText(u"\u0661\u0662\u066B\u0665"_s);
    dialog->descriptionField()->setText(u"Taxi"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->categoryField()->error(), u"Choose a category"_s);
    EXPECT_EQ(dialog->amountField()->error(), std::nullopt);
    EXPECT_EQ(dialog->descriptionField()->text(), u"Taxi"_s);

    dialog->newCategoryButton()->click();
    test::drainEvents();
    QPointer<CategoryNameDialog> inner = dialog->newCategoryDialog();
    ASSERT_TRUE(inner && inner->isVisible());
    EXPECT_EQ(inner->title(), u"New expense category"_s);
    // The spaces around the name must be gone from both the choice and the stored category.
    inner->nameField()->setText(u"  Fuel "_s);
    pressSave(inner);
    waitClosed(inner);
    EXPECT_TRUE(scanner().paused()) << "the expense dialog is still open";
    // The choice is checked after the reload, so it has to survive the category list being filled
    // again.
    settle();
    ASSERT_EQ(dialog->categoryChoice()->currentText(), u"Fuel"_s);
    ASSERT_TRUE(dialog->categoryId());

    pressSave(dialog);
    waitClosed(dialog);
    EXPECT_FALSE(scanner().paused());
    // value(0) gives a default Expense when the list is empty, so a save that stored nothing fails
    // the checks below instead of crashing.
    const Expense saved = test::await(expenses.listExpenses(1, 1)).items.value(0);
    EXPECT_EQ(saved.amount, 1250);
    EXPECT_EQ(saved.categoryId, controller().categories.value().value(0).id);
    EXPECT_EQ(controller().categories.value().value(0).name, u"Fuel"_s);
}

TEST_F(ExpenseDialogsTest, ARefusedSaveKeepsTheDialogOpenWithItsTextAndCancelResumesTheScanner)
{
    createUser(u"cathy"_s, UserRole::cashier, kPassword);
    openAndLoad();
    switchTo(u"cathy"_s);
    // The dialog is opened directly, without the button that the view hides from a cashier, so the
    // refusal has to come from the save itself.
    QPointer<ExpenseDialog> dialog = openExpenseDialog(&controller(), std::nullopt, window());
    test::drainEvents();
    dialog->amountField()->setText(u"1,500.00"_s);
    dialog->descriptionField()->setText(u"Stationery"_s);
    // 80 characters is the longest reference accepted, so the length check passes and the save
    // gets as far as the permission check.
    dialog->receiptField()->setText(QString(80, u'9'));
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(lastNotification().message, u"You don't have permission to manage expenses"_s);
    EXPECT_EQ(dialog->amountField()->text(), u"1,500.00"_s);
    EXPECT_TRUE(scanner().paused());
    dialog->cancelButton()->click();
    waitClosed(dialog);
    EXPECT_FALSE(scanner().paused());
    EXPECT_EQ(rowCount(u"expenses"_s), 0);
}

TEST_F(ExpenseDialogsTest, EditingShowsTheStoredValuesAndAPickedDayKeepsTheTimeOfDay)
{
    // The 30 seconds are there to be dropped: once a day is picked, the dialog gives 09:45
    // exactly.
    const QDateTime paid(QDate(2026, 1, 15), QTime(9, 45, 30));
    Expense expense = addStored(u"Water bill"_s, 150000, paid);
    openAndLoad();
    QPointer<ExpenseDialog> dialog = openExpenseDialog(&controller(), expense, window());
    test::drainEvents();
    EXPECT_EQ(dialog->title(), u"Edit expense"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Save changes"_s);
    EXPECT_EQ(dialog->amountField()->text(), u"1,500.00"_s);
    EXPECT_EQ(dialog->paymentMethod(), u"card"_s);
    EXPECT_EQ(dialog->categoryId(), rent.id);

    // The scripted answer must be queued before pickDate() asks for it.
    dialogs().dateAnswers.enqueue(QDate(2025, 12, 24));
    test::await(dialog->pickDate());
    const DateRequest asked = dialogs().dateRequests.value(0);
    EXPECT_EQ(asked.first, QDate(2000, 1, 1));
    // The last day on offer is the local date 24 elapsed hours from now, normally tomorrow.
    EXPECT_EQ(asked.last, Clock::current().now().toLocalTime().addSecs(qint64{24} * 3600).date());
    EXPECT_EQ(dialog->date(), QDateTime(QDate(2025, 12, 24), QTime(9, 45)));
    EXPECT_EQ(dialog->dateButton()->text(), u"24/12/2025"_s);

    // One character over the limit keeps the dialog open with the error at the field. The same
    // dialog then saves once the reference is short enough.
    dialog->receiptField()->setText(QString(81, u'9'));
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->receiptField()->error(), u"Receipt reference must be at most 80 characters"_s);
    dialog->receiptField()->setText(u"W-2"_s);
    pressSave(dialog);
    waitClosed(dialog);
    expense = stored(expense.id);
    EXPECT_EQ(expense.expenseDate, QDateTime(QDate(2025, 12, 24), QTime(9, 45)).toUTC());
    EXPECT_EQ(expense.receiptRef, u"W-2"_s);
}

TEST_F(ExpenseDialogsTest, TheCategoryNameDialogPausesTheScannerUntilItClosesAndKeepsARefusedName)
{
    openAndLoad();
    // One dialog serves both renaming and creating: the title, the button text, the submit
    // function and the first name are all passed in.
    QPointer<CategoryNameDialog> dialog = showCategoryNameDialog(&controller(), u"Rename category"_s,
        u"Save"_s, CategoryNameDialog::renameSubmit(&controller(), rent), rent.name, window());
    test::drainEvents();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(scanner().paused());
    EXPECT_EQ(dialog->nameField()->text(), u"Rent"_s);
    EXPECT_EQ(dialog->nameField()->lineEdit()->maxLength(), 60);

    // A name of spaces only counts as missing. The refusal arrives as a notification, and the
    // scanner stays paused because the dialog is still open.
    dialog->nameField()->setText(u"   "_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(lastNotification().message, u"Category name is required"_s);
    EXPECT_TRUE(scanner().paused());

    // Enter submits as the button does.
    dialog->nameField()->setText(u"Lease"_s);
    QTest::keyClick(dialog->nameField()->lineEdit(), Qt::Key_Return);
    waitClosed(dialog);
    EXPECT_FALSE(scanner().paused());
    EXPECT_EQ(
        test::await(expenses.findById<ExpenseCategory>(u"expense_categories"_s, rent.id))->name, u"Lease"_s);

    QPointer<CategoryNameDialog> again = showCategoryNameDialog(&controller(), u"New"_s, u"Create"_s,
        CategoryNameDialog::createSubmit(&controller()), QString(), window());
    test::drainEvents();
    EXPECT_TRUE(scanner().paused());
    // QDialog turns Escape into reject(), so leaving without a save must resume the scanner just
    // as a save does.
    QTest::keyClick(again, Qt::Key_Escape);
    waitClosed(again);
    EXPECT_FALSE(scanner().paused());
}

TEST_F(ExpenseDialogsTest, AUserWithoutTheManagePermissionSeesNoControlThatWrites)
{
    // Gives the table one row, so that its action cell can be checked with and without the
    // permission.
    addStored(u"Paper"_s, 500, Clock::current().now());
    createUser(u"cathy"_s, UserRole::cashier, kPassword);
    switchTo(u"cathy"_s);
    auto* view = new ExpensesView(controller());
    show(view);
    openAndLoad();
    test::drainEvents();
    EXPECT_FALSE(view->addButton()->isVisible());
    // isHidden() asks only about the button's own state. isVisible() would be false for a manager
    // too, because the categories tab is not the current one.
    EXPECT_TRUE(view->categoriesTab()->newCategoryButton()->isHidden());
    ASSERT_FALSE(view->categoriesTab()->rows().isEmpty());
    for (ExpenseCategoryRow* row : view->categoriesTab()->rows()) {
        // The row buttons are not made at all for this user, hence null, while the add button
        // exists and is hidden.
        EXPECT_EQ(row->renameButton(), nullptr);
        EXPECT_EQ(row->deactivateButton(), nullptr);
    }
    QTableView* table = view->expensesTab()->table()->tableView();
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->indexWidget(table->model()->index(0, 5)), nullptr);

    // Signing in as a manager brings the controls without reopening the screen.
    switchTo(u"mona"_s);
    test::drainEvents();
    EXPECT_TRUE(view->addButton()->isVisible());
    ASSERT_FALSE(view->categoriesTab()->rows().isEmpty());
    EXPECT_NE(view->categoriesTab()->rows().first()->renameButton(), nullptr);
    EXPECT_FALSE(view->categoriesTab()->newCategoryButton()->isHidden());
    // The table pointer is the one taken before the switch, so the buttons have to appear in the
    // existing table.
    EXPECT_NE(table->indexWidget(table->model()->index(0, 5)), nullptr);
}

} // namespace
} // namespace zavod
