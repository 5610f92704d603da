#pragma once

#include <QWidget>

namespace zavod {

class AppLogo;
class LoginBrandPanel;
class LoginCard;
class LoginController;

// The sign-in screen ("/login"): from 920 px wide the brand panel and the card side by side,
// narrower the card alone under the logo. Renders its controller's state and forwards intents.
class LoginView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 920;
    static constexpr int kNarrowLogoWidth = 210;

    explicit LoginView(LoginController* controller, QWidget* parent = nullptr);

    bool isWide() const { return m_wide; }
    LoginCard* card() const { return m_card; }
    LoginBrandPanel* brandPanel() const { return m_brand; }
    AppLogo* narrowLogo() const { return m_narrowLogo; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyWidth(int width);
    void updateHintRoom();

    QWidget* m_brandSide;
    LoginBrandPanel* m_brand;
    AppLogo* m_narrowLogo;
    QWidget* m_narrowLogoBox;
    LoginCard* m_card;
    QWidget* m_hintRoom;
    bool m_wide = false;
};

} // namespace zavod
