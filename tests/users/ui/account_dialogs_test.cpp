/*
 * Exercises the account dialogs as a user would, by filling fields and pressing buttons, against a
 * real controller and database. A save first runs the dialog's own field checks, which show errors
 * beside the fields; only then is the controller asked, and its refusals arrive as notifications.
 * In both cases the dialog must stay open with the typed values, while a successful save closes
 * it. Results are read back through the users service, so the tests do not rely on what the dialog
 * shows.
 */
#include "core/password_hasher.h"
#include "core/ui/app_button.h"
#include "core/ui/labeled_field.h"
#include "data/seed.h"
#include "screens_ui_fixture.h"
#include "users/ui/credential_choice_sheet.h"
#include "users/ui/credential_dialog.h"
#include "users/ui/password_strength_meter.h"
#include "users/ui/role_selector.h"
#include "users/ui/user_form_dialog.h"
#include "users/users_controller.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Adds a UsersController to the screens fixture. Dialogs receive it as a raw pointer, so it is
// created after the base set-up and reset only after the base tear-down.
class AccountDialogsTest : public test::ScreensUiTest {
public:
    void SetUp() override
    {
        ScreensUiTest::SetUp();
        m_controller = std::make_unique<UsersController>();
    }

    void TearDown() override
    {
        ScreensUiTest::TearDown();
        m_controller.reset();
    }

    // Presses the primary button and waits until the dialog has settled: closed, or open again
    // with its buttons back.
    template <typename D> void pressSave(QPointer<D>& dialog)
    {
        // Requires a live dialog: the pointer is dereferenced here, so callers assert it first.
        dialog->primaryButton()->click();
        // A dialog may be destroyed while this waits; QPointer then turns null, which counts as
        // settled. The ASSERT leaves only this helper, so callers still check the dialog
        // themselves afterwards.
        ASSERT_TRUE(test::waitFor([&] { return !dialog || !dialog->isSaving(); }));
        test::drainEvents();
    }

    // Reads the account from the database by user name; nullopt means there is none.
    std::optional<User> stored(const QString& name) { return test::await(users().findByUsername(name)); }

    std::unique_ptr<UsersController> m_controller;
};

TEST_F(AccountDialogsTest, ARefusedCreateKeepsTheDialogOpenWithWhatWasTyped)
{
    signInAsOwner();
    // No user given means the form creates one; passing a user, as the owner test does, opens it
    // for editing.
    QPointer<UserFormDialog> dialog = UserFormDialog::open(m_controller.get(), std::nullopt, window());
    test::drainEvents();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->title(), u"New user"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Create"_s);
    EXPECT_EQ(dialog->roleSelector()->role(), UserRole::cashier);

    // Typed key by key in capitals; it must still collide with the owner "admin", so names are
    // compared without regard to case.
    QTest::keyClicks(dialog->usernameField()->lineEdit(), u"ADMIN"_s);
    dialog->fullNameField()->setText(u"Second Admin"_s);
    dialog->passwordField()->setText(u"abc123"_s);
    dialog->confirmField()->setText(u"abc123"_s);
    // Two digits are below the minimum of four, so this is the one field that stops the first
    // save.
    dialog->pinField()->setText(u"12"_s);

    // A field check stops the save before anything is asked of the controller.
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->pinField()->error(), u"PIN must be 4\u20136 digits"_s);
    // No notification is the sign that the controller was never asked.
    EXPECT_TRUE(notifications().isEmpty());

    // The name is taken: the controller refuses, the dialog stays with every value as typed.
    dialog->pinField()->setText(u"\u0661\u0662\u0663\u0664"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(lastNotification().title, u"Create user"_s);
    EXPECT_EQ(lastNotification().message, u"The username \"admin\" is already taken. Choose another one."_s);
    EXPECT_EQ(dialog->usernameField()->text(), u"ADMIN"_s);
    EXPECT_EQ(dialog->fullNameField()->text(), u"Second Admin"_s);
    EXPECT_EQ(dialog->passwordField()->text(), u"abc123"_s);
    EXPECT_EQ(dialog->confirmField()->text(), u"abc123"_s);
    EXPECT_EQ(dialog->pinField()->text(), u"\u0661\u0662\u0663\u0664"_s);
    EXPECT_FALSE(dialog->isSaving());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->primaryButton()->isEnabled());

    // Changes only the refused name; the other values kept from before must be enough for the next
    // save.
    dialog->usernameField()->setText(u"sara"_s);
    pressSave(dialog);
    // A closed dialog may be hidden or already destroyed, so either state is accepted.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    const std::optional<User> sara = stored(u"sara"_s);
    ASSERT_TRUE(sara);
    // The PIN was typed in Arabic-Indic digits but verifies as ASCII "1234", so it was normalised
    // before hashing.
    EXPECT_TRUE(verifySecret(u"1234"_s, sara->pinHash.value_or(QString())));
}

TEST_F(AccountDialogsTest, TheUserNameChecksItselfAsItIsTypedAndPasswordsAreCheckedOnSave)
{
    signInAsOwner();
    QPointer<UserFormDialog> dialog = UserFormDialog::open(m_controller.get(), std::nullopt, window());
    test::drainEvents();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->usernameField()->error(), std::nullopt);
    // The blank inside the name is refused while typing, without a save, whereas the password
    // field stays free of errors until one is tried.
    QTest::keyClicks(dialog->usernameField()->lineEdit(), u"a b"_s);
    EXPECT_TRUE(dialog->usernameField()->error().has_value());
    EXPECT_EQ(dialog->passwordField()->error(), std::nullopt);

    dialog->usernameField()->setText(u"nadia"_s);
    dialog->fullNameField()->setText(u"Nadia"_s);
    // Six letters of one class rate as weak, which the meter shows at once but only a save turns
    // into an error.
    dialog->passwordField()->setText(u"abcdef"_s);
    EXPECT_EQ(dialog->strengthMeter()->strength(), PasswordStrength::weak);
    EXPECT_EQ(dialog->strengthMeter()->label(), u"Weak"_s);
    // Differs from the password in case alone, so the comparison must be case-sensitive.
    dialog->confirmField()->setText(u"ABCDEF"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    // One save reports both problems together; the weak password does not hide the mismatch.
    EXPECT_EQ(
        dialog->passwordField()->error(), u"Password is too weak \u2014 mix letters, digits or symbols"_s);
    EXPECT_EQ(dialog->confirmField()->error(), u"Passwords do not match"_s);
    EXPECT_FALSE(stored(u"nadia"_s));
}

TEST_F(AccountDialogsTest, TheOwnersRoleIsLockedAndOtherUsersAreOfferedEveryRole)
{
    signInAsOwner();
    QPointer<UserFormDialog> ownerForm = UserFormDialog::open(m_controller.get(), owner(), window());
    test::drainEvents();
    ASSERT_TRUE(ownerForm);
    EXPECT_EQ(ownerForm->title(), u"Edit user"_s);
    EXPECT_EQ(ownerForm->primaryButton()->text(), u"Save"_s);
    // Editing offers no password field at all; the accessor returns null, so code must test it
    // before use.
    EXPECT_EQ(ownerForm->passwordField(), nullptr);
    EXPECT_TRUE(ownerForm->roleSelector()->isLocked());
    EXPECT_EQ(ownerForm->roleSelector()->helper(), u"The owner account role cannot be changed"_s);
    EXPECT_EQ(ownerForm->usernameField()->text(), u"admin"_s);
    // Closes the owner's form before a second form is opened on the same window.
    ownerForm->reject();

    const User cathy = createUser(u"cathy"_s, UserRole::cashier);
    QPointer<UserFormDialog> form = UserFormDialog::open(m_controller.get(), cathy, window());
    test::drainEvents();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->roleSelector()->isLocked());
    QComboBox* roles = form->roleSelector()->comboBox();
    // Stops here on a wrong count, since items 0 and 3 are read next.
    ASSERT_EQ(roles->count(), 4);
    EXPECT_EQ(roles->itemText(0), u"Owner"_s);
    EXPECT_EQ(roles->itemText(3), u"Cashier"_s);
    EXPECT_EQ(roles->currentText(), u"Cashier"_s);

    // Making another owner is offered, and refused by the account rules with the dialog kept open.
    form->roleSelector()->setRole(UserRole::owner);
    pressSave(form);
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_EQ(lastNotification().message, u"An active owner account already exists"_s);
    // The refusal must leave the stored role alone, even though the form still shows the new
    // choice.
    EXPECT_EQ(stored(u"cathy"_s)->role, UserRole::cashier);
}

TEST_F(AccountDialogsTest, AnEmptyPinInTheSetPinDialogClearsThePin)
{
    signInAsOwner();
    // Cathy starts with a PIN, otherwise the cleared state checked at the end would prove nothing.
    const User cathy = createUser(u"cathy"_s, UserRole::cashier, u"secret1"_s, u"1234"_s);
    QPointer<CredentialDialog> dialog
        = CredentialDialog::openForUser(m_controller.get(), cathy, CredentialMode::pin, window());
    test::drainEvents();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), u"Set PIN \u2014 cathy"_s);
    EXPECT_EQ(dialog->primaryButton()->text(), u"Save PIN"_s);
    // A PIN has no confirmation field, unlike the password mode used in the next test.
    EXPECT_EQ(dialog->confirmField(), nullptr);
    // Saved with the PIN field untouched: an empty value is a request to remove the PIN, not a
    // field error.
    pressSave(dialog);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_FALSE(stored(u"cathy"_s)->hasPin());
    EXPECT_EQ(lastNotification().message, u"PIN cleared for \"cathy\""_s);
}

TEST_F(AccountDialogsTest, AWrongCurrentPasswordLeavesTheOwnPasswordDialogOpenAsTyped)
{
    signInAsOwner();
    QPointer<CredentialDialog> dialog
        = CredentialDialog::openForSelf(m_controller.get(), CredentialMode::password, window());
    test::drainEvents();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), u"Change my password"_s);

    // Saving the untouched form marks both required fields in one go, before any password is
    // checked.
    pressSave(dialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->currentPasswordField()->error(), u"Current password is required"_s);
    EXPECT_EQ(dialog->secretField()->error(), u"New password is required"_s);

    // The new password and its confirmation are valid and equal, so the field checks pass and only
    // the account check can refuse this save.
    dialog->currentPasswordField()->setText(u"wrong-one"_s);
    dialog->secretField()->setText(u"N3w-pass"_s);
    dialog->confirmField()->setText(u"N3w-pass"_s);
    pressSave(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(lastNotification().title, u"Change password"_s);
    EXPECT_EQ(lastNotification().message, u"Current password is incorrect"_s);
    EXPECT_EQ(dialog->currentPasswordField()->text(), u"wrong-one"_s);
    EXPECT_EQ(dialog->secretField()->text(), u"N3w-pass"_s);

    // Only the current password is corrected; the save succeeds with the new password left from
    // the refused attempt.
    dialog->currentPasswordField()->setText(initialOwnerPassword());
    pressSave(dialog);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(lastNotification().message, u"Your password has been changed"_s);
    // Signs off the change against the stored account: the new password must now verify for the
    // owner.
    EXPECT_TRUE(test::await(users().verifyPassword(u"admin"_s, u"N3w-pass"_s)).has_value());
}

TEST_F(AccountDialogsTest, MyCredentialsOffersBothChangesAndOpensTheChosenOne)
{
    signInAsOwner();
    CredentialChoiceSheet::offer(m_controller.get(), window());
    test::drainEvents();
    // Finds the open dialog by its type and gives null when there is none, which the last check of
    // this test relies on.
    CredentialChoiceSheet* sheet = openDialog<CredentialChoiceSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->passwordEntry()->text(), u"Change my password"_s);
    EXPECT_EQ(sheet->pinEntry()->text(), u"Change my PIN"_s);
    sheet->pinEntry()->click();
    // The chosen dialog is looked up only after pending events have run, since the click need not
    // open it at once.
    test::drainEvents();
    CredentialDialog* dialog = openDialog<CredentialDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mode(), CredentialMode::pin);
    EXPECT_EQ(dialog->title(), u"Change my PIN"_s);
    // Closed so that the search at the end cannot find this dialog instead of a newly opened one.
    dialog->reject();

    // Dismissing the sheet opens nothing.
    CredentialChoiceSheet::offer(m_controller.get(), window());
    test::drainEvents();
    openDialog<CredentialChoiceSheet>()->reject();
    test::drainEvents();
    EXPECT_EQ(openDialog<CredentialDialog>(), nullptr);
}

} // namespace
} // namespace zavod
