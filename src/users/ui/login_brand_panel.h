#pragma once

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

namespace zavod {

class AppLogo;
class AutoDirectionText;
class LoginController;

// The wide layout's other half: the logo, the store's name, the tagline and four feature lines.
class LoginBrandPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 440;
    static constexpr int kLogoWidth = 300;

    explicit LoginBrandPanel(LoginController* controller, QWidget* parent = nullptr);

    AutoDirectionText* storeNameLabel() const { return m_storeName; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QPointer<LoginController> m_controller;
    AppLogo* m_logo;
    AutoDirectionText* m_storeName;
    QPropertyNotifier m_storeWatch;
};

} // namespace zavod
