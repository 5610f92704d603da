/*
 * Builds one form that serves four cases: the user's own account or another user's, each for a
 * password or a PIN. An empty m_user means the own account. That and the mode decide the texts,
 * the fields, the checks and the controller method that is called. The constructor, validate() and
 * save() each branch on these cases, so a change to the fields in one has to be matched in the
 * others.
 */
#include "users/ui/credential_dialog.h"

#include "core/translations.h"
#include "core/ui/labeled_field.h"
#include "users/ui/credential_fields.h"
#include "users/ui/password_strength_meter.h"
#include "users/user_form_validators.h"
#include "users/user_rules.h"
#include "users/users_controller.h"

#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kFormWidth = 400;
const QString& kCurrent = kCurrentPasswordField;
const QString kSecret = u"secret"_s;
const QString kConfirm = u"confirm"_s;

QString titleFor(const std::optional<User>& user, CredentialMode mode)
{
    const bool password = mode == CredentialMode::password;
    if (!user) {
        return trKey(password ? u"users.changeMyPasswordTitle"_s : u"users.changeMyPinTitle"_s);
    }
    return trKey(
        password ? u"users.resetPasswordTitle"_s : u"users.setPinTitle"_s, {{u"username"_s, user->username}});
}

QString saveLabelFor(const std::optional<User>& user, CredentialMode mode)
{
    if (!user) {
        return trKey(u"users.save"_s);
    }
    return trKey(mode == CredentialMode::password ? u"users.resetPassword"_s : u"users.savePin"_s);
}

} // namespace

// The base class is initialized first, so the title is made while the user parameter is still
// intact. After the move only m_user may be used, as the body does.
CredentialDialog::CredentialDialog(
    UsersController* controller, std::optional<User> user, CredentialMode mode, QWidget* parent)
    : FormDialog(titleFor(user, mode), parent)
    , m_controller(controller)
    , m_user(std::move(user))
    , m_mode(mode)
{
    const bool own = !m_user;
    QVBoxLayout* column = addForm(kFormWidth, 14);
    // The own account has to give the current password in both modes, even to change just the PIN.
    // For another user the field is not created.
    if (own) {
        m_current = registerField(kCurrent, new LabeledField(trKey(u"users.currentPasswordLabel"_s)));
        m_current->setSecret(true);
        column->addWidget(m_current);
    }
    if (mode == CredentialMode::password) {
        const NewPasswordFields fields = addNewPasswordFields(column, trKey(u"users.newPasswordLabel"_s),
            trKey(own ? u"users.confirmNewPasswordLabel"_s : u"users.confirmPasswordLabel"_s));
        m_secret = registerField(kSecret, fields.password);
        m_meter = fields.meter;
        m_confirm = registerField(kConfirm, fields.confirm);
    } else {
        // A PIN is typed once: this branch creates neither a confirmation field nor a strength
        // meter.
        m_secret = registerField(kSecret,
            addPinField(column, trKey(own ? u"users.newPinLabel"_s : u"users.pinLabel"_s),
                trKey(u"users.pinHelper"_s)));
    }
    reserveMessageSpace(1);
    addButtonRow(saveLabelFor(m_user, mode), trKey(u"users.cancel"_s));
    setSave(controller, [this] { return save(); });
}

CredentialDialog* CredentialDialog::openForUser(
    UsersController* controller, User user, CredentialMode mode, QWidget* parent)
{
    auto* dialog = new CredentialDialog(controller, std::move(user), mode, parent);
    present(dialog);
    return dialog;
}

CredentialDialog* CredentialDialog::openForSelf(
    UsersController* controller, CredentialMode mode, QWidget* parent)
{
    auto* dialog = new CredentialDialog(controller, std::nullopt, mode, parent);
    present(dialog);
    return dialog;
}

// Collects the errors of all fields in one pass, so that they can be shown together. Whether the
// current password is checked follows from m_current, not from m_user.
FieldErrors CredentialDialog::validate()
{
    FieldErrors errors;
    if (m_current) {
        errors.set(
            kCurrent, validateUserFieldRequired(m_current->text(), trKey(u"users.fieldCurrentPassword"_s)));
    }
    // Has to return here, because the confirmation field read further down is only set in password
    // mode.
    if (m_mode == CredentialMode::pin) {
        errors.set(kSecret, validatePin(m_secret->text()));
        return errors;
    }
    // The own-account form names the field, beside the current password.
    const std::optional<QString> fieldName
        = m_current ? std::optional(trKey(u"users.fieldNewPassword"_s)) : std::nullopt;
    errors.set(kSecret, validateNewPassword(m_secret->text(), fieldName));
    errors.set(kConfirm, validatePasswordConfirmation(m_confirm->text(), m_secret->text()));
    return errors;
}

// Not a coroutine itself: it picks one of four controller methods and hands back that method's
// task, whose result tells whether the save succeeded.
QCoro::Task<bool> CredentialDialog::save()
{
    // Spaces around a PIN are dropped, so "1234 " is sent as "1234". A password is sent exactly as
    // typed, since spaces can be part of it.
    const QString secret = m_mode == CredentialMode::pin ? m_secret->text().trimmed() : m_secret->text();
    if (!m_user) {
        const QString current = m_current->text();
        return m_mode == CredentialMode::pin ? m_controller->changeOwnPin(current, secret)
                                             : m_controller->changeOwnPassword(current, secret);
    }
    // For another user the account is passed along instead of a current password.
    return m_mode == CredentialMode::pin ? m_controller->setPin(*m_user, secret)
                                         : m_controller->resetPassword(*m_user, secret);
}

} // namespace zavod
