#pragma once

#include <QFrame>
#include <QPointer>
#include <QPropertyNotifier>

class QLabel;

namespace zavod {

class AppButton;
class UsersController;

// The signed-in user's own account for those who do not manage accounts: their name, "@name ·
// role", and the two ways to change their own password and PIN. Follows the signed-in user.
class OwnAccountCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 460;

    explicit OwnAccountCard(UsersController& controller, QWidget* parent = nullptr);

    QString nameText() const;
    QString handleText() const;
    AppButton* changePasswordButton() const { return m_changePassword; }
    AppButton* changePinButton() const { return m_changePin; }

private:
    void render();

    QLabel* m_name;
    QLabel* m_handle;
    AppButton* m_changePassword;
    AppButton* m_changePin;
    QPointer<UsersController> m_controller;
    QPropertyNotifier m_watch;
};

} // namespace zavod
