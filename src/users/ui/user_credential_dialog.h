#pragma once

#include "users/ui/account_dialog.h"
#include "users/user.h"

namespace zavod {

class LabeledField;
class PasswordStrengthMeter;

enum class CredentialMode { password, pin };

// Resets another account's password, or sets or clears its PIN (an empty PIN clears it).
class UserCredentialDialog : public AccountDialog {
    Q_OBJECT
public:
    UserCredentialDialog(UsersController* controller, User user, CredentialMode mode, QWidget* parent);

    static UserCredentialDialog* open(
        UsersController* controller, User user, CredentialMode mode, QWidget* parent);

    CredentialMode mode() const { return m_mode; }
    // The new password, or the PIN.
    LabeledField* secretField() const { return m_secret; }
    // Password mode only; null otherwise.
    LabeledField* confirmField() const { return m_confirm; }
    PasswordStrengthMeter* strengthMeter() const { return m_meter; }

protected:
    bool validate() override;
    QCoro::Task<bool> save() override;
    QWidget* firstField() const override;

private:
    User m_user;
    CredentialMode m_mode;
    LabeledField* m_secret;
    LabeledField* m_confirm = nullptr;
    PasswordStrengthMeter* m_meter = nullptr;
};

} // namespace zavod
