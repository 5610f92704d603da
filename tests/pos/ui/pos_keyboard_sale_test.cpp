#include "core/ui/app_button.h"
#include "core/ui/scanner_key_filter.h"
#include "core/ui/search_field.h"
#include "pos/ui/cart_panel.h"
#include "pos/ui/payment_dialog.h"
#include "pos/ui/pos_body.h"
#include "pos/ui/pos_view.h"
#include "pos/ui/product_grid.h"
#include "pos_page_fixture.h"

#include <QApplication>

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

} // namespace
} // namespace zavod
