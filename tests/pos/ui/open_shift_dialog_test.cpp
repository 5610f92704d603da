/*
 * Checks the prompt that asks for the opening cash: what it accepts, what it refuses and what it
 * answers. The prompt is a coroutine, so a test starts it with open, works the dialog while it is
 * suspended, and calls finish before reading the final answer. Results are compared in three
 * places: the dialog, the controller's shift and the stored shift.
 */
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "pos/ui/open_shift_dialog.h"
#include "shifts/shift_repository.h"
#include "till_dialog_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class OpenShiftDialogTest : public test::TillDialogTest {
protected:
    void SetUp() override
    {
        TillDialogTest::SetUp();
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
        openPos();
    }
    void TearDown() override
    {
        // Must come before finish, since awaiting a prompt that is still open would wait for an
        // answer nobody gives.
        if (OpenShiftDialog* dialog = window().openDialog<OpenShiftDialog>()) {
            dialog->reject();
        }
        finish();
        TillDialogTest::TearDown();
    }

    // Clears the previous answer first, so that a value seen later belongs to this run. The task
    // is kept in a member because the prompt outlives this call.
    OpenShiftDialog* open()
    {
        m_answer.reset();
        m_run.emplace(run());
        EXPECT_TRUE(test::waitFor([this] { return window().openDialog<OpenShiftDialog>() != nullptr; }));
        return window().openDialog<OpenShiftDialog>();
    }
    // What the prompt answered; none while it is open.
    std::optional<bool> answer() const { return m_answer; }
    // Waits for the prompt to end, then drops the task. A second call does nothing, so a test may
    // call it and TearDown can call it again.
    void finish()
    {
        if (m_run) {
            test::await(std::move(*m_run));
            m_run.reset();
        }
    }
    void submitAndSettle(OpenShiftDialog* dialog)
    {
        // QPointer turns null when the dialog is destroyed, so the wait below never reads a
        // deleted widget.
        const QPointer<OpenShiftDialog> shown(dialog);
        QTest::mouseClick(dialog->primaryButton(), Qt::LeftButton);
        // A shift that opens closes the dialog, and it may be gone before the wait looks.
        ASSERT_TRUE(test::waitFor([shown] { return !shown || !shown->isSaving(); }));
        test::drainEvents();
    }
    // Reads the database on each call, so it also sees shifts the controller knows nothing about.
    std::optional<Shift> storedShift() { return test::await(ShiftRepository().findOpenShift(owner().id)); }
    ScannerInputService& scanner() { return *m_scanner; }

private:
    // Writes to the fixture when the dialog closes, so the fixture has to stay alive until finish
    // has awaited it.
    QCoro::Task<> run() { m_answer = co_await askOpenShift(pos(), window().widget()); }

    ScannerInputService* m_scanner = nullptr;
    std::optional<QCoro::Task<>> m_run;
    std::optional<bool> m_answer;
};

TEST_F(OpenShiftDialogTest, TheUntouchedZeroOpensAShiftWithNoCash)
{
    OpenShiftDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(scanner().paused());
    EXPECT_EQ(dialog->cashField()->text(), u"0"_s);
    clickOutside(dialog);
    EXPECT_EQ(window().openDialog<OpenShiftDialog>(), dialog) << "a click outside does nothing";

    submitAndSettle(dialog);
    finish();
    EXPECT_EQ(answer(), true);
    EXPECT_FALSE(scanner().paused());
    ASSERT_TRUE(storedShift());
    EXPECT_EQ(storedShift()->openingCash, 0);
    ASSERT_TRUE(pos().shift.value());
    EXPECT_EQ(pos().shift.value()->id, storedShift()->id);
}

TEST_F(OpenShiftDialogTest, EnterSubmitsTheTypedAmountInMinorUnits)
{
    OpenShiftDialog* dialog = open();
    ASSERT_TRUE(dialog);
    QLineEdit* edit = dialog->cashField()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // Dropping the minus and the comma from "-1,2.5" leaves "12.5", which is stored as 1250 minor
    // units.
    QTest::keyClicks(edit, u"-1,2.5"_s);
    EXPECT_EQ(edit->text(), u"12.5"_s) << "a minus sign or a comma cannot be typed";
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([this] { return pos().shift.value().has_value(); }));
    finish();
    EXPECT_EQ(answer(), true);
    EXPECT_EQ(storedShift()->openingCash, 1250);
    const QList<AuditLogEntry> audit = auditRows(u"shift.open"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_TRUE(audit[0].details.value_or(QString()).contains(u"1250"_s));
}

TEST_F(OpenShiftDialogTest, RefusalsKeepThePromptOpen)
{
    OpenShiftDialog* dialog = open();
    ASSERT_TRUE(dialog);
    QLineEdit* edit = dialog->cashField()->lineEdit();
    // The empty field has its own message; a lone point and a second point both count as invalid.
    const QList<std::pair<QString, QString>> cases{
        {QString(), u"Enter the opening cash amount"_s},
        {u"."_s, u"Invalid amount"_s},
        {u"1.2.3"_s, u"Invalid amount"_s},
    };
    for (const auto& [text, message] : cases) {
        edit->setText(text);
        submitAndSettle(dialog);
        EXPECT_EQ(dialog->cashField()->error(), message) << text.toStdString();
        // No answer at all, as opposed to false: the prompt is still waiting.
        EXPECT_FALSE(answer());
    }

    // A shift opened elsewhere meanwhile: the submit is refused with the store's message.
    test::await(ShiftRepository().openShift(700, owner().id));
    edit->setText(u"5"_s);
    clearNotifications();
    submitAndSettle(dialog);
    EXPECT_EQ(window().openDialog<OpenShiftDialog>(), dialog);
    EXPECT_EQ(lastNotification().title, u"Open shift"_s);
    EXPECT_EQ(lastNotification().message, u"User already has an open shift"_s);
    // Still the 700 from the other shift; the typed 5 would have been stored as 500.
    EXPECT_EQ(storedShift()->openingCash, 700);

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    finish();
    // Cancelling ends the prompt with false, which a caller can tell from no answer yet.
    EXPECT_EQ(answer(), false);
}

} // namespace
} // namespace zavod
