/*
 * Fills the expenses screen with sample data and saves pictures of it and its dialogs, one set per
 * language. The steps share one window and one controller, so their order matters: each dialog is
 * rejected and the events drained before the next one opens, and a confirmation is drawn from the
 * request that the scripted dialog service recorded. The assertions here cover only writing a
 * picture and finding such a request; how a picture looks is left to the viewer.
 */
#include "core/clock.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/labeled_field.h"
#include "expenses/ui/category_name_dialog.h"
#include "expenses/ui/expense_dialog.h"
#include "expenses/ui/expenses_view.h"
#include "expenses_ui_fixture.h"

#include <QDir>
#include <QPointer>
#include <QTabWidget>

#include <gtest/gtest.h>

// Pictures of the expenses screen and its dialogs for a person to look at, written to
// /tmp/zavod_expenses/. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/expenses/ui/expenses_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_expenses"_s;

// WithParamInterface adds the language parameter to the ordinary fixture, and GetParam() can
// already be used in SetUp().
class ExpensesGallery : public test::ExpensesUiTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        ExpensesUiTest::SetUp();
        // mkpath() also accepts a folder that exists. If it fails, the first save() reports it.
        QDir().mkpath(kFolder);
        // Comes after the base set-up, so that this run's language replaces the English the
        // fixture starts with.
        test::useLook(ThemeBrightness::light, language());
    }

    QString language() const { return QString::fromLatin1(GetParam()); }

    // Drains events first, so that pending layout and reloads are in the picture.
    // "06_new_category" in Arabic becomes 06_new_category_ar.png, and a file of that name from an
    // earlier run is overwritten.
    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // Nine categories and 65 expenses this month, in both languages.
    void addExpenses()
    {
        const QStringList names{u"Utilities"_s, u"\u0643\u0647\u0631\u0628\u0627\u0621"_s, u"Supplies"_s,
            u"\u0646\u0638\u0627\u0641\u0629"_s, u"Transport"_s, u"Maintenance"_s,
            u"\u0631\u0648\u0627\u062A\u0628 \u0648\u0645\u0643\u0627\u0641\u0622\u062A \u0627\u0644\u0639\u0627\u0645\u0644\u064A\u0646"_s,
            u"Marketing"_s};
        // The fixture's own category leads the list, which makes nine ids out of eight names.
        QStringList ids{rent.id};
        for (const QString& name : names) {
            ids << addCategory(name).id;
        }
        const QStringList descriptions{u"Electricity bill for the shop"_s,
            u"\u0641\u0627\u062A\u0648\u0631\u0629 \u0627\u0644\u0643\u0647\u0631\u0628\u0627\u0621 \u0644\u0634\u0647\u0631 \u0627\u0644\u062D\u0627\u0644\u064A"_s,
            u"Printer paper and receipt rolls"_s,
            u"\u0623\u062F\u0648\u0627\u062A \u062A\u0646\u0638\u064A\u0641 \u0644\u0644\u0645\u062D\u0644"_s,
            u"Taxi to the wholesale market"_s, u"Fixing the freezer door"_s,
            u"\u0631\u0627\u062A\u0628 \u0627\u0644\u0639\u0627\u0645\u0644"_s,
            u"Flyers for the opening week, printed in colour on both sides"_s};
        const QStringList methods{u"cash"_s, u"card"_s, u"credit"_s, u"other"_s};
        const QDate today = Clock::current().now().toLocalTime().date();
        // The lists have different lengths (9, 8 and 4), so the combinations vary: expense 10 gets
        // ids[1], descriptions[2] and methods[2].
        for (int i = 0; i < 65; ++i) {
            Expense expense;
            expense.id = newId();
            expense.categoryId = ids[i % ids.size()];
            // Spreads the amounts from 1500 up to at most 251499 without random numbers, so each
            // run draws the same ones: i = 32 gives 1500 + 253408 % 250000 = 4908.
            expense.amount = 1500 + (i * 7919) % 250000;
            expense.description = descriptions[i % descriptions.size()];
            expense.paymentMethod = methods[i % methods.size()];
            expense.userId = admin.id;
            // The day stays between the 1st and today, so the date range set in the test holds
            // every expense. On the 10th, i = 25 falls on day 6 at 10:25.
            expense.expenseDate
                = QDateTime(QDate(today.year(), today.month(), 1 + i % today.day()), QTime(10, i % 60));
            expense.receiptRef = i % 3 == 0 ? std::optional(u"R-%1"_s.arg(1000 + i)) : std::nullopt;
            test::await(expenses.insertExpense(expense));
        }
    }

    ExpensesView* showView()
    {
        auto* view = new ExpensesView(controller());
        show(view);
        openAndLoad();
        test::drainEvents();
        return view;
    }

    // Must follow the controller call that asks, since it takes the last recorded request and
    // shows it in a real ConfirmDialog. The dialog is deleted at once to keep it out of the next
    // picture.
    void showConfirmation(const QString& name)
    {
        ASSERT_FALSE(dialogs().confirmRequests.isEmpty());
        auto* dialog = new ConfirmDialog(dialogs().confirmRequests.last(), IconGlyph::warning, window());
        dialog->open();
        save(name);
        delete dialog;
    }
};

TEST_P(ExpensesGallery, Screens)
{
    addExpenses();
    ExpensesView* view = showView();
    const QDate today = Clock::current().now().toLocalTime().date();
    test::await(controller().setDateRange(QDate(today.year(), today.month(), 1), today));
    save(u"01_expenses_tab"_s);
    view->tabs()->setCurrentIndex(1);
    save(u"02_categories_tab"_s);
    view->tabs()->setCurrentIndex(0);

    QPointer<ExpenseDialog> dialog = openExpenseDialog(&controller(), std::nullopt, window());
    save(u"03_expense_dialog_new"_s);
    // "12a" is no amount and 81 characters are one over the receipt limit, so the picture shows
    // two fields in error.
    dialog->amountField()->setText(u"12a"_s);
    dialog->receiptField()->setText(QString(81, u'7'));
    dialog->primaryButton()->click();
    save(u"05_expense_dialog_errors"_s);
    dialog->reject();
    test::drainEvents();

    // Kept as a copy, because the same expense is used again for the delete confirmation below.
    const Expense arabic = controller().expenses.value().value(1);
    dialog = openExpenseDialog(&controller(), arabic, window());
    save(u"04_expense_dialog_edit"_s);
    dialog->reject();
    test::drainEvents();

    QPointer<CategoryNameDialog> name = showCategoryNameDialog(&controller(),
        trKey(u"expenses.newCategoryTitle"_s), trKey(u"expenses.create"_s),
        CategoryNameDialog::createSubmit(&controller()), QString(), window());
    save(u"06_new_category"_s);
    name->reject();
    test::drainEvents();
    name = showCategoryNameDialog(&controller(), trKey(u"expenses.renameCategoryTitle"_s),
        trKey(u"expenses.save"_s), CategoryNameDialog::renameSubmit(&controller(), rent), rent.name,
        window());
    save(u"07_rename_category"_s);
    name->reject();
    test::drainEvents();

    test::await(controller().deleteExpense(arabic));
    showConfirmation(u"08_confirm_delete"_s);
    test::await(controller().deactivateCategory(controller().categories.value().value(0)));
    showConfirmation(u"09_confirm_deactivate"_s);

    // Comes last: the steps before it need a user who may manage expenses.
    createUser(u"cathy"_s, UserRole::cashier, kPassword);
    switchTo(u"cathy"_s);
    test::drainEvents();
    save(u"10_without_manage_permission"_s);
}

// Each value runs the test once with a SetUp() of its own, and also ends the file names.
INSTANTIATE_TEST_SUITE_P(Languages, ExpensesGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
