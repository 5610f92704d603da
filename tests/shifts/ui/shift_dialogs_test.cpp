/*
 * Drives the opening and closing cash dialogs with key presses and clicks and checks what reaches
 * the caller. A test calls `ask`, which returns a pending result, waits for the dialog to show,
 * works its fields and then awaits that result. Both dialogs offer a typed amount and a count of
 * denominations, but in opposite order: the opening one starts on the amount, the closing one on
 * the count. Refused input is read from the recorded notifications. The scanner must be running
 * again once a result is in.
 */
#include "core/notification_sink.h"
#include "core/scanner_input_service.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "core/ui/segmented_choice.h"
#include "shift_dialogs_fixture.h"
#include "shifts/ui/close_shift_dialog.h"
#include "shifts/ui/denomination_counter.h"
#include "shifts/ui/opening_cash_dialog.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ShiftDialogsUiTest : public test::ShiftDialogsTest {
protected:
    static void type(QLineEdit* field, const QString& text)
    {
        // A failed ASSERT returns from this helper only, so the calling test goes on after a null
        // field.
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Selects everything and deletes it, as a user would.
    static void erase(QLineEdit* field)
    {
        ASSERT_TRUE(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    }
};

TEST_F(ShiftDialogsUiTest, TheOpeningDialogTakesATypedOrCountedFloatWithTheScannerPaused)
{
    auto asked = OpeningCashDialog::ask(window());
    OpeningCashDialog* dialog = nullptr;
    // `ask` returns before the dialog is up, so the pointer is picked up by polling.
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<OpeningCashDialog>()) != nullptr; }));
    EXPECT_TRUE(scanner().paused());
    EXPECT_EQ(dialog->modeChoice()->currentIndex(), 0) << "amount first";
    EXPECT_TRUE(dialog->amountField()->isVisible());

    // Only digits, "." and "," reach the amount; a malformed amount is refused with the dialog open.
    type(dialog->amountField()->lineEdit(), u"1a..2"_s);
    EXPECT_EQ(dialog->amountField()->text(), u"1..2"_s);
    dialog->primaryButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !notifications().isEmpty(); }));
    EXPECT_EQ(notifications().last().kind, NotificationKind::error);
    EXPECT_EQ(notifications().last().title, trKey(u"shifts.openingCashTitle"_s));
    EXPECT_EQ(notifications().last().message, u"Invalid amount: 1..2"_s);
    // Lets a queued close run first; otherwise the dialog could still look open just because its
    // events were waiting.
    test::drainEvents();
    EXPECT_TRUE(dialog->isVisible());

    dialog->modeChoice()->segment(1)->click();
    DenominationCounter* counter = dialog->counter();
    ASSERT_TRUE(counter->isVisible());
    // Fields are found by face value in cents: three of 1000 and one of 25 make 3025, shown as
    // $30.25.
    type(counter->countField(1000), u"3"_s);
    type(counter->countField(25), u"x1"_s);
    EXPECT_EQ(counter->countField(25)->text(), u"1"_s) << "letters cannot be typed";
    EXPECT_EQ(counter->totalText(), u"$30.25"_s);
    type(counter->countField(5), u"123456789"_s);
    EXPECT_EQ(counter->countField(5)->text(), u"1234567"_s) << "no eighth digit";
    // Emptied again so that the 5-cent row adds nothing to the 3025 checked next.
    erase(counter->countField(5));
    EXPECT_EQ(dialog->form().cash().countedTotal(), 3025);

    // Each mode keeps its input while the other is shown.
    dialog->modeChoice()->segment(0)->click();
    EXPECT_EQ(dialog->amountField()->text(), u"1..2"_s);
    dialog->modeChoice()->segment(1)->click();
    EXPECT_EQ(counter->countField(1000)->text(), u"3"_s);

    // The count is showing, so it decides the result; the malformed "1..2" still held by the
    // amount mode must not block it.
    dialog->primaryButton()->click();
    const std::optional<qint64> opened = test::await(std::move(asked));
    EXPECT_EQ(opened, 3025);
    EXPECT_FALSE(scanner().paused());
}

TEST_F(ShiftDialogsUiTest, TheCloseDialogComparesTheCountWithTheExpectedCash)
{
    auto asked = CloseShiftDialog::ask(daySummary(), window());
    CloseShiftDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<CloseShiftDialog>()) != nullptr; }));
    EXPECT_TRUE(scanner().paused());
    EXPECT_EQ(dialog->modeChoice()->currentIndex(), 0) << "counting first";
    EXPECT_EQ(dialog->primaryButton()->variant(), AppButtonVariant::danger);
    EXPECT_TRUE(dialog->comparisonBox()->isVisible());
    // With nothing counted the drawer counts as 0, so the whole expected 385.75 is short.
    EXPECT_EQ(dialog->comparisonStatus()->text(), trKey(u"shifts.shortBy"_s, {{u"amount"_s, u"$385.75"_s}}));

    // An empty amount is treated differently from an empty count: it hides the comparison instead
    // of reading as zero.
    dialog->modeChoice()->segment(1)->click();
    EXPECT_FALSE(dialog->comparisonBox()->isVisible()) << "nothing typed yet";
    // 380.75 counted against 385.75 expected leaves 5.00 short.
    type(dialog->amountField()->lineEdit(), u"380.75"_s);
    EXPECT_TRUE(dialog->comparisonBox()->isVisible());
    EXPECT_EQ(dialog->comparisonStatus()->text(), trKey(u"shifts.shortBy"_s, {{u"amount"_s, u"$5.00"_s}}));
    EXPECT_EQ(dialog->comparisonCounts()->text(),
        trKey(u"shifts.countedVsExpected"_s, {{u"counted"_s, u"$380.75"_s}, {u"expected"_s, u"$385.75"_s}}));
    EXPECT_TRUE(dialog->comparisonBox()->styleSheet().contains(u"#FFEBEE"_s));
    erase(dialog->amountField()->lineEdit());
    type(dialog->amountField()->lineEdit(), u"385.75"_s);
    EXPECT_EQ(dialog->comparisonStatus()->text(), trKey(u"shifts.drawerBalanced"_s));
    EXPECT_TRUE(dialog->comparisonBox()->styleSheet().contains(u"#E8F5E9"_s));

    QTest::keyClicks(dialog->notesField(), u"  Counted twice  "_s);
    dialog->modeChoice()->segment(0)->click();
    // A count typed and then reset must leave the other mode's amount and the shared notes as they
    // were, which the checks after the switch back prove.
    type(dialog->counter()->countField(10000), u"2"_s);
    dialog->counter()->resetButton()->click();
    EXPECT_EQ(dialog->counter()->countField(10000)->text(), QString());
    EXPECT_EQ(dialog->counter()->totalText(), u"$0.00"_s);
    dialog->modeChoice()->segment(1)->click();
    EXPECT_EQ(dialog->amountField()->text(), u"385.75"_s);
    EXPECT_EQ(dialog->notesField()->toPlainText(), u"  Counted twice  "_s);

    // An emptied amount is refused; the dialog stays open with the notes.
    erase(dialog->amountField()->lineEdit());
    // Only the amount mode refuses an empty entry here; the notice asks for the counted amount.
    dialog->primaryButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return !notifications().isEmpty(); }));
    EXPECT_EQ(notifications().last().title, trKey(u"shifts.closingCashTitle"_s));
    EXPECT_EQ(notifications().last().message, trKey(u"shifts.enterCountedAmount"_s));
    test::drainEvents();
    EXPECT_TRUE(dialog->isVisible());

    // Whole units are accepted without decimals: "390" becomes 39000. The notes kept their outer
    // spaces while being edited and lose them only in the result.
    type(dialog->amountField()->lineEdit(), u"390"_s);
    dialog->primaryButton()->click();
    const std::optional<CloseShiftResult> closed = test::await(std::move(asked));
    EXPECT_EQ(closed, (CloseShiftResult{39000, u"Counted twice"_s}));
    EXPECT_FALSE(scanner().paused());
}

TEST_F(ShiftDialogsUiTest, CancellingGivesNothingAndResumesTheScanner)
{
    auto asked = CloseShiftDialog::ask(daySummary(), window());
    CloseShiftDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (dialog = openDialog<CloseShiftDialog>()) != nullptr; }));
    dialog->cancelButton()->click();
    // Cancelling still completes the pending result, with no value, so a caller that awaits it is
    // never left hanging.
    EXPECT_EQ(test::await(std::move(asked)), std::nullopt);
    EXPECT_FALSE(scanner().paused());
}

} // namespace
} // namespace zavod
