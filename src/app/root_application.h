#pragma once

#include "app/app_routes.h"
#include "core/router.h"
#include "core/theme_switch.h"
#include "core/ui/theme.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <tuple>

class QMainWindow;
class QStackedWidget;

namespace zavod {

class ScannerKeyFilter;

// The program's whole interface inside the main window: the route table with its guard, the
// active theme and language, the right-to-left switch, and the screen of the current route.
// Created once by start-up; registers its Router so that screens can navigate. Screens are built
// again, with their controllers' state, when the language or the money format changes.
class RootApplication : public QObject, public ThemeSwitch {
    Q_OBJECT
public:
    using ServiceInterfaces = std::tuple<ThemeSwitch>;

    static constexpr char16_t kInitialRoute[] = u"/login";

    RootApplication(QMainWindow& window, ThemeBrightness themeMode, QString language,
        QList<AppRoute> routes = appRoutes());
    ~RootApplication() override;

    // Applies theme and language and opens the initial route.
    void start();
    // The first step of the program's end: every screen leaves the window (a screen holds its
    // route's controller, which goes next) and navigation shows nothing more.
    void closeScreens();

    Router& router() { return *m_router; }
    QWidget* currentScreen() const { return m_screen; }

    // The run-time theme switch of the settings screen.
    void setThemeMode(ThemeBrightness mode);
    // System takes the desktop's brightness.
    void switchThemeMode(ThemeMode mode) override;
    ThemeBrightness themeMode() const { return m_themeMode; }

    // Right to left for "ar", "fa", "he", "ps" and "ur".
    static Qt::LayoutDirection directionFor(const QString& language);

private:
    void showRoute(const RouteEntry& entry);
    void rebuildCurrentScreen();
    void applyLanguage(const QString& language);

    QMainWindow& m_window;
    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_screen;
    std::shared_ptr<Router> m_router;
    std::unique_ptr<ScannerKeyFilter> m_scannerKeys;
    QList<AppRoute> m_routes;
    ThemeBrightness m_themeMode;
    QString m_language;
};

} // namespace zavod
