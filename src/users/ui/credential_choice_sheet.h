#pragma once

#include "core/ui/app_dialog.h"
#include "users/ui/credential_dialog.h"

#include <optional>

namespace zavod {

class AppButton;
class UsersController;

// The "My credentials" choice: change my password, or change my PIN. Dismissing it chooses nothing.
class CredentialChoiceSheet : public AppDialog {
    Q_OBJECT
public:
    explicit CredentialChoiceSheet(QWidget* parent);

    std::optional<CredentialMode> choice() const { return m_choice; }
    AppButton* passwordEntry() const { return m_password; }
    AppButton* pinEntry() const { return m_pin; }

    // Opens the sheet over `parent`; a choice opens the own-account `CredentialDialog` in that mode.
    static void offer(UsersController* controller, QWidget* parent);

private:
    std::optional<CredentialMode> m_choice;
    AppButton* m_password;
    AppButton* m_pin;
};

} // namespace zavod
