/*
 * Drives the login controller against a test database, session and router, and checks what a login
 * screen would see: observable values, focus requests, notifications and the route reached. Tests
 * of the user list add accounts first and then call reopen(), which gives a new controller that
 * loads them. A second fixture builds on the first and starts with a cashier picked in PIN mode,
 * ready for digits. A successful sign-in leaves the login route and destroys its controller, so
 * those tests then read the router and session and watch the controller through a guarded pointer.
 * The last test covers the user display helpers without a fixture.
 */
#include "core/translations.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "login_fixture.h"
#include "users/login_controller.h"
#include "users/user_display.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Adds bulk accounts, digit typing and short ways to read the controller to the login fixture. The
// name counter runs on through the whole test, so accounts added by several calls do not clash.
class LoginControllerTest : public test::LoginTest {
public:
    // Adds accounts straight into the table (no hashing), named "user00", "user01", ...
    void addRawUsers(int count, bool active = true)
    {
        for (int i = 0; i < count; ++i) {
            // Two is the minimum width, filled with zeros: 5 gives "user05", while 120 gives
            // "user120".
            insertRawUser(u"user%1"_s.arg(m_nextRaw++, 2, 10, QChar(u'0')), UserRole::cashier, active);
        }
    }

    QStringList pinUserNames() const
    {
        QStringList names;
        for (const User& user : controller()->pinUsers.value()) {
            names << user.username;
        }
        return names;
    }

    // Each digit goes through the controller's own entry point, so a sixth one starts a sign-in
    // just as it would on the panel.
    void typeDigits(const QString& digits)
    {
        for (const QChar digit : digits) {
            controller()->appendPinDigit(digit);
        }
    }

    QList<Notification> shown() const { return notifications->shown; }

private:
    int m_nextRaw = 0;
};

TEST_F(LoginControllerTest, AFreshDatabaseShowsTheStoreTheOwnerAndTheHintInPasswordModeOnly)
{
    LoginController& c = *controller();
    EXPECT_EQ(c.storeName.value(), u"My Café"_s);
    EXPECT_EQ(pinUserNames(), QStringList{u"admin"_s});
    EXPECT_EQ(c.pinUsersTotal.value(), 1);
    EXPECT_FALSE(c.showsPinPagination.value());
    EXPECT_FALSE(c.isLoadingUsers.value());
    EXPECT_TRUE(c.showDefaultCredentialsHint.value());
    EXPECT_TRUE(c.defaultCredentialsHintVisible.value());
    // The records on screen carry no hashes.
    EXPECT_TRUE(c.pinUsers.value().first().passwordHash.isEmpty());

    // PIN mode only hides the hint. The condition behind it, that the owner still has the initial
    // password, stays true, so the hint is back as soon as password mode returns.
    c.setPinMode(true);
    EXPECT_TRUE(c.showDefaultCredentialsHint.value());
    EXPECT_FALSE(c.defaultCredentialsHintVisible.value());
    c.setPinMode(false);
    EXPECT_TRUE(c.defaultCredentialsHintVisible.value());
}

TEST_F(LoginControllerTest, TheStoreNameFollowsTheSetting)
{
    test::await(SettingsRepository().set(u"store_name"_s, u"Corner Shop"_s));
    // The open controller has to pick up the new name by itself, without reopen(), and may do so
    // after set() has finished, hence the wait.
    ASSERT_TRUE(test::waitFor([this] { return controller()->storeName.value() == u"Corner Shop"_s; }));
}

// One filling of the users table, the page asked for and the pager expected. The owner comes on
// top of activeUsers, so 49 gives the 50 users that still fit on one page and 50 gives the first
// total that needs a pager.
struct PagerCase {
    int activeUsers; // besides the owner
    int inactiveUsers;
    // May lie outside the real range; pageShown is the page the controller settles on.
    int page;
    bool pager;
    QString text;
    int rows;
    int pageShown;
};

TEST_F(LoginControllerTest, ThePickerPagesActiveUsersFiftyAtATime)
{
    // With 50 rows to a page, 121 users make three pages, and the last holds 121 - 100 = 21 rows.
    // Inactive accounts do not count: the first case adds three of them and the total stays at 50.
    const PagerCase cases[] = {
        {49, 3, 1, false, u"Showing 1–50 of 50"_s, 50, 1},
        {50, 0, 1, true, u"Showing 1–50 of 51"_s, 50, 1},
        {50, 0, 2, true, u"Showing 51–51 of 51"_s, 1, 2},
        // Below the first page, and beyond the last, the nearest real page is shown.
        {50, 0, 0, true, u"Showing 1–50 of 51"_s, 50, 1},
        {50, 0, 7, true, u"Showing 51–51 of 51"_s, 1, 2},
        {120, 0, 3, true, u"Showing 101–121 of 121"_s, 21, 3},
    };
    for (const PagerCase& row : cases) {
        SCOPED_TRACE(row.text.toStdString() + " asking page " + std::to_string(row.page));
        // The cases share one database, so the accounts of the case before are removed. The owner
        // stays, as in a fresh database.
        test::await(DatabaseService::instance().run(
            [](Connection& c) { c.execute(u"DELETE FROM users WHERE username <> 'admin'"_s); }));
        addRawUsers(row.activeUsers);
        addRawUsers(row.inactiveUsers, false);
        // The accounts were written straight to the table, so a new controller is opened to load
        // them. The reference is taken afterwards, because reopen() replaces the controller.
        reopen();
        LoginController& c = *controller();
        test::await(c.goToPinPage(row.page));
        EXPECT_EQ(c.showsPinPagination.value(), row.pager);
        EXPECT_EQ(c.pinPagerText(), row.text);
        EXPECT_EQ(c.pinUsers.value().size(), row.rows);
        EXPECT_EQ(c.pinPage.value(), row.pageShown);
        EXPECT_EQ(c.hasPreviousPinPage(), row.pageShown > 1);
        // With 51 users, page 1 has a next page because 1 * 50 < 51, and page 2 has none because 2
        // * 50 is not.
        EXPECT_EQ(
            c.hasNextPinPage(), row.pageShown * LoginController::kPinPageSize < c.pinUsersTotal.value());
    }
}

TEST_F(LoginControllerTest, SearchStartsAgainOnTheFirstPageAndMatchesNameOrFullName)
{
    // Sixty accounts, the owner and zed make 62 users, enough for a second page from which to
    // start the search.
    addRawUsers(60);
    insertRawUser(u"zed"_s, UserRole::manager, true, u"Mona Zed"_s);
    reopen();
    LoginController& c = *controller();
    test::await(c.goToPinPage(2));
    ASSERT_EQ(c.pinPage.value(), 2);

    // The spaces around the text are dropped and case is ignored, so "mona" finds "Mona Zed" by
    // the full name although the user name is "zed".
    test::await(c.searchPinUsers(u"  mona "_s));
    EXPECT_EQ(c.pinPage.value(), 1);
    EXPECT_EQ(pinUserNames(), QStringList{u"zed"_s});
    EXPECT_FALSE(c.showsPinPagination.value());

    test::await(c.searchPinUsers(u"nobody"_s));
    EXPECT_TRUE(c.pinUsers.value().isEmpty());
    EXPECT_EQ(c.pinUsersTotal.value(), 0);
}

TEST_F(LoginControllerTest, AnOlderLoadThatFinishesLastDoesNotReplaceANewerOne)
{
    addRawUsers(60);
    reopen();
    LoginController& c = *controller();
    test::await(c.goToPinPage(2));
    // The first load asks for a page beyond the end and needs a second read; the search that
    // follows at once is answered first. Its results must stay.
    QCoro::Task<> beyondEnd = c.goToPinPage(5);
    // A QCoro task starts running when it is called, not when it is awaited, so both loads are
    // under way together from here.
    QCoro::Task<> search = c.searchPinUsers(u"user05"_s);
    // The order of the two awaits does not decide which load ends first; both just have to be over
    // before the values are read. Tasks can be moved but not copied.
    test::await(std::move(beyondEnd));
    test::await(std::move(search));
    // These values can only come from the search. The load it overtook would have settled on page
    // 2 with a total of 61.
    EXPECT_EQ(pinUserNames(), QStringList{u"user05"_s});
    EXPECT_EQ(c.pinPage.value(), 1);
    EXPECT_EQ(c.pinUsersTotal.value(), 1);
    // The outdated load must not leave the loading flag raised either.
    EXPECT_FALSE(c.isLoadingUsers.value());
}

TEST_F(LoginControllerTest, PickingAUserWithoutAPinIsRefusedWithANote)
{
    // No PIN is passed, and that is what gets the pick refused below; the password alone is not
    // enough in PIN mode.
    const User dave = createUser(u"dave"_s, UserRole::cashier, u"davepass"_s);
    reopen();
    LoginController& c = *controller();
    c.setPinMode(true);
    c.selectPinUser(dave);
    EXPECT_FALSE(c.selectedPinUser.value());
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().first().kind, NotificationKind::info);
    EXPECT_EQ(shown().first().title, u"PIN login"_s);
    EXPECT_EQ(shown().first().message, u"dave Full has no PIN configured — use password sign-in"_s);
}

// Starts with bob, a cashier with the PIN 2468, already picked in PIN mode. reopen() has to come
// before the mode and the pick, since it brings a new controller. Focus requests are cleared last,
// so that a test sees only those it causes itself.
class PinSignInTest : public LoginControllerTest {
public:
    void SetUp() override
    {
        LoginControllerTest::SetUp();
        bob = createUser(u"bob"_s, UserRole::cashier, u"bobpass"_s, u"2468"_s);
        reopen();
        controller()->setPinMode(true);
        controller()->selectPinUser(bob);
        focusRequests.clear();
    }

    User bob;
};

TEST_F(PinSignInTest, DigitsStopAtSixAndTheSixthSignsIn)
{
    // A six-digit PIN: nothing is sent before the sixth digit, then it goes without Enter.
    const User carol = createUser(u"carol"_s, UserRole::manager, u"carolpass"_s, u"135790"_s);
    LoginController& c = *controller();
    c.selectPinUser(carol);
    typeDigits(u"13579"_s);
    EXPECT_EQ(c.pinText.value(), u"13579"_s);
    EXPECT_FALSE(c.isSigningIn.value());
    EXPECT_TRUE(c.canSubmitPin.value());
    // A successful sign-in destroys the controller, so from here on it is reached through a
    // pointer that turns null with it, not through c.
    QPointer<LoginController> watched(&c);
    c.appendPinDigit(u'0');
    // The flag must be up as soon as the sixth digit has been taken, before the event loop runs
    // again; otherwise the next digit could still get in.
    EXPECT_TRUE(watched->isSigningIn.value());
    EXPECT_FALSE(watched->canSubmitPin.value());
    // While the attempt runs, further digits are ignored.
    watched->appendPinDigit(u'1');
    EXPECT_EQ(watched->pinText.value(), u"135790"_s);

    ASSERT_TRUE(waitForSignIn());
    EXPECT_TRUE(watched.isNull()) << "the route was left, closing its controller";
    EXPECT_EQ(router().currentPath(), u"/dashboard"_s);
    // The dashboard replaces the login route instead of lying on top of it, so there is no login
    // screen to go back to.
    EXPECT_EQ(router().stack().size(), 1);
    ASSERT_TRUE(session().currentUser());
    EXPECT_EQ(session().currentUser()->username, u"carol"_s);
}

TEST_F(PinSignInTest, EnterSignsInWithFourOrFiveDigits)
{
    LoginController& c = *controller();
    typeDigits(u"246"_s);
    EXPECT_FALSE(c.canSubmitPin.value());
    typeDigits(u"8"_s);
    EXPECT_TRUE(c.canSubmitPin.value());
    // Four digits may be submitted but are not sent by themselves, because a fifth or sixth could
    // still follow.
    EXPECT_FALSE(c.isSigningIn.value());
    EXPECT_TRUE(c.handlePinKey(Qt::Key_Enter, u"\r"_s));
    ASSERT_TRUE(waitForSignIn());
    // A cashier cannot open the dashboard and lands on the first screen of its navigation.
    EXPECT_EQ(router().currentPath(), u"/pos"_s);
    ASSERT_TRUE(session().currentUser());
    EXPECT_EQ(session().currentUser()->username, u"bob"_s);
    EXPECT_EQ(auditRows(u"user.login"_s).size(), 1);
}

TEST_F(PinSignInTest, AFailedPinEmptiesTheDotsAndKeepsTheUser)
{
    LoginController& c = *controller();
    // Five digits have a valid length but are not bob's PIN. A sixth would start an attempt by
    // itself, so this length leaves the explicit call below as the only one.
    typeDigits(u"13579"_s);
    test::await(c.signInWithPin());
    EXPECT_EQ(c.pinText.value(), QString());
    ASSERT_TRUE(c.selectedPinUser.value());
    EXPECT_EQ(c.selectedPinUser.value()->id, bob.id);
    EXPECT_FALSE(c.isSigningIn.value());
    EXPECT_EQ(focusRequests, QList<LoginFocus>{LoginFocus::pinPanel});
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().first().kind, NotificationKind::error);
    EXPECT_EQ(shown().first().title, u"Login"_s);
    EXPECT_EQ(shown().first().message, u"Invalid username or PIN"_s);
    EXPECT_EQ(router().currentPath(), u"/login"_s);
    EXPECT_FALSE(session().isSignedIn());
}

TEST_F(PinSignInTest, ShortPinsAndMissingUsersAreAnsweredWithoutAnAttempt)
{
    LoginController& c = *controller();
    // Three digits with bob still picked run into the length rule. After clearPinUser() the second
    // call reports the missing user instead.
    typeDigits(u"246"_s);
    test::await(c.signInWithPin());
    c.clearPinUser();
    test::await(c.signInWithPin());
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown().at(0).kind, NotificationKind::error);
    EXPECT_EQ(shown().at(0).title, u"Login"_s);
    EXPECT_EQ(shown().at(0).message, u"PIN must be 4-6 digits"_s);
    EXPECT_EQ(shown().at(1).kind, NotificationKind::info);
    EXPECT_EQ(shown().at(1).title, u"PIN login"_s);
    EXPECT_EQ(shown().at(1).message, u"Select a user first"_s);
    // A failed-login entry here would mean that the attempt had gone on to the session.
    EXPECT_TRUE(auditRows(u"user.login_failed"_s).isEmpty());
    // With nobody picked, digits go nowhere.
    typeDigits(u"1"_s);
    EXPECT_EQ(c.pinText.value(), QString());
}

// One key press on the PIN panel, made after "24" has been typed. A key that is not handled must
// leave both the PIN and the pick as they were.
struct KeyCase {
    const char* what;
    int key;
    QString text;
    bool handled;
    QString pinAfter;
    bool stillPicked;
};

TEST_F(PinSignInTest, KeysOnThePanelEditThePinOrSwitchUser)
{
    // Backspace takes away the last digit, Delete empties the PIN, and Escape drops the picked
    // user as well. The Arabic-Indic digit counts as a digit in Unicode, so a check with
    // QChar::isDigit() alone would wrongly accept it.
    const KeyCase cases[] = {
        {"digit", Qt::Key_7, u"7"_s, true, u"247"_s, true},
        {"backspace", Qt::Key_Backspace, u"\b"_s, true, u"2"_s, true},
        {"delete", Qt::Key_Delete, u"\x7f"_s, true, QString(), true},
        {"escape", Qt::Key_Escape, u"\x1b"_s, true, QString(), false},
        {"Arabic-Indic digit", 0x0663, u"٣"_s, false, u"24"_s, true},
        {"letter", Qt::Key_A, u"a"_s, false, u"24"_s, true},
        {"arrow", Qt::Key_Left, QString(), false, u"24"_s, true},
    };
    LoginController& c = *controller();
    for (const KeyCase& row : cases) {
        SCOPED_TRACE(row.what);
        // Picking bob again empties the PIN, so each case starts from "24" whatever the one before
        // left, be it "247" or nobody picked.
        c.selectPinUser(bob);
        typeDigits(u"24"_s);
        EXPECT_EQ(c.handlePinKey(row.key, row.text), row.handled);
        EXPECT_EQ(c.pinText.value(), row.pinAfter);
        EXPECT_EQ(c.selectedPinUser.value().has_value(), row.stillPicked);
    }
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(PinSignInTest, SwitchingToPasswordModeForgetsThePickAndFocusesTheUserName)
{
    LoginController& c = *controller();
    typeDigits(u"24"_s);
    c.setPinMode(false);
    EXPECT_FALSE(c.selectedPinUser.value());
    EXPECT_EQ(c.pinText.value(), QString());
    EXPECT_EQ(focusRequests, QList<LoginFocus>{LoginFocus::username});
    c.setPinMode(true);
    EXPECT_TRUE(c.pinMode.value());
    EXPECT_FALSE(c.selectedPinUser.value()) << "back in PIN mode the picker shows";
}

// A change to an account that ends its sign-in by PIN, applied while that account is picked. It
// returns the repository's task, which the test awaits.
struct PickedChange {
    const char* what;
    std::function<QCoro::Task<>(UserRepository&, const QString& id)> change;
};

TEST_F(PinSignInTest, AUserWhoCannotSignInByPinAnyMoreIsDroppedOnTheUsersEvent)
{
    const PickedChange changes[] = {
        {"deactivated", [](UserRepository& users, const QString& id) { return users.deactivate(id); }},
        {"PIN removed",
            [](UserRepository& users, const QString& id) { return users.setPin(id, std::nullopt); }},
    };
    for (const PickedChange& row : changes) {
        SCOPED_TRACE(row.what);
        // The name takes the first three letters of the label, giving "evedea" and "evePIN", so
        // the two accounts do not clash in the shared database.
        const User eve = createUser(
            u"eve"_s + QString::fromLatin1(row.what).left(3), UserRole::cashier, u"evepass"_s, u"1111"_s);
        LoginController& c = *controller();
        c.selectPinUser(eve);
        typeDigits(u"11"_s);
        test::await(row.change(users(), eve.id));
        // The repository's task may finish before the controller has heard of the change, so the
        // drop is waited for.
        ASSERT_TRUE(test::waitFor([&] { return !c.selectedPinUser.value(); }));
        // The digits have to go together with the pick, or they would be carried over to the next
        // user picked.
        EXPECT_EQ(c.pinText.value(), QString());
    }
    // A change that leaves the picked user able to sign in keeps them, with the fresh record.
    LoginController& c = *controller();
    c.selectPinUser(bob);
    // The account is read back first, so that update() is given the stored record with nothing but
    // the full name changed.
    User renamed = *test::await(users().findById(bob.id));
    renamed.fullName = u"Robert Stone"_s;
    test::await(users().update(renamed));
    ASSERT_TRUE(test::waitFor([&] { return c.selectedPinUser.value()->fullName == u"Robert Stone"_s; }));
    // The picked record has to be replaced, not merely kept: the initials come from the new name,
    // so "Robert Stone" gives RS.
    EXPECT_EQ(userInitials(*c.selectedPinUser.value()), u"RS"_s);
}

TEST_F(LoginControllerTest, EmptyFieldsShowTheirRuleAndNothingIsTried)
{
    LoginController& c = *controller();
    // A field shows its rule only after an edit or an attempt. "a" passes, three spaces count as
    // empty, and the untouched password field stays quiet until signInWithPassword() is called.
    EXPECT_FALSE(c.usernameError());
    c.setUsername(u"a"_s);
    EXPECT_FALSE(c.usernameError());
    c.setUsername(u"   "_s);
    EXPECT_EQ(c.usernameError(), u"Username is required"_s);
    EXPECT_FALSE(c.passwordError()) << "the password field was not edited yet";
    test::await(c.signInWithPassword());
    EXPECT_EQ(c.passwordError(), u"Password is required"_s);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_TRUE(auditRows(u"user.login_failed"_s).isEmpty());
}

TEST_F(LoginControllerTest, AFailedPasswordKeepsBothFieldsAndFocusesThePassword)
{
    LoginController& c = *controller();
    c.setUsername(u"admin"_s);
    c.setPassword(u"wrong"_s);
    test::await(c.signInWithPassword());
    EXPECT_EQ(c.username.value(), u"admin"_s);
    // Unlike a failed PIN, which is emptied, the typed password stays in its field.
    EXPECT_EQ(c.password.value(), u"wrong"_s);
    EXPECT_EQ(focusRequests, QList<LoginFocus>{LoginFocus::password});
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().first().title, u"Login"_s);
    EXPECT_EQ(shown().first().message, u"Invalid username or password"_s);
    EXPECT_FALSE(session().isSignedIn());
}

TEST_F(LoginControllerTest, ThePasswordSignsInTheTrimmedNameAndOpensTheDashboard)
{
    LoginController& c = *controller();
    // Submitting the user name does not sign in; it only moves the focus on, here even with the
    // name still empty.
    c.submitUsername();
    EXPECT_EQ(focusRequests, QList<LoginFocus>{LoginFocus::password});
    c.togglePasswordVisibility();
    EXPECT_FALSE(c.passwordObscured.value());
    c.setUsername(u"  Admin "_s);
    c.setPassword(initialOwnerPassword());
    // The login route is left before signInWithPassword() ends, so the controller is already gone
    // when the await returns and c must not be used after it.
    QPointer<LoginController> watched(&c);
    test::await(c.signInWithPassword());
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(router().currentPath(), u"/dashboard"_s);
    EXPECT_EQ(router().stack().size(), 1);
    ASSERT_TRUE(session().currentUser());
    EXPECT_EQ(session().currentUser()->username, u"admin"_s);
}

TEST_F(LoginControllerTest, TheHintGoesAwayOnceTheOwnerChangesThePassword)
{
    ASSERT_TRUE(controller()->showDefaultCredentialsHint.value());
    // Signs in on the session directly, not through the controller, so the login route stays open
    // and its controller can be watched while the password changes.
    test::await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
    test::await(session().changeOwnPassword(initialOwnerPassword(), u"a-new-secret-9"_s));
    ASSERT_TRUE(test::waitFor([this] { return !controller()->showDefaultCredentialsHint.value(); }));
    EXPECT_FALSE(controller()->defaultCredentialsHintVisible.value());
}

TEST(UserDisplay, InitialsAndUserLine)
{
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    // The first letters of the first two words are taken in upper case, so "Ali Ben Omar" gives
    // AB. A blank full name falls back to the user name, and with neither a question mark is
    // shown.
    const std::pair<std::pair<QString, QString>, QString> initials[] = {
        {{u"  mona   zed  "_s, u"mz"_s}, u"MZ"_s},
        {{u"Ali Ben Omar"_s, u"abo"_s}, u"AB"_s},
        {{u"cher"_s, u"c1"_s}, u"C"_s},
        {{u"   "_s, u"sam"_s}, u"S"_s},
        {{QString(), QString()}, u"?"_s},
        {{u"سارة أحمد"_s, u"sara"_s}, u"سأ"_s},
    };
    for (const auto& [names, expected] : initials) {
        User user;
        user.fullName = names.first;
        user.username = names.second;
        EXPECT_EQ(userInitials(user), expected) << names.first.toStdString();
    }
    User owner;
    owner.username = u"admin"_s;
    owner.role = UserRole::owner;
    // The characters 0x2066 and 0x2069 isolate the name as left-to-right text, so "@admin" keeps
    // its order inside a right-to-left line.
    EXPECT_EQ(userLine(owner), QString(QChar(0x2066)) + u"@admin"_s + QChar(0x2069) + u" · Owner"_s);
}

} // namespace
} // namespace zavod
