#pragma once

#include "users/users_controller.h"

#include <QPointer>
#include <QWidget>

namespace zavod {

class AppButton;
class MainLayout;
class OwnAccountCard;
class UsersView;

// The users screen. Those who manage accounts get the list and "New user"; everybody else gets
// the card of their own account. Both get "My credentials". Which body is shown is decided when
// the page is built.
class UsersPage : public QWidget {
    Q_OBJECT
public:
    explicit UsersPage(UsersController& controller, QWidget* parent = nullptr);

    // Null when the signed-in user does not manage accounts.
    UsersView* usersView() const { return m_view; }
    // Null when the signed-in user manages accounts.
    OwnAccountCard* ownAccountCard() const { return m_card; }
    AppButton* myCredentialsButton() const { return m_myCredentials; }
    AppButton* newUserButton() const { return m_newUser; }

private:
    QPointer<UsersController> m_controller;
    UsersView* m_view = nullptr;
    OwnAccountCard* m_card = nullptr;
    AppButton* m_myCredentials;
    AppButton* m_newUser = nullptr;
};

} // namespace zavod
