/*
 * Records a handful of purchases that differ in supplier, payment and status, then saves pictures
 * of the list, two details dialogs and a payment error. One test does it all, in numbered steps,
 * and runs once per language and brightness. The purchases go through the repository before the
 * screen is opened and loaded. Each dialog is rejected before the next one opens, so that
 * openDialog() finds the one meant.
 */
#include "core/async.h"
#include "core/clock.h"
#include "core/money.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "purchases/purchase_details_state.h"
#include "purchases/ui/purchase_details_dialog.h"
#include "purchases/ui/purchase_payment_dialog.h"
#include "purchases/ui/purchases_view.h"
#include "purchases_ui_fixture.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the purchases screen and its dialogs for a person to look at, written to
// /tmp/zavod_purchases/. A program of its own, built with the suites but not run by CTest:
// build/asan/tests/purchases/ui/purchases_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_purchases"_s;

class PurchasesGallery : public test::PurchasesUiTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
public:
    void SetUp() override
    {
        PurchasesUiTest::SetUp();
        QDir().mkpath(kFolder);
        // Comes after the base SetUp, so that the look chosen here is the one in force when the
        // test opens the screen.
        test::useLook(dark() ? ThemeBrightness::dark : ThemeBrightness::light, language());
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    bool dark() const { return std::get<1>(GetParam()); }

    void save(const QString& name)
    {
        test::drainEvents();
        const QString path
            = kFolder + u'/' + name + u'_' + language() + (dark() ? u"_dark"_s : u"_light"_s) + u".png"_s;
        ASSERT_TRUE(grabWithDialogs().save(path)) << path.toStdString();
    }

    // Opens the details of `purchase` and returns the dialog once its state has stopped loading,
    // so a picture does not catch it half filled.
    PurchaseDetailsDialog* details(const Purchase& purchase)
    {
        showPurchaseDetails(controller(), purchase, window());
        test::drainEvents();
        auto* dialog = openDialog<PurchaseDetailsDialog>();
        // The null check comes first, so a dialog that did not open fails here without being
        // waited on.
        EXPECT_TRUE(dialog && test::waitFor([dialog] { return !dialog->state().loading.value(); }));
        return dialog;
    }
};

TEST_P(PurchasesGallery, Screens)
{
    const Supplier acme = addSupplier(u"Acme Wholesale Trading"_s);
    const Supplier arabic = addSupplier(
        u"\u0634\u0631\u0643\u0629 \u0627\u0644\u0646\u0648\u0631 \u0644\u0644\u062A\u0648\u0631\u064A\u062F\u0627\u062A"_s);
    const Product cola = addProduct(u"Cola 330 ml"_s, 120);
    const Product rice
        = addProduct(u"\u0623\u0631\u0632 \u0628\u0633\u0645\u062A\u064A 5 \u0643\u063A"_s, 2450);
    const Product shirt = addProduct(u"T-shirt"_s, 900);
    const QString large = addVariant(shirt.id, u"Large / Blue"_s, 950);

    // Records a purchase of the same three products, `qty` of each. A negative `paid` means paid
    // in full, 0 means nothing paid, and other values are taken as the amount. One of each costs
    // 120 + 2450 + 950 = 3520, so a quantity of 10 gives a subtotal of 35200 and, less the
    // discount of 500, a total of 34700.
    const auto record = [&](const std::optional<QString>& supplier, qint64 paid, double qty,
                            const QString& invoice, const QString& notes) {
        QList<PurchaseItem> lines;
        for (const auto& [product, variant, cost] :
            {std::tuple{cola.id, std::optional<QString>(), qint64(120)},
                std::tuple{rice.id, std::optional<QString>(), qint64(2450)},
                std::tuple{shirt.id, std::optional(large), qint64(950)}}) {
            PurchaseItem line;
            line.id = newId();
            line.productId = product;
            line.qty = qty;
            line.unitCost = cost;
            line.lineTotal = roundMinorUnits(double(cost) * qty);
            line.variantId = variant;
            line.variantName = variant ? std::optional(u"Large / Blue"_s) : std::nullopt;
            lines.append(line);
        }
        Purchase purchase;
        purchase.id = newId();
        purchase.supplierId = supplier;
        purchase.userId = admin.id;
        for (const PurchaseItem& line : lines) {
            purchase.subtotal += line.lineTotal;
        }
        purchase.discountAmount = 500;
        purchase.total = purchase.subtotal - purchase.discountAmount;
        purchase.paidAmount = paid < 0 ? purchase.total : paid;
        // A payment method is stored only when something was paid.
        purchase.paymentMethod = purchase.paidAmount > 0 ? std::optional(u"cash"_s) : std::nullopt;
        purchase.invoiceRef = invoice.isEmpty() ? std::nullopt : std::optional(invoice);
        purchase.notes = notes.isEmpty() ? std::nullopt : std::optional(notes);
        purchase.receivedAt = Clock::current().now().toUTC();
        return test::await(purchases.create(lines, purchase));
    };
    record(acme.id, -1, 10, u"INV-2231"_s, QString());
    // 24 of each come to 84480, less 500 is 83980, so 20000 pays only part of it.
    const Purchase partly = record(
        arabic.id, 20000, 24, u"\u0641-77"_s, u"Delivered in two boxes; the second one was damaged."_s);
    record(acme.id, 0, 6, QString(), QString());
    const Purchase cancelled = record(acme.id, 0, 3, QString(), QString());
    test::await(purchases.cancel(cancelled.id));
    // The one purchase without a supplier is paid in full.
    record(std::nullopt, -1, 2, QString(), QString());

    openAndLoad();
    auto* view = new PurchasesView(controller());
    show(view);
    // The date range is in local days, while receivedAt above is stored in UTC.
    const QDate today = Clock::current().now().toLocalTime().date();
    test::await(controller().setDateRange(today.addDays(-7), today));
    save(u"01_list"_s);

    PurchaseDetailsDialog* dialog = details(*test::await(purchases.getById(partly.id)));
    save(u"02_details_partly_paid"_s);
    dialog->reject();
    test::drainEvents();
    // Read again because `cancelled` was copied before the cancel and still holds the purchase as
    // first recorded.
    dialog = details(*test::await(purchases.getById(cancelled.id)));
    save(u"03_details_cancelled"_s);
    dialog->reject();
    test::drainEvents();

    // The window is passed as a parameter and not captured: the lambda is a temporary that is gone
    // after this statement, and its captures would go with it while the coroutine is still waiting
    // on the dialog.
    runDetached(u"gallery"_s, [](QWidget* parent) -> QCoro::Task<> {
        co_await showPurchasePaymentDialog(125000, parent);
    }(window()));
    test::drainEvents();
    auto* payment = openDialog<PurchasePaymentDialog>();
    ASSERT_NE(payment, nullptr);
    // 125000 minor units are 1250.00, so 2000 is more than is owed and the click brings up the
    // error to be pictured.
    payment->amountField()->lineEdit()->setText(u"2000"_s);
    payment->primaryButton()->click();
    save(u"04_payment_error"_s);
    payment->reject();
    test::drainEvents();
}

// The bool is the dark theme. Four looks with four pictures each give sixteen files.
INSTANTIATE_TEST_SUITE_P(Looks, PurchasesGallery,
    ::testing::Combine(::testing::Values("en", "ar"), ::testing::Values(false, true)));

} // namespace
} // namespace zavod
