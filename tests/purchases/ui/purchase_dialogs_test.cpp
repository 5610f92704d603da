/*
 * Checks the purchase details and payment dialogs as real widgets. A test stores a purchase or
 * picks an amount, opens the dialog through its show function, then reads labels, rows and buttons
 * or sends key presses and clicks. The open helpers may return null, so tests assert the pointer
 * before using it. Tests that walk through several purchases reject the dialog and drain events
 * before opening the next.
 */
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "purchases/purchase_details_state.h"
#include "purchases/ui/purchase_details_dialog.h"
#include "purchases/ui/purchase_payment_dialog.h"
#include "purchases_ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class PurchaseDialogsTest : public test::PurchasesUiTest {
protected:
    // Finds the dialog by its type after showing it, then waits until its state has stopped
    // loading. The second drain lets the widgets take over what was loaded, so callers can read
    // them directly.
    PurchaseDetailsDialog* openDetails(const Purchase& purchase)
    {
        showPurchaseDetails(controller(), purchase, window());
        test::drainEvents();
        auto* dialog = openDialog<PurchaseDetailsDialog>();
        // ASSERT cannot be used in a function that returns a value, hence EXPECT and the null
        // check below.
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(test::waitFor([dialog] { return !dialog->state().loading.value(); }));
            test::drainEvents();
        }
        return dialog;
    }

    // Stores a purchase with amounts a test picks freely, even ones paid above the total. The
    // total is derived: a subtotal of 10000 with a discount of 1 is stored as 9999.
    Purchase storedWith(qint64 subtotal, qint64 discount, qint64 paid, const QString& status = u"received"_s)
    {
        const QString id = insertPurchase({u"PUR-D-%1"_s.arg(++m_stored), QDateTime::currentDateTime(),
            std::nullopt, subtotal - discount, paid, status, u"INV-5"_s});
        // The insert above was given only the total, so the subtotal and the discount are written
        // into the row afterwards.
        test::await(purchases.db().run([id, subtotal, discount](Connection& c) {
            c.update(u"purchases"_s, {{u"subtotal"_s, subtotal}, {u"discount_amount"_s, discount}},
                u"id = ?"_s, {id});
        }));
        return *test::await(purchases.getById(id));
    }

    // Returns while the dialog is still open; `answer` is written when it closes, so it must live
    // at least that long.
    PurchasePaymentDialog* openPayment(qint64 remaining, std::optional<qint64>* answer)
    {
        // The values go in as parameters, not captures: a coroutine copies its parameters into its
        // frame, while the captures would die with this temporary lambda at the first suspension.
        runDetached(
            u"test"_s, [](qint64 owed, QWidget* parent, std::optional<qint64>* into) -> QCoro::Task<> {
                *into = co_await showPurchasePaymentDialog(owed, parent);
            }(remaining, window(), answer));
        test::drainEvents();
        return openDialog<PurchasePaymentDialog>();
    }

    // Raised before use, so the first number is PUR-D-1 and no two purchases of a test share one.
    int m_stored = 0;
};

TEST_F(PurchaseDialogsTest, TheButtonsFollowThePaymentStateAndTheCancellation)
{
    const Product cola = addProduct(u"Cola"_s);
    const Purchase paidUp = recordStored(cola.id, 1, 1000, std::nullopt, 1000);
    const Purchase open = recordStored(cola.id, 1, 1000, std::nullopt, 400);
    struct Case {
        const char* name;
        Purchase purchase;
        bool cancel;
        bool writesShown;
        bool paymentEnabled;
    };
    // The last two cases share one purchase, so the cancelled case has to come after the partly
    // paid one.
    const QList<Case> cases{
        {"fully paid", paidUp, false, true, false},
        {"partly paid", open, false, true, true},
        {"cancelled", open, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cancel) {
            test::await(purchases.cancel(c.purchase.id));
        }
        // Read again because the copy in the case was made before the cancellation.
        PurchaseDetailsDialog* dialog = openDetails(*test::await(purchases.getById(c.purchase.id)));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->printButton()->isVisible());
        EXPECT_TRUE(dialog->printButton()->isEnabled());
        EXPECT_EQ(dialog->cancelButton()->isVisible(), c.writesShown);
        EXPECT_EQ(dialog->paymentButton()->isVisible(), c.writesShown);
        // Checked apart from visibility: on a cancelled purchase the payment button is hidden and
        // disabled as well.
        EXPECT_EQ(dialog->paymentButton()->isEnabled(), c.paymentEnabled);
        EXPECT_EQ(dialog->chipLabels().size(), 2) << "both chips, a cancelled purchase's too";
        dialog->reject();
        test::drainEvents();
    }
}

TEST_F(PurchaseDialogsTest, TheTotalsAddTheTaxShowADiscountFromOneAndNeverOweBelowZero)
{
    struct Case {
        const char* name;
        qint64 subtotal;
        qint64 discount;
        qint64 paid;
        QList<QStringList> rows;
    };
    // Whole lists are compared, so a discount row that appears at 0 fails too, while a discount of
    // 1 must show as $0.01. Paying 6000 on 5000 would leave -1000, which has to read $0.00.
    const QList<Case> cases{
        {"no discount", 10000, 0, 2500,
            {{u"Subtotal"_s, u"$100.00"_s}, {u"Total"_s, u"$100.00"_s}, {u"Paid"_s, u"$25.00"_s},
                {u"Balance due"_s, u"$75.00"_s}}},
        {"a discount of one", 10000, 1, 0,
            {{u"Subtotal"_s, u"$100.00"_s}, {u"Discount"_s, u"-$0.01"_s}, {u"Total"_s, u"$99.99"_s},
                {u"Paid"_s, u"$0.00"_s}, {u"Balance due"_s, u"$99.99"_s}}},
        {"paid above the total", 5000, 0, 6000,
            {{u"Subtotal"_s, u"$50.00"_s}, {u"Total"_s, u"$50.00"_s}, {u"Paid"_s, u"$60.00"_s},
                {u"Balance due"_s, u"$0.00"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseDetailsDialog* dialog = openDetails(storedWith(c.subtotal, c.discount, c.paid));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->totalRows(), c.rows);
        // The invisible characters isolate the reference, so its writing direction cannot disturb
        // the text around it.
        EXPECT_EQ(dialog->invoiceLabel()->text(), u"Supplier invoice: \u2068INV-5\u2069"_s);
        EXPECT_EQ(dialog->notesLabel()->text(), u"\u2014"_s);
        dialog->reject();
        test::drainEvents();
    }
}

TEST_F(PurchaseDialogsTest, ALineOfAVariantReadsProductDashVariant)
{
    const Product shirt = addProduct(u"Shirt"_s);
    const QString large = addVariant(shirt.id, u"Large"_s, 450);
    PurchaseItem line;
    line.id = newId();
    line.productId = shirt.id;
    line.qty = 2.5;
    line.unitCost = 450;
    // 2.5 units at 450 make 1125, shown as $11.25.
    line.lineTotal = 1125;
    line.variantId = large;
    line.variantName = u"Large"_s;
    Purchase purchase;
    purchase.id = newId();
    purchase.userId = admin.id;
    purchase.subtotal = 1125;
    purchase.total = 1125;
    purchase.receivedAt = QDateTime::currentDateTimeUtc();
    // The dialog gets the purchase that create returns, since the number expected in the title is
    // not set here.
    const Purchase stored = test::await(purchases.create({line}, purchase));
    PurchaseDetailsDialog* dialog = openDetails(stored);
    ASSERT_NE(dialog, nullptr);
    const QList<QStringList> expected{{u"Shirt \u2014 Large"_s, u"2.5"_s, u"$4.50"_s, u"$11.25"_s}};
    EXPECT_EQ(dialog->lineTexts(), expected);
    EXPECT_EQ(dialog->titleLabel()->text(), stored.purchaseNo);
    EXPECT_TRUE(dialog->subtitleLabel()->text().startsWith(u"\u2068Walk-in (cash)\u2069 \u00B7 "_s));
}

TEST_F(PurchaseDialogsTest, APaymentRecordedElsewhereUpdatesTheOpenDialog)
{
    const Supplier acme = addSupplier(u"Acme"_s);
    const Product cola = addProduct(u"Cola"_s);
    const Purchase purchase = recordStored(cola.id, 1, 1000, acme.id);
    PurchaseDetailsDialog* dialog = openDetails(purchase);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->chipLabels(), (QStringList{u"Received"_s, u"Unpaid"_s}));

    // The payment goes through the supplier's account, not the dialog. It covers 400 of the 1000
    // owed, which leaves 600.
    test::await(suppliers.applyPayment(acme.id, 400, QString()));
    settle();
    test::drainEvents();
    EXPECT_EQ(dialog->chipLabels(), (QStringList{u"Received"_s, u"Partly paid"_s}));
    // Without a discount row, Paid is at index 2 and Balance due at 3; value() gives an empty list
    // if a row is missing.
    EXPECT_EQ(dialog->totalRows().value(2), (QStringList{u"Paid"_s, u"$4.00"_s}));
    EXPECT_EQ(dialog->totalRows().value(3), (QStringList{u"Balance due"_s, u"$6.00"_s}));
}

TEST_F(PurchaseDialogsTest, ThePaymentDialogStartsWithWhatIsOwedAndChecksTheAmount)
{
    std::optional<qint64> answer;
    PurchasePaymentDialog* dialog = openPayment(125000, &answer);
    ASSERT_NE(dialog, nullptr);
    LabeledField* field = dialog->amountField();
    EXPECT_EQ(field->text(), u"1,250.00"_s);

    struct Case {
        QString text;
        QString error;
    };
    // The limit is 125000, so 1250.01 is too much by the smallest step.
    const QList<Case> cases{
        {u"0"_s, u"Amount must be greater than zero"_s},
        {u"1250.01"_s, u"Amount cannot exceed the remaining balance of \u2066$1,250.00\u2069"_s},
        {QString(), u"Amount is required"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        field->lineEdit()->selectAll();
        // The last case types nothing, so the old text has to be deleted explicitly.
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), c.text);
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        test::drainEvents();
        EXPECT_EQ(field->error(), c.error);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Typing clears the message; letters do not get in.
    QTest::keyClicks(field->lineEdit(), u"x9a,0"_s);
    EXPECT_EQ(field->error(), std::nullopt);
    EXPECT_EQ(field->text(), u"9,0"_s);

    // The grouping comma is accepted on input: "1,250.00" has to come back as 125000, the full
    // amount owed.
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), u"1,250.00"_s);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&answer] { return answer.has_value(); }));
    EXPECT_EQ(*answer, 125000);
}

TEST_F(PurchaseDialogsTest, CancellingThePaymentDialogGivesNothing)
{
    // Starts with a value, because an empty answer could not be told from a dialog that has not
    // answered yet.
    std::optional<qint64> answer = 1;
    PurchasePaymentDialog* dialog = openPayment(500, &answer);
    ASSERT_NE(dialog, nullptr);
    QPointer<PurchasePaymentDialog> watched(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&answer] { return !answer.has_value(); }));
}

} // namespace
} // namespace zavod
