/*
 * Shows one form for two jobs, with the mode given at construction deciding the title, the fields,
 * the checks and the controller call. validate() puts its messages on the fields, and save() sends
 * the entered text for the stored user. m_mode has to stay in step with the fields that were
 * built, as PIN mode has no confirmation field.
 */
#include "users/ui/user_credential_dialog.h"

#include "core/translations.h"
#include "users/ui/labeled_field.h"
#include "users/ui/password_strength_meter.h"
#include "users/user_form_validators.h"
#include "users/users_controller.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {
constexpr int kFormWidth = 400;

QString titleFor(const User& user, CredentialMode mode)
{
    return trKey(mode == CredentialMode::password ? u"users.resetPasswordTitle"_s : u"users.setPinTitle"_s,
        {{u"username"_s, user.username}});
}
} // namespace

// The base class is initialised before the members, so titleFor() reads the user before it is
// moved into m_user.
UserCredentialDialog::UserCredentialDialog(
    UsersController* controller, User user, CredentialMode mode, QWidget* parent)
    : AccountDialog(controller, titleFor(user, mode), parent)
    , m_user(std::move(user))
    , m_mode(mode)
{
    QVBoxLayout* column = addForm(kFormWidth, 14);
    if (mode == CredentialMode::password) {
        const NewPasswordFields fields = addNewPasswordFields(
            column, trKey(u"users.newPasswordLabel"_s), trKey(u"users.confirmPasswordLabel"_s));
        m_secret = fields.password;
        m_meter = fields.meter;
        m_confirm = fields.confirm;
    } else {
        // Both branches must set m_secret: it has no default, and validate(), save() and
        // firstField() use it without a check.
        m_secret = addPinField(column, trKey(u"users.pinLabel"_s), trKey(u"users.pinHelper"_s));
    }
    addButtonRow(trKey(mode == CredentialMode::password ? u"users.resetPassword"_s : u"users.savePin"_s));
}

UserCredentialDialog* UserCredentialDialog::open(
    UsersController* controller, User user, CredentialMode mode, QWidget* parent)
{
    auto* dialog = new UserCredentialDialog(controller, std::move(user), mode, parent);
    present(dialog);
    return dialog;
}

bool UserCredentialDialog::validate()
{
    if (m_mode == CredentialMode::pin) {
        return applyFieldErrors({{m_secret, validatePin(m_secret->text())}});
    }
    // Both results go in with one call, and the confirmation is compared with the password as it
    // stands now.
    return applyFieldErrors({
        {m_secret, validateNewPassword(m_secret->text())},
        {m_confirm, validatePasswordConfirmation(m_confirm->text(), m_secret->text())},
    });
}

QCoro::Task<bool> UserCredentialDialog::save()
{
    if (m_mode == CredentialMode::pin) {
        // Spaces around a PIN are dropped, so " 1234 " is sent as "1234"; a password goes out
        // exactly as typed.
        co_return co_await controller()->setPin(m_user, m_secret->text().trimmed());
    }
    co_return co_await controller()->resetPassword(m_user, m_secret->text());
}

QWidget* UserCredentialDialog::firstField() const
{
    // The inner line edit, not the labelled wrapper around it.
    return m_secret->lineEdit();
}

} // namespace zavod
