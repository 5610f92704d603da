#include "core/clock.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/scanner_key_filter.h"
#include "core/ui/search_field.h"
#include "customer_accounts/customer_repository.h"
#include "pos/ui/cart_customer_block.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/held_orders_dialog.h"
#include "pos/ui/hold_order_dialog.h"
#include "pos/ui/payment_dialog.h"
#include "pos/ui/pos_body.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/product_grid.h"
#include "pos/ui/sale_customer_picker_dialog.h"
#include "pos_page_fixture.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PosKeyboardSaleTest : public test::PosPageTest {
protected:
    // A scanner types fast and closes with Enter; the fake clock keeps the keys 0 ms apart.
    void scan(const QString& code)
    {
        for (QChar c : code) {
            pressKey(c.toUpper().unicode(), QString(c));
        }
        pressKey(Qt::Key_Return, u"\r"_s);
    }
};

TEST_F(PosKeyboardSaleTest, ACashierSellsWithTheKeyboardAlone)
{
    test::ScopedFakeClock clock;
    const Product tea = addProduct(u"Green tea"_s, 1250, u"4006381333931"_s, std::nullopt, 20);
    addProduct(u"Bread"_s, 300, u"2000000000015"_s);
    setSetting(u"checkout_mode"_s, u"select_payment"_s);
    openOwnerShift();
    showPage();
    // As the root application does: every key of the window is shown to the scanner first, so a
    // focused search box does not swallow a burst.
    ScannerKeyFilter keys(view().window(), scanner());
    ASSERT_EQ(focusedWidget(), view().body()) << "the till takes the keys when it opens";

    scan(u"4006381333931"_s);
    ASSERT_TRUE(test::waitFor([this] { return view().body()->cartPanel()->rows().size() == 1; }));
    clock->advanceMs(1000);
    scan(u"4006381333931"_s);
    ASSERT_TRUE(test::waitFor([this] { return cartNames() == QStringList{u"Green tea x2"_s}; }));
    waitIdle();

    // F2 goes to the search box; a scan from there still reaches the cart, not the box.
    pressKey(Qt::Key_F2);
    ASSERT_EQ(focusedWidget(), view().body()->grid()->searchField());
    clock->advanceMs(1000);
    scan(u"2000000000015"_s);
    ASSERT_TRUE(test::waitFor([this] { return pos().cart.value().size() == 2; }));
    waitIdle();

    // F4 from the search box opens the payment dialog; Tab to its complete button and Enter.
    pressKey(Qt::Key_F4);
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<PaymentDialog>() != nullptr; }));
    PaymentDialog* dialog = window().openDialog<PaymentDialog>();
    // The dialog opens with no field focused; the first Tab enters it.
    if (!focusedWidget() || !dialog->isAncestorOf(focusedWidget())) {
        pressKey(Qt::Key_Tab, {}, dialog);
    }
    for (int tab = 0; tab < 30 && focusedWidget() != dialog->completeButton(); ++tab) {
        pressKey(Qt::Key_Tab);
    }
    ASSERT_EQ(focusedWidget(), dialog->completeButton());
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor([this] { return !storedSales().isEmpty() && pos().cart.value().isEmpty(); }));

    const QList<Sale> sales = storedSales();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales[0].total, 2 * 1250 + 300);
    const QList<SaleItem> items = storedItems(sales[0].id);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(stockOf(tea.id), 18);
    const QList<SalePayment> payments = storedPayments(sales[0].id);
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].method, u"cash"_s);
    ASSERT_TRUE(test::waitFor([this] { return view().body()->cartPanel()->showsEmptyCart(); }));
}

// The search box always shows what the grid is filtered by: a scan writes its code into the box
// even when the box was emptied or edited since the same code was scanned last.
TEST_F(PosKeyboardSaleTest, AScanShowsItsCodeInTheSearchBoxWhateverTheBoxHeldBefore)
{
    test::ScopedFakeClock clock;
    addProduct(u"Green tea"_s, 1250, u"4006381333931"_s, std::nullopt, 20);
    addProduct(u"Bread"_s, 300, u"2000000000015"_s);
    openOwnerShift();
    PosPageActions actions;
    actions.openHoldOrderDialog
        = [](PosController& c, QWidget* parent) { return openHoldOrderDialog(c, parent); };
    actions.openHeldOrdersDialog
        = [](PosController& c, QWidget* parent) { return openHeldOrdersDialog(c, parent); };
    showPage(actions);
    ScannerKeyFilter keys(view().window(), scanner());
    SearchField* box = view().body()->grid()->searchField();
    const QString tea = u"4006381333931"_s;
    const auto settled = [this, box] {
        return test::waitFor([this, box] { return !box->isReportPending() && !pos().loading.value(); });
    };
    const auto scanAgain = [this, &clock, &tea] {
        clock->advanceMs(1500);
        scan(tea);
    };

    scan(tea);
    ASSERT_TRUE(test::waitFor([this] { return pos().cart.value().size() == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->text(), tea);
    EXPECT_EQ(pos().searchText.value(), tea);

    // Emptied with the clear button: the grid shows everything, and the next scan of the same code
    // shows it in the box again.
    box->clearAction()->trigger();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(pos().searchText.value().isEmpty());
    scanAgain();
    ASSERT_TRUE(test::waitFor([this] { return cartNames() == QStringList{u"Green tea x2"_s}; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->text(), tea) << "after clearing the box";
    EXPECT_EQ(pos().searchText.value(), tea);

    // From the box with its text selected (F2): the burst's first key replaces the selection, and
    // the code then replaces that key.
    pressKey(Qt::Key_F2);
    ASSERT_EQ(focusedWidget(), box);
    scanAgain();
    ASSERT_TRUE(test::waitFor([this] { return cartNames() == QStringList{u"Green tea x3"_s}; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->text(), tea) << "from the selected box";
    EXPECT_EQ(pos().searchText.value(), tea);

    // Typed over by hand, then held and resumed: the box and the grid still agree, and a scan of
    // the same code shows it again.
    box->selectAll();
    for (QChar c : u"bre"_s) {
        clock->advanceMs(150);
        pressKey(c.toUpper().unicode(), QString(c));
    }
    ASSERT_TRUE(settled());
    ASSERT_EQ(pos().searchText.value(), u"bre"_s);
    pressKey(Qt::Key_F6);
    ASSERT_TRUE(test::waitFor([this] {
        HoldOrderDialog* hold = window().openDialog<HoldOrderDialog>();
        return hold && focusedWidget() == hold->labelField()->lineEdit();
    }));
    for (QChar c : u"Later"_s) {
        pressKey(c.toUpper().unicode(), QString(c));
    }
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor([this] { return pos().heldOrders.value().size() == 1; }));
    ASSERT_TRUE(test::waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    test::await(pos().resumeHeldOrder(pos().heldOrders.value().front()));
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->text(), pos().searchText.value()) << "after resuming";
    box->clearAction()->trigger();
    ASSERT_TRUE(settled());
    view().body()->setFocus(Qt::OtherFocusReason);
    scanAgain();
    ASSERT_TRUE(test::waitFor([this] { return cartNames() == QStringList{u"Green tea x4"_s}; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(box->text(), tea) << "after resuming";
    EXPECT_EQ(pos().searchText.value(), tea);
    render();
    EXPECT_EQ(tileNames(), QStringList{u"Green tea"_s});
}

// Hold, resume, a customer and a cash sale with a tendered amount, each dialog run from the keys
// and each handing the focus back to the till's search field.
TEST_F(PosKeyboardSaleTest, HoldResumeCustomerAndPaymentRunFromTheKeysAndEachDialogReturnsToTheSearch)
{
    test::ScopedFakeClock clock;
    const Product tea = addProduct(u"Green tea"_s, 1250, u"4006381333931"_s, std::nullopt, 20);
    Customer mona;
    mona.id = newId();
    mona.name = u"Mona Adel"_s;
    test::await(CustomerRepository().create(mona));
    Customer omar;
    omar.id = newId();
    omar.name = u"Omar Nabil"_s;
    test::await(CustomerRepository().create(omar));
    setSetting(u"checkout_mode"_s, u"select_payment"_s);
    openOwnerShift();
    PosPageActions actions;
    actions.openHoldOrderDialog
        = [](PosController& c, QWidget* parent) { return openHoldOrderDialog(c, parent); };
    actions.openHeldOrdersDialog
        = [](PosController& c, QWidget* parent) { return openHeldOrdersDialog(c, parent); };
    actions.pickCustomerForSale
        = [](PosController& c, QWidget* parent) { return pickCustomerForSale(c, parent); };
    showPage(actions);
    ScannerKeyFilter keys(view().window(), scanner());
    QWidget* search = view().body()->grid()->searchField();
    const auto typeText = [this](const QString& text) {
        for (QChar c : text) {
            pressKey(c.toUpper().unicode(), QString(c));
        }
    };
    const auto tabTo = [this](QWidget* target) {
        for (int tab = 0; tab < 60 && focusedWidget() != target; ++tab) {
            pressKey(Qt::Key_Tab);
        }
        return focusedWidget() == target;
    };
    const auto dialogClosedAndFocusHome = [this, search] {
        return test::waitFor([this, search] {
            return QApplication::activeModalWidget() == nullptr && focusedWidget() == search;
        });
    };

    scan(u"4006381333931"_s);
    ASSERT_TRUE(test::waitFor([this] { return pos().cart.value().size() == 1; }));
    waitIdle();

    // F6 holds the cart under a label typed into the hold dialog; Enter confirms it.
    pressKey(Qt::Key_F6);
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<HoldOrderDialog>() != nullptr; }));
    ASSERT_TRUE(test::waitFor([this] {
        return focusedWidget() == window().openDialog<HoldOrderDialog>()->labelField()->lineEdit();
    }));
    typeText(u"Table by the door"_s);
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor(
        [this] { return pos().cart.value().isEmpty() && pos().heldOrders.value().size() == 1; }));
    ASSERT_TRUE(dialogClosedAndFocusHome()) << "after holding";

    // The held-orders button, reached with Tab; Enter on "Resume".
    ASSERT_TRUE(tabTo(view().ordersButton()));
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor([this] {
        HeldOrdersDialog* held = window().openDialog<HeldOrdersDialog>();
        return held && held->tileCount() == 1;
    }));
    ASSERT_TRUE(tabTo(window().openDialog<HeldOrdersDialog>()->resumeButton(0)));
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor([this] { return pos().cart.value().size() == 1; }));
    ASSERT_TRUE(dialogClosedAndFocusHome()) << "after resuming";
    waitIdle();

    // The customer block, reached with Tab; the second customer by the arrows, Enter takes it.
    ASSERT_TRUE(tabTo(view().body()->cartPanel()->customerBlock()));
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor([this] {
        SaleCustomerPickerDialog* picker = window().openDialog<SaleCustomerPickerDialog>();
        return picker && picker->rowCount() == 2 && focusedWidget() == picker->searchField();
    }));
    SaleCustomerPickerDialog* picker = window().openDialog<SaleCustomerPickerDialog>();
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Up);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(picker->currentRow(), 1);
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor([this] { return pos().customer.value().has_value(); }));
    EXPECT_EQ(pos().customer.value()->name, u"Omar Nabil"_s);
    ASSERT_TRUE(dialogClosedAndFocusHome()) << "after the customer";

    // F4, the cash amount typed into the focused field, Enter completes the sale.
    pressKey(Qt::Key_F4);
    ASSERT_TRUE(test::waitFor([this] { return window().openDialog<PaymentDialog>() != nullptr; }));
    PaymentDialog* payment = window().openDialog<PaymentDialog>();
    QLineEdit* amount = nullptr;
    for (QLineEdit* field : payment->findChildren<QLineEdit*>()) {
        if (field->isVisible() && !amount) {
            amount = field;
        }
    }
    ASSERT_NE(amount, nullptr);
    // The dialog opens with no field focused; Tab enters it.
    pressKey(Qt::Key_Tab, {}, payment);
    ASSERT_TRUE(tabTo(amount));
    amount->selectAll();
    typeText(u"20"_s);
    pressKey(Qt::Key_Return, u"\r"_s);
    ASSERT_TRUE(test::waitFor([] { return storedSales().size() == 1; }));
    ASSERT_TRUE(dialogClosedAndFocusHome()) << "after the payment";
    const Sale sale = storedSales().front();
    EXPECT_EQ(sale.total, 1250);
    EXPECT_EQ(sale.paidAmount, 2000);
    EXPECT_EQ(sale.changeAmount, 750);
    EXPECT_TRUE(sale.customerId.has_value());
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_EQ(stockOf(tea.id), 19);
}

} // namespace
} // namespace zavod
