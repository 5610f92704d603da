/*
 * Tests the sales history screen through its widgets and checks both what they show and what the
 * controller then holds. Most tests write their sales first, call showView(), act by click or key,
 * and wait for the controller to finish loading before they compare. That wait matters because
 * clicks start work that ends later, and drainEvents() then lets the widgets catch up with the new
 * values. Expected texts mostly come from trKey(), so they follow the translations.
 */
#include "core/money.h"
#include "core/scanner_input_service.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_data_table.h"
#include "core/ui/empty_state_view.h"
#include "core/ui/glyph_view.h"
#include "core/ui/order_type_chip.h"
#include "core/ui/search_field.h"
#include "sales/customer_filter_dialog_state.h"
#include "sales/ui/customer_filter_dialog.h"
#include "sales/ui/invoices_table.h"
#include "sales/ui/returns_table.h"
#include "sales/ui/sale_status_chip.h"
#include "sales/ui/sales_date_range_button.h"
#include "sales/ui/sales_filter_bar.h"
#include "sales/ui/sales_history_tab_bar.h"
#include "sales/ui/sales_history_view.h"
#include "sales_history_ui_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;

namespace {

// Adds access to the widgets inside table cells, which cellText() does not reach.
class SalesHistoryViewTest : public SalesHistoryUiTest {
public:
    // The widget of a cell of the invoices table, holder included.
    static QWidget* cellWidget(AppDataTable* table, int row, int column)
    {
        // indexWidget() returns null for a cell that has no widget, and callers use the result at
        // once, so the row has to exist by then. The return row test passes the returns table here
        // too.
        return table->tableView()->indexWidget(table->tableView()->model()->index(row, column));
    }
};

TEST_F(SalesHistoryViewTest, TheFilterBarFollowsTheTabTheRoleAndTheFilters)
{
    SalesHistoryView* view = showView();
    SalesFilterBar* bar = view->filterBar();
    // One flag for each part of the bar that can be hidden. The date range button has no flag
    // because it must be visible in every state.
    struct Expect {
        bool status, customer, cashier, clear;
    };
    const auto check = [&](const Expect& e, const char* when) {
        // Visibility follows the controller's values through events, so these are handled before
        // anything is compared. `when` names the state in the failure message.
        drainEvents();
        EXPECT_EQ(bar->statusField()->isVisible(), e.status) << when;
        EXPECT_EQ(bar->customerField()->isVisible(), e.customer) << when;
        EXPECT_EQ(bar->cashierField()->isVisible(), e.cashier) << when;
        EXPECT_EQ(bar->clearButton()->isVisible(), e.clear) << when;
        EXPECT_TRUE(bar->rangeButton()->isVisible()) << when;
    };
    check({true, true, true, false}, "invoices, no filter");
    EXPECT_EQ(bar->rangeButton()->text(), u"Any date"_s);
    EXPECT_EQ(bar->customerName()->text(), u"All customers"_s);
    EXPECT_EQ(bar->statusChoice()->currentText(), u"All statuses"_s);
    // Five entries are the "All statuses" choice and four statuses, which puts "Voided" at index
    // 4, the index used further down.
    EXPECT_EQ(bar->statusChoice()->count(), 5);
    EXPECT_EQ(bar->statusChoice()->itemText(4), u"Voided"_s);

    run(controller().invoiceTab.setSearch(u"INV"_s));
    check({true, true, true, true}, "invoices, searched");
    view->tabBar()->returnsSegment()->click();
    ASSERT_TRUE(waitFor([&] { return view->pages()->currentWidget() == view->returnsTable(); }));
    // The search is still set after the switch, so the clear button stays although the three
    // invoice filters are hidden.
    check({false, false, false, true}, "returns, searched");
    run(controller().clearFilters());
    check({false, false, false, false}, "returns, cleared");

    // setCurrentIndex() does not send activated(), which QComboBox keeps for choices by the user.
    // The index changes here, and the signal that stands for the user's choice is sent by hand
    // below.
    bar->statusChoice()->setCurrentIndex(4);
    view->tabBar()->invoicesSegment()->click();
    drainEvents();
    EXPECT_EQ(controller().openTab.value(), SalesHistoryTab::invoices);
    Q_EMIT bar->statusChoice()->activated(4);
    ASSERT_TRUE(waitFor([&] { return !controller().invoiceTab.loadingSales.value(); }));
    // The choice shown as "Voided" is stored under the status "cancelled".
    EXPECT_EQ(controller().invoiceTab.statusFilter.value(), u"cancelled"_s);
    check({true, true, true, true}, "invoices, voided only");

    await(session().logout());
    signInAsNew(u"cara"_s, UserRole::cashier);
    // The voided filter outlives the change of user, so the clear button is still expected. Only
    // the cashier field goes away.
    check({true, true, false, true}, "a cashier");
}

TEST_F(SalesHistoryViewTest, TheEmptyStatesSwitchToTheFilteredTextsWithTheFirstFilter)
{
    SalesHistoryView* view = showView();
    AppDataTable* invoices = view->invoicesTable()->table();
    AppDataTable* returns = view->returnsTable()->table();
    EXPECT_EQ(invoices->rowCount(), 0);
    EXPECT_TRUE(invoices->emptyStateView()->isVisible());
    EXPECT_EQ(invoices->emptyStateView()->title(), trKey(u"salesHistory.emptyInvoicesTitle"_s));
    EXPECT_EQ(invoices->emptyStateView()->message(), trKey(u"salesHistory.emptyInvoicesDefault"_s));
    EXPECT_EQ(returns->emptyStateView()->message(), trKey(u"salesHistory.emptyReturnsDefault"_s));

    // Sets the value itself instead of calling setSearch(), so the test needs no load to finish
    // and looks only at the texts.
    controller().invoiceTab.searchText = u"X"_s;
    drainEvents();
    EXPECT_EQ(invoices->emptyStateView()->message(), trKey(u"salesHistory.emptyInvoicesFiltered"_s));
    // The search text belongs to the invoice tab, yet the empty returns table has to switch its
    // message as well.
    EXPECT_EQ(returns->emptyStateView()->message(), trKey(u"salesHistory.emptyReturnsFiltered"_s));
    // The search is emptied before the date is set, so the start date alone has to keep the
    // filtered text.
    controller().invoiceTab.searchText = QString();
    controller().invoiceTab.rangeStart = now();
    drainEvents();
    EXPECT_EQ(returns->emptyStateView()->message(), trKey(u"salesHistory.emptyReturnsFiltered"_s));
}

TEST_F(SalesHistoryViewTest, InvoiceRowsShowNamesTypesAndStatusAndATapOpensTheSale)
{
    const Customer omar = addCustomer(u"Omar Haddad"_s);
    // This sale is ten seconds older than the next one, so it lands in row 1 and the delivery in
    // row 0. It has neither customer nor order type, which covers the walk-in text and the missing
    // icon.
    addSale({.invoiceNo = u"INV-1"_s, .createdAt = now().addSecs(-30), .status = u"partially_returned"_s});
    const Sale delivery = addSale({.invoiceNo = u"INV-2"_s,
        .createdAt = now().addSecs(-20),
        .customerId = omar.id,
        .orderType = u"delivery"_s,
        .total = 123456});
    SalesHistoryView* view = showView();
    AppDataTable* table = view->invoicesTable()->table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->cellText(0, 2), u"Omar Haddad"_s);
    EXPECT_EQ(table->cellText(1, 2), trKey(u"salesHistory.walkIn"_s));
    EXPECT_EQ(table->cellText(0, 3), admin.fullName);
    EXPECT_EQ(table->cellText(0, 4), formatMoney(123456));
    // The icon sits inside a holder widget, so it is looked up as a child of the cell's widget.
    const auto* icon = cellWidget(table, 0, 0)->findChild<GlyphView*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), orderTypeLabel(u"delivery"_s));
    // A sale without an order type still has a holder in column 0, but no icon in it.
    EXPECT_EQ(cellWidget(table, 1, 0)->findChild<GlyphView*>(), nullptr);
    const auto* chip = cellWidget(table, 1, 6)->findChild<SaleStatusChip*>();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->label(), trKey(u"salesHistory.statusPartlyReturned"_s));
    EXPECT_EQ(chip->fillColor(), QColor(0xFF, 0xF3, 0xE0));
    // selectedRow() is empty until a sale is opened, which is different from row 0 being selected.
    EXPECT_FALSE(table->selectedRow());

    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // table view.
    const QRect row = table->tableView()->visualRect(table->tableView()->model()->index(0, 1));
    QTest::mouseClick(table->tableView()->viewport(), Qt::LeftButton, {}, row.center());
    // Waits for both conditions, as the sale may be set while its details are still loading.
    ASSERT_TRUE(waitFor(
        [&] { return controller().detail.openSale.value() && !controller().detail.loadingDetail.value(); }));
    EXPECT_EQ(controller().detail.openSale.value()->id, delivery.id);
    drainEvents();
    EXPECT_EQ(table->selectedRow(), 0);
}

TEST_F(SalesHistoryViewTest, ThePaidColumnIsWhatTheSaleKeptNotWhatWasHandedOver)
{
    // Newest first: 50.00 handed over for 29.47, then a sale paid exactly.
    addSale({.invoiceNo = u"INV-1"_s, .createdAt = now().addSecs(-20), .total = 1800});
    addSale({.invoiceNo = u"INV-2"_s, .createdAt = now().addSecs(-10), .total = 2947, .change = 2053});
    SalesHistoryView* view = showView();
    AppDataTable* table = view->invoicesTable()->table();
    ASSERT_EQ(table->rowCount(), 2);
    // The change of 2053 must not count as paid: 5000 - 2053 = 2947, so columns 4 and 5 show the
    // same amount in both rows.
    for (const auto& [row, total] : {std::pair(0, qint64(2947)), std::pair(1, qint64(1800))}) {
        EXPECT_EQ(table->cellText(row, 4), formatMoney(total)) << row;
        EXPECT_EQ(table->cellText(row, 5), formatMoney(total)) << row;
    }
}

TEST_F(SalesHistoryViewTest, TheSearchFieldStartsFromTheControllerAndSearchesAfterThePause)
{
    addSale({.invoiceNo = u"INV-A-1"_s});
    addSale({.invoiceNo = u"INV-B-1"_s});
    SalesHistoryView* view = showView();
    SearchField* search = view->invoicesTable()->table()->searchField();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), trKey(u"salesHistory.searchInvoiceHint"_s));
    // Real key events take the path of a typing user, pause included. The lower case letters also
    // show that the search ignores case.
    QTest::keyClicks(search, u"inv-b"_s);
    // The text has to reach the controller before loading is checked. During the pause nothing is
    // loading yet, so the second wait alone would pass too early.
    ASSERT_TRUE(waitFor([&] { return controller().invoiceTab.searchText.value() == u"inv-b"_s; }));
    ASSERT_TRUE(waitFor([&] { return !controller().invoiceTab.loadingSales.value(); }));
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-B-1"_s});

    view->filterBar()->clearButton()->click();
    ASSERT_TRUE(waitFor([&] { return controller().invoiceTab.salesTotal.value() == 2; }));
    EXPECT_EQ(search->text(), QString());
    // Emptying the field must not leave a delayed report behind, which would start another search
    // after the clear.
    EXPECT_FALSE(search->isReportPending());
}

TEST_F(SalesHistoryViewTest, TheCustomerDialogPicksACustomerAndATapBesideItChangesNothing)
{
    addCustomer(u"Zaid"_s, u"0791111111"_s);
    const Customer lina = addCustomer(u"Lina"_s, u"0792222222"_s);
    addSale({.invoiceNo = u"INV-L"_s, .customerId = lina.id});
    addSale({.invoiceNo = u"INV-W"_s});
    SalesHistoryView* view = showView();
    SalesFilterBar* bar = view->filterBar();

    bar->customerSearch()->click();
    CustomerFilterDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = openDialog<CustomerFilterDialog>()) != nullptr; }));
    // The scanner detector is paused for as long as the dialog is open, and has to run again once
    // it closes.
    EXPECT_TRUE(scanner().paused());
    ASSERT_TRUE(waitFor([&] { return dialog->resultRows().size() == 2; }));
    // Lina comes first although Zaid was added first, so the rows are not in the order of
    // creation.
    EXPECT_EQ(dialog->resultRows().first()->text(), u"Lina"_s);
    EXPECT_LE(dialog->width(), CustomerFilterDialog::kMaxWidth);
    EXPECT_LE(dialog->height(), CustomerFilterDialog::kMaxHeight);
    // The digits match the start of Zaid's number, 0791111111, but not Lina's 0792222222, so the
    // search covers phone numbers as well as names.
    dialog->searchEdit()->setText(u"0791"_s);
    // One row alone is not enough: the search must have ended too, so that the row belongs to its
    // final result.
    ASSERT_TRUE(
        waitFor([&] { return dialog->resultRows().size() == 1 && !dialog->state().searching.value(); }));
    EXPECT_EQ(dialog->resultRows().first()->text(), u"Zaid"_s);
    dialog->searchEdit()->setText(u"nobody"_s);
    ASSERT_TRUE(waitFor([&] { return dialog->noResults()->isVisible(); }));

    // A tap on the dimmed window closes the dialog without a pick.
    ASSERT_NE(dialog->scrim(), nullptr);
    // The point lies close to the corner of the scrim, away from the dialog itself.
    QTest::mouseClick(dialog->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitFor([&] { return openDialog<CustomerFilterDialog>() == nullptr; }));
    EXPECT_FALSE(scanner().paused());
    EXPECT_FALSE(controller().invoiceTab.customerFilter.value());

    bar->customerSearch()->click();
    // The first dialog is closed, so `dialog` has to be filled again before it is used.
    ASSERT_TRUE(waitFor([&] { return (dialog = openDialog<CustomerFilterDialog>()) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return dialog->resultRows().size() == 2; }));
    dialog->resultRows().first()->click();
    ASSERT_TRUE(waitFor([&] {
        return controller().invoiceTab.customerFilter.value()
            && !controller().invoiceTab.loadingSales.value();
    }));
    EXPECT_EQ(controller().invoiceTab.customerFilter.value()->id, lina.id);
    // Only Lina's invoice is left, so the pick has reached the query and not just the label in the
    // bar.
    EXPECT_EQ(invoiceNumbers(), QStringList{u"INV-L"_s});
    drainEvents();
    EXPECT_EQ(bar->customerName()->text(), u"Lina"_s);
    ASSERT_TRUE(bar->customerClear()->isVisible());
    bar->customerClear()->click();
    // Clearing loads the list again, and the walk-in sale comes back with it, which makes two.
    ASSERT_TRUE(waitFor([&] {
        return !controller().invoiceTab.customerFilter.value()
            && !controller().invoiceTab.loadingSales.value();
    }));
    EXPECT_EQ(controller().invoiceTab.salesTotal.value(), 2);
}

TEST_F(SalesHistoryViewTest, AReturnRowOpensItsOriginalInvoiceAndPrintsItsReceiptAgain)
{
    const Sale sale = addSale({.invoiceNo = u"INV-R"_s});
    addReturn(sale, u"RET-1"_s, now(), 750, u"Broken seal"_s);
    SalesHistoryView* view = showView();
    view->tabBar()->returnsSegment()->click();
    AppDataTable* table = view->returnsTable()->table();
    ASSERT_TRUE(waitFor([&] { return table->rowCount() == 1; }));
    EXPECT_EQ(table->cellText(0, 0), u"RET-1"_s);
    EXPECT_EQ(table->cellText(0, 2), trKey(u"salesHistory.methodCash"_s));
    EXPECT_EQ(table->cellText(0, 3), formatMoney(750));
    // findChildren() gives the buttons by their place in the cell, opening the invoice first and
    // reprinting second. The tooltips below confirm that order before either is clicked.
    QList<QToolButton*> buttons = cellWidget(table, 0, 5)->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->toolTip(), trKey(u"salesHistory.openOriginalInvoice"_s));
    EXPECT_EQ(buttons[1]->toolTip(), trKey(u"salesHistory.reprintReturnReceipt"_s));
    // The view hands the reprint to the controller: with no printer it fails under its title.
    ASSERT_TRUE(buttons[1]->isEnabled());
    // Older notifications are dropped, so the wait below can end only on the one from the reprint.
    clearNotifications();
    buttons[1]->click();
    ASSERT_TRUE(waitFor([&] { return !notifications().isEmpty(); }));
    EXPECT_EQ(notifications().last().title, u"Could not reprint the return receipt"_s);
    EXPECT_EQ(notifications().last().message, u"Printer service is not available"_s);

    buttons[0]->click();
    ASSERT_TRUE(waitFor(
        [&] { return controller().detail.openSale.value() && !controller().detail.loadingDetail.value(); }));
    EXPECT_EQ(controller().detail.openSale.value()->id, sale.id);
    drainEvents();
    // Opening the invoice from a return also has to bring the user back to the invoices tab, with
    // the segment and the page in step.
    EXPECT_EQ(view->pages()->currentWidget(), view->invoicesTable());
    EXPECT_TRUE(view->tabBar()->invoicesSegment()->isChecked());
}

} // namespace
} // namespace zavod::test
