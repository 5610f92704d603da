/*
 * Drives the sales history screen through a fixed run of states and saves a PNG of the window at
 * each one. SetUp prepares the language and window size from the test parameter, the helpers write
 * sales and returns, and save() grabs whatever is then on screen. The steps of a test share one
 * controller and one database, so each picture depends on the filters, tab and sign-in left by the
 * steps before it. SaleDetailGallery builds on SalesHistoryGallery and adds richer sales, with
 * real returns and a void made through the controller.
 */
#include "core/formatting.h"
#include "core/ui/app_button.h"
#include "data/database_service.h"
#include "printing/line_addon.h"
#include "sales/return_dialog_state.h"
#include "sales/ui/customer_filter_dialog.h"
#include "sales/ui/return_dialog.h"
#include "sales/ui/return_qty_stepper.h"
#include "sales/ui/sale_detail_panel.h"
#include "sales/ui/sales_filter_bar.h"
#include "sales/ui/sales_history_tab_bar.h"
#include "sales/ui/sales_history_view.h"
#include "sales/ui/void_sale_dialog.h"
#include "sales_history_ui_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the sales history screen and its customer dialog for a person to look at, written
// to /tmp/zavod_sales_history/. A program of its own, built with the suites but not run by CTest:
// build/dev/tests/sales/ui/sales_history_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_sales_history"_s;

// The parameter is a language code and a window size, and both end up in the picture names, so
// runs with different parameters do not overwrite each other.
class SalesHistoryGallery : public test::SalesHistoryUiTest,
                            public ::testing::WithParamInterface<std::tuple<const char*, QSize>> {
public:
    void SetUp() override
    {
        // The base SetUp has to come first: it creates the window and sets the look to English,
        // which would undo the language chosen below.
        SalesHistoryUiTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(ThemeBrightness::light, language());
        window()->resize(std::get<1>(GetParam()));
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }

    void save(const QString& name)
    {
        // Events still queued from the last step are handled first, so the grab shows their
        // effect.
        test::drainEvents();
        const QSize size = std::get<1>(GetParam());
        // With "02_returns", Arabic and 1024 x 700 this gives 02_returns_ar_1024x700.png. The
        // names are fixed, so another run replaces the pictures of the last one.
        const QString path
            = kFolder + u"/%1_%2_%3x%4.png"_s.arg(name, language()).arg(size.width()).arg(size.height());
        // A failed ASSERT leaves save() only. The calling test is marked as failed but goes on to
        // its next picture.
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // Sales of every status and order type, some with customers (Latin and Arabic names), and
    // returns against a few of them.
    void addHistory()
    {
        const QList<Customer> customers{addCustomer(u"Omar Haddad"_s, u"0791234567"_s),
            addCustomer(u"\u0644\u064A\u0646\u0627 \u062E\u0627\u0644\u062F"_s, u"0787654321"_s),
            addCustomer(u"Fatima Al-Masri, wholesale account of the north branch"_s),
            addCustomer(u"Yousef"_s, u"0770001112"_s)};
        const QStringList statuses{u"completed"_s, u"partially_returned"_s, u"returned"_s, u"cancelled"_s};
        const QList<std::optional<QString>> types{
            std::nullopt, u"dine_in"_s, u"takeaway"_s, u"delivery"_s, std::nullopt};
        const QDateTime start = now().addDays(-1);
        QList<Sale> sales;
        // The list lengths 4 and 5 make status and order type pair up differently for the first 20
        // sales. Every third sale, starting with i = 2, has no customer and shows as a walk-in.
        for (int i = 0; i < 23; ++i) {
            sales << addSale({.invoiceNo = u"INV-20251231-%1"_s.arg(i + 1, 4, 10, QChar(u'0')),
                .createdAt = start.addSecs(qint64{600} * i),
                .status = statuses[i % statuses.size()],
                .customerId = i % 3 == 2 ? std::nullopt : std::optional(customers[i % customers.size()].id),
                .orderType = types[i % types.size()],
                .total = 1250 + (i * 7919) % 90000});
        }
        const QStringList reasons{QString(), u"Damaged box"_s,
            u"\u0627\u0644\u0639\u0645\u064A\u0644 \u063A\u064A\u0631 \u0631\u0627\u0636\u064D"_s,
            u"Wrong size, customer asked for the larger one and the exchange was done at the till"_s};
        // Steps of four from 1 hit i = 1, 5, 9, 13, 17 and 21, which are exactly sales with status
        // partially_returned, so the returns agree with the statuses written above.
        for (int i = 1; i < 23; i += 4) {
            addReturn(sales[i], u"RET-20251231-%1"_s.arg(i, 4, 10, QChar(u'0')),
                sales[i].createdAt.addSecs(300), sales[i].total / 2,
                reasons[i % reasons.size()].isEmpty() ? std::nullopt
                                                      : std::optional(reasons[i % reasons.size()]));
        }
    }
};

TEST_P(SalesHistoryGallery, Screens)
{
    // The history is written before the view is shown, so the first page that showView() waits for
    // already has rows.
    addHistory();
    SalesHistoryView* view = showView();
    const QDateTime local = now().toLocalTime();
    // Starting two days back takes in the sales written from one day ago, whatever the local time
    // of day.
    test::await(controller().setDateRange(startOfDay(local.addDays(-2)), endOfDay(local)));
    // value(0) yields a default-constructed option instead of going out of range if the list of
    // cashiers is empty.
    test::await(
        controller().invoiceTab.setCashierFilter(controller().invoiceTab.cashierOptions.value().value(0)));
    test::await(controller().detail.openSaleDetail(controller().invoiceTab.sales.value().value(1)));
    save(u"01_invoices_filtered"_s);

    view->tabBar()->returnsSegment()->click();
    // The click only starts the switch. The picture has to wait until the returns have arrived, or
    // it would show an empty table.
    ASSERT_TRUE(test::waitFor([this] { return !controller().returnTab.returns.value().isEmpty(); }));
    save(u"02_returns"_s);
    view->tabBar()->invoicesSegment()->click();

    test::await(controller().invoiceTab.setSearch(u"ZZZ"_s));
    save(u"03_empty_filtered"_s);
    // Without this the search for ZZZ would stay set and the customer dialog would be pictured
    // over an empty list.
    test::await(controller().clearFilters());

    view->filterBar()->customerSearch()->click();
    CustomerFilterDialog* dialog = nullptr;
    // The predicate also stores the pointer it finds, so `dialog` is set once the wait succeeds.
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<CustomerFilterDialog>()) != nullptr; }));
    ASSERT_TRUE(test::waitFor([&] { return !dialog->resultRows().isEmpty(); }));
    save(u"04_customer_dialog"_s);
    dialog->reject();
    test::drainEvents();

    test::await(session().logout());
    const User cara = signInAsNew(u"cara"_s, UserRole::cashier);
    // The sale carries the new cashier's id, so the list has an invoice of her own when page 1 is
    // loaded again.
    addSale({.invoiceNo = u"INV-20251231-0100"_s, .userId = cara.id, .total = 4200});
    test::await(controller().invoiceTab.loadInvoices(1));
    save(u"05_cashier"_s);
}

// Sales whose panels show every part: lines with variants, add-ons and discounts, payments with
// references, returns, a void and a café order.
class SaleDetailGallery : public SalesHistoryGallery {
public:
    static void exec(const QString& sql, const SqlArgs& args)
    {
        // The lambda takes copies of the statement and its arguments, and await() holds the caller
        // until the write is done, so the next helper call sees it.
        test::await(DatabaseService::instance().run([sql, args](Connection& c) { c.rawQuery(sql, args); }));
    }

    Sale saleOfThree(const QString& invoiceNo, const std::optional<QString>& customerId,
        const std::optional<QString>& orderType = std::nullopt)
    {
        Sale sale = addSale(
            {.invoiceNo = invoiceNo, .customerId = customerId, .orderType = orderType, .total = 4050});
        // The id of the first line is kept because only that line gets the variant, add-ons and
        // discount below.
        const QString burger = addSaleLine(sale, 2700, 3);
        addSaleLine(sale, 1200, 2);
        addSaleLine(sale, 450, 1.5);
        const QList<LineAddon> addons{
            {std::nullopt, u"Sauces"_s, u"Ketchup"_s, 0}, {std::nullopt, u"Extras"_s, u"Cheese"_s, 150}};
        exec(u"UPDATE sale_items SET variant_name = 'Large', addons_json = ?, discount_amount = 300, "
             u"line_total = 2400 WHERE id = ?"_s,
            {*lineAddonsToJson(addons), burger});
        exec(u"UPDATE sales SET subtotal = 4350, discount_amount = 300, paid_amount = 4100, "
             u"change_amount = 50, notes = 'Deliver after 6 pm' WHERE id = ?"_s,
            {sale.id});
        // The two payments add up to the paid amount, 2100 + 2000 = 4100. The empty QVariant
        // leaves the cash payment without a reference.
        for (const auto& [method, amount, reference] : {std::tuple{u"cash"_s, 2100, QVariant()},
                 std::tuple{u"card"_s, 2000, QVariant(u"AUTH-7731"_s)}}) {
            exec(u"INSERT INTO sale_payments (id, sale_id, method, amount, reference, created_at) "
                 u"VALUES (?, ?, ?, ?, ?, ?)"_s,
                {newId(), sale.id, method, amount, reference, nowIso()});
        }
        // Reads the sale back, since the copy from addSale() was made before the updates above.
        return test::await(SaleRepository().getById(sale.id)).value();
    }

    // Returns `qty` of each line through the controller, as the dialog does.
    void giveBack(const Sale& sale, const QList<double>& qty)
    {
        // The sale has to be open first, because the lines and the quantities already refunded are
        // taken from the open detail.
        test::await(controller().detail.openSaleDetail(sale));
        ReturnDialogState state(
            sale, controller().detail.detailItems.value(), controller().detail.refundedByLine());
        // Stops at the shorter of the two lists, so {1} sets a quantity on the first line alone.
        for (int i = 0; i < state.lineCount() && i < qty.size(); ++i) {
            state.setQty(i, qty[i]);
        }
        ASSERT_TRUE(
            test::await(controller().detail.processReturn(state.lines(), u"Damaged box"_s, u"cash"_s, sale)));
        settle();
    }

    void show(const Sale& sale, const QString& name)
    {
        test::await(controller().detail.openSaleDetail(sale));
        settle();
        save(name);
    }
};

TEST_P(SaleDetailGallery, PanelsAndDialogs)
{
    const Customer omar = addCustomer(u"Omar Haddad"_s, u"0791234567"_s);
    const Customer lina = addCustomer(u"\u0644\u064A\u0646\u0627 \u062E\u0627\u0644\u062F"_s);
    const Sale completed = saleOfThree(u"INV-20251231-0001"_s, omar.id);
    const Sale partly = saleOfThree(u"INV-20251231-0002"_s, std::nullopt);
    const Sale returned = saleOfThree(u"INV-20251231-0003"_s, lina.id);
    const Sale voided = saleOfThree(u"INV-20251231-0004"_s, omar.id);
    const Sale cafe = saleOfThree(u"INV-20251231-0005"_s, std::nullopt, u"dine_in"_s);
    showView();
    giveBack(partly, {1});
    // Two returns together give back everything: the first line was sold three times and comes
    // back as 1 + 2, while the other lines, 2 and 1.5, come back at once.
    giveBack(returned, {1, 2, 1.5});
    giveBack(returned, {2});
    ASSERT_TRUE(test::await(controller().detail.voidSale(voided, u"Customer changed their mind"_s)));
    test::await(controller().invoiceTab.loadInvoices(1));

    show(completed, u"10_detail_completed"_s);
    show(partly, u"11_detail_partly_returned"_s);
    show(returned, u"12_detail_returned"_s);
    show(voided, u"13_detail_voided"_s);
    show(cafe, u"14_detail_cafe"_s);

    test::await(controller().detail.openSaleDetail(partly));
    settle();
    // Uses the sale held by the controller, since the local `partly` was read before its return
    // was made.
    ReturnDialog* dialog = ReturnDialog::open(&controller(), *controller().detail.openSale.value(), window());
    test::drainEvents();
    dialog->stepper(1)->plusButton()->click();
    dialog->stepper(2)->field()->setText(u"0.5"_s);
    // QLineEdit sends textEdited only for edits by the user, not for setText(), so the signal is
    // sent by hand for the stepper to take the value.
    Q_EMIT dialog->stepper(2)->field()->textEdited(u"0.5"_s);
    save(u"15_return_dialog_walk_in"_s);
    dialog->reject();
    test::drainEvents();

    test::await(controller().detail.openSaleDetail(completed));
    settle();
    VoidSaleDialog* voiding = VoidSaleDialog::open(&controller(), completed, window());
    test::drainEvents();
    voiding->reasonEdit()->setPlainText(u"Entered on the wrong till"_s);
    save(u"16_void_dialog"_s);
    voiding->reject();
    test::drainEvents();
}

// Two languages at one size make two runs of seven pictures each.
INSTANTIATE_TEST_SUITE_P(Looks, SaleDetailGallery,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values(QSize(1280, 800))));

// Two languages at two sizes make four runs of five pictures each. The smaller window shows how
// the screen copes with less room.
INSTANTIATE_TEST_SUITE_P(Looks, SalesHistoryGallery,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values(QSize(1280, 800), QSize(1024, 700))));

} // namespace
} // namespace zavod
