/*
 * Drives sign-in and sign-out through the session service and checks what they leave behind: the
 * session state, the audit rows and the data-change events. Refused attempts must answer with a
 * message, write one audit row under "system" and leave nobody signed in. Successful ones must
 * stamp the login time, set the session, write the audit row and then announce the change, in that
 * order. Fake clocks keep audit rows ordered and make the login stamps predictable.
 */
#include "core/errors.h"
#include "data/database_service.h"
#include "data/seed.h"
#include "support/users_fixture.h"
#include "users/current_actor.h"
#include "users/session_service.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Prepares three accounts beside the first-run owner: bob with a password and a PIN, carol with
// both but deactivated, and dave with a password only. Tests sign in with the literal secrets
// given here, so changing one means changing the attempts too.
class SignInTest : public test::UsersTest {
public:
    void SetUp() override
    {
        UsersTest::SetUp();
        bob = createUser(u"bob"_s, UserRole::cashier, u"bobpass"_s, u"2468"_s);
        carol = createUser(u"carol"_s, UserRole::manager, u"carolpass"_s, u"1357"_s);
        test::await(users().deactivate(carol.id));
        dave = createUser(u"dave"_s, UserRole::cashier, u"davepass"_s);
        // Drops the events raised by creating and deactivating the accounts, so tests see only
        // those of their own actions.
        events.clear();
    }

    User bob;
    User carol;
    User dave; // no PIN
};

// One refused sign-in with its expected outcome. The pin flag picks signInWithPin over
// signInWithPassword, and what labels a failure. The entity id is a function of the fixture, so a
// row can name carol's id, which is made at set-up, or none at all.
struct Attempt {
    const char* what;
    bool pin;
    QString username;
    QString secret;
    QString message;
    QString details;
    std::function<std::optional<QString>(const SignInTest&)> entityId;
};

TEST_F(SignInTest, EveryRefusalIsAnsweredAndAuditedUnderSystem)
{
    const auto none = [](const SignInTest&) { return std::optional<QString>(); };
    const QString badPassword = u"Invalid username or password"_s;
    const QString badPin = u"Invalid username or PIN"_s;
    const QString deactivated = u"This account has been deactivated"_s;
    // The user name is trimmed for lookup and audit, but the password is not: " ghost " is logged
    // as "ghost", while "bobpass " is refused. A name over 64 characters is logged as its first 64
    // plus an ellipsis, so 65 are cut and 64 stay whole. The 73-byte secret is 7 + 66 characters
    // and begins with bob's real password. Carol's deactivation is revealed only when her secret
    // is right; with a wrong one the answer is the same as for an unknown name. Only then does the
    // audit row carry her id and stored name, "carol" for " CAROL ".
    const Attempt attempts[] = {
        {"unknown name", false, u" ghost "_s, u"bobpass"_s, badPassword,
            u"Failed password login attempt for username \"ghost\""_s, none},
        {"huge unknown name", false, QString(1 << 20, u'n'), u"bobpass"_s, badPassword,
            u"Failed password login attempt for username \""_s + QString(64, u'n') + u"\u2026\""_s, none},
        {"65 characters", false, QString(65, u'n'), u"bobpass"_s, badPassword,
            u"Failed password login attempt for username \""_s + QString(64, u'n') + u"\u2026\""_s, none},
        {"64 characters", false, QString(64, u'n'), u"bobpass"_s, badPassword,
            u"Failed password login attempt for username \""_s + QString(64, u'n') + u"\""_s, none},
        {"wrong password", false, u"Bob"_s, u"nope"_s, badPassword,
            u"Failed password login attempt for username \"Bob\""_s, none},
        {"trailing space", false, u"bob"_s, u"bobpass "_s, badPassword,
            u"Failed password login attempt for username \"bob\""_s, none},
        {"73 bytes", false, u"bob"_s, u"bobpass"_s + QString(66, u'x'), badPassword,
            u"Failed password login attempt for username \"bob\""_s, none},
        {"wrong PIN", true, u"bob"_s, u"1111"_s, badPin, u"Failed PIN login attempt for username \"bob\""_s,
            none},
        {"user without PIN", true, u"dave"_s, u"1234"_s, badPin,
            u"Failed PIN login attempt for username \"dave\""_s, none},
        {"deactivated, wrong password", false, u"carol"_s, u"nope"_s, badPassword,
            u"Failed password login attempt for username \"carol\""_s, none},
        {"deactivated, wrong PIN", true, u"carol"_s, u"0000"_s, badPin,
            u"Failed PIN login attempt for username \"carol\""_s, none},
        {"deactivated, right password", false, u" CAROL "_s, u"carolpass"_s, deactivated,
            u"Rejected password login for deactivated account \"carol\""_s,
            [](const SignInTest& t) { return std::optional<QString>(t.carol.id); }},
        {"deactivated, right PIN", true, u"carol"_s, u"1357"_s, deactivated,
            u"Rejected PIN login for deactivated account \"carol\""_s,
            [](const SignInTest& t) { return std::optional<QString>(t.carol.id); }},
    };
    test::ScopedFakeClock clock; // one second between attempts keeps the audit rows in order
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        clock->advanceMs(1000);
        // Rows pile up over the loop, so each attempt is measured against the count just before
        // it.
        const int before = auditRows(u"user.login_failed"_s).size();
        try {
            if (attempt.pin) {
                test::await(session().signInWithPin(attempt.username, attempt.secret));
            } else {
                test::await(session().signInWithPassword(attempt.username, attempt.secret));
            }
            // Records the failure without leaving the test, so the session and audit checks below
            // still run for this attempt.
            ADD_FAILURE() << "signed in";
        } catch (const AuthException& e) {
            EXPECT_EQ(e.message(), attempt.message);
        }
        EXPECT_FALSE(session().isSignedIn());
        const QList<AuditLogEntry> rows = auditRows(u"user.login_failed"_s);
        // Exactly one new row, and a stop otherwise, because rows.last() is read next.
        ASSERT_EQ(rows.size(), before + 1);
        const AuditLogEntry& row = rows.last();
        EXPECT_EQ(row.details, attempt.details);
        EXPECT_EQ(row.entity, u"user"_s);
        EXPECT_EQ(row.entityId, attempt.entityId(*this));
        EXPECT_EQ(row.username, u"system"_s);
        EXPECT_EQ(row.userId, std::nullopt);
    }
    // Refusals write audit rows but must not announce a change of the users themselves.
    EXPECT_TRUE(eventsOf(DataDomain::users).isEmpty());
}

TEST_F(SignInTest, PasswordSignInStampsTheSessionAuditsThenAnnounces)
{
    // A fixed start time, so the login stamp and the identity key can be compared with literal
    // values.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 5, 2), QTime(7, 45), Qt::UTC));
    int changes = 0;
    // Counts changes of the current user: 1 after the sign-in, 2 after the logout, 3 after the
    // second sign-in.
    QObject::connect(&session(), &SessionService::currentUserChanged, &session(), [&changes] { ++changes; });

    const User user = test::await(session().signInWithPassword(u"  Admin  "_s, initialOwnerPassword()));
    EXPECT_EQ(user.username, u"admin"_s);
    EXPECT_EQ(user.role, UserRole::owner);
    EXPECT_EQ(user.lastLoginAt, clock->now());
    EXPECT_EQ(session().currentUser(), user);
    // The session's copy of the user must not carry the password hash.
    EXPECT_TRUE(session().currentUser()->passwordHash.isEmpty());
    EXPECT_EQ(changes, 1);
    const QString firstKey = sessionIdentityKey();
    // The key joins the user id and the login time in UTC with milliseconds, so it names one
    // sign-in and not just one user.
    EXPECT_EQ(firstKey, user.id + u"|2026-05-02T07:45:00.000Z"_s);

    const QList<AuditLogEntry> rows = auditRows(u"user.login"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].details, u"User \"admin\" logged in via password"_s);
    EXPECT_EQ(rows[0].entityId, user.id);
    EXPECT_EQ(rows[0].username, u"admin"_s); // the session is set before the entry is written
    EXPECT_EQ(rows[0].userId, user.id);
    // The users event follows the audit events, so its listeners already see the session.
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last(), (DataChangeEvent{DataDomain::users, u"user.login"_s, user.id}));

    test::await(session().logout());
    // Moves the clock by a minute: the same user signing in again gets a new stamp and therefore a
    // different key.
    clock->advanceMs(60'000);
    test::await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
    EXPECT_NE(sessionIdentityKey(), firstKey);
    EXPECT_EQ(changes, 3);
}

TEST_F(SignInTest, PinSignInAcceptsArabicIndicDigits)
{
    // These four digits are 2, 4, 6 and 8, the PIN bob was created with in ASCII, so they must be
    // normalised before the hash is checked.
    const User user = test::await(session().signInWithPin(u" bob"_s, u"\u0662\u0664\u0666\u0668"_s));
    EXPECT_EQ(user.id, bob.id);
    EXPECT_EQ(currentActor().name, bob.fullName);
    const QList<AuditLogEntry> rows = auditRows(u"user.login"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].details, u"User \"bob\" logged in via PIN"_s);
}

TEST_F(SignInTest, LogoutIsAuditedUnderTheLeavingUserAndNothingWhenSignedOut)
{
    // First half: a logout with nobody signed in must be a silent no-op, with no audit row and no
    // event.
    const int before = auditCount();
    test::await(session().logout());
    EXPECT_EQ(auditCount(), before);
    EXPECT_TRUE(events.isEmpty());

    const User user = test::await(session().signInWithPassword(u"dave"_s, u"davepass"_s));
    events.clear();
    test::await(session().logout());
    EXPECT_FALSE(session().isSignedIn());
    const QList<AuditLogEntry> rows = auditRows(u"user.logout"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].details, u"User \"dave\" logged out"_s);
    // The row names dave although the session is over by now, so the leaving user has to be known
    // when the entry is written.
    EXPECT_EQ(rows[0].username, u"dave"_s);
    EXPECT_EQ(rows[0].userId, user.id);
    EXPECT_EQ(rows[0].entityId, user.id);
    EXPECT_EQ(events.last(), (DataChangeEvent{DataDomain::users, u"user.logout"_s, user.id}));
}

TEST_F(SignInTest, ARowThatVanishesBeforeTheStampSignsNobodyIn)
{
    const int before = auditCount();
    // The password check finds bob, then the row is removed while bcrypt runs.
    auto attempt = session().signInWithPassword(u"bob"_s, u"bobpass"_s);
    // Started before the attempt is awaited; waiting for the sign-in first would let it finish
    // while bob's row still exists. The id is copied into the lambda because the work runs
    // asynchronously.
    auto removal = DatabaseService::instance().run(
        [id = bob.id](Connection& c) { return c.remove(u"users"_s, u"id = ?"_s, {id}); });
    EXPECT_THROW(test::await(std::move(attempt)), NotFoundException);
    // The remove call reports the number of rows deleted; 1 proves that bob's row was there until
    // then and that the exception came from its removal.
    EXPECT_EQ(test::await(std::move(removal)), 1);
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_EQ(auditCount(), before);
}

TEST_F(SignInTest, DefaultCredentialsHintFollowsTheOwnerPassword)
{
    EXPECT_TRUE(test::await(defaultCredentialsInUse()));
    test::await(session().signInWithPassword(u"admin"_s, initialOwnerPassword()));
    // Changing the own password needs a signed-in user and the current password, hence the sign-in
    // just before.
    test::await(session().changeOwnPassword(initialOwnerPassword(), u"N3w-owner-pass"_s));
    EXPECT_FALSE(test::await(defaultCredentialsInUse()));
}

} // namespace
} // namespace zavod
