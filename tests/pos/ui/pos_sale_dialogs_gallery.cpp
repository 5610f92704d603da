/*
 * Opens the till's smaller dialogs one after another over an otherwise bare test window and saves
 * each as a PNG, both in its normal state and after input it has to answer, such as a blank label
 * or a division by zero. SetUp() prepares the look, the scanner service, the folder and an open
 * controller, so a test can use pos() at once. save() takes the picture of the window with
 * whatever dialogs are open at that moment. What the dialogs answer is not asserted, only that the
 * files were written.
 */
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/labeled_field.h"
#include "core/ui/search_field.h"
#include "core/ui/segmented_choice.h"
#include "customer_accounts/customer_repository.h"
#include "data/database_service.h"
#include "pos/ui/calculator_panel.h"
#include "pos/ui/cart_line_edit_dialog.h"
#include "pos/ui/held_orders_dialog.h"
#include "pos/ui/hold_order_dialog.h"
#include "pos/ui/sale_customer_picker_dialog.h"
#include "pos/ui/sale_discount_dialog.h"
#include "till_dialog_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Pictures of the till's hold, held orders, customer picker, line edit and sale discount dialogs
// and of the calculator panel, English and Arabic, for a person to look at. A program of its own,
// built with the suites but not run by CTest: build/dev/tests/pos/ui/pos_sale_dialogs_gallery,
// writing into ZAVOD_GALLERY_DIR (default /tmp/zavod_pos).
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

QString folder()
{
    const QString given = qEnvironmentVariable("ZAVOD_GALLERY_DIR");
    return given.isEmpty() ? u"/tmp/zavod_pos"_s : given;
}

class PosSaleDialogsGallery : public test::TillDialogTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        TillDialogTest::SetUp();
        // The look comes before any dialog is built, so each one is made in the right language.
        test::useLook(ThemeBrightness::light, language());
        services().registerPermanent(std::make_shared<ScannerInputService>());
        QDir().mkpath(folder());
        openPos();
    }
    QString language() const { return QString::fromLatin1(GetParam()); }
    bool arabic() const { return language() == u"ar"_s; }
    QString text(const QString& english, const QString& arabicText) const
    {
        return arabic() ? arabicText : english;
    }
    // Lets pending redraws run first, so that the picture shows the latest input. The name ends in
    // the language, as in hold_order_ar.png. A failed write leaves this function only and the test
    // carries on.
    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = folder() + u'/' + name + u'_' + language() + u".png"_s;
        ASSERT_TRUE(window().grabWithDialogs().save(path)) << path.toStdString();
    }
    // Creates the customer through the repository and then writes the balance straight into the
    // table, by the id of the stored record. A balance of 0 skips that second step.
    void addCustomer(const QString& name, const QString& phone, qint64 balance, qint64 limit)
    {
        Customer customer;
        customer.id = newId();
        customer.name = name;
        customer.phone = phone;
        customer.creditLimit = limit;
        Customer stored = test::await(CustomerRepository().create(customer));
        if (balance > 0) {
            test::await(DatabaseService::instance().run([id = stored.id, balance](Connection& c) {
                c.update(u"customers"_s, {{u"credit_balance"_s, balance}}, u"id = ?"_s, {id});
            }));
        }
    }
};

TEST_P(PosSaleDialogsGallery, HoldAndHeldOrders)
{
    pos().addProductQty1(addProduct(text(u"Arabic coffee"_s, u"قهوة عربية"_s), 1850));
    auto* hold = new HoldOrderDialog(window().widget());
    hold->show();
    save(u"hold_order"_s);
    // A label of two blanks is submitted to show how the dialog treats text with nothing in it.
    hold->labelField()->setText(u"  "_s);
    hold->submit();
    save(u"hold_order_blank"_s);
    // Let go before the held orders are shown, because save() takes in the dialogs that are open.
    hold->deleteLater();

    for (const QString& label : {text(u"Table by the window"_s, u"طاولة النافذة"_s),
             text(u"Mona, pick-up at 5"_s, u"منى، استلام الساعة ٥"_s)}) {
        // Each order gets a product of its own and is held before the next one is begun, so the
        // list has separate entries.
        pos().addProductQty1(addProduct(label + u" 1"_s, 900));
        test::await(pos().holdOrder(label));
    }
    settle();
    auto* held = new HeldOrdersDialog(pos(), window().widget());
    held->show();
    save(u"held_orders"_s);
    held->deleteLater();
}

TEST_P(PosSaleDialogsGallery, CustomerPicker)
{
    // The four customers cover the credit cases: Mona has 7500 of her 10000 left, Omar has no
    // credit, Sara owes 2000 more than her limit, and Yousef has used nothing and has no phone
    // number.
    addCustomer(text(u"Mona Haddad"_s, u"منى حداد"_s), u"0791234567"_s, 2500, 10000);
    addCustomer(text(u"Omar Khalil"_s, u"عمر خليل"_s), u"0785550101"_s, 0, 0);
    addCustomer(text(u"Sara Nasser"_s, u"سارة ناصر"_s), u"0770001122"_s, 12000, 10000);
    addCustomer(text(u"Yousef Adel"_s, u"يوسف عادل"_s), QString(), 0, 5000);
    auto* picker = new SaleCustomerPickerDialog(pos(), window().widget());
    picker->show();
    // The rows arrive after the dialog is shown; a picture taken at once could miss some of them.
    test::waitFor([picker] { return picker->rowCount() == 4; });
    save(u"customer_picker"_s);
    // Typed key by key, as a cashier would, and found in none of the four names or phone numbers.
    // The message only comes once the search has run, so the test waits for it.
    QTest::keyClicks(picker->searchField(), u"zz"_s);
    test::waitFor([picker] { return !picker->messageText().isEmpty(); });
    save(u"customer_picker_nomatch"_s);
    picker->deleteLater();
}

TEST_P(PosSaleDialogsGallery, LineEditAndSaleDiscount)
{
    // Each latte costs 350 + 50 + 75 = 475 with its add-ons, so the line of three comes to 1425.
    pos().addProduct(addProduct(text(u"Latte, large"_s, u"لاتيه كبير"_s), 350), 3, std::nullopt,
        {LineAddon{std::nullopt, text(u"Milk"_s, u"الحليب"_s), text(u"Oat milk"_s, u"حليب الشوفان"_s), 50},
            LineAddon{
                std::nullopt, text(u"Extras"_s, u"إضافات"_s), text(u"Extra shot"_s, u"جرعة إضافية"_s), 75}});
    // The dialog gets both the position of the line and the line itself; the two must belong
    // together, here the only line in the cart.
    auto* edit = new CartLineEditDialog(pos(), 0, pos().cart.value().front(), window().widget());
    edit->show();
    save(u"line_edit"_s);
    // A quantity of 0 is submitted to picture the dialog's answer to it.
    edit->quantityField()->lineEdit()->setText(u"0"_s);
    edit->submit();
    save(u"line_edit_refused"_s);
    edit->deleteLater();

    auto* discount = new SaleDiscountDialog(pos(), window().widget());
    discount->show();
    // The mode is set before the value is typed, so that 100.5 is read as a percentage, just above
    // the whole amount.
    discount->setMode(SaleDiscountMode::percent);
    discount->valueField()->lineEdit()->setText(u"100.5"_s);
    discount->submit();
    save(u"sale_discount"_s);
    discount->deleteLater();
}

TEST_P(PosSaleDialogsGallery, CalculatorPanel)
{
    // The factory hands back a plain widget. The cast is unchecked and relies on it building a
    // CalculatorPanel; the close callback does nothing, as the test deletes the panel itself.
    auto* panel = static_cast<CalculatorPanel*>(makeCalculatorPanel([] {}, window().widget()));
    panel->show();
    // There is no "=" at the end, so the picture shows a sum still being entered.
    for (const QString& face : {u"1"_s, u"2"_s, u"+"_s, u"3"_s}) {
        panel->key(face)->click();
    }
    save(u"calculator"_s);
    // "C" clears the sum left from the first picture, then 9 is divided by 0. The divide key is
    // looked up by the calculator's own constant, so the face matches exactly.
    for (const QString& face : {u"C"_s, u"9"_s, QString(Calculator::kDivide), u"0"_s, u"="_s}) {
        panel->key(face)->click();
    }
    save(u"calculator_error"_s);
    delete panel;
}

// Ten pictures in each of the two languages make 20 files.
INSTANTIATE_TEST_SUITE_P(Languages, PosSaleDialogsGallery, ::testing::Values("en", "ar"));

} // namespace
} // namespace zavod
