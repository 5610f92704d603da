/*
 * Tests the controller behind the users screen without any widgets: loading and paging the list,
 * following the session, and the actions that create, edit, deactivate and reactivate accounts or
 * change their credentials. An action writes first and reports through a notification; the list
 * and the session catch up later, when the debounced change event arrives, so tests call settle
 * before reading them. Refusals share one parameterised test, which also proves that nothing was
 * written. The database, session, dialogs and notifications come from the base fixture and have to
 * outlive the controller.
 */
#include "core/change_event_bus.h"
#include "core/password_hasher.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "screens_fixture.h"
#include "users/audit_log_controller.h"
#include "users/users_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class UsersControllerTest : public test::ScreensTest {
public:
    void SetUp() override
    {
        ScreensTest::SetUp();
        // Created here but not opened, so a test can look at the initial state or sign in before
        // loading.
        m_controller = std::make_unique<UsersController>();
    }

    void TearDown() override
    {
        // Destroyed before the base fixture takes down the database and session that the
        // controller works with.
        m_controller.reset();
        ScreensTest::TearDown();
    }

    UsersController& controller() { return *m_controller; }

    // Opens the controller and waits for its first page.
    void openAndLoad()
    {
        controller().open();
        // Both conditions are needed. Before the load starts busy is already false, and the total
        // alone does not say that the load is over.
        ASSERT_TRUE(
            test::waitFor([this] { return controller().total.value() > 0 && !controller().busy.value(); }));
    }

    // Lets the debounced users event reach the controller and its reload finish.
    void settle()
    {
        // Has to come before the wait: until the event is delivered no reload has begun, and busy
        // would be false at once.
        deliverEvents();
        ASSERT_TRUE(test::waitFor([this] { return !controller().busy.value(); }));
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (const User& user : m_controller->users.value()) {
            names << user.username;
        }
        return names;
    }

    // Reads the account afresh from the database, so checks do not depend on the controller's list
    // or on an older copy.
    std::optional<User> stored(const QString& name) { return test::await(users().findByUsername(name)); }

    std::unique_ptr<UsersController> m_controller;
};

TEST_F(UsersControllerTest, StartsEmptyOnPageOneAndLoadsTheFirstPageWhenOpened)
{
    EXPECT_TRUE(controller().users.value().isEmpty());
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(controller().total.value(), 0);
    EXPECT_FALSE(controller().showInactive.value());
    signInAsOwner();
    openAndLoad();
    EXPECT_EQ(shownNames(), QStringList{u"admin"_s});
    EXPECT_EQ(controller().total.value(), 1);
}

TEST_F(UsersControllerTest, TheSignedInUserAndTheManagePermissionFollowTheSession)
{
    // The controller is never opened in this test: the signed-in user and the permission follow
    // the session on their own.
    EXPECT_EQ(controller().currentUser.value(), std::nullopt);
    EXPECT_FALSE(controller().canManageUsers.value());
    signInAsOwner();
    ASSERT_TRUE(controller().currentUser.value());
    EXPECT_EQ(controller().currentUser.value()->username, u"admin"_s);
    EXPECT_TRUE(controller().canManageUsers.value());
    test::await(session().logout());
    signInAsNew(u"cathy"_s, UserRole::cashier);
    EXPECT_EQ(controller().currentUser.value()->username, u"cathy"_s);
    EXPECT_FALSE(controller().canManageUsers.value());
    test::await(session().logout());
    EXPECT_EQ(controller().currentUser.value(), std::nullopt);
}

TEST_F(UsersControllerTest, ScreensACashierMayNotUseLoadNothing)
{
    signInAsNew(u"cathy"_s, UserRole::cashier);
    // Without an entry in the audit log, the empty list further down would prove nothing.
    ASSERT_GT(auditCount(), 0) << "the sign-in wrote an entry that must not be loaded";
    controller().open();
    AuditLogController audit;
    audit.open();
    // Events are delivered and drained before the checks, so that a load wrongly started by open
    // would have time to show.
    deliverEvents();
    test::drainEvents();
    EXPECT_TRUE(controller().users.value().isEmpty());
    EXPECT_EQ(controller().total.value(), 0);
    EXPECT_FALSE(controller().busy.value());
    EXPECT_TRUE(audit.entries.value().isEmpty());
    EXPECT_EQ(audit.total.value(), 0);
    // Changes do not make them load either.
    createUser(u"later"_s, UserRole::cashier);
    deliverEvents();
    test::drainEvents();
    EXPECT_TRUE(controller().users.value().isEmpty());
    EXPECT_TRUE(audit.entries.value().isEmpty());
    audit.close();
    controller().close();
}

// 51 active accounts: "admin" and user_00..user_49, so page 2 holds user_49 alone.
class UsersPagingTest : public UsersControllerTest {
protected:
    // Leaves each test as the owner on page 2, with m_last being the only user shown there.
    void SetUp() override
    {
        UsersControllerTest::SetUp();
        for (int i = 0; i < 50; ++i) {
            // The number is padded to two digits, so 7 gives "user_07". Names then sort in the
            // order they were made, and user_49 comes last.
            m_last = insertRawUser(u"user_%1"_s.arg(i, 2, 10, QChar(u'0')), UserRole::cashier);
        }
        signInAsOwner();
        openAndLoad();
        // A page holds 50 rows, so of 51 accounts one is left for page 2.
        test::await(controller().loadPage(2));
        ASSERT_EQ(shownNames(), QStringList{u"user_49"_s});
    }

    User m_last;
};

TEST_F(UsersPagingTest, DeactivatingTheLastRowOfTheLastPageMovesToTheNewLastPage)
{
    // Inactive users are hidden, so this empties page 2. The reload finds 50 users, which fill a
    // single page, and must step back to page 1 instead of showing an empty list.
    ASSERT_TRUE(test::await(controller().deactivateUser(m_last)));
    settle();
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(controller().total.value(), 50);
    EXPECT_EQ(controller().users.value().size(), 50);
    EXPECT_FALSE(shownNames().contains(u"user_49"_s));
}

TEST_F(UsersPagingTest, WithInactiveShownTheDeactivatedRowStaysAndSaysSo)
{
    test::await(controller().setShowInactive(true));
    // Changing the filter went back to page 1, so page 2 has to be loaded again before the row is
    // deactivated.
    test::await(controller().loadPage(2));
    ASSERT_TRUE(test::await(controller().deactivateUser(m_last)));
    settle();
    // The deactivated row still counts, so there are 51 users as before and page 2 remains valid.
    EXPECT_EQ(controller().page.value(), 2);
    ASSERT_EQ(shownNames(), QStringList{u"user_49"_s});
    EXPECT_FALSE(controller().users.value().first().isActive);
}

TEST_F(UsersPagingTest, SearchAndTheInactiveFilterStartAgainOnPageOne)
{
    // The fixture left the controller on page 2. The prefix "user_1" matches user_10 to user_19,
    // which is 10 users on one page, so staying on page 2 would show none of them.
    test::await(controller().setSearch(u"user_1"_s));
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(controller().total.value(), 10);
    EXPECT_EQ(shownNames().first(), u"user_10"_s);
    test::await(controller().loadPage(1));
    test::await(controller().setShowInactive(true));
    EXPECT_EQ(controller().page.value(), 1);
    EXPECT_EQ(controller().total.value(), 10);
}

TEST_F(UsersControllerTest, CreatingAUserStoresNormalisedFieldsAndTheListFollowsTheEvent)
{
    signInAsOwner();
    openAndLoad();
    // Arabic-Indic digits in the PIN are stored as the ASCII digits they stand for.
    ASSERT_TRUE(test::await(controller().createUser(u"  sara  "_s, u" Sara Ali "_s, u"  "_s,
        u" sara@shop.example "_s, UserRole::manager, u" pass word1"_s, u" \u0661\u0662\u0663\u0664 "_s)));
    EXPECT_EQ(lastNotification().kind, NotificationKind::success);
    EXPECT_EQ(lastNotification().title, u"User"_s);
    EXPECT_EQ(lastNotification().message, u"User \"sara\" created"_s);

    const std::optional<User> sara = stored(u"sara"_s);
    ASSERT_TRUE(sara);
    EXPECT_EQ(sara->fullName, u"Sara Ali"_s);
    // A phone of blanks only is stored as null, not as an empty string.
    EXPECT_EQ(sara->phone, std::nullopt);
    EXPECT_EQ(sara->email, u"sara@shop.example"_s);
    EXPECT_EQ(sara->role, UserRole::manager);
    ASSERT_TRUE(sara->pinHash);
    // Only hashes are stored, so the check is whether the ASCII form "1234" verifies against the
    // stored one.
    EXPECT_TRUE(verifySecret(u"1234"_s, *sara->pinHash));
    // The password is hashed exactly as typed, leading blank included.
    EXPECT_TRUE(verifySecret(u" pass word1"_s, sara->passwordHash));

    // The creation has been written by now, but the list is refilled only through the event, hence
    // the wait before looking at it.
    settle();
    EXPECT_EQ(shownNames(), (QStringList{u"admin"_s, u"sara"_s}));
}

TEST_F(UsersControllerTest, ANewUserWithoutAPinHasNone)
{
    signInAsOwner();
    // A PIN field holding only blanks counts as left empty and is not an error.
    ASSERT_TRUE(test::await(
        controller().createUser(u"omar"_s, u"Omar"_s, {}, {}, UserRole::cashier, u"abc123"_s, u"   "_s)));
    const std::optional<User> omar = stored(u"omar"_s);
    ASSERT_TRUE(omar);
    EXPECT_FALSE(omar->hasPin());
}

// One refused action with the notification it must give. The name becomes part of the test's name,
// so it may hold only letters and digits and must be unique among the cases.
struct RefusalCase {
    const char* name;
    // Signs in as whoever the case needs and gives the action, not yet started.
    std::function<std::function<QCoro::Task<bool>()>(UsersControllerTest&)> prepare;
    QString title;
    QString message;
};

// GoogleTest uses this to print the parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsersControllerRefusal : public UsersControllerTest,
                               public ::testing::WithParamInterface<RefusalCase> { };

// Each refusal reports itself under the action's title, answers false and writes nothing.
TEST_P(UsersControllerRefusal, ReportsAndWritesNothing)
{
    const RefusalCase& c = GetParam();
    // Preparing signs in and may create accounts, which changes the user and audit tables. It must
    // therefore run before the snapshots below are taken, while the action itself starts only when
    // called.
    const std::function<QCoro::Task<bool>()> action = c.prepare(*this);
    const ValueRows before = userRows();
    const int auditBefore = auditCount();
    // Drops anything reported during the preparation, so the last notification can only come from
    // the refused action.
    clearNotifications();
    EXPECT_FALSE(test::await(action()));
    // Compares complete rows, so a changed field in an existing account is noticed as well as an
    // added one.
    EXPECT_EQ(userRows(), before);
    EXPECT_EQ(auditCount(), auditBefore);
    // Stops here if nothing was reported, since the lines below need a last notification.
    ASSERT_FALSE(notifications().isEmpty());
    EXPECT_EQ(lastNotification().kind, NotificationKind::error);
    EXPECT_EQ(lastNotification().title, c.title);
    EXPECT_EQ(lastNotification().message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Rules, UsersControllerRefusal,
    ::testing::Values(
        RefusalCase{"nameTakenInAnotherCase",
            [](UsersControllerTest& t) -> std::function<QCoro::Task<bool>()> {
                t.signInAsOwner();
                // The lambda holds the fixture by reference, which is fine because the test calls
                // it while the fixture is still alive. "ADMIN" collides with the stored "admin",
                // and the message quotes the stored spelling.
                return [&t] {
                    return t.controller().createUser(
                        u"ADMIN"_s, u"Second"_s, {}, {}, UserRole::cashier, u"abc123"_s, {});
                };
            },
            u"Create user"_s, u"The username \"admin\" is already taken. Choose another one."_s},
        RefusalCase{"secondActiveOwner",
            [](UsersControllerTest& t) -> std::function<QCoro::Task<bool>()> {
                t.signInAsOwner();
                return [&t] {
                    return t.controller().createUser(
                        u"boss2"_s, u"Boss"_s, {}, {}, UserRole::owner, u"abc123"_s, {});
                };
            },
            u"Create user"_s, u"An active owner account already exists"_s},
        RefusalCase{"ownerDemoted",
            [](UsersControllerTest& t) -> std::function<QCoro::Task<bool>()> {
                t.signInAsOwner();
                const User owner = t.owner();
                // The owner is captured by value, because the local copy is gone by the time the
                // action runs. Username and full name are passed unchanged, so only the new role
                // can be the reason for the refusal.
                return [&t, owner] {
                    return t.controller().updateUser(
                        owner, owner.username, owner.fullName, {}, {}, UserRole::admin);
                };
            },
            u"Update user"_s, u"The owner account cannot be demoted"_s},
        RefusalCase{"ownAccountDeactivated",
            [](UsersControllerTest& t) -> std::function<QCoro::Task<bool>()> {
                const User me = t.signInAsOwner();
                // The owner is also the one signed in, so two rules forbid this. The controller
                // reports the one about the own account, whereas the row menu names the owner
                // rule.
                return [&t, me] { return t.controller().deactivateUser(me); };
            },
            u"Deactivate user"_s, u"You cannot deactivate your own account"_s},
        RefusalCase{"ownerDeactivatedByAnAdmin",
            [](UsersControllerTest& t) -> std::function<QCoro::Task<bool>()> {
                // Signed in as another user who may manage accounts, so neither the permission nor
                // the rule about oneself applies and the owner rule is the one that answers.
                t.signInAsNew(u"adam"_s, UserRole::admin);
                const User owner = t.owner();
                return [&t, owner] { return t.controller().deactivateUser(owner); };
            },
            u"Deactivate user"_s, u"The owner account cannot be deactivated"_s},
        RefusalCase{"cashierCreates",
            [](UsersControllerTest& t) -> std::
                                           function<QCoro::Task<bool>()> {
                                               t.signInAsNew(u"cathy"_s, UserRole::cashier);
                                               // The input is valid in itself, so the permission is
                                               // what refuses it. Such refusals carry the title
                                               // "Permission" and not that of the action.
                                               return [&t] {
                                                   return t.controller().createUser(u"newbie"_s, u"New"_s, {},
                                                       {}, UserRole::cashier, u"abc123"_s, {});
                                               };
                                           },
            u"Permission"_s, u"You cannot manage users"_s},
        RefusalCase{"managerResetsAPassword",
            [](UsersControllerTest& t) -> std::
                                           function<QCoro::Task<bool>()> {
                                               // A manager is refused just like a cashier: the
                                               // manager role does not include managing users.
                                               t.signInAsNew(u"mona"_s, UserRole::manager);
                                               const User owner = t.owner();
                                               return [&t, owner] {
                                                   return t.controller().resetPassword(owner, u"abc123"_s);
                                               };
                                           },
            u"Permission"_s, u"You cannot manage users"_s},
        RefusalCase{"wrongCurrentPassword",
            [](UsersControllerTest& t) -> std::
                                           function<QCoro::Task<bool>()> {
                                               t.signInAsOwner();
                                               // Changing one's own password needs the current one.
                                               // The new password is acceptable, so only the wrong
                                               // current one can cause the refusal.
                                               return [&t] {
                                                   return t.controller().changeOwnPassword(
                                                       u"not-it"_s, u"N3w-pass"_s);
                                               };
                                           },
            u"Change password"_s, u"Current password is incorrect"_s},
        RefusalCase{"wrongCurrentPasswordForThePin",
            [](UsersControllerTest& t) -> std::function<QCoro::Task<bool>()> {
                t.signInAsOwner();
                return [&t] { return t.controller().changeOwnPin(u"not-it"_s, u"1234"_s); };
            },
            u"Change PIN"_s, u"Current password is incorrect"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsersControllerTest, CredentialActionsReportWhatTheyDid)
{
    signInAsOwner();
    const User cathy = createUser(u"cathy"_s, UserRole::cashier);

    // The PIN is typed in Eastern Arabic-Indic digits and must verify as the ASCII "4321" below.
    ASSERT_TRUE(test::await(controller().setPin(cathy, u"\u06F4\u06F3\u06F2\u06F1"_s)));
    EXPECT_EQ(lastNotification().message, u"PIN set for \"cathy\""_s);
    // If no PIN was stored, value_or gives an empty hash, so the check fails cleanly where
    // dereferencing an empty optional would be undefined.
    EXPECT_TRUE(verifySecret(u"4321"_s, stored(u"cathy"_s)->pinHash.value_or(QString())));

    // Setting a blank PIN removes the existing one, and the notification says "cleared" instead of
    // "set".
    ASSERT_TRUE(test::await(controller().setPin(cathy, u" "_s)));
    EXPECT_EQ(lastNotification().message, u"PIN cleared for \"cathy\""_s);
    EXPECT_FALSE(stored(u"cathy"_s)->hasPin());

    ASSERT_TRUE(test::await(controller().resetPassword(cathy, u"fresh-pass1"_s)));
    EXPECT_EQ(lastNotification().message, u"Password reset for \"cathy\""_s);
    EXPECT_TRUE(verifySecret(u"fresh-pass1"_s, stored(u"cathy"_s)->passwordHash));

    // The owner still has the seeded password, which is needed here as the current one. For the
    // own account the title and the text differ from those used for other users.
    ASSERT_TRUE(test::await(controller().changeOwnPin(initialOwnerPassword(), u"9876"_s)));
    EXPECT_EQ(lastNotification().title, u"PIN"_s);
    EXPECT_EQ(lastNotification().message, u"Your PIN has been set"_s);
    ASSERT_TRUE(test::await(controller().changeOwnPin(initialOwnerPassword(), QString())));
    EXPECT_EQ(lastNotification().message, u"Your PIN has been cleared"_s);
    EXPECT_FALSE(stored(u"admin"_s)->hasPin());
}

TEST_F(UsersControllerTest, DeactivationAsksFirstAndOnlyAYesWrites)
{
    signInAsOwner();
    const User cathy = createUser(u"cathy"_s, UserRole::cashier);

    // Each call to confirmAndDeactivate takes one queued answer, so the answer must be queued
    // before the call.
    dialogs().confirmAnswers.enqueue(false);
    EXPECT_FALSE(test::await(controller().confirmAndDeactivate(cathy)));
    EXPECT_TRUE(stored(u"cathy"_s)->isActive);
    ASSERT_EQ(dialogs().confirmRequests.size(), 1);
    // Refers into the recorded list, so it is read before the second question adds another entry.
    const ConfirmRequest& asked = dialogs().confirmRequests.first();
    EXPECT_EQ(asked.title, u"Deactivate user"_s);
    EXPECT_EQ(asked.message,
        u"Deactivate \"cathy\"? They will no longer be able to sign in, but their history is kept."_s);
    EXPECT_EQ(asked.confirmLabel, u"Deactivate"_s);
    EXPECT_TRUE(asked.danger);

    dialogs().confirmAnswers.enqueue(true);
    EXPECT_TRUE(test::await(controller().confirmAndDeactivate(cathy)));
    EXPECT_FALSE(stored(u"cathy"_s)->isActive);
    EXPECT_EQ(lastNotification().message, u"User \"cathy\" deactivated"_s);

    // The copy of cathy dates from her creation and still says she is active. Reactivation works
    // all the same, and the stored row is what the next line checks.
    ASSERT_TRUE(test::await(controller().reactivateUser(cathy)));
    EXPECT_TRUE(stored(u"cathy"_s)->isActive);
    EXPECT_EQ(lastNotification().message, u"User \"cathy\" reactivated"_s);
}

TEST_F(UsersControllerTest, EditingTheSignedInAccountRefreshesTheSessionAfterTheEvent)
{
    const User me = signInAsOwner();
    openAndLoad();
    // The new name differs from the old one only in case. It must not be refused as taken, because
    // the account that holds it is the one being edited.
    ASSERT_TRUE(
        test::await(controller().updateUser(me, u"Admin"_s, u"The Boss"_s, u"0100 123 4567"_s, {}, me.role)));
    EXPECT_EQ(lastNotification().message, u"User \"Admin\" updated"_s);
    // The session is refreshed by the event and not by the update itself, so its user is checked
    // only after this.
    settle();
    ASSERT_TRUE(session().currentUser());
    EXPECT_EQ(session().currentUser()->fullName, u"The Boss"_s);
    EXPECT_EQ(session().currentUser()->username, u"Admin"_s);
    EXPECT_EQ(shownNames(), QStringList{u"Admin"_s});
}

TEST_F(UsersControllerTest, AClosedControllerNoLongerFollowsChanges)
{
    signInAsOwner();
    openAndLoad();
    // Closed after a complete load, so the list keeps its rows and a later change would show up as
    // an extra name.
    controller().close();
    createUser(u"late"_s, UserRole::cashier);
    deliverEvents();
    // Not busy once the event has been delivered means that the closed controller did not start a
    // reload for it.
    EXPECT_FALSE(controller().busy.value());
    EXPECT_EQ(shownNames(), QStringList{u"admin"_s});
}

} // namespace
} // namespace zavod
