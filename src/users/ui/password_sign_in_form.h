#pragma once

#include "core/ui/field_error_text.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QAction;
class QLineEdit;

namespace zavod {

class AppButton;
class LoginController;

// User name, password with its show/hide eye, and the sign-in button. Each field shows its rule
// once edited or after a sign-in attempt; the texts and the rules live in the controller.
class PasswordSignInForm : public QWidget {
    Q_OBJECT
public:
    explicit PasswordSignInForm(LoginController* controller, QWidget* parent = nullptr);

    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QAction* visibilityAction() const { return m_eye; }
    AppButton* signInButton() const { return m_signIn; }
    FieldErrorText* usernameErrorLabel() const { return m_usernameError; }
    FieldErrorText* passwordErrorLabel() const { return m_passwordError; }

private:
    void renderTexts();
    void renderErrors();
    void renderVisibility();
    void renderBusy();

    QPointer<LoginController> m_controller;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QAction* m_eye;
    FieldErrorText* m_usernameError;
    FieldErrorText* m_passwordError;
    AppButton* m_signIn;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
