#pragma once

#include "users/ui/account_dialog.h"

namespace zavod {

class LabeledField;
class PasswordStrengthMeter;

enum class SelfCredentialMode { password, pin };

// The signed-in user changes their own password, or sets or removes their own PIN; both are
// authorised by the current password.
class OwnCredentialsDialog : public AccountDialog {
    Q_OBJECT
public:
    OwnCredentialsDialog(UsersController* controller, SelfCredentialMode mode, QWidget* parent);

    static OwnCredentialsDialog* open(UsersController* controller, SelfCredentialMode mode, QWidget* parent);

    SelfCredentialMode mode() const { return m_mode; }
    LabeledField* currentPasswordField() const { return m_current; }
    // The new password, or the new PIN.
    LabeledField* secretField() const { return m_secret; }
    // Password mode only; null otherwise.
    LabeledField* confirmField() const { return m_confirm; }
    PasswordStrengthMeter* strengthMeter() const { return m_meter; }

protected:
    bool validate() override;
    QCoro::Task<bool> save() override;
    QWidget* firstField() const override;

private:
    SelfCredentialMode m_mode;
    LabeledField* m_current;
    LabeledField* m_secret;
    LabeledField* m_confirm = nullptr;
    PasswordStrengthMeter* m_meter = nullptr;
};

} // namespace zavod
