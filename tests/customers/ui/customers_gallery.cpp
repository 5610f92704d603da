/*
 * Walks the real customers screen through a fixed run of states and saves one picture for each
 * state, once for each pairing of language and window size. The steps of the single test lean on
 * one another: the empty list is drawn before customers are added, the dialogs need the customer
 * selected for the detail panel, and the switch to another user comes last. What a picture shows
 * is left to the person looking at it; the test itself checks that the files are written and that
 * a confirmation was asked for.
 */
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/labeled_field.h"
#include "customers/ui/credit_adjustment_dialog.h"
#include "customers/ui/customer_detail_panel.h"
#include "customers/ui/customer_form_dialog.h"
#include "customers/ui/customer_list_panel.h"
#include "customers/ui/customers_view.h"
#include "customers/ui/loyalty_points_dialog.h"
#include "customers/ui/receive_payment_dialog.h"
#include "customers_ui_fixture.h"
#include "data/database_service.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the customers screen and its dialogs for a person to look at, written to
// /tmp/zavod_customers/. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/customers/ui/customers_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_customers"_s;

// The parameter is a language code and the window size to draw at.
class CustomersGallery : public test::CustomersUiTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, QSize>> {
public:
    void SetUp() override
    {
        CustomersUiTest::SetUp();
        QDir().mkpath(kFolder);
        // The base set-up leaves an English look and a 1280 by 800 window, so the look and size of
        // the parameter have to be applied after it.
        test::useLook(ThemeBrightness::light, language());
        window()->resize(std::get<1>(GetParam()));
        test::drainEvents();
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }

    void save(const QString& name)
    {
        // Lets pending updates reach the widgets, or the picture could show the state before the
        // last step.
        test::drainEvents();
        const QSize size = std::get<1>(GetParam());
        // For example 03_list_ar_1024.png. The name holds the width but not the height, so two
        // sizes of equal width would overwrite each other's pictures.
        const QString path
            = kFolder + u'/' + name + u'_' + language() + u'_' + QString::number(size.width()) + u".png"_s;
        // A failed ASSERT_TRUE leaves this helper but not the test, which goes on to the next
        // picture.
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // 64 customers of English and Arabic names, some owing, some in credit, one with a long
    // account and many purchases.
    Customer addCustomers()
    {
        const QStringList first{u"Omar"_s, u"\u0644\u064A\u0644\u0649"_s, u"Sara"_s,
            u"\u0645\u062D\u0645\u062F"_s, u"Khaled"_s, u"\u0641\u0627\u0637\u0645\u0629"_s, u"Yousef"_s,
            u"\u0646\u0648\u0631 \u0627\u0644\u0647\u062F\u0649"_s};
        const QStringList last{u"Haddad"_s, u"\u0627\u0644\u0639\u0644\u064A"_s, u"Nasser"_s,
            u"\u0627\u0644\u062E\u0637\u064A\u0628"_s, u"Mansour"_s, u"Saleh"_s, u"Barakat"_s, u"Odeh"_s};
        Customer busiest;
        for (int i = 0; i < 64; ++i) {
            // Runs through the eight first names for one last name, then moves to the next, so the
            // 64 names all differ: i = 10 takes first[2] and last[1].
            const QString name = first[i % first.size()] + u' ' + last[(i / first.size()) % last.size()];
            // Every fifth customer (i = 4, 9, 14 and so on) has no phone. The others get distinct
            // numbers, as the middle group is 100 + i.
            const std::optional<QString> phone = i % 5 == 4
                ? std::nullopt
                : std::optional(u"07%1 %2 %3"_s.arg(90 + i % 9).arg(100 + i).arg(4000 + i * 7));
            const Customer customer = addCustomer(name, phone, (i % 4) * 50000);
            // Multiples of 3 owe money, for example 1500 + 9 * 731 = 8079 for i = 9. Of the rest,
            // the multiples of 7 (7, 14, 28, 35, 49, 56) are in credit, and the others stay at
            // zero.
            if (i % 3 == 0) {
                book(customer.id, 1500 + i * 731, u"credit_sale"_s);
            } else if (i % 7 == 0) {
                book(customer.id, -2500, u"return_credit"_s);
            }
            if (i % 2 == 0) {
                test::await(customers.addLoyaltyPoints(customer.id, 5 + i * 3));
            }
            if (i == 0) {
                busiest = customer;
            }
        }
        // Three charges and then a payment, over and over: i = 0, 1, 2 add 900, 945 and 990, and i
        // = 3 takes off 2030. With the 1500 booked above, this account has 46 entries and still
        // owes money at the end.
        for (int i = 0; i < 45; ++i) {
            book(busiest.id, i % 4 == 3 ? -(2000 + i * 10) : 900 + i * 45,
                i % 4 == 3 ? u"payment"_s : u"credit_sale"_s);
        }
        addSales(busiest.id, 26);
        // The copy taken in the loop is older than the bookings, so the customer is read again to
        // get the present balance.
        return stored(busiest.id);
    }

    void addSales(const QString& customerId, int count)
    {
        const QString user = admin.id;
        // Writes the sales rows directly and without sale lines, in one transaction. The lambda
        // captures copies, so it does not reach into the fixture while it runs.
        test::await(DatabaseService::instance().transaction([customerId, count, user](Connection& tx) {
            // Completed stands twice in the five, so two sales in five have the ordinary status.
            const QStringList statuses{
                u"completed"_s, u"completed"_s, u"partially_returned"_s, u"returned"_s, u"cancelled"_s};
            for (int i = 0; i < count; ++i) {
                const QString now = nowIso();
                tx.insert(u"sales"_s,
                    {{u"id"_s, newId()},
                        {u"invoice_no"_s, u"INV-20261216-%1"_s.arg(i + 1, 4, 10, QChar(u'0'))},
                        {u"customer_id"_s, customerId}, {u"user_id"_s, user},
                        {u"status"_s, statuses[i % statuses.size()]}, {u"subtotal"_s, 2500 + i * 130},
                        {u"total"_s, 2500 + i * 130}, {u"paid_amount"_s, 2500 + i * 130},
                        {u"created_at"_s, now}, {u"updated_at"_s, now}});
            }
        }));
    }

    // The view is shown before the controller opens and loads, so it has to fill itself from the
    // controller's changes.
    CustomersView* showView()
    {
        auto* view = new CustomersView(controller());
        show(view);
        openAndLoad();
        test::drainEvents();
        return view;
    }

    void showConfirmation(const QString& name)
    {
        ASSERT_FALSE(dialogs().confirmRequests.isEmpty());
        // The controller's request was recorded by the test's dialogs and not drawn, so a real
        // dialog is built from the latest one. QDialog::open returns at once, which lets save take
        // the picture while it is up.
        auto* dialog = new ConfirmDialog(dialogs().confirmRequests.last(), IconGlyph::warning, window());
        dialog->open();
        save(name);
        delete dialog;
    }

    // The dialog must still exist when this is called. Draining the events afterwards lets the
    // closing finish, so the dialog is not left on the next picture.
    template <typename D> void closeDialog(QPointer<D>& dialog)
    {
        dialog->reject();
        test::drainEvents();
    }
};

TEST_P(CustomersGallery, Screens)
{
    CustomersView* empty = showView();
    save(u"01_empty_first"_s);
    test::await(controller().setSearch(u"zzz"_s));
    save(u"02_empty_search"_s);
    test::await(controller().setSearch(QString()));
    // The first view goes and the controller is closed because showView makes a new view and opens
    // the controller again.
    delete empty;
    controller().close();

    const Customer busiest = addCustomers();
    showView();
    save(u"03_list"_s);
    test::await(controller().setOwingOnly(true));
    save(u"04_list_owing_only"_s);
    test::await(controller().setOwingOnly(false));

    // Must come before the paging calls, which load for the selected customer, and before the
    // dialogs below, which dereference selectedCustomer without a check.
    test::await(controller().selectCustomer(busiest));
    test::await(controller().loadTransactions(2));
    test::await(controller().loadSales(2));
    save(u"05_detail_panel"_s);

    QPointer<CustomerFormDialog> form = CustomerFormDialog::open(&controller(), std::nullopt, window());
    save(u"06_form_new"_s);
    // Fills the fields with input the form should refuse, then presses the primary button to bring
    // up the errors. The form has to stay open, since closeDialog goes through its pointer.
    form->nameField()->setText(QString());
    form->phoneField()->setText(u"12ab"_s);
    form->emailField()->setText(u"a@b"_s);
    form->creditLimitField()->setText(u"abc"_s);
    form->primaryButton()->click();
    test::drainEvents();
    save(u"07_form_errors"_s);
    closeDialog(form);

    form = CustomerFormDialog::open(&controller(), busiest, window());
    save(u"08_form_edit"_s);
    closeDialog(form);

    QPointer<ReceivePaymentDialog> payment
        = ReceivePaymentDialog::open(&controller(), *controller().selectedCustomer.value(), window());
    payment->amountField()->setText(u"25.00"_s);
    save(u"09_payment"_s);
    closeDialog(payment);

    QPointer<CreditAdjustmentDialog> adjustment
        = CreditAdjustmentDialog::open(&controller(), *controller().selectedCustomer.value(), window());
    adjustment->setDirection(CreditDirection::decrease);
    adjustment->amountField()->setText(u"-10.00"_s);
    adjustment->reasonEdit()->setPlainText(u"Goodwill"_s);
    save(u"10_adjustment"_s);
    closeDialog(adjustment);

    QPointer<LoyaltyPointsDialog> loyalty
        = LoyaltyPointsDialog::open(&controller(), *controller().selectedCustomer.value(), window());
    loyalty->setMode(LoyaltyMode::redeem);
    // More than the 5 points (5 + 0 * 3) this customer was given in addCustomers.
    loyalty->pointsField()->setText(u"10"_s);
    save(u"11_loyalty"_s);
    closeDialog(loyalty);

    // The answer is queued before the question is asked. It is a no, so the customer stays active,
    // and the recorded request is what gets drawn.
    dialogs().confirmAnswers.enqueue(false);
    test::await(controller().confirmDeactivate(controller().customers.value().value(1)));
    showConfirmation(u"12_confirm_deactivate"_s);

    // Kept for the end, because the earlier steps use controls that this user does not get.
    switchTo(u"cathy"_s);
    test::drainEvents();
    save(u"13_without_manage_permission"_s);
}

// Two languages by two sizes make four runs of 13 pictures, 52 files in all.
INSTANTIATE_TEST_SUITE_P(Looks, CustomersGallery,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values(QSize(1280, 800), QSize(1024, 700))));

} // namespace
} // namespace zavod
