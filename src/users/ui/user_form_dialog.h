#pragma once

#include "core/ui/form_dialog.h"
#include "users/user.h"

#include <QPointer>

#include <optional>

namespace zavod {

class LabeledField;
class PasswordStrengthMeter;
class RoleSelector;
class UsersController;

// Creates an account, or edits an account's user name, full name, role, phone and e-mail. A new
// account also gets its password and, optionally, a PIN; an existing one changes those through
// `CredentialDialog`. The owner's role is locked.
class UserFormDialog : public FormDialog {
    Q_OBJECT
public:
    UserFormDialog(UsersController* controller, std::optional<User> user, QWidget* parent);

    // Builds the dialog and opens it over `parent`.
    static UserFormDialog* open(UsersController* controller, std::optional<User> user, QWidget* parent);

    bool isNew() const { return !m_user; }
    LabeledField* usernameField() const { return m_username; }
    LabeledField* fullNameField() const { return m_fullName; }
    LabeledField* phoneField() const { return m_phone; }
    LabeledField* emailField() const { return m_email; }
    // New accounts only; null when editing.
    LabeledField* passwordField() const { return m_password; }
    LabeledField* confirmField() const { return m_confirm; }
    LabeledField* pinField() const { return m_pin; }
    PasswordStrengthMeter* strengthMeter() const { return m_meter; }
    RoleSelector* roleSelector() const { return m_role; }

protected:
    FieldErrors validate() override;

private:
    QCoro::Task<bool> save();

    QPointer<UsersController> m_controller;
    std::optional<User> m_user;
    LabeledField* m_username;
    LabeledField* m_fullName;
    RoleSelector* m_role;
    LabeledField* m_phone;
    LabeledField* m_email;
    LabeledField* m_password = nullptr;
    PasswordStrengthMeter* m_meter = nullptr;
    LabeledField* m_confirm = nullptr;
    LabeledField* m_pin = nullptr;
};

} // namespace zavod
