/*
 * Shows a form that asks for the current password and a new secret, checks the input and passes it
 * to the controller. The mode is fixed at construction and decides which fields exist, which rules
 * run and which controller call is made. Title, form column, button row, presentation and error
 * display come from the AccountDialog base, which is given validate(), save() and firstField() as
 * overrides.
 */
#include "users/ui/own_credentials_dialog.h"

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
} // namespace

OwnCredentialsDialog::OwnCredentialsDialog(
    UsersController* controller, SelfCredentialMode mode, QWidget* parent)
    : AccountDialog(controller,
        trKey(mode == SelfCredentialMode::password ? u"users.changeMyPasswordTitle"_s
                                                   : u"users.changeMyPinTitle"_s),
        parent)
    , m_mode(mode)
{
    QVBoxLayout* column = addForm(kFormWidth, 14);
    m_current = new LabeledField(trKey(u"users.currentPasswordLabel"_s));
    m_current->setSecret(true);
    column->addWidget(m_current);
    // Only this branch sets m_meter and m_confirm. In PIN mode they stay null, so code that
    // touches them has to check the mode first.
    if (mode == SelfCredentialMode::password) {
        const NewPasswordFields fields = addNewPasswordFields(
            column, trKey(u"users.newPasswordLabel"_s), trKey(u"users.confirmNewPasswordLabel"_s));
        m_secret = fields.password;
        m_meter = fields.meter;
        m_confirm = fields.confirm;
    } else {
        m_secret = addPinField(column, trKey(u"users.newPinLabel"_s), trKey(u"users.pinHelper"_s));
    }
    addButtonRow(trKey(u"users.save"_s));
}

OwnCredentialsDialog* OwnCredentialsDialog::open(
    UsersController* controller, SelfCredentialMode mode, QWidget* parent)
{
    auto* dialog = new OwnCredentialsDialog(controller, mode, parent);
    present(dialog);
    return dialog;
}

// Runs the rules for the fields of the current mode and hands the results to applyFieldErrors in
// one call, so a missing current password does not keep the new secret from being checked. The PIN
// case returns before m_confirm is read, as that field does not exist there.
bool OwnCredentialsDialog::validate()
{
    const std::optional<QString> current
        = validateUserFieldRequired(m_current->text(), trKey(u"users.fieldCurrentPassword"_s));
    if (m_mode == SelfCredentialMode::pin) {
        return applyFieldErrors({{m_current, current}, {m_secret, validatePin(m_secret->text())}});
    }
    return applyFieldErrors({
        {m_current, current},
        {m_secret, validateNewPassword(m_secret->text(), trKey(u"users.fieldNewPassword"_s))},
        {m_confirm, validatePasswordConfirmation(m_confirm->text(), m_secret->text())},
    });
}

QCoro::Task<bool> OwnCredentialsDialog::save()
{
    // A PIN is sent without the spaces around it, so " 1234 " goes out as "1234". The password
    // below goes out exactly as typed, since a space can be part of it.
    if (m_mode == SelfCredentialMode::pin) {
        co_return co_await controller()->changeOwnPin(m_current->text(), m_secret->text().trimmed());
    }
    co_return co_await controller()->changeOwnPassword(m_current->text(), m_secret->text());
}

QWidget* OwnCredentialsDialog::firstField() const
{
    return m_current->lineEdit();
}

} // namespace zavod
