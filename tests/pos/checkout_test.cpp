/*
 * Runs whole checkouts against the till state that the fixture hands out as pos(). A checkout
 * first refuses whatever is wrong, then stores the sale, empties the cart, announces the invoice,
 * and only after that prints and opens the drawer. The tests pin this order down through the
 * stored rows, the notifications and the bytes a loopback printer receives. A shift opened before
 * openPos() is found by the till itself, while one opened later has to be assigned to pos().shift.
 * Money is in whole cents throughout, and a test that sells several times keeps the same till and
 * database for all its rounds.
 */
#include "checkout_fixture.h"
#include "core/change_event_bus.h"
#include "core/notification_sink.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "customer_accounts/customer.h"
#include "customer_accounts/customer_repository.h"
#include "pos/checkout_sale.h"
#include "support/hostile_files.h"
#include "support/loopback_printer.h"
#include "users/session_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The length is given because the bytes include a zero: without it QByteArray would stop at that
// byte and the pulse would be cut short.
const QByteArray kDrawerPulse("\x1b\x70\x00\x19\xfa", 5);

// The third member is the payment reference, left empty here; the drawer test fills it for its
// "other" payment.
PaymentDraft cash(qint64 amount)
{
    return PaymentDraft{u"cash"_s, amount, std::nullopt};
}

PaymentDraft card(qint64 amount)
{
    return PaymentDraft{u"card"_s, amount, std::nullopt};
}

// A part sold on account. Checkout takes it only with a customer attached whose limit, less what
// is already owed, covers the amount.
PaymentDraft credit(qint64 amount)
{
    return PaymentDraft{u"credit"_s, amount, std::nullopt};
}

// Exists in memory only, under a fixed id. A test that has to store a sale for this customer gives
// it a fresh id and creates the row first. What may still be sold on credit is the limit less the
// balance, so 10000 and 9500 leave 500.
Customer customerWith(qint64 creditLimit, qint64 creditBalance)
{
    Customer customer;
    customer.id = u"customer-1"_s;
    customer.name = u"Mona"_s;
    customer.creditLimit = creditLimit;
    customer.creditBalance = creditBalance;
    return customer;
}

using CheckoutTest = test::CheckoutTest;

// Each step mends the first thing wrong and leaves every later one wrong, so the message shown
// is the first refusal in order.
TEST_F(CheckoutTest, RefusesInOrderAndLeavesTheCartAsItWas)
{
    const Product tea = addProduct(u"Tea"_s, 4250);
    // Opened with nobody signed in and no shift, so the first steps can meet those refusals.
    openPos();
    const QString permission = u"You do not have permission to perform this action (makeSale)"_s;
    // What mend changes stays in place for the steps after it, so the steps work only in this
    // order.
    struct Step {
        const char* what;
        std::function<void()> mend;
        QList<PaymentDraft> payments;
        QString message;
    };
    // The last three steps share the arithmetic. With a limit of 10000 and 9500 owed, 500 remains,
    // so a credit part of 600 is refused. The final step keeps that customer but asks for 400,
    // which passes the credit check; 400 + 3000 is 3400, short of the 4250 due. An empty mend
    // means that only the payments differ from the step before.
    const QList<Step> steps{
        {"nobody signed in holds no permission", [this] { test::await(session().logout()); }, {}, permission},
        {"empty cart", [this] { signInAsOwner(); }, {}, u"Cart is empty"_s},
        {"no open shift", [&] { pos().addProductQty1(tea); }, {}, u"Open a shift first"_s},
        {"no payment", [this] { pos().shift = openOwnerShift(); }, {}, u"Add a payment"_s},
        {"credit without a customer", [] {}, {credit(600)}, u"Attach a customer to sell on credit"_s},
        {"a customer without a credit limit", [this] { pos().customer = customerWith(0, 0); }, {credit(600)},
            u"This customer has no credit limit"_s},
        {"credit above the remaining limit", [this] { pos().customer = customerWith(10000, 9500); },
            {credit(600)}, u"The credit part exceeds the customer's remaining limit (500)"_s},
        {"paid less than due", [] {}, {credit(400), cash(3000)},
            u"Amount paid is less than the amount due"_s},
    };
    for (const Step& step : steps) {
        step.mend();
        // Taken after the mend, because one of the mends is what puts the tea into the cart.
        const QList<CartLine> cartBefore = pos().cart.value();
        // Also after the mend, so that the list compared below holds only what this checkout
        // raised.
        clearNotifications();
        EXPECT_EQ(test::await(pos().checkout(step.payments)), std::nullopt) << step.what;
        // Comparing the whole list shows that one refusal gives exactly one message, not one for
        // each thing still wrong.
        EXPECT_EQ(errorMessages(), QStringList{u"Checkout: "_s + step.message}) << step.what;
        EXPECT_EQ(pos().cart.value(), cartBefore) << step.what;
        // A refusal must lower the busy flag too, not only a finished sale.
        EXPECT_FALSE(pos().checkoutBusy.value()) << step.what;
    }
    EXPECT_TRUE(storedSales().isEmpty());

    // Mended (a stored customer with room on the account), the same cart goes through.
    Customer mona = customerWith(500, 0);
    // The sale will name this customer, so the customer gets an id of its own and a stored row
    // before being attached.
    mona.id = newId();
    pos().customer = test::await(CustomerRepository().create(mona));
    // The credit part uses up the whole limit of 500, which is still allowed, and 500 + 3750 meets
    // the 4250 due exactly.
    const std::optional<Sale> sale = test::await(pos().checkout({credit(500), cash(3750)}));
    ASSERT_TRUE(sale) << errorMessages().join(u'\n').toStdString();
    EXPECT_EQ(sale->customerId, mona.id);
    EXPECT_FALSE(pos().checkoutBusy.value());
}

TEST_F(CheckoutTest, DirectModeTakesOneCashPaymentOfTheAmountDueEvenWhenThatIsZero)
{
    const Product bag = addProduct(u"Bag"_s, 300);
    // The shift is open before the till is, so nothing has to be assigned to pos().shift here.
    openOwnerShift();
    openPos();
    ASSERT_EQ(pos().checkoutMode.value(), CheckoutMode::direct);
    pos().addProductQty1(bag);
    // The discount equals the price of the bag, 300 - 300, which leaves an amount due of zero
    // while the cart is not empty.
    pos().saleDiscount = 300;

    test::await(pos().pay());
    const QList<Sale> sales = storedSales();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales[0].total, 0);
    const QList<SalePayment> payments = storedPayments(sales[0].id);
    // A sale of zero still gets its payment row, so a stored sale is not left without one.
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0].method, u"cash"_s);
    EXPECT_EQ(payments[0].amount, 0);
    // Cart and discount are both reset by the sale; a discount left behind would reach the next
    // customer.
    EXPECT_TRUE(pos().cart.value().isEmpty());
    EXPECT_EQ(pos().saleDiscount.value(), 0);
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    // Paid equals due, so the message ends without a part about change.
    EXPECT_EQ(lastNotification().message, u"Invoice %1 completed"_s.arg(sales[0].invoiceNo));

    // With the cart empty there is nothing to pay.
    EXPECT_EQ(test::await(pos().payAllCash()), std::nullopt);
    // The refused call added no second sale.
    EXPECT_EQ(storedSales().size(), 1);
}

TEST_F(CheckoutTest, PaymentsSetPaidAndChangeAndOnlyACashPartOpensTheDrawer)
{
    test::LoopbackPrinter printer;
    // With these flags no receipt is sent, so the drawer pulses are the only bytes that reach the
    // printer.
    usePrinter(printer.port(), false, true);
    const Product lamp = addProduct(u"Lamp"_s, 4250, std::nullopt, std::nullopt, 100);
    openOwnerShift();
    openPos();
    // pulsesSoFar counts from the start of the test, not per case, because the printer keeps
    // counting through the loop.
    struct Case {
        QList<PaymentDraft> payments;
        qint64 paid;
        qint64 change;
        int pulsesSoFar;
    };
    // The lamp costs 4250. Card 3000 with cash 2000 makes 5000 paid and 750 change. The "other"
    // payment of 4300 gives 50 change, yet it has no cash part, so its count stays at 2: change
    // alone does not open the drawer.
    const QList<Case> cases{
        {{card(4250)}, 4250, 0, 0},
        {{cash(5000)}, 5000, 750, 1},
        {{card(4000), cash(250)}, 4250, 0, 2},
        {{PaymentDraft{u"other"_s, 4300, u"T-9"_s}}, 4300, 50, 2},
        {{card(3000), cash(2000)}, 5000, 750, 3},
    };
    for (const Case& c : cases) {
        pos().addProductQty1(lamp);
        const std::optional<Sale> sale = test::await(pos().checkout(c.payments));
        ASSERT_TRUE(sale);
        EXPECT_EQ(sale->total, 4250);
        EXPECT_EQ(sale->paidAmount, c.paid);
        EXPECT_EQ(sale->changeAmount, c.change);
        // The rows are turned back into drafts, so one comparison covers method, amount, reference
        // and the order of the parts. The amounts are stored as handed over, before change is
        // taken off.
        QList<PaymentDraft> stored;
        for (const SalePayment& p : storedPayments(sale->id)) {
            stored.append(PaymentDraft{p.method, p.amount, p.reference});
        }
        EXPECT_EQ(stored, c.payments);
        // A sale without cash sends nothing, which the next pulse's count shows.
        ASSERT_TRUE(printer.waitForJobs(c.pulsesSoFar));
    }
    // Three of the five cases have a cash part.
    EXPECT_EQ(printer.finishedJobs(), 3);
    // Comparing all the bytes also shows that nothing was sent between the pulses or after them.
    EXPECT_EQ(printer.received(), kDrawerPulse + kDrawerPulse + kDrawerPulse);
}

TEST_F(CheckoutTest, TheSaleDiscountIsSharedOverTheLines)
{
    const Product tea = addProduct(u"Tea"_s, 300);
    const Product cup = addProduct(u"Cup"_s, 100);
    openOwnerShift();
    openPos();
    pos().addProductQty1(tea);
    pos().addProductQty1(cup);
    // By value the shares would be 3 * 300 / 400 = 2.25 and 3 * 100 / 400 = 0.75. Cents cannot be
    // split, so the lines get 2 and 1, which still add up to 3.
    pos().saleDiscount = 3;

    const std::optional<Sale> sale = test::await(pos().payAllCash());
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->subtotal, 400);
    EXPECT_EQ(sale->discountAmount, 3);
    EXPECT_EQ(sale->total, 397);
    const QList<SaleItem> items = storedItems(sale->id);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ((QList<qint64>{items[0].discountAmount, items[1].discountAmount}), (QList<qint64>{2, 1}));
    // 300 - 2 and 100 - 1; together they make the sale's total of 397, so rounding loses no cent
    // between the lines and the sale.
    EXPECT_EQ((QList<qint64>{items[0].lineTotal, items[1].lineTotal}), (QList<qint64>{298, 99}));
}

TEST_F(CheckoutTest, AFailingPrinterLeavesTheSaleSavedAndShowsBothTheInvoiceAndTheError)
{
    // Both the receipt and the drawer are switched on, so there are two separate things to fail.
    usePrinter(test::closedPort(), true, true);
    const Product tea = addProduct(u"Tea"_s, 500);
    openOwnerShift();
    openPos();
    pos().addProductQty1(tea);
    clearNotifications();

    const std::optional<Sale> sale = test::await(pos().checkout({cash(500)}));
    // A printing failure is no checkout failure: the caller still gets the sale, and the cart is
    // emptied as usual.
    ASSERT_TRUE(sale);
    EXPECT_EQ(storedSales().size(), 1);
    EXPECT_TRUE(pos().cart.value().isEmpty());
    // The sale is announced as soon as it is stored; the printing comes after it.
    const QList<Notification> shown = notifications();
    // The failed receipt does not stop the drawer from being tried, hence a warning for each after
    // the success.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, NotificationKind::success);
    EXPECT_EQ(shown[0].message, u"Invoice %1 completed"_s.arg(sale->invoiceNo));
    EXPECT_EQ(shown[1].kind, NotificationKind::warning);
    EXPECT_EQ(shown[1].title, u"Print"_s);
    // Only the presence of a text is checked here, not its wording.
    EXPECT_FALSE(shown[1].message.isEmpty());
    EXPECT_EQ(shown[2].kind, NotificationKind::warning);
    EXPECT_EQ(shown[2].title, trKey(u"pos.notify.cashDrawerTitle"_s));
}

// Without a printer chosen, the sale still says that it is done, with the change, and the
// printing problem comes after it as a warning.
TEST_F(CheckoutTest, ASaleWithoutAPrinterIsAnnouncedWithItsChangeAndAPrintingWarningInBothLanguages)
{
    // The drawer is switched off, so the receipt is the only source of a warning and each sale
    // shows two notifications.
    useUsbPrinter(QString(), true, false);
    const Product tea = addProduct(u"Tea"_s, 450);
    openOwnerShift();
    openPos();
    struct Case {
        const char* language;
        QString completed; // with %1 for the invoice
        qint64 paid;
    };
    // The tea costs 450: paying 500 leaves 50, shown as $0.50, and paying exactly 450 drops the
    // change part from the message.
    const Case cases[] = {
        {"en", u"Invoice %1 completed \u00b7 change $0.50"_s, 500},
        {"ar", u"اكتملت الفاتورة %1 \u00b7 الباقي $0.50"_s, 500},
        {"en", u"Invoice %1 completed"_s, 450},
    };
    for (const Case& c : cases) {
        // Set before the checkout, since the messages are put together in the language current at
        // that time.
        AppTranslations::instance().setCurrentLanguage(QString::fromLatin1(c.language));
        pos().addProductQty1(tea);
        clearNotifications();
        const std::optional<Sale> sale = test::await(pos().checkout({cash(c.paid)}));
        ASSERT_TRUE(sale) << c.language;
        const QList<Notification> shown = notifications();
        ASSERT_EQ(shown.size(), 2) << c.language;
        EXPECT_EQ(shown[0].kind, NotificationKind::success);
        EXPECT_EQ(shown[0].message, c.completed.arg(sale->invoiceNo)) << c.language;
        EXPECT_EQ(shown[1].kind, NotificationKind::warning);
        EXPECT_EQ(shown[1].title, trKey(u"pos.notify.printTitle"_s));
        EXPECT_FALSE(shown[1].message.isEmpty());
    }
    // The translations are one shared instance, so the language is put back for the tests that run
    // after this one.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
}

TEST_F(CheckoutTest, LinesAddedWhileTheReceiptPrintsStayForTheNextSaleAndAnOverlappingCheckoutWritesNothing)
{
    // A network printer that never answers the connect: the print waits out its limit.
    test::StalledPrinter printer(0);
    // Has to happen before the checkout, whose attempt to connect must find the backlog already
    // full.
    printer.fillBacklog();
    usePrinter(printer.port(), true, false);
    const Product tea = addProduct(u"Tea"_s, 500);
    const Product cup = addProduct(u"Cup"_s, 200);
    openOwnerShift();
    openPos();
    pos().addProductQty1(tea);
    clearNotifications();

    // A QCoro task starts running when it is called, up to its first suspension. It is not awaited
    // yet, so it stays under way while the test goes on.
    QCoro::Task<std::optional<Sale>> first = pos().checkout({cash(500)});
    // A second press before the first has stored anything.
    EXPECT_EQ(test::await(pos().checkout({cash(500)})), std::nullopt);
    // The cart empties once the sale is stored, so this wait ends between the storing and the end
    // of the print.
    ASSERT_TRUE(test::waitFor([this] { return pos().cart.value().isEmpty(); }));
    ASSERT_EQ(storedSales().size(), 1);
    // Checks the premise of the test: had the print ended by now, the cup below would not be added
    // during it.
    ASSERT_FALSE(first.isReady()) << "the receipt is still being printed";
    // If checkout cleared the cart at its very end instead of right after storing, this line would
    // be lost.
    pos().addProductQty1(cup);

    // The task can only be moved, not copied. Awaiting it lets the print run into its limit and
    // the checkout finish.
    const std::optional<Sale> sale = test::await(std::move(first));
    ASSERT_TRUE(sale);
    // The tea alone; with the cup the total would be 700.
    EXPECT_EQ(sale->total, 500);
    EXPECT_EQ(storedSales().size(), 1);
    ASSERT_EQ(pos().cart.value().size(), 1);
    EXPECT_EQ(pos().cart.value().front().productId, cup.id);
    const QList<Notification> shown = notifications();
    // One success and one print warning: the overlapping press was turned away without a
    // notification of its own.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].message, u"Invoice %1 completed"_s.arg(sale->invoiceNo));
    EXPECT_EQ(shown[1].title, u"Print"_s);
}

TEST_F(CheckoutTest, TheTillIsFreeForTheNextCustomerBeforeTheSalesAuditEntryIsWritten)
{
    // The entry is a write of its own, after the sale's: the cashier does not wait for it.
    const Product tea = addProduct(u"Tea"_s, 500);
    openOwnerShift();
    openPos();
    pos().addProductQty1(tea);
    // The trail announces its entry the moment it is written.
    QStringList entries;
    // Stays empty until the entry is seen, which keeps "no entry came" apart from "the cart was
    // still full".
    std::optional<bool> cartEmptyAtEntry;
    // The connection lives as long as this object. It is declared after the variables the handler
    // refers to, so it is destroyed before them.
    QObject watch;
    QObject::connect(&services().get<ChangeEventBus>(), &ChangeEventBus::changed, &watch,
        [&](const DataChangeEvent& event) {
            if (event.domain == DataDomain::audit) {
                entries << event.action;
                if (event.action == u"sale.create"_s) {
                    cartEmptyAtEntry = pos().cart.value().isEmpty();
                }
            }
        });
    const std::optional<Sale> sale = test::await(pos().checkout({cash(500)}));

    ASSERT_TRUE(sale);
    EXPECT_EQ(entries.count(u"sale.create"_s), 1);
    // Fails both when the cart was still full and when no entry was seen.
    EXPECT_EQ(cartEmptyAtEntry, true);
    EXPECT_EQ(storedSales().size(), 1);
}

TEST_F(CheckoutTest, TheReceiptNamesTheStoreAndSumsThePaymentsPerMethod)
{
    const Product tea = addProduct(u"Tea"_s, 250);
    openOwnerShift();
    openPos();
    pos().addProductQty1(tea);
    pos().addProductQty1(tea);
    pos().saleDiscount = 20;
    pos().customer = customerWith(10000, 0);
    // Built directly and never stored, so the receipt can be checked without a checkout. Two teas
    // less the discount make 500 - 20 = 480; the payments add up to 200 + 100 + 300 + 10 = 610,
    // and the difference is the 130 handed to buildReceipt as change.
    const CheckoutSale built = buildCheckoutSale(pos().cart.value(), pos().saleDiscount.value(),
        {cash(200), card(100), cash(300), PaymentDraft{u"voucher"_s, 10, std::nullopt}},
        {std::nullopt, owner().id, u"shift"_s}, QDateTime::currentDateTimeUtc(), [] { return newId(); });
    Sale sale = built.sale;
    // Filled in by hand, because this sale never goes through the storing step.
    sale.invoiceNo = u"INV-1"_s;

    // With no settings at all the store name falls back to a default, while the address stays
    // empty.
    const Receipt unnamed
        = pos().buildReceipt(sale, built.items, built.payments, 130, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(unnamed.storeName, u"My Café"_s);
    EXPECT_EQ(unnamed.storeAddress, std::nullopt);
    const Receipt receipt = pos().buildReceipt(sale, built.items, built.payments, 130,
        {{u"store_name"_s, u"  Corner Shop "_s}, {u"store_phone"_s, u"555"_s}}, std::nullopt,
        pos().customer.value()->name);
    // The spaces around the stored setting are trimmed off.
    EXPECT_EQ(receipt.storeName, u"Corner Shop"_s);
    EXPECT_EQ(receipt.storePhone, u"555"_s);
    EXPECT_EQ(receipt.number, u"INV-1"_s);
    EXPECT_EQ(receipt.barcodeText, u"INV-1"_s);
    EXPECT_EQ(receipt.customerName, u"Mona"_s);
    EXPECT_EQ(receipt.cashierName, owner().fullName);
    // Adding the same tea twice raised the quantity of one line to 2, so there is one receipt line
    // of 2 * 250.
    ASSERT_EQ(receipt.lines.size(), 1);
    EXPECT_EQ(receipt.lines[0].total, 500) << "before discounts";
    EXPECT_EQ(receipt.subtotal, 500);
    EXPECT_EQ(receipt.discount, 20);
    EXPECT_EQ(receipt.total, 480);
    // The two cash parts become one entry at the place of the first, 200 + 300. A method without a
    // label of its own, such as the voucher, appears under its id.
    EXPECT_EQ(receipt.payments, (ReceiptPayments{{u"Cash"_s, 500}, {u"Card"_s, 100}, {u"voucher"_s, 10}}));
    EXPECT_EQ(receipt.change, 130);
}

// Random carts, discounts and splits: what is stored always adds up, and stock follows.
TEST_F(CheckoutTest, RandomCheckoutsAlwaysAddUp)
{
    QList<Product> products;
    for (int i = 0; i < 5; ++i) {
        // Prices run from 37 to 489. At most 25 rounds of 4 additions of 3 units are sold, 300 in
        // all, so a stock of 1000 cannot run out.
        products.append(addProduct(u"P%1"_s.arg(i), 37 + 113 * i, std::nullopt, std::nullopt, 1000));
    }
    openOwnerShift();
    openPos();
    // The fixed seed repeats the same sequence on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(27);
    auto pick
        = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    QHash<QString, double> sold;
    for (int round = 0; round < 25; ++round) {
        for (int n = pick(1, 4); n > 0; --n) {
            const Product& product = products[pick(0, 4)];
            // Quantities from 0.5 to 3.0 in halves, which a double holds exactly, so the sums of
            // stock pick up no rounding error. Picking a product twice may leave fewer lines than
            // additions.
            pos().addProduct(product, pick(1, 6) * 0.5);
        }
        // A copy that is edited and then set back whole. It also keeps the record of what was
        // sold, since checkout empties the cart itself.
        QList<CartLine> lines = pos().cart.value();
        for (CartLine& line : lines) {
            if (pick(0, 2) == 0) {
                // Never more than the line's gross amount, so no line falls below zero.
                line.discountAmount = pick(0, int(line.grossAmount()));
            }
        }
        pos().cart = lines;
        // Up to 400 can be more than a small cart is worth. The amount due must not go negative
        // even then, because pick() needs its low bound to be no higher than its high one.
        pos().saleDiscount = pick(0, 3) == 0 ? 0 : pick(1, 400);
        const qint64 due = pos().amountDue();
        const qint64 onCard = pick(0, int(due));
        // The parts always cover the amount due. With 1000 due, 300 on card and 50 extra, the cash
        // part is 750 and the change 50.
        const QList<PaymentDraft> payments{card(onCard), cash(due - onCard + pick(0, 500))};

        const std::optional<Sale> sale = test::await(pos().checkout(payments));
        ASSERT_TRUE(sale) << "round " << round << ": " << errorMessages().join(u'\n').toStdString();
        for (const CartLine& line : lines) {
            sold[line.productId] += line.qty;
        }
        const QList<SaleItem> items = storedItems(sale->id);
        ASSERT_EQ(items.size(), lines.size());
        qint64 lineTotals = 0;
        for (const SaleItem& item : items) {
            lineTotals += item.lineTotal;
        }
        qint64 paid = 0;
        for (const SalePayment& payment : storedPayments(sale->id)) {
            paid += payment.amount;
        }
        EXPECT_EQ(lineTotals, sale->total) << "round " << round;
        EXPECT_EQ(sale->total, sale->subtotal - sale->discountAmount) << "round " << round;
        EXPECT_EQ(sale->total, due) << "round " << round;
        // What the customer handed over less the change is exactly the total, whatever the split.
        EXPECT_EQ(paid - sale->changeAmount, sale->total) << "round " << round;
    }
    for (const Product& product : products) {
        // A product that was never picked has no entry in the hash; value() then gives 0 and its
        // stock must still be 1000.
        EXPECT_DOUBLE_EQ(stockOf(product.id), 1000 - sold.value(product.id)) << product.name.toStdString();
    }
}

TEST_F(CheckoutTest, OpeningAShiftFromTheTillSetsItAndASecondIsRefused)
{
    openPos();
    ASSERT_FALSE(pos().shift.value());
    clearNotifications();
    EXPECT_TRUE(test::await(pos().openShiftWithCash(1250)));
    ASSERT_TRUE(pos().shift.value());
    EXPECT_EQ(pos().shift.value()->openingCash, 1250);
    EXPECT_EQ(lastNotification().message, u"Shift opened"_s);
    const QList<AuditLogEntry> audit = auditRows(u"shift.open"_s);
    ASSERT_EQ(audit.size(), 1);
    // The audit entry names the opening cash in its details.
    EXPECT_TRUE(audit[0].details.value_or(QString()).contains(u"1250"_s));

    // A copy, so that the state after the refused attempt can be compared with the shift as it
    // was.
    const Shift first = *pos().shift.value();
    clearNotifications();
    EXPECT_FALSE(test::await(pos().openShiftWithCash(0)));
    EXPECT_EQ(errorMessages(),
        QStringList{trKey(u"pos.notify.openShiftTitle"_s) + u": User already has an open shift"_s});
    // The refused attempt neither replaces the open shift nor takes over its opening cash of 0.
    EXPECT_EQ(pos().shift.value(), first);
    EXPECT_FALSE(pos().checkoutBusy.value());
}

// A receipt logo setting that names a pipe, a device or a huge file never holds up the sale or
// its receipt: the logo is left out.
TEST_F(CheckoutTest, ALogoThatIsNoPictureFileLeavesTheSaleStoredAndPrintedWithoutIt)
{
    test::LoopbackPrinter printer;
    // The reference is kept because the service has to be told about each change of settings
    // below.
    PrinterService& service = usePrinter(printer.port(), true, false);
    const Product tea = addProduct(u"Tea"_s, 500);
    openOwnerShift();
    openPos();
    int jobs = 0;
    for (const test::HostileFile& file : test::makeHostileFiles(homePath())) {
        SCOPED_TRACE(file.what);
        test::await(SettingsRepository().setMany(
            {{u"receipt_logo_path"_s, file.path}, {u"receipt_show_logo"_s, u"1"_s}}));
        // Must follow the stored settings: the service works with the configuration it has loaded
        // and would otherwise print with the previous round's logo path.
        test::await(service.reloadConfig());
        pos().addProductQty1(tea);
        clearNotifications();

        const std::optional<Sale> sale = test::await(pos().checkout({cash(500)}));
        ASSERT_TRUE(sale);
        EXPECT_EQ(storedSales().size(), jobs + 1);
        // Counted up only here, after the line above compared the sales with jobs + 1. Waiting for
        // the job shows that the receipt really reached the printer.
        ASSERT_TRUE(printer.waitForJobs(++jobs));
        EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(u'\n').toStdString();
    }
}

} // namespace
} // namespace zavod
