/*
 * Turns the router's current entry into the one visible widget of the main window. The router
 * knows only the route definitions; this class keeps the builders and picks one by path whenever
 * the entry changes. Theme, language and layout direction are applied before the first navigation,
 * because screens read their texts while being built. A later change of language or money format
 * replaces the current screen by way of the same `showRoute`.
 */
#include "app/root_application.h"

#include "core/money_format_notifier.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/scanner_key_filter.h"
#include "platform/system_appearance.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QStackedWidget>

namespace zavod {

using namespace Qt::StringLiterals;

RootApplication::RootApplication(
    QMainWindow& window, ThemeBrightness themeMode, QString language, QList<AppRoute> routes)
    : m_window(window)
    , m_routes(std::move(routes))
    , m_themeMode(themeMode)
    , m_language(std::move(language))
{
    QList<RouteDefinition> definitions;
    for (const AppRoute& route : std::as_const(m_routes)) {
        definitions.append(route.definition);
    }
    m_router = std::make_shared<Router>(definitions);
    m_router->setMiddleware(&authMiddleware);
    // Connected before `start` has made the stack; until then `showRoute` returns without building
    // anything.
    connect(m_router.get(), &Router::currentChanged, this, &RootApplication::showRoute);
    connect(&AppTranslations::instance(), &AppTranslations::languageChanged, this,
        &RootApplication::applyLanguage);
    // Amounts are written when a screen is built, as texts are.
    connect(&MoneyFormatNotifier::instance(), &MoneyFormatNotifier::changed, this,
        &RootApplication::rebuildCurrentScreen);
}

RootApplication::~RootApplication()
{
    // The registry may share the router and keep it longer than this object. QObject's own
    // destructor would cut the connection only after the members `showRoute` uses are gone.
    disconnect(m_router.get(), nullptr, this, nullptr);
}

Qt::LayoutDirection RootApplication::directionFor(const QString& language)
{
    // The whole code is compared: "ar" gives right to left, but "ar_EG" would not match, so
    // callers pass the bare language code.
    static const QStringList rightToLeft{u"ar"_s, u"fa"_s, u"he"_s, u"ps"_s, u"ur"_s};
    return rightToLeft.contains(language) ? Qt::RightToLeft : Qt::LeftToRight;
}

void RootApplication::start()
{
    m_stack = new QStackedWidget(&m_window);
    m_stack->setObjectName(u"routeStack"_s);
    m_window.setCentralWidget(m_stack);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        applyTheme(*app, AppTheme::forBrightness(m_themeMode));
    }
    AppTranslations::instance().setCurrentLanguage(m_language);
    QApplication::setLayoutDirection(directionFor(m_language));
    if (!services().isRegistered<Router>()) {
        services().registerPermanent(m_router);
    }
    // A keyboard-wedge scanner types into whatever has the focus; the detector sees each key of
    // the main window first, whichever screen is open.
    if (ScannerInputService* scanner = services().find<ScannerInputService>()) {
        m_scannerKeys = std::make_unique<ScannerKeyFilter>(&m_window, *scanner);
    }
    // Comes last: it can build the first screen at once, which needs the stack, the theme, the
    // language and the registered router.
    m_router->clearAndGo(QString::fromUtf16(kInitialRoute));
}

void RootApplication::closeScreens()
{
    // Cut first, so that a navigation during the teardown cannot build another screen.
    disconnect(m_router.get(), nullptr, this, nullptr);
    m_scannerKeys.reset();
    // Replaced screens waiting for their deferred deletion are still children of the stack.
    delete m_stack;
    m_stack = nullptr;
}

void RootApplication::setThemeMode(ThemeBrightness mode)
{
    m_themeMode = mode;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        applyTheme(*app, AppTheme::forBrightness(mode));
    }
}

void RootApplication::switchThemeMode(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        setThemeMode(ThemeBrightness::dark);
        return;
    case ThemeMode::system:
        // The desktop is asked once, at this moment, and only the resulting dark or light is kept.
        setThemeMode(systemPrefersDarkTheme() ? ThemeBrightness::dark : ThemeBrightness::light);
        return;
    case ThemeMode::light:
        break;
    }
    setThemeMode(ThemeBrightness::light);
}

void RootApplication::applyLanguage(const QString& language)
{
    m_language = language;
    QApplication::setLayoutDirection(directionFor(language));
    // Screens read their texts when they are built; controllers keep their state.
    rebuildCurrentScreen();
}

void RootApplication::rebuildCurrentScreen()
{
    if (const std::optional<RouteEntry> entry = m_router->current()) {
        RouteEntry still = *entry;
        // A rebuild is not a navigation: on the login screen the copy's 300 ms becomes 0, so a
        // language change does not replay the fade.
        still.transitionMs = 0;
        showRoute(still);
    }
}

void RootApplication::showRoute(const RouteEntry& entry)
{
    if (!m_stack) {
        return;
    }
    const AppRoute* route = nullptr;
    // The loop runs to the end, so if two routes shared a path the later one would be used.
    for (const AppRoute& candidate : std::as_const(m_routes)) {
        if (candidate.definition.path == entry.path) {
            route = &candidate;
        }
    }
    if (!route || !route->build) {
        return;
    }
    QWidget* screen = route->build(entry);
    screen->setProperty("routePath", entry.path);
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    if (m_screen) {
        m_stack->removeWidget(m_screen);
        // Deferred because the navigation may have been started by a signal handler of the old
        // screen, which is then still running. The new screen is already current, so the stack is
        // not left empty in between.
        m_screen->deleteLater();
    }
    m_screen = screen;
    if (entry.transitionMs > 0) {
        auto* effect = new QGraphicsOpacityEffect(screen);
        screen->setGraphicsEffect(effect);
        // The animation is a child of the screen, so leaving in the middle of a fade removes both
        // together.
        auto* fade = new QPropertyAnimation(effect, "opacity", screen);
        fade->setDuration(entry.transitionMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The effect is dropped afterwards: it would otherwise render the whole screen offscreen.
        connect(
            fade, &QPropertyAnimation::finished, screen, [screen] { screen->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace zavod
