#pragma once

#include "core/ui/form_dialog.h"
#include "users/user.h"

#include <QPointer>

#include <optional>

namespace zavod {

class LabeledField;
class PasswordStrengthMeter;
class UsersController;

enum class CredentialMode { password, pin };

// Sets a password or a PIN. For another account, a manager resets its password or sets its PIN
// (an empty PIN clears it); for the signed-in user's own account, the change is authorised by the
// current password (an empty PIN removes it).
class CredentialDialog : public FormDialog {
    Q_OBJECT
public:
    // `user` is the other account, or nothing for the signed-in user's own.
    CredentialDialog(
        UsersController* controller, std::optional<User> user, CredentialMode mode, QWidget* parent);

    // Build the dialog and open it over `parent`.
    static CredentialDialog* openForUser(
        UsersController* controller, User user, CredentialMode mode, QWidget* parent);
    static CredentialDialog* openForSelf(UsersController* controller, CredentialMode mode, QWidget* parent);

    CredentialMode mode() const { return m_mode; }
    bool isOwnAccount() const { return !m_user; }
    // Own account only; null otherwise.
    LabeledField* currentPasswordField() const { return m_current; }
    // The new password, or the PIN.
    LabeledField* secretField() const { return m_secret; }
    // Password mode only; null otherwise.
    LabeledField* confirmField() const { return m_confirm; }
    PasswordStrengthMeter* strengthMeter() const { return m_meter; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<UsersController> m_controller;
    std::optional<User> m_user;
    CredentialMode m_mode;
    LabeledField* m_current = nullptr;
    LabeledField* m_secret;
    LabeledField* m_confirm = nullptr;
    PasswordStrengthMeter* m_meter = nullptr;
};

} // namespace zavod
