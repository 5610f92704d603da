/*
 * Tests the controller behind the customers screen: list and search, the customer form, the
 * selected customer's panel, payments, adjustments, points and permissions. A test prepares rows
 * through the repositories, awaits a controller action, and calls settle where the screen has to
 * catch up with change events. Results are checked in the controller's values, in the
 * notifications and in the stored rows, so a refusal must both tell the user and write nothing.
 * Money is held in hundredths: 10000 is shown as $100.00.
 */
#include "core/clock.h"
#include "core/text_normalize.h"
#include "core/translations.h"
#include "customers/customer_form_rules.h"
#include "customers_screen_fixture.h"
#include "data/database_service.h"
#include "products/product_repository.h"
#include "sales/sale_repository.h"
#include "support/database_gate.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class CustomersControllerTest : public test::CustomersScreenTest {
protected:
    QStringList listedNames()
    {
        QStringList names;
        for (const Customer& customer : controller().customers.value()) {
            names << customer.name;
        }
        return names;
    }

    ValueRow customerRow(const QString& id)
    {
        const ValueRows rows = test::await(DatabaseService::instance().run(
            [id](Connection& c) { return c.rawQuery(u"SELECT * FROM customers WHERE id = ?"_s, {id}); }));
        // An unknown id gives an empty row instead of an error, and null checks on its columns
        // would then pass.
        return rows.value(0);
    }

    // The one customer whose name is `name`.
    Customer storedNamed(const QString& name)
    {
        // The search is by prefix, so the name must not begin another customer's name: "Sara 1"
        // would also match "Sara 10". A page of two is enough, since the total reveals a
        // duplicate.
        const PagedResult<Customer> found = test::await(customers.listCustomers(2, 1, name));
        EXPECT_EQ(found.total, 1) << name.toStdString();
        return found.items.value(0);
    }

    // A credit sale of `total` for `customerId` through the till's own write.
    void sellOnCredit(const QString& customerId, qint64 total)
    {
        // Name and barcode are built from fresh ids, so repeated calls create distinct products. A
        // stock of 10 covers the single unit sold.
        Product product;
        product.name = u"Tea "_s + newId();
        product.salePrice = total;
        product.stockQty = 10;
        product.barcode = u"B-"_s + newId().left(8);
        // The product is created in a transaction of its own and replaced by the returned record,
        // whose id the sale item needs next.
        product = test::await(DatabaseService::instance().transaction(
            [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
        SaleItem item;
        item.id = newId();
        item.productId = product.id;
        item.productName = product.name;
        item.qty = 1;
        item.unitPrice = total;
        item.lineTotal = total;
        // One credit payment covers the whole total, so the full amount goes on the customer's
        // account. Line total, subtotal, total and paid amount are equal, which keeps the figures
        // consistent.
        SalePayment credit;
        credit.id = newId();
        credit.method = u"credit"_s;
        credit.amount = total;
        Sale sale;
        sale.id = newId();
        sale.customerId = customerId;
        sale.userId = admin.id;
        sale.subtotal = total;
        sale.total = total;
        sale.paidAmount = total;
        test::await(SaleRepository().createSale({item}, {credit}, sale));
    }
};

TEST_F(CustomersControllerTest, DeactivatingTheOnlyCustomerOfTheLastPageShowsThePageBefore)
{
    // One customer more than a page holds. Numbers are padded to three digits so that names sort
    // in numeric order, which puts the highest, 050, alone on page 2.
    for (int i = 0; i < CustomersController::kPageSize + 1; ++i) {
        addCustomer(u"Customer %1"_s.arg(i, 3, 10, QChar(u'0')));
    }
    openAndLoad();
    test::await(controller().loadPage(2));
    ASSERT_EQ(controller().page.value(), 2);
    ASSERT_EQ(controller().customers.value().size(), 1);
    const Customer last = controller().customers.value().first();

    ASSERT_TRUE(test::await(controller().deactivateCustomer(last)));
    // Lets the reload caused by the change finish. Page 2 no longer has a row, so the controller
    // has to end on page 1 with a full page.
    settle();
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(controller().total.value(), CustomersController::kPageSize);
    EXPECT_EQ(controller().customers.value().size(), CustomersController::kPageSize);
    EXPECT_EQ(lastNotification().message, u"Customer \"Customer 050\" deactivated"_s);
}

TEST_F(CustomersControllerTest, ASearchIsTrimmedAndASearchOfSpacesListsEveryone)
{
    for (const QString& name : {u"Alice"_s, u"Bali"_s, u"Bob"_s, u"alison"_s}) {
        addCustomer(name);
    }
    openAndLoad();
    struct Case {
        QString typed;
        QString stored;
        QStringList listed;
    };
    // The stored search is the trimmed text, and spaces alone become an empty search that lists
    // the four customers. The expected order ignores case, so alison stands between Alice and
    // Bali.
    const QList<Case> cases{
        {u" ali "_s, u"ali"_s, {u"Alice"_s, u"alison"_s}},
        {u"ali"_s, u"ali"_s, {u"Alice"_s, u"alison"_s}},
        {u"   "_s, QString(), {u"Alice"_s, u"alison"_s, u"Bali"_s, u"Bob"_s}},
        {u"zed"_s, u"zed"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        test::await(controller().setSearch(c.typed));
        EXPECT_EQ(controller().searchText.value(), c.stored);
        EXPECT_EQ(listedNames(), c.listed);
        // Each search starts at the first page again, since a page number from the previous list
        // means nothing in the new one.
        EXPECT_EQ(controller().page.value(), 1);
    }
}

TEST_F(CustomersControllerTest, ANewCustomerIsStoredTrimmedWithEmptiedFieldsAsNullAndTheLimitAsTyped)
{
    struct Case {
        QString limitText;
        qint64 stored;
    };
    // Limits in hundredths. The third text is 150.5 in Arabic digits with the Arabic decimal
    // separator, giving 15050; a comma groups thousands, so 1,250.5 gives 125050. Blank text means
    // 0, and a negative limit is stored as typed.
    const QList<Case> cases{
        {QString(), 0},
        {u"  "_s, 0},
        {u"\u0661\u0665\u0660\u066B\u0665"_s, 15050},
        {u"-100"_s, -10000},
        {u"1,250.5"_s, 125050},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitText.toStdString());
        const QString name = u"Sara %1"_s.arg(++n);
        // The optional fields arrive blank in different ways: spaces, a null string, a space with
        // a tab. Each has to be stored as null, not as empty text. The name is padded to show that
        // both the row and the message use the trimmed form.
        ASSERT_TRUE(test::await(controller().createCustomer(
            u"  "_s + name + u" "_s, u"  "_s, QString(), u" \t"_s, creditLimitOf(c.limitText), u" "_s)));
        EXPECT_EQ(lastNotification().message, u"Customer \""_s + name + u"\" created"_s);
        const ValueRow row = customerRow(storedNamed(name).id);
        EXPECT_EQ(row.value(u"name"_s).toString(), name);
        EXPECT_EQ(row.value(u"credit_limit"_s).toLongLong(), c.stored);
        for (const QString& column : {u"phone"_s, u"phone_key"_s, u"email"_s, u"address"_s, u"notes"_s}) {
            EXPECT_TRUE(row.value(column).isNull()) << column.toStdString();
        }
        EXPECT_EQ(row.value(u"credit_balance"_s).toLongLong(), 0);
        EXPECT_EQ(row.value(u"loyalty_points"_s).toLongLong(), 0);
        EXPECT_EQ(row.value(u"is_active"_s).toLongLong(), 1);
    }
}

TEST_F(CustomersControllerTest, AnEditWritesTheFormAndLeavesABalanceAndPointsChangedMeanwhile)
{
    const Customer opened = addCustomer(u"Omar"_s, u"0790-123 4567"_s, 5000);
    ASSERT_EQ(customerRow(opened.id).value(u"phone_key"_s).toString(), u"901234567"_s);
    // Elsewhere, while the form is open.
    book(opened.id, 2500, u"credit_sale"_s);
    test::await(customers.addLoyaltyPoints(opened.id, 7));

    // The record passed in still has balance 0 and points 0, as when the form was opened. The
    // empty phone clears the stored number and its key, and the later 2500 and 7 points must
    // survive.
    ASSERT_TRUE(test::await(controller().updateCustomer(
        opened, u" Omar K "_s, u""_s, u"omar@example.com"_s, u" Main street "_s, 9000, QString())));
    EXPECT_EQ(lastNotification().message, u"Customer \"Omar K\" updated"_s);
    const ValueRow row = customerRow(opened.id);
    EXPECT_EQ(row.value(u"name"_s).toString(), u"Omar K"_s);
    EXPECT_TRUE(row.value(u"phone"_s).isNull());
    EXPECT_TRUE(row.value(u"phone_key"_s).isNull());
    EXPECT_EQ(row.value(u"email"_s).toString(), u"omar@example.com"_s);
    EXPECT_EQ(row.value(u"address"_s).toString(), u"Main street"_s);
    EXPECT_EQ(row.value(u"credit_limit"_s).toLongLong(), 9000);
    EXPECT_EQ(row.value(u"credit_balance"_s).toLongLong(), 2500);
    EXPECT_EQ(row.value(u"loyalty_points"_s).toLongLong(), 7);
}

TEST_F(CustomersControllerTest, DeactivatingTheSelectedCustomerClosesThePanelAndAnotherLeavesIt)
{
    const Customer shown = addCustomer(u"Huda"_s);
    const Customer other = addCustomer(u"Ziad"_s);
    openAndLoad();
    test::await(controller().selectCustomer(shown));

    // Answers are queued before the call, because the dialog takes one as soon as the controller
    // asks. This first one is a no.
    dialogs().confirmAnswers.enqueue(false);
    EXPECT_FALSE(test::await(controller().confirmDeactivate(other)));
    EXPECT_TRUE(stored(other.id).isActive) << "only a yes deactivates";
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    EXPECT_EQ(dialogs().confirmRequests.last().title, u"Deactivate customer"_s);
    // Only the start of the text is pinned: the question must name the customer, and the rest of
    // the wording may change.
    EXPECT_TRUE(dialogs().confirmRequests.last().message.startsWith(u"Deactivate \"Ziad\"?"_s));
    EXPECT_TRUE(dialogs().confirmRequests.last().danger);

    dialogs().confirmAnswers.enqueue(true);
    ASSERT_TRUE(test::await(controller().confirmDeactivate(other)));
    settle();
    // The reload after another customer's deactivation must keep the selection, so an open panel
    // does not close on a change that does not concern it.
    ASSERT_TRUE(controller().selectedCustomer.value());
    EXPECT_EQ(controller().selectedCustomer.value()->id, shown.id);
    EXPECT_EQ(listedNames(), QStringList{u"Huda"_s});

    ASSERT_TRUE(test::await(controller().deactivateCustomer(shown)));
    // Checked both before and after settle: the panel closes with the action itself, and the
    // reload that follows must not bring the selection back.
    EXPECT_EQ(controller().selectedCustomer.value(), std::nullopt);
    settle();
    EXPECT_EQ(controller().selectedCustomer.value(), std::nullopt);
    EXPECT_TRUE(controller().customers.value().isEmpty());
    EXPECT_TRUE(controller().transactions.value().isEmpty());
    EXPECT_TRUE(controller().sales.value().isEmpty());
}

TEST_F(CustomersControllerTest, ASaleAtTheTillAndAPaymentReachTheSelectedCustomersPanelThroughTheEvents)
{
    // The limit of 100000 leaves ample room for the credit sale of 4200 below.
    const Customer buyer = addCustomer(u"Rana"_s, std::nullopt, 100000);
    openAndLoad();
    test::await(controller().selectCustomer(buyer));
    ASSERT_TRUE(controller().sales.value().isEmpty());

    // Written without the controller, so the panel can learn of it only through the change events
    // that settle lets through.
    sellOnCredit(buyer.id, 4200);
    settle();
    ASSERT_EQ(controller().sales.value().size(), 1);
    EXPECT_EQ(controller().sales.value().first().total, 4200);
    ASSERT_EQ(controller().transactions.value().size(), 1);
    EXPECT_EQ(controller().transactions.value().first().type, u"credit_sale"_s);
    // The balance is held twice, in the selected customer and in the listed row, and the reload
    // has to refresh both.
    EXPECT_EQ(controller().selectedCustomer.value()->creditBalance, 4200);
    EXPECT_EQ(controller().customers.value().first().creditBalance, 4200);

    // Passes the selected copy, which already shows the 4200 owed, so a payment of 1200 is within
    // the balance.
    ASSERT_TRUE(
        test::await(controller().receivePayment(1200, *controller().selectedCustomer.value(), u""_s)));
    settle();
    EXPECT_EQ(controller().selectedCustomer.value()->creditBalance, 3000);
    ASSERT_EQ(controller().transactions.value().size(), 2);
    // Entries are listed newest first, so the payment precedes the sale. It is stored as a
    // negative amount: 4200 - 1200 leaves 3000.
    EXPECT_EQ(controller().transactions.value().first().amount, -1200);
    EXPECT_EQ(controller().transactionsTotal.value(), 2);
}

TEST_F(CustomersControllerTest, SelectingAThenBWhileAsLoadsAreHeldBackShowsOnlyBsDetails)
{
    const Customer a = addCustomer(u"Adel"_s);
    const Customer b = addCustomer(u"Basma"_s);
    book(a.id, 900, u"credit_sale"_s);
    book(a.id, 100, u"adjustment"_s);
    book(b.id, 300, u"credit_sale"_s);
    openAndLoad();

    // Everything the panel showed while B was the selected customer.
    QStringList seenUnderB;
    // Runs at each change of the selection or the entries and records what is visible while B is
    // selected. States that last only a moment are caught this way, which a check at the end would
    // miss.
    const auto note = [&] {
        const std::optional<Customer> selected = controller().selectedCustomer.value();
        if (!selected || selected->id != b.id) {
            return;
        }
        seenUnderB << u"selected:"_s + selected->name;
        for (const CustomerTransaction& entry : controller().transactions.value()) {
            seenUnderB << u"entry:"_s + entry.customerId;
        }
    };
    // Both notifiers must live until the end of the test: destroying a QPropertyNotifier ends its
    // subscription. Two are needed because selection and entries change separately.
    const QPropertyNotifier watchSelected = controller().selectedCustomer.addNotifier(note);
    const QPropertyNotifier watchEntries = controller().transactions.addNotifier(note);

    // Holds the database back until both selections have begun, so A's reads are still unanswered
    // when B is chosen.
    test::DatabaseGate gate;
    // A QCoro task starts running when its function is called, so both selections are under way
    // before either is awaited.
    QCoro::Task<> selectingA = controller().selectCustomer(a);
    QCoro::Task<> selectingB = controller().selectCustomer(b);
    gate.open();
    test::await(std::move(selectingA));
    test::await(std::move(selectingB));

    ASSERT_TRUE(controller().selectedCustomer.value());
    EXPECT_EQ(controller().selectedCustomer.value()->id, b.id);
    ASSERT_EQ(controller().transactions.value().size(), 1);
    EXPECT_EQ(controller().transactions.value().first().customerId, b.id);
    EXPECT_EQ(controller().transactionsTotal.value(), 1);
    // The final state can be right even if A's entries were shown for a moment under B's name. The
    // recorded list rules that out.
    EXPECT_FALSE(seenUnderB.contains(u"entry:"_s + a.id)) << seenUnderB.join(u", "_s).toStdString();
    EXPECT_FALSE(seenUnderB.contains(u"selected:Adel"_s));
    // The busy flag must also fall when the first selection's load is overtaken by the second.
    EXPECT_FALSE(controller().detailBusy.value());
}

TEST_F(CustomersControllerTest, AFailedDetailLoadWithoutAGuardIsLoggedAndKeepsWhatIsShown)
{
    const Customer customer = addCustomer(u"Mazen"_s);
    book(customer.id, 700, u"credit_sale"_s);
    openAndLoad();
    test::await(controller().selectCustomer(customer));
    ASSERT_EQ(controller().transactions.value().size(), 1);
    clearNotifications();
    // The entries can no longer be read.
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"ALTER TABLE customer_transactions RENAME TO moved_entries"_s); }));
    {
        test::ScopedLogCapture log;
        test::await(controller().loadTransactions(1));
        // A refresh reads the entries of the selected customer too, so it meets the same failure
        // and gives the second of the two warnings.
        test::await(controller().refresh());
        const QList<QString> warnings = log.texts(QtWarningMsg);
        ASSERT_EQ(warnings.size(), 2) << warnings.join(u" | "_s).toStdString();
        for (const QString& line : warnings) {
            EXPECT_TRUE(line.startsWith(u"CustomersController.loadTransactions failed: "_s))
                << line.toStdString();
        }
    }
    // A failed background read goes to the log, not to the user. The entry and total read earlier
    // stay on screen instead of being emptied.
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_EQ(controller().transactions.value().size(), 1);
    EXPECT_EQ(controller().transactionsTotal.value(), 1);
    test::await(DatabaseService::instance().run(
        [](Connection& c) { c.execute(u"ALTER TABLE moved_entries RENAME TO customer_transactions"_s); }));
}

// ---- account and loyalty actions ----

struct Refusal {
    QString title;
    QString message;
};

TEST_F(CustomersControllerTest, PaymentsAreRefusedAtZeroAndAboveTheBalanceAndClearItExactly)
{
    const Customer owing = addCustomer(u"Laila"_s);
    book(owing.id, 10000, u"credit_sale"_s);
    // Read after the booking, so this copy carries the balance of 10000 that payments are measured
    // against.
    const Customer opened = stored(owing.id);
    const qsizetype entries = rowCount(u"customer_transactions"_s);

    struct Case {
        qint64 amount;
        Refusal refusal;
    };
    // 10001 is one hundredth above the 10000 owed and is refused, while the exact amount is
    // accepted further down. The expected text wraps each amount in ltrIsolate as the controller
    // does, otherwise the strings would differ by invisible direction marks.
    const QList<Case> refused{
        {0, {u"Payment"_s, u"Enter an amount above 0."_s}},
        {-500, {u"Payment"_s, u"Enter an amount above 0."_s}},
        {10001,
            {u"Payment"_s,
                u"The payment ("_s + ltrIsolate(u"$100.01"_s) + u") is more than the balance owed ("_s
                    + ltrIsolate(u"$100.00"_s) + u")."_s}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.amount);
        clearNotifications();
        EXPECT_FALSE(test::await(controller().receivePayment(c.amount, opened, u"cash"_s)));
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        EXPECT_EQ(lastNotification().title, c.refusal.title);
        EXPECT_EQ(lastNotification().message, c.refusal.message);
    }
    // The three refusals must not have written an entry.
    EXPECT_EQ(rowCount(u"customer_transactions"_s), entries);

    ASSERT_TRUE(test::await(controller().receivePayment(10000, opened, u"  paid in cash  "_s)));
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().message, u"Received "_s + ltrIsolate(u"$100.00"_s));
    const CustomerTransaction entry = entriesInWritingOrder(owing.id).last();
    EXPECT_EQ(entry.type, u"payment"_s);
    // A payment is booked as a negative amount: 10000 - 10000 leaves a balance of exactly 0.
    EXPECT_EQ(entry.amount, -10000);
    EXPECT_EQ(entry.balanceAfter, 0);
    EXPECT_EQ(entry.notes, u"paid in cash"_s);
    EXPECT_EQ(entry.userId, admin.id);
    EXPECT_EQ(stored(owing.id).creditBalance, 0);
    const QList<AuditLogEntry> audit = auditRows(u"customer_transaction.create"_s);
    ASSERT_FALSE(audit.isEmpty());
    // The audit text has the raw number of hundredths, unlike the notification, which shows
    // formatted money.
    EXPECT_EQ(audit.last().details, u"Customer payment of -10000 \u2192 balance 0"_s);
}

TEST_F(CustomersControllerTest, APaymentWithoutNotesStoresTheReceivedTextInTheLanguageOfThatMoment)
{
    const Customer owing = addCustomer(u"Nour"_s);
    book(owing.id, 5000, u"credit_sale"_s);
    struct Case {
        QString language;
        QString notes;
    };
    const QList<Case> cases{
        {u"en"_s, u"Credit payment received"_s},
        {u"ar"_s,
            u"\u062A\u0645 \u0627\u0633\u062A\u0644\u0627\u0645 \u062F\u0641\u0639\u0629 \u0633\u062F\u0627\u062F"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        AppTranslations::instance().setCurrentLanguage(c.language);
        // The customer is read again each time, so the second payment works with a balance of
        // 4000. Notes of spaces count as none, and the standard text is then stored in the
        // language set just above.
        ASSERT_TRUE(test::await(controller().receivePayment(1000, stored(owing.id), u"   "_s)));
        EXPECT_EQ(entriesInWritingOrder(owing.id).last().notes, c.notes);
    }
    // The translations object is shared by the whole process, so English is set again for the
    // tests that run later.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
}

TEST_F(CustomersControllerTest, AdjustmentsFollowTheSignTypedAndRefuseZeroAndABlankReason)
{
    const Customer customer = addCustomer(u"Karim"_s);
    book(customer.id, 2000, u"credit_sale"_s);
    struct Case {
        QString amountText;
        CreditDirection direction;
        QString reason;
        std::optional<Refusal> refusal;
        qint64 balanceAfter; // when booked
        QString success;
    };
    // The cases build on each other from a balance of 2000. Minus 10.00 as an increase gives 1000,
    // a decrease of 50.00 gives -4000, and an increase of 12.5 gives -2750. A balance may go below
    // zero, and refused cases leave it alone.
    const QList<Case> cases{
        {u"0"_s, CreditDirection::increase, u"x"_s,
            Refusal{u"Balance adjustment"_s, u"Enter an amount other than 0."_s}, 0, {}},
        {u"5"_s, CreditDirection::decrease, u"  "_s, Refusal{u"Balance adjustment"_s, u"Enter a reason."_s},
            0, {}},
        // A typed minus turns the direction round.
        {u"-10.00"_s, CreditDirection::increase, u"goodwill"_s, std::nullopt, 1000,
            u"Balance reduced by "_s + ltrIsolate(u"$10.00"_s)},
        {u"50.00"_s, CreditDirection::decrease, u" overcharge "_s, std::nullopt, -4000,
            u"Balance reduced by "_s + ltrIsolate(u"$50.00"_s)},
        {u"12.5"_s, CreditDirection::increase, u"delivery"_s, std::nullopt, -2750,
            u"Balance increased by "_s + ltrIsolate(u"$12.50"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.amountText + u' ' + c.reason).toStdString());
        clearNotifications();
        const qsizetype entries = rowCount(u"customer_transactions"_s);
        const qint64 balance = stored(customer.id).creditBalance;
        // The form's text and direction are first merged into one signed amount, so "-10.00" with
        // increase reaches the controller as -1000.
        const bool booked = test::await(controller().adjustCredit(
            stored(customer.id), c.reason, signedAdjustment(c.amountText, c.direction)));
        // For a refusal, balanceAfter is not looked at; the balance and the number of entries are
        // compared with those taken before the call.
        if (c.refusal) {
            EXPECT_FALSE(booked);
            EXPECT_EQ(lastNotification().title, c.refusal->title);
            EXPECT_EQ(lastNotification().message, c.refusal->message);
            EXPECT_EQ(rowCount(u"customer_transactions"_s), entries);
            EXPECT_EQ(stored(customer.id).creditBalance, balance);
            continue;
        }
        ASSERT_TRUE(booked);
        EXPECT_EQ(stored(customer.id).creditBalance, c.balanceAfter);
        EXPECT_EQ(lastNotification().title, u"Balance adjusted"_s);
        EXPECT_EQ(lastNotification().message, c.success);
        const CustomerTransaction entry = entriesInWritingOrder(customer.id).last();
        EXPECT_EQ(entry.type, u"adjustment"_s);
        EXPECT_EQ(entry.notes, c.reason.trimmed());
        EXPECT_EQ(entry.balanceAfter, c.balanceAfter);
    }
}

TEST_F(CustomersControllerTest, PointsAreWholePositiveNumbersAndARedeemNeverGoesBelowWhatIsHeld)
{
    const Customer customer = addCustomer(u"Salma"_s);
    struct Case {
        QString typed;
        LoyaltyMode mode;
        std::optional<Refusal> refusal;
        qint64 pointsAfter;
    };
    // Points carry over from case to case: 12, then 12 + 28 = 40, then three refusals that keep
    // 40, and a redeem of 40 that ends at 0. The first text is 12 in Arabic digits. A number not
    // above 0 is refused under the general title, a shortage under the redeem title.
    const QList<Case> cases{
        {u"\u0661\u0662"_s, LoyaltyMode::add, std::nullopt, 12},
        {u" 28 "_s, LoyaltyMode::add, std::nullopt, 40},
        {u"-5"_s, LoyaltyMode::add, Refusal{u"Loyalty points"_s, u"Enter a number of points above 0."_s}, 40},
        {u"0"_s, LoyaltyMode::redeem, Refusal{u"Loyalty points"_s, u"Enter a number of points above 0."_s},
            40},
        {u"41"_s, LoyaltyMode::redeem,
            Refusal{u"Redeem points"_s, u"Insufficient loyalty points: has 40, requested 41"_s}, 40},
        {u"40"_s, LoyaltyMode::redeem, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Form validation accepts even "-5" and "0", so the refusals below come from the
        // controller's own calls and not from the form.
        ASSERT_TRUE(validateLoyaltyForm(c.typed).isValid()) << "the form lets every case through";
        clearNotifications();
        const int audits = auditCount();
        const qint64 points = loyaltyPointsOf(c.typed);
        const bool booked = test::await(c.mode == LoyaltyMode::add
                ? controller().addPoints(stored(customer.id), points)
                : controller().redeemPoints(stored(customer.id), points));
        EXPECT_EQ(booked, !c.refusal);
        EXPECT_EQ(stored(customer.id).loyaltyPoints, c.pointsAfter);
        if (c.refusal) {
            EXPECT_EQ(lastNotification().kind, NotificationKind::error);
            EXPECT_EQ(lastNotification().title, c.refusal->title);
            EXPECT_EQ(lastNotification().message, c.refusal->message);
            EXPECT_EQ(auditCount(), audits);
        } else {
            EXPECT_EQ(lastNotification().kind, NotificationKind::success);
            // A booked change adds exactly one audit row; a refused one adds none.
            EXPECT_EQ(auditCount(), audits + 1);
        }
    }
    EXPECT_EQ(lastNotification().message, u"Points redeemed: 40"_s);
}

TEST_F(CustomersControllerTest, WithoutManageCustomersEveryWriteIsRefusedAndNothingIsWritten)
{
    const Customer customer = addCustomer(u"Yara"_s);
    // With a balance and points in place, the payment of 1000 and the redeem of 5 would be
    // acceptable amounts, so their refusal can be put down to the missing permission.
    book(customer.id, 3000, u"credit_sale"_s);
    test::await(customers.addLoyaltyPoints(customer.id, 10));
    const Customer opened = stored(customer.id);
    switchTo(u"cathy"_s);
    openAndLoad();
    EXPECT_FALSE(controller().canManageCustomers.value());
    const ValueRow before = customerRow(customer.id);
    const qsizetype customerCount = rowCount(u"customers"_s);
    const qsizetype entries = rowCount(u"customer_transactions"_s);
    const int audits = auditCount();

    // Functions are stored rather than tasks, because a QCoro task starts as soon as it is
    // created. Each write then runs in its own round, after the notifications have been cleared.
    const QList<std::pair<const char*, std::function<QCoro::Task<bool>()>>> writes{
        {"create", [&] { return controller().createCustomer(u"New"_s, {}, {}, {}, 0, {}); }},
        {"update", [&] { return controller().updateCustomer(opened, u"Renamed"_s, {}, {}, {}, 0, {}); }},
        {"deactivate", [&] { return controller().deactivateCustomer(opened); }},
        {"payment", [&] { return controller().receivePayment(1000, opened, {}); }},
        {"adjustment", [&] { return controller().adjustCredit(opened, u"why"_s, 500); }},
        {"add points", [&] { return controller().addPoints(opened, 5); }},
        {"redeem points", [&] { return controller().redeemPoints(opened, 5); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        clearNotifications();
        EXPECT_FALSE(test::await(write()));
        // Exactly one message per attempt: a refused write must not add a second error of its own.
        ASSERT_EQ(notifications().size(), 1);
        EXPECT_EQ(lastNotification().title, u"Permission"_s);
        EXPECT_EQ(lastNotification().message, u"You do not have permission to manage customers"_s);
    }
    // Compares the whole row, so a change to a field the test does not name, such as the update
    // time, would be noticed too.
    EXPECT_EQ(customerRow(customer.id), before);
    EXPECT_EQ(rowCount(u"customers"_s), customerCount);
    EXPECT_EQ(rowCount(u"customer_transactions"_s), entries);
    EXPECT_EQ(auditCount(), audits);
}

// Reads like the system clock, but the first time the screen reads it on the UI thread while
// armed, the session learns that the signed-in user's role changed: what happens when a role is
// withdrawn in another window between the screen's check and its write.
class RoleChangingClock final : public Clock {
public:
    explicit RoleChangingClock(std::function<void()> change)
        : m_change(std::move(change))
    {
    }
    QDateTime now() const override
    {
        // Reads from other threads pass straight through, since the change has to happen on the
        // thread that runs the screen and its session.
        if (m_armed && QThread::currentThread() == qApp->thread()) {
            // Disarmed before the callback runs: the callback waits for a session sync, and a
            // clock read during that wait would otherwise start the change again.
            m_armed = false;
            m_change();
        }
        return m_system.now();
    }
    qint64 monotonicMs() const override { return m_system.monotonicMs(); }
    void arm() { m_armed = true; }

private:
    SystemClock m_system;
    std::function<void()> m_change;
    // Mutable because now() is const but has to use up the armed state.
    mutable bool m_armed = false;
};

TEST_F(CustomersControllerTest, APermissionWithdrawnAfterTheCheckIsRefusedByTheWrite)
{
    const Customer customer = addCustomer(u"Fadi"_s);
    switchTo(u"mona"_s);
    // Changes the role in the database alone. The session keeps the role it knows until
    // syncCurrentUser reads the user again.
    test::await(DatabaseService::instance().run([id = mona.id](Connection& c) {
        c.update(u"users"_s, {{u"role"_s, u"cashier"_s}}, u"id = ?"_s, {id});
    }));
    RoleChangingClock clock([this] { test::await(session().syncCurrentUser()); });
    // The replacement clock is a local object, so the earlier one is remembered and set again
    // before this test returns; otherwise the global pointer would outlive its target.
    const Clock* previous = &Clock::current();
    Clock::setCurrent(&clock);
    const QList<std::pair<const char*, std::function<QCoro::Task<bool>()>>> writes{
        {"create", [&] { return controller().createCustomer(u"New"_s, {}, {}, {}, 0, {}); }},
        {"update", [&] { return controller().updateCustomer(customer, u"Renamed"_s, {}, {}, {}, 0, {}); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // mona is a manager again for the screen's check; the clock withdraws it once more.
        test::await(DatabaseService::instance().run([id = mona.id](Connection& c) {
            c.update(u"users"_s, {{u"role"_s, u"manager"_s}}, u"id = ?"_s, {id});
        }));
        // The session learns of the manager role here, so the screen's own check will pass when
        // the write starts.
        test::await(session().syncCurrentUser());
        ASSERT_TRUE(session().hasPermission(Permission::manageCustomers));
        // From here the database says cashier while the session still says manager. The gap closes
        // when the armed clock makes the session read the user again.
        test::await(DatabaseService::instance().run([id = mona.id](Connection& c) {
            c.update(u"users"_s, {{u"role"_s, u"cashier"_s}}, u"id = ?"_s, {id});
        }));
        clearNotifications();
        // Armed as the last step before the write, so that clock reads during the preparation
        // cannot use up the single change.
        clock.arm();
        EXPECT_FALSE(test::await(write()));
        // Shows that the clock did fire: the permission was there before the write and is gone
        // after it.
        EXPECT_FALSE(session().hasPermission(Permission::manageCustomers));
        EXPECT_EQ(lastNotification().kind, NotificationKind::error);
        // This wording differs from the screen's own refusal, "to manage customers". It shows that
        // the first check let the call through and a later one stopped it.
        EXPECT_EQ(lastNotification().message,
            u"You do not have permission to perform this action (manageCustomers)"_s);
    }
    Clock::setCurrent(previous);
    // Fadi is still the only customer and keeps the old name, so neither the create nor the update
    // reached the table.
    EXPECT_EQ(rowCount(u"customers"_s), 1);
    EXPECT_EQ(stored(customer.id).name, u"Fadi"_s);
}

} // namespace
} // namespace zavod
