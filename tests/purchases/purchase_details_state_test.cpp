/*
 * Tests the state behind the purchase details dialog: line labels, payments, cancelling and
 * printing. The fixture builds the state with two callbacks in place of the real prompts, one
 * answering the payment question and one storing what would be printed. Tests record a purchase,
 * open the state, wait for loading to end, run an action and then check the state, the stored data
 * or the notifications. Confirmations and the real print dialog are answered from queues that must
 * be filled before the action starts.
 */
#include "data/settings_repository.h"
#include "purchases/purchase_details_state.h"
#include "purchases_screen_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// What the print step was handed.
struct Printed {
    QList<PurchaseItem> lines;
    QHash<QString, QString> names;
    Purchase purchase;
    PurchasePdfParty store;
    PurchasePdfParty supplier;
};

// Both arguments are taken by value, so the coroutine owns them for as long as it runs.
QCoro::Task<bool> keep(std::shared_ptr<QList<Printed>> into, Printed printed)
{
    into->append(std::move(printed));
    co_return true;
}

// The co_return after the throw is not reached, but it makes this a coroutine. The exception is
// therefore carried by the task to whoever awaits it, instead of escaping from the call itself.
QCoro::Task<bool> failPrinting()
{
    throw ValidationException(u"The printer is out of paper"_s);
    co_return false;
}

// Opens dialog states whose questions and printouts are recorded in asked and printed, which are
// shared by all the states one test opens.
class PurchaseDetailsStateTest : public test::PurchasesScreenTest {
protected:
    // Returns once loading has ended, so callers can read the lines at once. An answer of nullopt
    // stands for a payment question that was dismissed. The callback writes to the fixture's asked
    // list, so the state must not outlive the fixture.
    std::unique_ptr<PurchaseDetailsDialogState> openState(
        const Purchase& purchase, std::optional<qint64> answer = std::nullopt)
    {
        auto state = std::make_unique<PurchaseDetailsDialogState>(
            controller(), purchase,
            [this, answer](qint64 remaining) {
                asked.append(remaining);
                return answerWith(answer);
            },
            [printed = printed](QList<PurchaseItem> lines, QHash<QString, QString> names, Purchase shown,
                PurchasePdfParty store, PurchasePdfParty supplier) {
                return keep(printed, {lines, names, shown, store, supplier});
            });
        state->open();
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns one.
        EXPECT_TRUE(test::waitFor([&state] { return !state->loading.value(); }));
        return state;
    }

    // A separate function with a by-value parameter keeps the answer in the coroutine's own frame;
    // a coroutine lambda would read it from its closure, which may be gone by then.
    static QCoro::Task<std::optional<qint64>> answerWith(std::optional<qint64> answer) { co_return answer; }

    QList<qint64> asked;
    std::shared_ptr<QList<Printed>> printed = std::make_shared<QList<Printed>>();
};

TEST_F(PurchaseDetailsStateTest, LinesAreNamedByProductAndVariantOrTheProductsId)
{
    const Product shirt = addProduct(u"Shirt"_s);
    const QString large = addVariant(shirt.id, u"Large"_s, 450);
    const Product gone = addProduct(u"Old soap"_s);
    PurchaseItem variantLine;
    variantLine.id = newId();
    variantLine.productId = shirt.id;
    variantLine.qty = 2;
    variantLine.unitCost = 450;
    variantLine.lineTotal = 900;
    variantLine.variantId = large;
    variantLine.variantName = u"Large"_s;
    // The copy keeps quantity and cost, so two lines of 2 x 450 = 900 make up the purchase total
    // of 1800.
    PurchaseItem plainLine = variantLine;
    plainLine.id = newId();
    plainLine.productId = gone.id;
    plainLine.variantId.reset();
    plainLine.variantName.reset();
    Purchase purchase;
    purchase.id = newId();
    purchase.userId = admin.id;
    purchase.subtotal = 1800;
    purchase.total = 1800;
    purchase.receivedAt = QDateTime::currentDateTimeUtc();
    const Purchase stored = test::await(purchases.create({variantLine, plainLine}, purchase));
    // The product leaves the table behind the purchase's back.
    test::await(purchases.db().run([id = gone.id](Connection& c) {
        // The purchase line still names the product, so SQLite's foreign key enforcement is off
        // while the product is deleted, and is turned on again for whatever uses the connection
        // next.
        c.execute(u"PRAGMA foreign_keys = OFF"_s);
        c.execute(u"DELETE FROM stock_movements WHERE product_id = ?"_s, {id});
        c.execute(u"DELETE FROM products WHERE id = ?"_s, {id});
        c.execute(u"PRAGMA foreign_keys = ON"_s);
    }));

    const auto state = openState(stored);
    ASSERT_EQ(state->lines.value().size(), 2);
    EXPECT_EQ(state->lineLabel(state->lines.value()[0]), u"Shirt \u2014 Large"_s);
    // With no product name left to show, the label falls back to the id, and this must not raise a
    // notification.
    EXPECT_EQ(state->lineLabel(state->lines.value()[1]), u"Product "_s + gone.id);
    EXPECT_TRUE(notifications().isEmpty());
}

TEST_F(PurchaseDetailsStateTest, APaymentMadeElsewhereWhileOpenIsShown)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    const Product cola = addProduct(u"Cola"_s);
    // The purchase costs 1000 with 200 paid. The later payment of 500 to the supplier brings that
    // to 700, leaving 300 owed, so paying must still be possible.
    const Purchase purchase = recordStored(cola.id, 1, 1000, acme.id, 200);
    const auto state = openState(purchase);
    EXPECT_EQ(state->purchase.value().paidAmount, 200);

    test::await(suppliers.applyPayment(acme.id, 500, QString()));
    settle();
    EXPECT_EQ(state->purchase.value().paidAmount, 700);
    EXPECT_TRUE(state->canPay());

    state->close();
    // This would settle the remaining 300, so a state that still followed changes would show 1000
    // and not 700.
    test::await(suppliers.applyPayment(acme.id, 300, QString()));
    settle();
    EXPECT_EQ(state->purchase.value().paidAmount, 700) << "a closed dialog follows nothing";
}

TEST_F(PurchaseDetailsStateTest, APaymentAsksForWhatIsOwedAndShowsTheStoredPurchase)
{
    const Product cola = addProduct(u"Cola"_s);
    const Purchase purchase = recordStored(cola.id, 1, 1250, std::nullopt, 250);
    {
        const auto dismissed = openState(purchase, std::nullopt);
        test::await(dismissed->recordPayment());
        // The amount offered is what is still owed: 1250 - 250 = 1000.
        EXPECT_EQ(asked, QList<qint64>{1000});
        // The purchase is loaded again through the controller, which shows that a dismissed
        // question left the stored record unchanged as well.
        EXPECT_EQ(test::await(controller().loadPurchase(purchase.id))->paidAmount, 250);
    }
    const auto state = openState(purchase, 1000);
    test::await(state->recordPayment());
    EXPECT_FALSE(state->busy.value());
    EXPECT_EQ(state->purchase.value().paidAmount, 1250);
    EXPECT_FALSE(state->canPay());
    EXPECT_EQ(lastNotification().title, u"Payment recorded"_s);

    // Both earlier calls left an entry in the list, so it is emptied to make any new question
    // visible.
    asked.clear();
    test::await(state->recordPayment());
    EXPECT_TRUE(asked.isEmpty()) << "nothing is asked once nothing is owed";
}

TEST_F(PurchaseDetailsStateTest, CancellingAsksFirstAndThenShowsTheCancelledPurchase)
{
    const Product cola = addProduct(u"Cola"_s);
    const Purchase purchase = recordStored(cola.id, 1, 1000, std::nullopt);
    const auto state = openState(purchase);
    EXPECT_TRUE(state->offersWriteActions());

    // The first answer refuses, so the purchase must stay received; the second, queued further
    // down, lets the cancellation go through.
    dialogs().confirmAnswers.enqueue(false);
    test::await(state->confirmCancel());
    EXPECT_EQ(state->purchase.value().status, u"received"_s);
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    // This local hides the fixture's asked list of payment amounts for the rest of the test.
    const ConfirmRequest& asked = dialogs().confirmRequests.first();
    EXPECT_TRUE(asked.danger);
    EXPECT_EQ(asked.title, u"Cancel purchase?"_s);
    EXPECT_TRUE(asked.message.contains(purchase.purchaseNo));
    EXPECT_EQ(asked.cancelLabel, u"Keep"_s);

    dialogs().confirmAnswers.enqueue(true);
    test::await(state->confirmCancel());
    EXPECT_EQ(state->purchase.value().status, u"cancelled"_s);
    EXPECT_FALSE(state->offersWriteActions());
    EXPECT_FALSE(state->busy.value());
}

TEST_F(PurchaseDetailsStateTest, PrintingHandsTheLinesAndTheStoreAndSupplierTexts)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    // The lambda is called on the spot to edit a copy, since acme is const.
    test::await(suppliers.updateSupplier([&] {
        Supplier edited = acme;
        edited.address = u"12 Dock Road"_s;
        edited.phone = u"0100"_s;
        return edited;
    }()));
    const Product cola = addProduct(u"Cola"_s);
    const Purchase walkIn = recordStored(cola.id, 2, 300, std::nullopt);
    const Purchase credited = recordStored(cola.id, 1, 500, acme.id);
    SettingsRepository settings;
    // A blank store name must print as the default name and a blank phone as no phone at all, as
    // checked on the first printout.
    test::await(settings.set(u"store_name"_s, QString()));
    test::await(settings.set(u"store_address"_s, u"1 Main St"_s));
    test::await(settings.set(u"store_phone"_s, QString()));

    auto state = openState(walkIn);
    test::await(state->printPurchase());
    state = openState(credited);
    // The name changes after the second dialog has opened, so the printout shows whether settings
    // are read when printing or were kept from opening.
    test::await(settings.set(u"store_name"_s, u"Corner Shop"_s));
    test::await(state->printPurchase());

    ASSERT_EQ(printed->size(), 2);
    const Printed& first = printed->at(0);
    EXPECT_EQ(first.purchase.id, walkIn.id);
    ASSERT_EQ(first.lines.size(), 1);
    EXPECT_EQ(first.lines[0].qty, 2);
    EXPECT_EQ(first.names.value(cola.id), u"Cola"_s);
    EXPECT_EQ(first.store.name, u"My Store"_s);
    EXPECT_EQ(first.store.address, u"1 Main St"_s);
    EXPECT_EQ(first.store.phone, std::nullopt);
    // A purchase without a supplier still gets a supplier name on paper, but no address.
    EXPECT_EQ(first.supplier.name, u"Walk-in (cash)"_s);
    EXPECT_EQ(first.supplier.address, std::nullopt);
    const Printed& second = printed->at(1);
    EXPECT_EQ(second.store.name, u"Corner Shop"_s);
    EXPECT_EQ(second.supplier.name, u"Acme"_s);
    EXPECT_EQ(second.supplier.address, u"12 Dock Road"_s);
    EXPECT_EQ(second.supplier.phone, u"0100"_s);
    EXPECT_FALSE(state->busy.value());
}

TEST_F(PurchaseDetailsStateTest, AFailedPrintIsReportedAndLeavesTheDialogFree)
{
    const Product cola = addProduct(u"Cola"_s);
    const Purchase purchase = recordStored(cola.id, 1, 1000, std::nullopt);
    // The payment callback is left empty because nothing here asks for an amount. The print
    // callback accepts any arguments and returns a task that fails.
    PurchaseDetailsDialogState state(controller(), purchase, {}, [](auto&&...) { return failPrinting(); });
    test::await(state.printPurchase());
    // Busy must be cleared on the failure path too, or the dialog would stay blocked after one bad
    // print.
    EXPECT_FALSE(state.busy.value());
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, u"Purchases"_s);
    EXPECT_EQ(lastNotification().message, u"The printer is out of paper"_s);
}

TEST_F(PurchaseDetailsStateTest, TheRealDocumentGoesToThePrintDialogUnderItsNumber)
{
    const Product cola = addProduct(u"Cola"_s);
    const Purchase purchase = recordStored(cola.id, 1, 1000, std::nullopt);
    // No print callback is passed, so the state's own default runs and the document reaches the
    // dialogs() recorder.
    PurchaseDetailsDialogState state(controller(), purchase, {});
    state.open();
    ASSERT_TRUE(test::waitFor([&state] { return !state.loading.value(); }));
    dialogs().printAnswers.enqueue(true);
    test::await(state.printPurchase());
    EXPECT_EQ(dialogs().printJobs, QList<QString>{u"Purchase_"_s + purchase.purchaseNo});
    ASSERT_EQ(dialogs().printedDocuments.size(), 1);
    // A PDF file begins with %PDF, so this shows a real document was rendered without checking its
    // content.
    EXPECT_TRUE(dialogs().printedDocuments.first().startsWith("%PDF"));
    EXPECT_TRUE(notifications().isEmpty());
}

} // namespace
} // namespace zavod
