/*
 * Drives the login screen inside the whole program: each test starts the services, builds
 * RootApplication in a real window, sends clicks and keys, and then reads the widgets, the route
 * and the session. Accounts that a test needs are created before start(), which waits until the
 * user list has loaded. The view, the card and the controller are looked up again on each call
 * instead of being stored, because a language change rebuilds the screen and a successful sign-in
 * removes the controller.
 */
#include "app/root_application.h"
#include "app/startup.h"
#include "core/change_event_bus.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/app_logo.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/pagination_bar.h"
#include "data/database_service.h"
#include "support/test_environment.h"
#include "support/wait_for.h"
#include "users/login_controller.h"
#include "users/session_service.h"
#include "users/ui/login_brand_panel.h"
#include "users/ui/login_card.h"
#include "users/ui/login_mode_switch.h"
#include "users/ui/login_view.h"
#include "users/ui/password_sign_in_form.h"
#include "users/ui/pin_dots.h"
#include "users/ui/pin_keypad.h"
#include "users/ui/pin_sign_in_panel.h"
#include "users/ui/pin_user_tile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The program as start-up builds it, on a fresh pos.db, in a shown 1280×800 window.
class LoginViewTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        applyTheme(*qApp, AppTheme::light());
        test::await(startServices());
        // With no debounce interval, change events do not hold the tests up.
        services().get<ChangeEventBus>().setDebounceInterval(std::chrono::milliseconds(0));
    }

    // The application goes before the window it was built on. Language and layout direction belong
    // to the whole process, so they are put back here; otherwise the Arabic test would leave later
    // tests right to left. The base fixture comes last, when nothing of the program's screens is
    // left.
    void TearDown() override
    {
        m_root.reset();
        m_window.reset();
        AppTranslations::instance().setCurrentLanguage(u"en"_s);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        TempHomeTest::TearDown();
    }

    // Returns void because the ASSERT macros need it. On return the users are loaded and the view
    // has taken the requested size, so tests can check geometry and tiles at once.
    void start(QSize size = {1280, 800})
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(size);
        m_window->show();
        m_window->activateWindow();
        // Keyboard focus needs an active window; without this the hasFocus() checks could fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_root = std::make_unique<RootApplication>(*m_window, ThemeBrightness::light, u"en"_s);
        m_root->start();
        ASSERT_TRUE(test::waitFor([this] { return !controller()->isLoadingUsers.value(); }));
        ASSERT_TRUE(test::waitFor([this, size] { return view()->size() == size; }));
        test::drainEvents(); // the posted layout requests
    }

    // Gives null as soon as another screen is current, so card() may be used only while the login
    // screen is shown.
    LoginView* view() const { return qobject_cast<LoginView*>(m_root->currentScreen()); }
    LoginCard* card() const { return view()->card(); }
    // Uses find() because the controller may be absent: after a sign-in the tests expect null
    // here.
    LoginController* controller() const { return services().find<LoginController>(); }
    QString currentPath() const { return m_root->router().currentPath(); }
    std::optional<User> signedIn() const { return services().get<SessionService>().currentUser(); }

    // Creates the account through the repository, so that its PIN really works for signing in. An
    // empty `pin` makes an account that the picker lists but does not let anyone pick. The role
    // stays at the default of User.
    User createUser(const QString& username, const std::optional<QString>& pin)
    {
        User user;
        user.id = newId();
        user.username = username;
        user.fullName = username + u" Stone"_s;
        return test::await(UserRepository().create(user, u"unused-pass"_s, pin));
    }

    // Accounts written straight into the table, with a hash no secret matches: no hashing cost.
    static void insertRawUsers(int count)
    {
        for (int i = 0; i < count; ++i) {
            User user;
            user.id = newId();
            // Padded to two digits: 50 accounts run from user00 to user49.
            user.username = u"user%1"_s.arg(i, 2, 10, QChar(u'0'));
            // Seven characters of prefix and 53 of filler make 60, the length of a bcrypt hash.
            user.passwordHash = u"$2a$10$"_s + QString(53, u'A');
            user.fullName = user.username;
            user.createdAt = QDateTime::currentDateTimeUtc();
            user.updatedAt = user.createdAt;
            const QVariantMap row = user.toRow();
            test::await(DatabaseService::instance().run([row](Connection& c) { c.insert(u"users"_s, row); }));
        }
    }

    // Searches only the tiles the panel holds now, which is one page of the picker, and gives null
    // for a user who is not among them.
    PinUserTile* tileOf(const QString& username) const
    {
        for (PinUserTile* tile : card()->pinPanel()->tiles()) {
            if (tile->user().username == username) {
                return tile;
            }
        }
        return nullptr;
    }

    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<RootApplication> m_root;
};

TEST_F(LoginViewTest, SignsInByPasswordFromTheKeyboard)
{
    start();
    ASSERT_NE(view(), nullptr);
    PasswordSignInForm* form = card()->passwordForm();
    EXPECT_EQ(card()->currentBody(), form);
    // The hint may appear only after start() has returned, hence the wait.
    EXPECT_TRUE(test::waitFor([this] { return card()->hintBox()->isVisible(); }));
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Password);
    form->visibilityAction()->trigger();
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(form->visibilityAction()->toolTip(), u"Hide password"_s);

    // Enter on an empty form shows both rules and tries nothing.
    QTest::keyClick(form->passwordField(), Qt::Key_Return);
    EXPECT_EQ(form->usernameErrorLabel()->text(), u"Username is required"_s);
    EXPECT_EQ(form->passwordErrorLabel()->text(), u"Password is required"_s);
    EXPECT_EQ(currentPath(), u"/login"_s);

    // Typing in a field takes its own error away.
    QTest::keyClicks(form->usernameField(), u"admin"_s);
    EXPECT_TRUE(form->usernameErrorLabel()->isHidden());
    // Return in the username field moves on to the password instead of submitting.
    QTest::keyClick(form->usernameField(), Qt::Key_Return);
    EXPECT_TRUE(form->passwordField()->hasFocus());
    QTest::keyClicks(form->passwordField(), QString::fromUtf8(ZAVOD_INITIAL_OWNER_PASSWORD));
    QTest::keyClick(form->passwordField(), Qt::Key_Return);
    // Read right after the key press, before the event loop runs again: the attempt is still under
    // way and the button must show it.
    EXPECT_TRUE(form->signInButton()->isLoading());

    ASSERT_TRUE(test::waitFor([this] { return currentPath() == u"/dashboard"_s; }));
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(signedIn()->username, u"admin"_s);
    // A stack of one means the dashboard replaced the login route, so there is no way back to it.
    // The login controller has gone with its route.
    EXPECT_EQ(m_root->router().stack().size(), 1);
    EXPECT_EQ(controller(), nullptr);
    EXPECT_EQ(m_root->currentScreen()->property("routePath").toString(), u"/dashboard"_s);
}

TEST_F(LoginViewTest, SignsInByPinWithTheKeypadAndTheKeyboard)
{
    createUser(u"bob"_s, u"2468"_s);
    createUser(u"dave"_s, std::nullopt);
    start();
    QTest::mouseClick(card()->modeSwitch()->pinSegment(), Qt::LeftButton);
    PinSignInPanel* panel = card()->pinPanel();
    EXPECT_EQ(card()->currentBody(), panel);
    EXPECT_TRUE(card()->hintBox()->isHidden());
    EXPECT_TRUE(panel->showsPicker());
    EXPECT_TRUE(panel->pagination()->isHidden());
    ASSERT_NE(tileOf(u"bob"_s), nullptr);
    ASSERT_NE(tileOf(u"dave"_s), nullptr);
    // The two accounts created above and the initial owner account.
    EXPECT_EQ(panel->tiles().size(), 3);

    // A user without a PIN cannot be picked.
    QTest::mouseClick(tileOf(u"dave"_s), Qt::LeftButton);
    EXPECT_TRUE(panel->showsPicker());

    QTest::mouseClick(tileOf(u"bob"_s), Qt::LeftButton);
    ASSERT_FALSE(panel->showsPicker());
    EXPECT_TRUE(panel->hasFocus());
    // Three digits are one short: the button must stay disabled until the fourth. The finished
    // 9999 is a wrong PIN for bob, whose PIN is 2468.
    for (const QString& key : {u"9"_s, u"9"_s, u"9"_s}) {
        QTest::mouseClick(panel->keypad()->key(key), Qt::LeftButton);
    }
    EXPECT_EQ(panel->dots()->filledCount(), 3);
    EXPECT_FALSE(panel->signInButton()->isEnabled());
    QTest::mouseClick(panel->keypad()->key(u"9"_s), Qt::LeftButton);
    ASSERT_TRUE(panel->signInButton()->isEnabled());
    QTest::mouseClick(panel->signInButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->keypad()->key(u"1"_s)->isEnabled()) << "the keypad rests during the attempt";
    // The attempt runs asynchronously, so the cleared dots and the enabled keys can be checked
    // only after it has ended.
    ASSERT_TRUE(test::waitFor([this] { return !controller()->isSigningIn.value(); }));
    EXPECT_EQ(panel->dots()->filledCount(), 0);
    EXPECT_FALSE(panel->showsPicker()) << "a wrong PIN keeps the picked user";
    EXPECT_TRUE(panel->keypad()->key(u"1"_s)->isEnabled());

    // The keys go to the panel itself, which took the focus when the user was picked. The test
    // ends with Key_Enter, the key of the number pad, while the password test uses Key_Return.
    QTest::keyClicks(panel, u"2468"_s);
    EXPECT_EQ(panel->dots()->filledCount(), 4);
    QTest::keyClick(panel, Qt::Key_Enter);
    // Bob lands on the till and not on the dashboard, unlike the owner in the password test.
    ASSERT_TRUE(test::waitFor([this] { return currentPath() == u"/pos"_s; }));
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(signedIn()->username, u"bob"_s);
}

TEST_F(LoginViewTest, WideWindowsShowTheBrandPanelAndNarrowOnesTheCardUnderTheLogo)
{
    start();
    ASSERT_TRUE(view()->isWide());
    EXPECT_TRUE(view()->brandPanel()->isVisible());
    EXPECT_FALSE(view()->narrowLogo()->isVisible());
    EXPECT_EQ(view()->brandPanel()->storeNameLabel()->text(), u"My Café"_s);
    // The store name sits between the Unicode isolate marks U+2068 and U+2069, so its direction
    // cannot disturb the sentence around it, which matters in the Arabic text below.
    EXPECT_EQ(card()->subtitle()->text(), u"Sign in to \u2068My Café\u2069"_s);
    EXPECT_LE(card()->width(), LoginCard::kMaxWidth);

    // The rule is the window's width: 920 px still has room for both halves.
    const std::pair<int, bool> widths[] = {{1024, true}, {919, false}, {800, false}, {920, true}};
    // The order crosses the limit both ways on the same view: 1024 to 919 turns it narrow, 800 to
    // 920 turns it wide again.
    for (const auto& [width, wide] : widths) {
        SCOPED_TRACE(width);
        m_window->resize(width, 700);
        // The capture `width = width` makes a copy, since C++17 does not let a lambda capture a
        // structured binding directly.
        ASSERT_TRUE(test::waitFor([this, width = width] { return view()->width() == width; }));
        test::drainEvents(); // the posted layout requests
        EXPECT_EQ(view()->isWide(), wide);
        EXPECT_EQ(view()->brandPanel()->isVisible(), wide);
        EXPECT_EQ(view()->narrowLogo()->isVisible(), !wide);
        EXPECT_LE(card()->width(), LoginCard::kMaxWidth);
        if (!wide) {
            EXPECT_EQ(view()->narrowLogo()->width(), LoginView::kNarrowLogoWidth);
            EXPECT_EQ(card()->width(), LoginCard::kMaxWidth) << "room enough for the whole card";
        }
    }
}

TEST_F(LoginViewTest, ThePickerPagesMoreThanFiftyUsers)
{
    // With the initial owner account that makes 51, one more than a page holds, so the second page
    // has a single tile.
    insertRawUsers(50);
    start();
    QTest::mouseClick(card()->modeSwitch()->pinSegment(), Qt::LeftButton);
    PinSignInPanel* panel = card()->pinPanel();
    ASSERT_FALSE(panel->pagination()->isHidden());
    EXPECT_EQ(panel->pagination()->showingText(), u"Showing 1–50 of 51"_s);
    EXPECT_EQ(panel->tiles().size(), 50);
    EXPECT_FALSE(panel->pagination()->previousButton()->isEnabled());
    QTest::mouseClick(panel->pagination()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([panel] { return panel->tiles().size() == 1; }));
    EXPECT_EQ(panel->pagination()->showingText(), u"Showing 51–51 of 51"_s);
    EXPECT_FALSE(panel->pagination()->nextButton()->isEnabled());
}

TEST_F(LoginViewTest, ArabicRebuildsTheScreenRightToLeftAndKeepsTheMode)
{
    start();
    // The mode is set on the controller, and the rebuilt card must take it from there. The checks
    // follow the language change without a wait, so the rebuild has to happen within that call.
    controller()->setPinMode(true);
    AppTranslations::instance().setCurrentLanguage(u"ar"_s);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(card()->currentBody(), card()->pinPanel());
    EXPECT_TRUE(card()->modeSwitch()->pinSegment()->isChecked());
    EXPECT_EQ(card()->subtitle()->text(), u"سجّل الدخول إلى \u2068My Café\u2069"_s);
}

} // namespace
} // namespace zavod
