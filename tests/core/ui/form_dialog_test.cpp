/*
 * Drives a one-field form through checking, saving, refusal and closing, with a save whose end the
 * test decides. Pressing Save runs `validate`; when that passes, `scriptedSave` counts the call
 * and suspends on a gate, which leaves the dialog in its saving state for as long as the test
 * wants. `finishSave` then picks the ending and opens the gate, and the dialog closes or stays
 * open with its message. The form, the save and the test share one `SaveScript`, and a recording
 * sink collects the notifications. The remaining tests cover the Enter key, error clearing, fields
 * with other inputs and the filter chip.
 */
#include "core/errors.h"
#include "core/guard.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "core/ui/filter_chip.h"
#include "core/ui/form_dialog.h"
#include "core/ui/labeled_field.h"
#include "support/recording_notification_sink.h"
#include "support/ui/ui_fixture.h"

#include <QComboBox>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// How the save of the test form ends once the test lets it go on.
enum class SaveEnd { wrote, refused, thrown, thrownAtField, refusedAtField, refusedAtUnknownField };

// `end` is read after the gate opens, so a test may choose it while the save is already waiting.
// `gate` is null until the first save begins.
struct SaveScript {
    SaveEnd end = SaveEnd::wrote;
    int calls = 0;
    QString savedName;
    std::shared_ptr<QPromise<void>> gate;
};

// Both parameters are taken by value because the coroutine still needs them after it suspends,
// when the caller's objects may be gone.
QCoro::Task<bool> scriptedSave(std::shared_ptr<SaveScript> script, QString name)
{
    ++script->calls;
    // A finished promise cannot be waited on again, so each call gets a fresh gate.
    script->gate = std::make_shared<QPromise<void>>();
    script->gate->start();
    co_await script->gate->future();
    switch (script->end) {
    case SaveEnd::thrown:
        throw ConflictException(u"The name is taken"_s);
    case SaveEnd::thrownAtField:
        throw ConflictException(u"The name is taken"_s, u"name"_s);
    case SaveEnd::refused:
        co_return false;
    case SaveEnd::refusedAtField:
    case SaveEnd::refusedAtUnknownField: {
        // As a controller does: its own guard tells the user and the save gives false.
        const QString field = script->end == SaveEnd::refusedAtField ? u"name"_s : u"colour"_s;
        // The exception is thrown inside `guard`, so this path ends in a plain false; the field's
        // name has to reach the dialog by another way than a throw.
        co_await guard(
            u"Controller"_s,
            [field]() -> QCoro::Task<void> {
                throw ConflictException(u"The name is taken"_s, field);
                // Not reached, but it makes the lambda a coroutine. Without it the lambda would
                // throw at the call instead of through its task.
                co_return;
            },
            u"Rename"_s);
        co_return false;
    }
    case SaveEnd::wrote:
        break;
    }
    // Set on the successful path alone, so a filled `savedName` proves that the save ran to its
    // end.
    script->savedName = name;
    co_return true;
}

// A one-field form: the name is required.
class NameDialog : public FormDialog {
public:
    NameDialog(QObject* through, std::shared_ptr<SaveScript> script, QWidget* parent)
        : FormDialog(u"Rename"_s, parent)
    {
        QVBoxLayout* column = addForm(320, 12);
        // The key given here is the one that `validate` and the exceptions use to point at this
        // field.
        m_name = registerField(u"name"_s, new LabeledField(u"Name"_s));
        column->addWidget(m_name);
        addButtonRow(u"Save"_s);
        // The text is read when the save starts and passed on as a copy, so later changes to the
        // field do not alter what is saved.
        setSave(through, [this, script] { return scriptedSave(script, m_name->text()); });
    }

    LabeledField* nameField() const { return m_name; }

protected:
    FieldErrors validate() override
    {
        // The entry is there for a valid name too, with an empty message. Trimming makes a name of
        // three spaces count as missing.
        return {{u"name"_s,
            m_name->text().trimmed().isEmpty() ? std::optional(u"Name is required"_s) : std::nullopt}};
    }

private:
    LabeledField* m_name;
};

class FormDialogTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        // A plain pointer for reading what was shown; the shared sink itself is handed to the
        // registry.
        m_sink = sink.get();
        services().registerPermanent<NotificationSink>(sink);
        m_dialog = new NameDialog(&m_through, m_script, m_window.get());
        FormDialog::present(m_dialog);
        test::spinEventLoop(10);
    }

    // Lets the running save end as scripted, and the dialog settle.
    void finishSave(SaveEnd end)
    {
        // The ending must be set before the gate opens, because the save reads it as soon as it
        // resumes.
        m_script->end = end;
        // Needs a save that has already started. A failure here leaves this helper but not the
        // test that called it.
        ASSERT_TRUE(m_script->gate);
        m_script->gate->finish();
        test::spinEventLoop(20);
    }

    QObject m_through;
    std::shared_ptr<SaveScript> m_script = std::make_shared<SaveScript>();
    // A closed dialog may also be deleted, so tests check this pointer before they look at
    // visibility.
    QPointer<NameDialog> m_dialog;
    test::RecordingNotificationSink* m_sink = nullptr;
};

TEST_F(FormDialogTest, AFailingCheckShowsItsMessageUnderTheFieldAndSavesNothing)
{
    ASSERT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->title(), u"Rename"_s);
    EXPECT_EQ(m_dialog->cancelButton()->text(), u"Cancel"_s);
    m_dialog->primaryButton()->click();
    // Checked right after the click without spinning the event loop: the form is validated within
    // the press itself.
    EXPECT_EQ(m_dialog->nameField()->error(), u"Name is required"_s);
    EXPECT_TRUE(m_dialog->nameField()->lineEdit()->property("error").toBool());
    EXPECT_EQ(m_script->calls, 0);

    // A message routed to the field by name replaces it; a passing check clears it.
    EXPECT_FALSE(m_dialog->showFieldErrors({{u"name"_s, u"Too long"_s}}));
    EXPECT_EQ(m_dialog->field(u"name"_s)->error(), u"Too long"_s);
    // The result tells whether the given errors leave the form valid: false with a message in the
    // map, true when its entry is empty.
    EXPECT_TRUE(m_dialog->showFieldErrors({{u"name"_s, std::nullopt}}));
    EXPECT_EQ(m_dialog->nameField()->error(), std::nullopt);
    EXPECT_FALSE(m_dialog->nameField()->lineEdit()->property("error").toBool());
}

// `notifications` is how many messages the user gets in total, and `atField` whether the message
// also appears under the name field.
struct KeptOpenCase {
    const char* name;
    SaveEnd end;
    int notifications;
    bool atField;
};

void PrintTo(const KeptOpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormDialogKeptOpen : public FormDialogTest, public ::testing::WithParamInterface<KeptOpenCase> { };

TEST_P(FormDialogKeptOpen, WhileSavingNothingElseCanBePressedAndARefusalKeepsWhatWasTyped)
{
    QTest::keyClicks(m_dialog->nameField()->lineEdit(), u"Mint tea"_s);
    m_dialog->primaryButton()->click();
    // No event loop runs in between: the click has already carried the save as far as its gate.
    ASSERT_EQ(m_script->calls, 1);
    EXPECT_TRUE(m_dialog->isSaving());
    EXPECT_TRUE(m_dialog->primaryButton()->isLoading());
    EXPECT_FALSE(m_dialog->primaryButton()->isEnabled());
    EXPECT_FALSE(m_dialog->cancelButton()->isEnabled());
    // Neither a second press nor Escape interrupts the save.
    m_dialog->submit();
    // Escape is sent to the dialog itself, since it would normally reject it; the visibility check
    // below shows that it did not.
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    EXPECT_EQ(m_script->calls, 1);
    ASSERT_TRUE(m_dialog && m_dialog->isVisible());

    finishSave(GetParam().end);
    ASSERT_TRUE(m_dialog && m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->isSaving());
    EXPECT_EQ(m_dialog->nameField()->text(), u"Mint tea"_s);
    EXPECT_TRUE(m_dialog->primaryButton()->isEnabled());
    EXPECT_TRUE(m_dialog->cancelButton()->isEnabled());
    ASSERT_EQ(m_sink->shown.size(), GetParam().notifications);
    if (GetParam().notifications > 0) {
        EXPECT_EQ(m_sink->shown[0].title, u"Rename"_s);
        EXPECT_EQ(m_sink->shown[0].message, u"The name is taken"_s);
    }
    // A refusal that names the field also shows under it, and the field has the focus to correct it.
    if (GetParam().atField) {
        EXPECT_EQ(m_dialog->nameField()->error(), u"The name is taken"_s);
        EXPECT_TRUE(m_dialog->nameField()->lineEdit()->property("error").toBool());
        EXPECT_TRUE(m_dialog->nameField()->lineEdit()->hasFocus());
        // One more typed letter counts as a correction and takes the message away.
        QTest::keyClicks(m_dialog->nameField()->lineEdit(), u"s"_s);
        EXPECT_EQ(m_dialog->nameField()->error(), std::nullopt);
    } else {
        EXPECT_EQ(m_dialog->nameField()->error(), std::nullopt);
    }
}

// The counts show who reports. A bare false adds no message from the dialog, a thrown exception
// gets one from the dialog, and a refusal already told by the save's own guard is not told twice.
// An unknown field such as "colour" leaves the notification as the sole message.
INSTANTIATE_TEST_SUITE_P(Ends, FormDialogKeptOpen,
    ::testing::Values(KeptOpenCase{"refusedAndReportedBySave", SaveEnd::refused, 0, false},
        KeptOpenCase{"appExceptionShownByTheDialog", SaveEnd::thrown, 1, false},
        KeptOpenCase{"appExceptionNamingTheField", SaveEnd::thrownAtField, 1, true},
        KeptOpenCase{"refusalOfTheSavesOwnGuardNamingTheField", SaveEnd::refusedAtField, 1, true},
        KeptOpenCase{"refusalNamingAFieldTheFormLacks", SaveEnd::refusedAtUnknownField, 1, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FormDialogTest, ASuccessfulSaveClosesTheDialog)
{
    m_dialog->nameField()->setText(u"Mint tea"_s);
    m_dialog->primaryButton()->click();
    finishSave(SaveEnd::wrote);
    // Either outcome is a closed dialog: already deleted, or hidden and still waiting for
    // deletion.
    EXPECT_TRUE(!m_dialog || !m_dialog->isVisible());
    EXPECT_EQ(m_script->savedName, u"Mint tea"_s);
    EXPECT_TRUE(m_sink->shown.isEmpty());
}

TEST_F(FormDialogTest, WithoutWhatItSavesThroughTheDialogStaysOpen)
{
    // A separate object, so that it can be destroyed while the dialog that saves through it is
    // still open.
    auto through = std::make_unique<QObject>();
    QPointer<NameDialog> dialog = new NameDialog(through.get(), m_script, m_window.get());
    FormDialog::present(dialog);
    test::spinEventLoop(10);
    through.reset();
    dialog->nameField()->setText(u"Mint tea"_s);
    dialog->primaryButton()->click();
    test::spinEventLoop(10);
    // The name is valid, so it is the missing object that keeps the save from being called.
    EXPECT_EQ(m_script->calls, 0);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_FALSE(dialog->isSaving());
}

TEST_F(FormDialogTest, AFieldCanHoldAnotherInputAndShowItsError)
{
    auto* combo = new QComboBox;
    LabeledField field(u"Category"_s, combo, nullptr);
    EXPECT_EQ(field.input(), combo);
    EXPECT_EQ(field.lineEdit(), nullptr);
    // With no line edit there is no text to give, and the result is an empty string rather than a
    // failure.
    EXPECT_EQ(field.text(), QString());
    field.setHelper(u"Where it is listed"_s);
    field.setError(u"Choose a category"_s);
    EXPECT_TRUE(combo->property("error").toBool());
    EXPECT_EQ(field.findChild<QLabel*>(u"fieldError"_s)->text(), u"Choose a category"_s);
    field.setError(std::nullopt);
    EXPECT_FALSE(combo->property("error").toBool());
    // The helper text outlives an error shown in its place, so clearing the error needs no second
    // `setHelper`.
    EXPECT_EQ(field.helper(), u"Where it is listed"_s);
}

TEST_F(FormDialogTest, EnterInAFieldOrOnAFocusedButtonActsAsThatButton)
{
    QLineEdit* edit = m_dialog->nameField()->lineEdit();
    edit->setFocus();
    // Qt has two codes for this key, Key_Return for the main keyboard and Key_Enter for the
    // keypad; the test uses both.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_dialog->nameField()->error(), u"Name is required"_s) << "Enter checked the form";
    EXPECT_EQ(m_script->calls, 0);
    QTest::keyClicks(edit, u"Mint tea"_s);
    QTest::keyClick(edit, Qt::Key_Enter);
    ASSERT_EQ(m_script->calls, 1);
    finishSave(SaveEnd::wrote);
    EXPECT_TRUE(!m_dialog || !m_dialog->isVisible());
    EXPECT_EQ(m_script->savedName, u"Mint tea"_s);

    // On a focused button Enter presses that button, as Space does, and nothing else.
    QPointer<NameDialog> other = new NameDialog(&m_through, m_script, m_window.get());
    FormDialog::present(other);
    test::spinEventLoop(10);
    other->cancelButton()->setFocus();
    QTest::keyClick(other->cancelButton(), Qt::Key_Return);
    test::spinEventLoop(10);
    EXPECT_TRUE(!other || !other->isVisible());
    // Still the one call from the first dialog, as both dialogs share the script: Enter on Cancel
    // did not also submit.
    EXPECT_EQ(m_script->calls, 1);
}

// Enter does what a click on the primary button would: nothing while it is disabled, and a
// form's own action in place of the plain save.
TEST_F(FormDialogTest, EnterFollowsThePrimaryButtonsOwnState)
{
    QLineEdit* edit = m_dialog->nameField()->lineEdit();
    QTest::keyClicks(edit, u"Mint tea"_s);
    // An empty handler disables the button, which the next line makes sure of before Enter is
    // tried.
    m_dialog->primaryButton()->setOnPressed({});
    ASSERT_FALSE(m_dialog->primaryButton()->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_script->calls, 0);

    int pressed = 0;
    m_dialog->primaryButton()->setOnPressed([&pressed] { ++pressed; });
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(pressed, 1);
    // The new handler replaces the save instead of running beside it.
    EXPECT_EQ(m_script->calls, 0);
}

TEST_F(FormDialogTest, ChangingAFieldClearsItsMessage)
{
    m_dialog->primaryButton()->click();
    LabeledField* name = m_dialog->nameField();
    ASSERT_EQ(name->error(), u"Name is required"_s);
    QTest::keyClicks(name->lineEdit(), u"M"_s);
    EXPECT_EQ(name->error(), std::nullopt);
    EXPECT_FALSE(name->lineEdit()->property("error").toBool());
    // Text set by the program is not the user's correction and keeps the message.
    name->setError(u"Too long"_s);
    name->setText(u"Mint"_s);
    EXPECT_EQ(name->error(), u"Too long"_s);

    auto* combo = new QComboBox;
    combo->addItems({u"Tea"_s, u"Coffee"_s});
    LabeledField category(u"Category"_s, combo, nullptr);
    category.setError(u"Choose a category"_s);
    // QComboBox emits `activated` for a choice by the user and not for a change made in code, so
    // the test emits it by hand to stand for one.
    Q_EMIT combo->activated(1);
    EXPECT_EQ(category.error(), std::nullopt);
}

TEST_F(FormDialogTest, AFilterChipTogglesAndGrowsWithItsText)
{
    FilterChip shortChip(u"Low"_s);
    FilterChip longChip(u"Show discontinued items"_s);
    EXPECT_LT(shortChip.sizeHint().width(), longChip.sizeHint().width());
    // The text changes the width alone, so chips of different lengths line up in a row.
    EXPECT_EQ(shortChip.sizeHint().height(), longChip.sizeHint().height());
    EXPECT_FALSE(shortChip.isChecked());
    bool toggled = false;
    QObject::connect(
        &shortChip, &QAbstractButton::toggled, &shortChip, [&toggled](bool on) { toggled = on; });
    shortChip.click();
    EXPECT_TRUE(shortChip.isChecked());
    EXPECT_TRUE(toggled);
}

} // namespace
} // namespace zavod
