/*
 * Drives the application root in a real window and looks at what its current screen shows, without
 * going through the program's start-up. The tests cover the sign-in guard on routes, and how a
 * change of language, theme or money format reaches the open screen while the route stays the
 * same. Tests that need a signed-in user register a session service before they build the root.
 * Layout direction, theme and money format belong to the whole process, so what a test changes
 * there has to be put back.
 */
#include "app/root_application.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/theme.h"
#include "data/seed.h"
#include "platform/system_appearance.h"
#include "support/test_environment.h"
#include "support/wait_for.h"
#include "users/session_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class RootApplicationTest : public test::TempHomeTest {
protected:
    void TearDown() override
    {
        // The direction is set on the application and would stay right to left for the tests that
        // follow.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        TempHomeTest::TearDown();
    }

    // Joins the texts of all labels and then all buttons, at any depth. The separator keeps two
    // neighbouring texts from forming a match together, and a screen with a single label gives
    // just that label's text.
    static QString screenText(QWidget* screen)
    {
        QStringList texts;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            texts << label->text();
        }
        for (QAbstractButton* button : screen->findChildren<QAbstractButton*>()) {
            texts << button->text();
        }
        return texts.join(u'|');
    }
};

TEST_F(RootApplicationTest, StartsOnLoginAndKeepsSignedOutUsersThere)
{
    QMainWindow window;
    RootApplication root(window, ThemeBrightness::light, u"en"_s);
    root.start();
    ASSERT_NE(root.currentScreen(), nullptr);
    EXPECT_EQ(root.router().currentPath(), u"/login"_s);
    for (const char* path : {"/dashboard", "/pos", "/users", "/settings", "/waiters"}) {
        root.router().replace(QString::fromLatin1(path));
        EXPECT_EQ(root.router().currentPath(), u"/login"_s) << path;
    }
    // Compares addresses: the registry must hand out the root's own router, not a second one.
    EXPECT_EQ(&services().get<Router>(), &root.router());
}

TEST_F(RootApplicationTest, TheGuardLetsASignedInUserThroughUntilSignOut)
{
    auto& session = services().registerPermanent(std::make_shared<SessionService>());
    QMainWindow window;
    RootApplication root(window, ThemeBrightness::light, u"en"_s);
    root.start();
    test::await(session.signInWithPassword(u"admin"_s, initialOwnerPassword()));
    root.router().replace(u"/users"_s);
    EXPECT_EQ(root.router().currentPath(), u"/users"_s);
    test::await(session.logout());
    // Signing out is followed by a new navigation, so this shows that the guard asks for the
    // session each time and does not remember an earlier answer.
    root.router().replace(u"/dashboard"_s);
    EXPECT_EQ(root.router().currentPath(), u"/login"_s);
}

TEST_F(RootApplicationTest, APlaceholderScreenShowsItsTitleAndNotItsRoute)
{
    auto& session = services().registerPermanent(std::make_shared<SessionService>());
    QMainWindow window;
    RootApplication root(window, ThemeBrightness::light, u"en"_s);
    root.start();
    test::await(session.signInWithPassword(u"admin"_s, initialOwnerPassword()));
    root.router().replace(u"/reports"_s);
    ASSERT_EQ(root.router().currentPath(), u"/reports"_s);
    const QString text = screenText(root.currentScreen());
    EXPECT_TRUE(text.contains(u"Reports"_s)) << text.toStdString();
    // The search is case-sensitive and includes the slash, so the title "Reports" does not count
    // as the route.
    EXPECT_FALSE(text.contains(u"/reports"_s)) << text.toStdString();
}

TEST_F(RootApplicationTest, ArabicMirrorsTheWindowAndRebuildsTheScreen)
{
    QMainWindow window;
    RootApplication root(window, ThemeBrightness::dark, u"en"_s);
    root.start();
    EXPECT_EQ(QApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(screenText(root.currentScreen()).contains(u"Sign in"_s));

    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    // `currentScreen()` is asked again after the switch because the screen has been rebuilt, and
    // an earlier pointer could be stale. `trKey` runs after the switch too, so it gives the Arabic
    // text.
    EXPECT_TRUE(screenText(root.currentScreen()).contains(trKey(u"auth.signIn"_s)));
    EXPECT_FALSE(screenText(root.currentScreen()).contains(u"Sign in"_s));
    EXPECT_EQ(root.router().currentPath(), u"/login"_s);

    const std::pair<const char*, Qt::LayoutDirection> directions[] = {
        {"ar", Qt::RightToLeft},
        {"fa", Qt::RightToLeft},
        {"he", Qt::RightToLeft},
        {"ps", Qt::RightToLeft},
        {"ur", Qt::RightToLeft},
        {"en", Qt::LeftToRight},
        {"fr", Qt::LeftToRight},
    };
    for (const auto& [code, direction] : directions) {
        EXPECT_EQ(RootApplication::directionFor(QString::fromLatin1(code)), direction) << code;
    }
}

TEST_F(RootApplicationTest, TheThemeSwitchIsTheWindowsAndRedrawsAtOnce)
{
    QMainWindow window;
    // Held by a shared pointer because the registry shares ownership of what it registers.
    auto root = std::make_shared<RootApplication>(window, ThemeBrightness::light, u"en"_s);
    services().registerPermanent(root);
    root->start();
    ThemeSwitch* theme = services().find<ThemeSwitch>();
    // Registered as `RootApplication` but looked up by its `ThemeSwitch` base: both must lead to
    // the same object.
    ASSERT_EQ(theme, root.get());
    theme->switchThemeMode(ThemeMode::dark);
    EXPECT_TRUE(activeTheme().isDark());
    EXPECT_EQ(root->themeMode(), ThemeBrightness::dark);
    theme->switchThemeMode(ThemeMode::system);
    // The answer depends on the desktop the test runs on, so it is compared with the system's own
    // preference and not with a fixed value.
    EXPECT_EQ(activeTheme().isDark(), systemPrefersDarkTheme());
    theme->switchThemeMode(ThemeMode::light);
    EXPECT_FALSE(activeTheme().isDark());
}

// A screen that writes an amount when it is built, as every screen showing money does.
class AmountScreen : public QWidget {
public:
    // The text is formatted once, in the constructor, so a new format can only show up if the
    // screen is built again. The parent owns the label.
    AmountScreen() { new QLabel(formatMoney(123456), this); }
};

TEST_F(RootApplicationTest, AnotherMoneyFormatRebuildsTheOpenScreen)
{
    auto& session = services().registerPermanent(std::make_shared<SessionService>());
    QList<AppRoute> routes = appRoutes();
    // Added to the program's own routes, so the login route and the guard work as usual.
    routes.append(AppRoute{RouteDefinition{u"/amount"_s, true, 0, {}},
        [](const RouteEntry&) -> QWidget* { return new AmountScreen; }});
    QMainWindow window;
    RootApplication root(window, ThemeBrightness::light, u"en"_s, routes);
    root.start();
    test::await(session.signInWithPassword(u"admin"_s, initialOwnerPassword()));
    root.router().replace(u"/amount"_s);
    // The amount is in minor units: 123456 with two decimals is 1,234.56.
    ASSERT_EQ(screenText(root.currentScreen()), u"$1,234.56"_s);

    // With no decimals the same 123456 is a whole amount, and the symbol now follows the number.
    setCurrentMoneySettings({u"\u062F.\u0639"_s, 0, true});
    // Lets queued work run first, since the rebuild need not happen inside the setter.
    test::drainEvents();
    EXPECT_EQ(screenText(root.currentScreen()), u"123,456 \u062F.\u0639"_s);
    EXPECT_EQ(root.router().currentPath(), u"/amount"_s);
    // The format is shared by the process. The checks after the change are EXPECTs, which do not
    // return early, so this reset is reached even when one fails.
    setCurrentMoneySettings(MoneySettings{});
}

TEST_F(RootApplicationTest, OnlyTheLoginScreenFadesIn)
{
    QMainWindow window;
    RootApplication root(window, ThemeBrightness::light, u"en"_s);
    root.start();
    // The cast gives null for any other kind of effect, so this checks for an opacity effect and
    // not just for some effect.
    EXPECT_NE(qobject_cast<QGraphicsOpacityEffect*>(root.currentScreen()->graphicsEffect()), nullptr);
    // The effect goes when the 300 ms fade ends.
    EXPECT_TRUE(test::waitFor([&root] { return root.currentScreen()->graphicsEffect() == nullptr; }));
    EXPECT_EQ(root.router().definition(u"/dashboard"_s)->transitionMs, 0);
    EXPECT_EQ(root.router().definition(u"/login"_s)->transitionMs, 300);
    EXPECT_EQ(root.router().definition(u"/login"_s)->guarded, false);
}

} // namespace
} // namespace zavod
