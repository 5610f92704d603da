#pragma once

#include <QFrame>
#include <QPointer>
#include <QPropertyNotifier>

#include <vector>

class QStackedWidget;
class QVariantAnimation;

namespace zavod {

class AutoDirectionText;
class LoginController;
class LoginModeSwitch;
enum class LoginFocus;
class PasswordSignInForm;
class PinSignInPanel;

// The sign-in card: its header with the store's name, the mode switch, the password form or the
// PIN panel (cross-faded), and in password mode the default-credentials hint.
class LoginCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 440;
    static constexpr int kCrossFadeMs = 180;

    explicit LoginCard(LoginController* controller, QWidget* parent = nullptr);

    AutoDirectionText* subtitle() const { return m_subtitle; }
    LoginModeSwitch* modeSwitch() const { return m_modeSwitch; }
    PasswordSignInForm* passwordForm() const { return m_form; }
    PinSignInPanel* pinPanel() const { return m_pinPanel; }
    QWidget* currentBody() const;
    QWidget* hintBox() const { return m_hint; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void renderMode(bool animate);
    void renderStore();
    void moveFocus(LoginFocus focus);
    void finishCrossFade();

    QPointer<LoginController> m_controller;
    AutoDirectionText* m_subtitle;
    LoginModeSwitch* m_modeSwitch;
    QStackedWidget* m_body;
    PasswordSignInForm* m_form;
    PinSignInPanel* m_pinPanel;
    QWidget* m_hint;
    QPointer<QVariantAnimation> m_fade;
    QPointer<QWidget> m_ghost;
    bool m_focusedOnce = false;
    std::vector<QPropertyNotifier> m_watches;
};

} // namespace zavod
