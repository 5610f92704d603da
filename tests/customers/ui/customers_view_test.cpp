/*
 * Checks that the customers screen follows its controller: credit figures, list cells, paging, the
 * place of the phone number, the empty-state message and what a user may do. A test opens the view
 * with showView, changes data through the fixture, and selects a customer through the controller
 * or a table click. Changes reach the widgets through the event loop, so the tests drain events or
 * wait for a condition before they read a label or button. Money is compared through formatMoney
 * and ltrIsolate, so these tests do not fix the money format itself.
 */
#include "core/money.h"
#include "core/text_normalize.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/filter_chip.h"
#include "core/ui/pagination_bar.h"
#include "customers/ui/customer_detail_panel.h"
#include "customers/ui/customer_list_panel.h"
#include "customers/ui/customers_view.h"
#include "customers_ui_fixture.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CustomersViewTest : public test::CustomersUiTest {
protected:
    // The view is on screen before the controller opens and loads, so the tests also cover a view
    // that is filled after it is shown.
    CustomersView* showView()
    {
        auto* view = new CustomersView(controller());
        show(view);
        openAndLoad();
        test::drainEvents();
        return view;
    }

    // Goes straight to the controller, so the customer need not be in the loaded list.
    void select(const Customer& customer)
    {
        test::await(controller().selectCustomer(customer));
        test::drainEvents();
    }
};

TEST_F(CustomersViewTest, TheCreditFiguresAndThePaymentButtonFollowTheBalance)
{
    struct Case {
        qint64 balance;
        qint64 limit;
        qint64 available;
        bool owes;
    };
    // What is available is the limit less the balance, but not below zero: 5000 - (-1000) = 6000,
    // 5000 - 3000 = 2000, and 5000 - 7000 stops at 0. A customer owes when the balance is above
    // zero.
    const Case cases[] = {
        {0, 5000, 5000, false},
        {-1000, 5000, 6000, false},
        {3000, 5000, 2000, true},
        {7000, 5000, 0, true},
    };
    CustomersView* view = showView();
    CustomerDetailPanel* panel = view->detailPanel();
    EXPECT_FALSE(panel->isVisible()) << "nothing selected";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        const Customer customer = addCustomer(u"Figures %1"_s.arg(c.balance), std::nullopt, c.limit);
        if (c.balance != 0) {
            book(customer.id, c.balance, u"adjustment"_s);
        }
        // The customer returned by addCustomer is older than the booking, so the stored one is
        // selected to bring the new balance along.
        select(stored(customer.id));
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->balanceValue()->text(), ltrIsolate(formatMoney(c.balance)));
        EXPECT_EQ(panel->availableValue()->text(), ltrIsolate(formatMoney(c.available)));
        // Compared with c.owes and not just expected to be true, so the error colour must also be
        // missing at zero and in credit.
        EXPECT_EQ(panel->balanceValue()->styleSheet().contains(activeTheme().scheme.error.name()), c.owes);
        // The button is null for a user who may not manage customers, so this is checked before
        // the pointer is used.
        ASSERT_TRUE(panel->receivePaymentButton());
        EXPECT_EQ(panel->receivePaymentButton()->isEnabled(), c.owes);
        EXPECT_TRUE(panel->adjustButton()->isEnabled());
        EXPECT_TRUE(panel->manageLoyaltyButton()->isVisible());
    }
    // Closing the panel has to clear the selection in the controller too, not just hide the panel.
    panel->closeButton()->click();
    test::drainEvents();
    EXPECT_EQ(controller().selectedCustomer.value(), std::nullopt);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(CustomersViewTest, TheListShowsDebtsInTheErrorColourAndTheDetailPanelPagesEntriesAndSales)
{
    const Customer debtor = addCustomer(u"Amal"_s, u"0790 111 2222"_s, 100000);
    addCustomer(QString());
    // Amounts run from 100 to 124, 2800 in all. With 20 entries to a page, 25 give a full first
    // page and five on the second.
    for (int i = 0; i < 25; ++i) {
        book(debtor.id, 100 + i, u"credit_sale"_s);
    }
    CustomersView* view = showView();
    AppDataTable* table = view->listPanel()->table();
    ASSERT_EQ(table->rowCount(), 2);
    // Sorted by name: the blank name first.
    EXPECT_EQ(table->cellText(0, 1), u"\u2014"_s);
    // Column 0 is the name, column 1 the phone, where a dash stands for none, and column 2 the
    // balance.
    EXPECT_EQ(table->cellText(1, 0), u"Amal"_s);
    EXPECT_EQ(table->cellText(1, 2), ltrIsolate(formatMoney(stored(debtor.id).creditBalance)));

    // Emits the table's clicked signal for Amal's row directly, with no mouse event. The selection
    // loads in the background, hence the wait for the 20 entries.
    table->tableView()->clicked(table->tableView()->model()->index(1, 0));
    ASSERT_TRUE(test::waitFor([&] { return controller().transactions.value().size() == 20; }));
    test::drainEvents();
    CustomerDetailPanel* panel = view->detailPanel();
    EXPECT_EQ(panel->nameLabel()->text(), u"Amal"_s);
    EXPECT_EQ(panel->avatarLabel()->text(), u"A"_s);
    EXPECT_TRUE(panel->phoneLabel()->isVisible());
    EXPECT_EQ(panel->transactionRowCount(), 20);
    ASSERT_TRUE(panel->transactionsPagination());
    // Booked entries change the account but make no sales.
    EXPECT_EQ(panel->saleRowCount(), 0);
    panel->transactionsPagination()->nextButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return controller().transactionsPage.value() == 2; }));
    test::drainEvents();
    EXPECT_EQ(panel->transactionRowCount(), 5);
    // The second page holds the five oldest entries, 104 down to 100.
    EXPECT_EQ(controller().transactions.value().last().amount, 100) << "newest first: the first entry last";

    // The customer with the blank name comes first in the list. Selecting it must replace what the
    // panel showed for Amal: a question mark as avatar, no phone and no entries.
    select(controller().customers.value().first());
    EXPECT_EQ(panel->avatarLabel()->text(), u"?"_s);
    EXPECT_FALSE(panel->phoneLabel()->isVisible());
    EXPECT_EQ(panel->transactionRowCount(), 0);
}

// Where the drawn text of a label begins and ends, from its left edge; none for a blank label.
std::optional<std::pair<int, int>> inkSpan(QLabel* label)
{
    const QImage image = label->grab().toImage();
    // The top left pixel stands for the background, so the text must not reach that corner.
    const QRgb background = image.pixel(0, 0);
    std::optional<std::pair<int, int>> span;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                // Columns are visited from left to right, so the first stays at the leftmost ink
                // while the second moves on: ink in columns 5, 6 and 9 gives 5 and 9. One
                // differing pixel settles a column, so the inner loop stops there.
                span = span ? std::pair{span->first, x} : std::pair{x, x};
                break;
            }
        }
    }
    return span;
}

// A phone number reads left to right even in Arabic, but the panel puts it at the screen's
// reading start, under the name, in both languages.
void expectPhoneAtReadingStart(CustomerDetailPanel& panel, bool arabic)
{
    QLabel* phone = panel.phoneLabel();
    ASSERT_TRUE(phone->isVisible());
    // The label has to be much wider than the number. In a tight label the text would touch both
    // edges, and the checks below could not tell the sides apart.
    ASSERT_GT(phone->width(), 200);
    const std::optional<std::pair<int, int>> ink = inkSpan(phone);
    ASSERT_TRUE(ink.has_value());
    if (arabic) {
        // In a label 300 wide the ink must end past 288 and begin past 100, so text that starts at
        // the left or fills the label fails.
        EXPECT_GT(ink->second, phone->width() - 12) << "ends at the right edge";
        EXPECT_GT(ink->first, phone->width() / 3);
    } else {
        EXPECT_LT(ink->first, 12) << "begins at the left edge";
    }
}

TEST_F(CustomersViewTest, ThePhoneUnderTheNameStartsOnTheScreensReadingSideInEnglish)
{
    CustomersView* view = showView();
    const Customer customer = addCustomer(u"Salma Hassan"_s, u"0122 987 6543"_s);
    select(stored(customer.id));
    expectPhoneAtReadingStart(*view->detailPanel(), false);
}

TEST_F(CustomersViewTest, ThePhoneUnderTheNameStartsOnTheScreensReadingSideInArabic)
{
    // Set before the view is made, so the view is built in Arabic from the start.
    test::useLook(ThemeBrightness::light, u"ar"_s);
    CustomersView* view = showView();
    const Customer customer = addCustomer(u"سلمى حسن"_s, u"0122 987 6543"_s);
    select(stored(customer.id));
    expectPhoneAtReadingStart(*view->detailPanel(), true);
}

TEST_F(CustomersViewTest, TheEmptyStateTellsASearchWithoutMatchesFromAnEmptyList)
{
    CustomersView* view = showView();
    EmptyStateView* empty = view->listPanel()->table()->emptyStateView();
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->message(), u"Add your first customer to get started."_s);
    // This customer has no debt, so the owing filter leaves the list empty although a customer
    // exists.
    addCustomer(u"Paid up"_s);
    view->listPanel()->owingOnlyChip()->click();
    // Waits for the filter to be taken and for the loading to end, as the click returns before the
    // list is loaded.
    ASSERT_TRUE(
        test::waitFor([&] { return controller().owingOnly.value() && !controller().listLoading.value(); }));
    test::drainEvents();
    EXPECT_EQ(empty->message(), u"Add your first customer to get started."_s);
    // The owing filter is still on here, so it is the search text that changes the message.
    test::await(controller().setSearch(u"zz"_s));
    test::drainEvents();
    EXPECT_EQ(empty->message(), u"Try a different name or phone number."_s);
}

TEST_F(CustomersViewTest, AUserWithoutTheManagePermissionSeesNoControlThatWritesButTheStatement)
{
    const Customer customer = addCustomer(u"Rami"_s);
    book(customer.id, 900, u"credit_sale"_s);
    switchTo(u"cathy"_s);
    CustomersView* view = showView();
    EXPECT_FALSE(view->newCustomerButton()->isEnabled());
    EXPECT_EQ(view->newCustomerButton()->toolTip(), u"You do not have permission to add customers"_s);
    // The menu is built but not opened, and the test deletes it itself.
    QMenu* menu = view->listPanel()->buildRowMenu(controller().customers.value().first());
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    delete menu;

    select(stored(customer.id));
    CustomerDetailPanel* panel = view->detailPanel();
    // In the panel the controls that write are missing altogether, while the button for a new
    // customer stays in place, disabled and with a tooltip that says why.
    EXPECT_EQ(panel->receivePaymentButton(), nullptr);
    EXPECT_EQ(panel->adjustButton(), nullptr);
    EXPECT_EQ(panel->manageLoyaltyButton(), nullptr);
    ASSERT_TRUE(panel->statementButton());
    EXPECT_TRUE(panel->statementButton()->isVisible());
    EXPECT_EQ(panel->transactionRowCount(), 1);

    // A manager signing in gets the controls without reopening the screen.
    switchTo(u"mona"_s);
    test::drainEvents();
    EXPECT_TRUE(view->newCustomerButton()->isEnabled());
    EXPECT_EQ(view->newCustomerButton()->toolTip(), u"Add a new customer"_s);
    // The button was null for the last user, so it is fetched from the panel again. It is enabled
    // because the customer still owes the 900 booked above.
    ASSERT_TRUE(panel->receivePaymentButton());
    EXPECT_TRUE(panel->receivePaymentButton()->isEnabled());
}

} // namespace
} // namespace zavod
