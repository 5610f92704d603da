/*
 * Opens the supplier dialogs over the test window and checks their validation, saving, failures
 * and closing. An opener returns a task that lasts as long as its dialog, so a test keeps the
 * task, finds the dialog, acts on it, waits until it is gone and then awaits the task. Awaiting it
 * while the dialog is still open would wait for a click that never comes. Deactivation differs: it
 * asks through the dialog service, which is given its answer beforehand.
 */
#include "core/money.h"
#include "core/scanner_input_service.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "purchases/ui/supplier_dialogs.h"
#include "purchases/ui/supplier_form_dialog.h"
#include "purchases/ui/supplier_payment_dialog.h"
#include "purchases/ui/supplier_statement_dialog.h"
#include "suppliers_ui_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SupplierDialogsTest : public test::SuppliersUiTest {
protected:
    void SetUp() override
    {
        test::SuppliersUiTest::SetUp();
        // No suppliers view is shown here; the openers are handed the loaded controller and the
        // window directly.
        openAndLoad();
    }

    // The QPointer turns null when the dialog is deleted, which waitClosed relies on. A failed
    // EXPECT does not stop the test, so callers assert the pointer again before they use it.
    template <typename D> QPointer<D> opened()
    {
        test::drainEvents();
        QPointer<D> dialog = openDialog<D>();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }

    // Waits until the dialog is deleted, not merely hidden. A failed ASSERT leaves this helper but
    // not the test that called it.
    template <typename D> void waitClosed(const QPointer<D>& dialog)
    {
        ASSERT_TRUE(test::waitFor([&] { return !dialog; }));
        test::drainEvents();
    }
};

TEST_F(SupplierDialogsTest, TheFormRefusesUnderEachFieldKeepsTheTextAndThenAdds)
{
    QCoro::Task<> run = openSupplierForm(&controller(), std::nullopt, window());
    QPointer<SupplierFormDialog> dialog = opened<SupplierFormDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), trKey(u"suppliers.formAddTitle"_s));
    EXPECT_EQ(dialog->primaryButton()->text(), trKey(u"suppliers.addSupplier"_s));
    EXPECT_TRUE(scanner().paused());

    // The lengths are one past what the second round gets accepted: 121 against 120 for the name,
    // 241 against 240 for the address and 501 against 500 for the notes.
    dialog->nameField()->setText(u" "_s + QString(121, u'n') + u" "_s);
    dialog->phoneField()->setText(u"12"_s);
    dialog->emailField()->setText(u"a@b"_s);
    dialog->addressField()->setText(QString(241, u'a'));
    dialog->notesEdit()->setPlainText(QString(501, u'x'));
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    for (LabeledField* field : {dialog->nameField(), dialog->phoneField(), dialog->emailField(),
             dialog->addressField(), dialog->notesField()}) {
        EXPECT_TRUE(field->error().has_value());
    }
    // A refused save must not touch what was typed, nor write a row.
    EXPECT_EQ(dialog->phoneField()->text(), u"12"_s);
    EXPECT_EQ(rowCount(u"suppliers"_s), 0);

    // With its four spaces the name is 124 characters long, yet it passes, so the limit applies to
    // the trimmed text. The trimmed name is also what gets stored.
    dialog->nameField()->setText(u"  "_s + QString(120, u'n') + u"  "_s);
    dialog->phoneField()->setText(QString());
    dialog->emailField()->setText(QString());
    dialog->addressField()->setText(QString(240, u'a'));
    dialog->notesEdit()->setPlainText(QString(500, u'x'));
    pressSave(dialog);
    waitClosed(dialog);
    test::await(std::move(run));
    // Checked after the task has ended, by which time the pause must be lifted.
    EXPECT_FALSE(scanner().paused());
    settle();
    ASSERT_EQ(controller().suppliers.value().size(), 1);
    const Supplier added = controller().suppliers.value().value(0);
    EXPECT_EQ(added.name, QString(120, u'n'));
    // Fields left empty are stored as no value, not as empty text.
    EXPECT_EQ(added.phone, std::nullopt);
    EXPECT_EQ(added.email, std::nullopt);
}

TEST_F(SupplierDialogsTest, EnterInAOneLineFieldMovesOnInsteadOfSaving)
{
    QCoro::Task<> run = openSupplierForm(&controller(), std::nullopt, window());
    QPointer<SupplierFormDialog> dialog = opened<SupplierFormDialog>();
    ASSERT_TRUE(dialog);
    // With a valid name in place, a save set off by Return would go through and leave a row, so
    // the count of 0 at the end means something.
    dialog->nameField()->setText(u"Typed"_s);
    const QList<QWidget*> order{dialog->nameField()->lineEdit(), dialog->phoneField()->lineEdit(),
        dialog->emailField()->lineEdit(), dialog->addressField()->lineEdit(), dialog->notesEdit()};
    order[0]->setFocus();
    // Stops before the notes, which take more than one line. Five fields give four presses, each
    // of which has to move the focus to the next field in the list.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        ASSERT_TRUE(order[i]->hasFocus()) << i;
        QTest::keyClick(order[i], Qt::Key_Return);
        test::drainEvents();
        ASSERT_TRUE(dialog && dialog->isVisible());
    }
    EXPECT_TRUE(order.last()->hasFocus());
    EXPECT_EQ(rowCount(u"suppliers"_s), 0);
    dialog->cancelButton()->click();
    waitClosed(dialog);
    test::await(std::move(run));
}

TEST_F(SupplierDialogsTest, AFailingAddOrEditKeepsTheFormAndWhatWasTyped)
{
    const Supplier supplier = addSupplier(u"Kept Co"_s, u"0100 000 0000"_s);
    // This user lacks manageSuppliers, so the form opens and its fields pass, but the save itself
    // is refused.
    switchTo(u"cathy"_s);
    // The first round has no supplier and adds, the second edits the stored one. Both must fail in
    // the same way.
    for (const std::optional<Supplier>& subject : {std::optional<Supplier>(), std::optional(supplier)}) {
        SCOPED_TRACE(subject ? "edit" : "add");
        QCoro::Task<> run = openSupplierForm(&controller(), subject, window());
        QPointer<SupplierFormDialog> dialog = opened<SupplierFormDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->isNew(), !subject);
        if (subject) {
            EXPECT_EQ(dialog->phoneField()->text(), u"0100 000 0000"_s);
        }
        dialog->nameField()->setText(u"Typed name"_s);
        dialog->notesEdit()->setPlainText(u"typed notes"_s);
        pressSave(dialog);
        ASSERT_TRUE(dialog && dialog->isVisible());
        EXPECT_EQ(dialog->nameField()->text(), u"Typed name"_s);
        EXPECT_EQ(dialog->notesEdit()->toPlainText(), u"typed notes"_s);
        EXPECT_EQ(lastNotification().message,
            u"You do not have permission to perform this action (manageSuppliers)"_s);
        // The button has to be usable again after the failure, so that the user can retry without
        // typing everything anew.
        EXPECT_TRUE(dialog->primaryButton()->isEnabled());
        dialog->cancelButton()->click();
        waitClosed(dialog);
        test::await(std::move(run));
    }
    // Comparing the whole record would also reveal an edit that was written in part.
    EXPECT_EQ(stored(supplier.id), supplier);
    EXPECT_EQ(rowCount(u"suppliers"_s), 1);
}

TEST_F(SupplierDialogsTest, ThePaymentDialogOpensWithTheWholeBalanceAndPaysItAtOnce)
{
    const Supplier supplier = addSupplier(u"Full Pay"_s, std::nullopt, 125000);
    QCoro::Task<> run = openSupplierPayment(&controller(), supplier, window());
    QPointer<SupplierPaymentDialog> dialog = opened<SupplierPaymentDialog>();
    ASSERT_TRUE(dialog);
    // The balance of 125000 minor units is filled in as 1,250.00.
    EXPECT_EQ(dialog->amountField()->text(), u"1,250.00"_s);
    EXPECT_EQ(dialog->title(), trKey(u"suppliers.payTitle"_s, {{u"name"_s, u"Full Pay"_s}}));
    EXPECT_TRUE(dialog->balanceValue()->styleSheet().contains(activeTheme().scheme.error.name()));
    // Nothing is typed, so the amount filled in is what gets paid: 125000 less 125000 leaves 0.
    // The new entry carries the default note.
    pressSave(dialog);
    waitClosed(dialog);
    test::await(std::move(run));
    EXPECT_EQ(stored(supplier.id).balance, 0);
    EXPECT_EQ(entriesOf(supplier.id).last().notes, trKey(u"suppliers.defaultPaymentNote"_s));
}

TEST_F(SupplierDialogsTest, ThePaymentAmountIsCheckedBeforeAnythingIsWritten)
{
    const Supplier supplier = addSupplier(u"Checked"_s, std::nullopt, 50000);
    QCoro::Task<> run = openSupplierPayment(&controller(), supplier, window());
    QPointer<SupplierPaymentDialog> dialog = opened<SupplierPaymentDialog>();
    ASSERT_TRUE(dialog);
    struct Case {
        QString amount;
        QString message;
    };
    // The balance of 50000 is 500.00, so 500.01 is too much by a single minor unit. Zero and
    // negative amounts share one message.
    const QList<Case> cases{
        {u"0"_s, trKey(u"suppliers.amountGreaterThanZero"_s)},
        {u"-5"_s, trKey(u"suppliers.amountGreaterThanZero"_s)},
        {u"500.01"_s, trKey(u"suppliers.validationAmountExceeds"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        dialog->amountField()->setText(c.amount);
        pressSave(dialog);
        ASSERT_TRUE(dialog && dialog->isVisible());
        EXPECT_EQ(dialog->amountField()->error(), c.message);
    }
    // The amount is now valid, so the notes, one character over their limit of 240, are what stops
    // the payment.
    dialog->amountField()->setText(u"100"_s);
    dialog->notesEdit()->setPlainText(QString(241, u'n'));
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->notesField()->error().has_value());

    // Passes the field checks but reads as no amount: told for four seconds, nothing paid.
    dialog->notesEdit()->setPlainText(QString(240, u'n'));
    dialog->amountField()->setText(u"12a5"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_FALSE(dialog->amountField()->error().has_value());
    EXPECT_TRUE(dialog->snackBar()->isVisible());
    EXPECT_EQ(dialog->snackBar()->text(), u"Invalid amount: 12a5"_s);
    EXPECT_TRUE(dialog->snackBarTimer().isActive());
    EXPECT_EQ(dialog->snackBarTimer().interval(), 4000);
    // The one entry comes from the opening balance that addSupplier was given. A payment would
    // have added a second.
    EXPECT_EQ(entriesOf(supplier.id).size(), 1);
    EXPECT_EQ(stored(supplier.id).balance, 50000);
    dialog->cancelButton()->click();
    waitClosed(dialog);
    test::await(std::move(run));
}

TEST_F(SupplierDialogsTest, TheDeactivationWritesNothingUnlessConfirmed)
{
    const Supplier supplier = addSupplier(u"Maybe"_s);
    // The answer is queued before the call, which can then be awaited at once because there is no
    // dialog to click.
    dialogs().confirmAnswers.enqueue(false);
    test::await(confirmDeactivateSupplier(&controller(), supplier));
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    EXPECT_EQ(dialogs().confirmRequests[0].title, trKey(u"suppliers.deactivateTitle"_s));
    EXPECT_EQ(dialogs().confirmRequests[0].message,
        trKey(u"suppliers.deactivateMessage"_s, {{u"name"_s, u"Maybe"_s}}));
    EXPECT_TRUE(dialogs().confirmRequests[0].danger);
    EXPECT_TRUE(stored(supplier.id).isActive);
    // A refusal must leave no trace in the audit log either.
    EXPECT_EQ(auditRows(u"supplier.deactivate"_s).size(), 0);

    dialogs().confirmAnswers.enqueue(true);
    test::await(confirmDeactivateSupplier(&controller(), supplier));
    EXPECT_FALSE(stored(supplier.id).isActive);
}

TEST_F(SupplierDialogsTest, EveryWayADialogClosesResumesTheScanner)
{
    const Supplier supplier = addSupplier(u"Scan Co"_s, std::nullopt, 1000);
    using Close = std::function<void(QDialog&)>;
    struct Case {
        const char* how;
        Close close;
    };
    // The casts to FormDialog hold because the loop below passes these functions nothing else.
    const QList<Case> cases{
        {"cancel", [](QDialog& d) { static_cast<FormDialog&>(d).cancelButton()->click(); }},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"window closed", [](QDialog& d) { d.close(); }},
        {"success", [](QDialog& d) { static_cast<FormDialog&>(d).primaryButton()->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Round 0 opens the form and round 1 the payment. The supplier is read again each time, so
        // the dialog starts from the current balance.
        for (int which = 0; which < 2; ++which) {
            QCoro::Task<> run = which == 0
                ? openSupplierForm(&controller(), stored(supplier.id), window())
                : openSupplierPayment(&controller(), stored(supplier.id), window());
            test::drainEvents();
            // Both dialogs are found through their common base, which lets one body serve the two
            // kinds.
            QPointer<FormDialog> dialog = openDialog<FormDialog>();
            ASSERT_TRUE(dialog);
            if (which == 1) {
                // A payment of one minor unit, so that each round has something left to pay.
                static_cast<SupplierPaymentDialog*>(dialog.data())->amountField()->setText(u"0.01"_s);
            }
            EXPECT_TRUE(scanner().paused());
            c.close(*dialog);
            waitClosed(dialog);
            test::await(std::move(run));
            EXPECT_FALSE(scanner().paused());
        }
    }
    // Cancel, Escape and closing the window pay nothing. The success round alone pays 0.01, so
    // 1000 becomes 999.
    EXPECT_EQ(stored(supplier.id).balance, 999);
}

TEST_F(SupplierDialogsTest, TheStatementDialogOpensForTheSupplierWithTheScannerPaused)
{
    const Supplier supplier = addSupplier(u"Statement Co"_s, std::nullopt, 1500);
    // The second round also shows that the dialog can be opened again after it was cancelled.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "cancel");
        QCoro::Task<> run = openSupplierStatement(&controller(), supplier, window());
        QPointer<SupplierStatementDialog> dialog = opened<SupplierStatementDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(scanner().paused());
        if (escape) {
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        } else {
            dialog->cancelButton()->click();
        }
        waitClosed(dialog);
        test::await(std::move(run));
        EXPECT_FALSE(scanner().paused());
    }
}

} // namespace
} // namespace zavod
