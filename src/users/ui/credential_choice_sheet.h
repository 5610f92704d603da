#pragma once

#include "core/ui/app_dialog.h"
#include "users/ui/own_credentials_dialog.h"

#include <optional>

namespace zavod {

class AppButton;

// The "My credentials" choice: change my password, or change my PIN. Dismissing it chooses nothing.
class CredentialChoiceSheet : public AppDialog {
    Q_OBJECT
public:
    explicit CredentialChoiceSheet(QWidget* parent);

    std::optional<SelfCredentialMode> choice() const { return m_choice; }
    AppButton* passwordEntry() const { return m_password; }
    AppButton* pinEntry() const { return m_pin; }

    // Opens the sheet over `parent`; a choice opens `OwnCredentialsDialog` in that mode.
    static void offer(UsersController* controller, QWidget* parent);

private:
    std::optional<SelfCredentialMode> m_choice;
    AppButton* m_password;
    AppButton* m_pin;
};

} // namespace zavod
