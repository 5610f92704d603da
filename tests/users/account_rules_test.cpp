/*
 * Exercises the account rules through the user repository and the session service, with a fresh
 * database for each test. The fixture sets two accounts made through the repository and two rows
 * written straight into the table beside the owner, signs in as adam and clears the recorded
 * events. A test then makes a write and reads its traces: the users rows, the audit rows and the
 * change events. One table covers the refusals; the later tests cover accepted changes, a race
 * between two creations and how the session follows its own account.
 */
#include "core/errors.h"
#include "core/password_hasher.h"
#include "data/database_service.h"
#include "support/users_fixture.h"
#include "users/session_service.h"

#include <gtest/gtest.h>

#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Signed in as the admin "adam"; "bob" is an active cashier, "carol" a deactivated one, and
// "oldboss" a deactivated owner (a state the program itself never makes).
class AccountRulesTest : public test::UsersTest {
public:
    void SetUp() override
    {
        UsersTest::SetUp();
        ownerUser = owner();
        adam = createUser(u"adam"_s, UserRole::admin, u"adampass"_s);
        bob = createUser(u"bob"_s, UserRole::cashier, u"bobpass"_s);
        // Carol and oldboss go straight into the table: creating a second owner through the
        // repository is refused while the first is active, and neither account has to sign in. Raw
        // rows also leave no user.create audit entry, which the audit count in the race test
        // relies on.
        carol = insertRawUser(u"carol"_s, UserRole::cashier, false);
        oldBoss = insertRawUser(u"oldboss"_s, UserRole::owner, false);
        test::await(session().signInWithPassword(u"adam"_s, u"adampass"_s));
        // Tests count only the events of their own writes. The audit table is not emptied: the
        // user.create rows of adam and bob stay, so tests count them in or read the last row.
        events.clear();
    }

    User draft(const QString& username, UserRole role) const
    {
        User user;
        user.id = newId();
        user.username = username;
        user.fullName = u"New Person"_s;
        user.role = role;
        return user;
    }

    // Reads by id, so it still finds an account after a rename. The account must exist, since the
    // optional is dereferenced directly.
    User stored(const User& user) { return *test::await(users().findById(user.id)); }

    // These are copies from set-up time and do not follow the table. After a write, a test that
    // edits the account again starts from stored(), or it would send the old field values back.
    User ownerUser;
    User adam;
    User bob;
    User carol;
    User oldBoss;
};

enum class Kind { validation, conflict, auth, notFound };

// dynamic_cast also accepts a class derived from the expected one, so this tests the family of the
// error, not its exact type.
bool isKind(const AppException& e, Kind kind)
{
    switch (kind) {
    case Kind::validation:
        return dynamic_cast<const ValidationException*>(&e) != nullptr;
    case Kind::conflict:
        return dynamic_cast<const ConflictException*>(&e) != nullptr;
    case Kind::auth:
        return dynamic_cast<const AuthException*>(&e) != nullptr;
    case Kind::notFound:
        return dynamic_cast<const NotFoundException*>(&e) != nullptr;
    }
    return false;
}

// One row of the refusal table. The attempt is a function, not a task, so nothing runs until the
// loop has taken its snapshots; it gets the fixture as an argument because it needs the accounts
// created in set-up.
struct Refusal {
    const char* rule;
    std::function<QCoro::Task<>(AccountRulesTest&)> attempt;
    Kind kind;
    QString message;
};

// Takes the user by value and changes that copy, so the fixture's own records stay as they were
// for the next row.
User with(User user, const std::function<void(User&)>& change)
{
    change(user);
    return user;
}

// create() yields a User while the table wants tasks without a result. The task is taken by value
// so that the coroutine owns it while waiting, and a refusal thrown inside passes through co_await
// to the caller.
QCoro::Task<> discardUser(QCoro::Task<User> task)
{
    co_await std::move(task);
}

// Runs all the refusals in one database. That works because a refused attempt changes nothing, so
// each row starts from the same accounts as the first; a row accepted by mistake could upset the
// rows after it.
TEST_F(AccountRulesTest, EveryBrokenRuleIsRefusedAndWritesNothing)
{
    const QString ownerExists = u"An active owner account already exists"_s;
    const QString nameRule = u"Username must be 3–32 characters long and use only Arabic or English letters, "
                             u"digits and _ . - (no "
                             u"spaces)."_s;
    const QString emptyPassword = u"Password must not be empty"_s;
    // The limit counts UTF-8 bytes, not characters: 73 ASCII letters are one byte over, and 37
    // Arabic letters at two bytes each make 74, while 36 would make exactly 72.
    const QString tooLong
        = u"Passwords and PINs can be at most 72 bytes long and cannot contain NUL characters"_s;
    const QString wrongCurrent = u"Current password is incorrect"_s;
    // The inner lambda captures by value because it runs after this call has returned, when
    // references to the arguments could be gone.
    const auto create = [](const QString& name, UserRole role, const QString& password) {
        return [=](AccountRulesTest& t) {
            return discardUser(t.users().create(t.draft(name, role), password, std::nullopt));
        };
    };
    // Kind and message are both checked, since one kind covers several rules. The messages for a
    // taken name quote the stored spelling: a request for "BOB" is answered with "bob". A missing
    // account has two wordings: update, deactivate and reactivate say User, while resetPassword
    // says Record and names the table.
    const Refusal refusals[] = {
        {"a second active owner", create(u"boss"_s, UserRole::owner, u"secret1"_s), Kind::conflict,
            ownerExists},
        {"a cashier made owner",
            [](AccountRulesTest& t) {
                return t.users().update(with(t.bob, [](User& u) { u.role = UserRole::owner; }));
            },
            Kind::conflict, ownerExists},
        {"the owner demoted",
            [](AccountRulesTest& t) {
                return t.users().update(with(t.ownerUser, [](User& u) { u.role = UserRole::admin; }));
            },
            Kind::validation, u"The owner account cannot be demoted"_s},
        {"the owner deactivated", [](AccountRulesTest& t) { return t.users().deactivate(t.ownerUser.id); },
            Kind::validation, u"The owner account cannot be deactivated"_s},
        {"the signed-in account deactivated",
            [](AccountRulesTest& t) { return t.users().deactivate(t.adam.id); }, Kind::validation,
            u"You cannot deactivate your own account"_s},
        {"a deactivated owner reactivated beside the active one",
            [](AccountRulesTest& t) { return t.users().reactivate(t.oldBoss.id); }, Kind::conflict,
            ownerExists},
        {"a name taken in another case", create(u"BOB"_s, UserRole::cashier, u"secret1"_s), Kind::conflict,
            u"The username \"bob\" is already taken. Choose another one."_s},
        {"a name held by a deactivated account", create(u"Carol"_s, UserRole::cashier, u"secret1"_s),
            Kind::conflict,
            u"The username \"carol\" belongs to a deactivated account. Reactivate that account or choose "
            u"another "
            u"username."_s},
        {"a rename onto a taken name",
            [](AccountRulesTest& t) {
                return t.users().update(with(t.bob, [](User& u) { u.username = u"ADAM"_s; }));
            },
            Kind::conflict, u"The username \"adam\" is already taken. Choose another one."_s},
        {"a rename that breaks the name rule",
            [](AccountRulesTest& t) {
                return t.users().update(with(t.bob, [](User& u) { u.username = u"b b"_s; }));
            },
            Kind::validation, nameRule},
        {"two letters", create(u"ab"_s, UserRole::cashier, u"secret1"_s), Kind::validation, nameRule},
        {"a space inside", create(u"new user"_s, UserRole::cashier, u"secret1"_s), Kind::validation,
            nameRule},
        {"only marks", create(u"_.-"_s, UserRole::cashier, u"secret1"_s), Kind::validation, nameRule},
        {"full-width letters", create(u"ｂｏｂｂｙ"_s, UserRole::cashier, u"secret1"_s), Kind::validation,
            nameRule},
        {"an empty password", create(u"newbie"_s, UserRole::cashier, u""_s), Kind::validation, emptyPassword},
        {"an empty password reset",
            [](AccountRulesTest& t) { return t.users().resetPassword(t.bob.id, u""_s); }, Kind::validation,
            emptyPassword},
        {"a new account with 73 ASCII bytes", create(u"newbie"_s, UserRole::cashier, QString(73, u'x')),
            Kind::validation, tooLong},
        {"a reset to 37 Arabic letters (74 bytes)",
            [](AccountRulesTest& t) { return t.users().resetPassword(t.bob.id, QString(37, QChar(0x0628))); },
            Kind::validation, tooLong},
        {"an own password change with a wrong current password",
            [](AccountRulesTest& t) { return t.session().changeOwnPassword(u"adampass!"_s, u"Another-1"_s); },
            Kind::auth, wrongCurrent},
        {"an own PIN change with a wrong current password",
            [](AccountRulesTest& t) { return t.session().changeOwnPin(u"nope"_s, u"1234"_s); }, Kind::auth,
            wrongCurrent},
        {"an own PIN change to an empty PIN",
            [](AccountRulesTest& t) { return t.session().changeOwnPin(u"adampass"_s, u""_s); },
            Kind::validation, u"PIN must not be empty"_s},
        {"an empty PIN for another account",
            [](AccountRulesTest& t) { return t.users().setPin(t.bob.id, u""_s); }, Kind::validation,
            u"PIN must not be empty"_s},
        {"an own password change over 72 bytes",
            [](AccountRulesTest& t) {
                return t.session().changeOwnPassword(u"adampass"_s, QString(73, u'y'));
            },
            Kind::validation, tooLong},
        {"an update of a missing account",
            [](AccountRulesTest& t) {
                return t.users().update(with(t.bob, [](User& u) { u.id = u"nobody"_s; }));
            },
            Kind::notFound, u"User nobody not found"_s},
        {"a deactivation of a missing account",
            [](AccountRulesTest& t) { return t.users().deactivate(u"nobody"_s); }, Kind::notFound,
            u"User nobody not found"_s},
        {"a reactivation of a missing account",
            [](AccountRulesTest& t) { return t.users().reactivate(u"nobody"_s); }, Kind::notFound,
            u"User nobody not found"_s},
        {"a password reset of a missing account",
            [](AccountRulesTest& t) { return t.users().resetPassword(u"nobody"_s, u"secret1"_s); },
            Kind::notFound, u"Record nobody not found in users"_s},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.rule);
        // Snapshots are taken anew for each row and before the attempt starts, so a difference
        // points at this attempt alone.
        const ValueRows before = userRows();
        const int audits = auditCount();
        events.clear();
        try {
            test::await(refusal.attempt(*this));
            // Records a failure without leaving the loop, so the remaining rules are still tried;
            // FAIL() would end the test here.
            ADD_FAILURE() << "accepted";
        } catch (const AppException& e) {
            EXPECT_TRUE(isKind(e, refusal.kind)) << typeid(e).name();
            EXPECT_EQ(e.message(), refusal.message);
        }
        EXPECT_EQ(userRows(), before);
        EXPECT_EQ(auditCount(), audits);
        EXPECT_TRUE(events.isEmpty());
    }
    EXPECT_EQ(session().currentUser()->id, adam.id);
}

TEST_F(AccountRulesTest, RenamesAndEditsAreAuditedUnderTheSignedInUser)
{
    test::await(users().update(with(bob, [](User& u) { u.username = u"Bob"_s; })));
    EXPECT_EQ(stored(bob).username, u"Bob"_s); // a change of case alone is a rename
    test::await(users().update(with(stored(bob), [](User& u) { u.fullName = u"Robert"_s; })));
    EXPECT_EQ(stored(bob).fullName, u"Robert"_s);
    // The outer spaces, the tatweel U+0640 inside and the zero-width space U+200B near the end are
    // dropped, so this is stored as "rob".
    test::await(users().update(with(stored(bob), [](User& u) { u.username = u"  ro\u0640b\u200B "_s; })));

    const QList<AuditLogEntry> rows = auditRows(u"user.update"_s);
    QStringList details;
    for (const AuditLogEntry& row : rows) {
        details << row.details.value_or(QString());
        EXPECT_EQ(row.username, u"adam"_s);
        EXPECT_EQ(row.userId, adam.id);
        EXPECT_EQ(row.entityId, bob.id);
    }
    EXPECT_EQ(details,
        (QStringList{u"User \"bob\" renamed to \"Bob\""_s, u"User \"Bob\" updated"_s,
            u"User \"Bob\" renamed to \"rob\""_s}));
    EXPECT_EQ(stored(bob).username, u"rob"_s); // stored in its normalised form
    EXPECT_EQ(eventsOf(DataDomain::users).size(), 3);

    // An account named under older rules can still be edited while its name is kept.
    const User legacy = insertRawUser(u"old name"_s, UserRole::cashier);
    // The name holds a space, which a new name may not, yet an update that leaves it alone is
    // accepted.
    test::await(users().update(with(legacy, [](User& u) { u.role = UserRole::manager; })));
    EXPECT_EQ(stored(legacy).role, UserRole::manager);
    // A deactivated owner may be given another role, and then comes back like anyone else.
    test::await(users().update(with(oldBoss, [](User& u) { u.role = UserRole::admin; })));
    // In the refusal table the same call fails because the row is still an owner beside the active
    // one. With the role changed to admin first, that conflict is gone.
    test::await(users().reactivate(oldBoss.id));
    EXPECT_TRUE(stored(oldBoss).isActive);
    EXPECT_EQ(auditRows(u"user.reactivate"_s).last().details, u"User \"oldboss\" reactivated"_s);
}

TEST_F(AccountRulesTest, NewAccountsAreNormalisedAndTheOwnerRoleIsFreeWithoutAnActiveOwner)
{
    const User ali = test::await(
        users().create(draft(u"  ali\u0640ce\u200B "_s, UserRole::manager), u"secret1"_s, std::nullopt));
    EXPECT_EQ(ali.username, u"alice"_s);
    EXPECT_EQ(stored(ali), ali);
    EXPECT_FALSE(ali.hasPin());
    EXPECT_EQ(auditRows(u"user.create"_s).last().details, u"User \"alice\" (manager) created"_s);
    EXPECT_EQ(auditRows(u"user.create"_s).last().username, u"adam"_s);
    EXPECT_EQ(events.last(), (DataChangeEvent{DataDomain::users, u"user.create"_s, ali.id}));

    EXPECT_TRUE(test::await(users().hasActiveOwner()));
    // Changes the role in the table itself, because the repository refuses to demote the owner.
    // The row stays active but is no longer an owner.
    test::await(DatabaseService::instance().run([id = ownerUser.id](Connection& c) {
        c.update(u"users"_s, {{u"role"_s, u"admin"_s}}, u"id = ?"_s, {id});
    }));
    EXPECT_FALSE(test::await(users().hasActiveOwner())); // the inactive "oldboss" does not count
    // The refusal table has this same update as a conflict; it passes here because no active owner
    // is left.
    test::await(users().update(with(bob, [](User& u) { u.role = UserRole::owner; })));
    EXPECT_EQ(stored(bob).role, UserRole::owner);
}

TEST_F(AccountRulesTest, ArabicIndicPinsAreStoredAsTheirAsciiDigits)
{
    // These are the Arabic-Indic digits one to four. They are converted before hashing, so the PIN
    // typed as 1234 matches the stored hash.
    test::await(users().setPin(bob.id, u"\u0661\u0662\u0663\u0664"_s));
    const User withPin = stored(bob);
    ASSERT_TRUE(withPin.pinHash.has_value());
    EXPECT_TRUE(withPin.pinHash->startsWith(u"$2a$10$"_s));
    EXPECT_TRUE(verifySecret(u"1234"_s, *withPin.pinHash));
    // No value clears the PIN, whereas an empty string is refused.
    test::await(users().setPin(bob.id, std::nullopt));
    EXPECT_FALSE(stored(bob).hasPin());

    QStringList details;
    for (const AuditLogEntry& row : auditRows(u"user.update"_s)) {
        details << row.details.value_or(QString());
    }
    EXPECT_EQ(details, (QStringList{u"PIN changed"_s, u"PIN cleared"_s}));
}

TEST_F(AccountRulesTest, AUniqueIndexRaceIsTheSameConflict)
{
    // Both name checks pass before either insert runs; the unique index decides.
    auto first = users().create(draft(u"Dana"_s, UserRole::cashier), u"secret1"_s, std::nullopt);
    // Started before the first task is awaited; a QCoro task begins running when it is called, so
    // the two creations overlap.
    auto second = users().create(draft(u"dana"_s, UserRole::cashier), u"secret1"_s, std::nullopt);
    QStringList failures;
    int created = 0;
    for (auto* task : {&first, &second}) {
        try {
            test::await(std::move(*task));
            ++created;
        } catch (const ConflictException& e) {
            failures << e.message();
        }
    }
    EXPECT_EQ(created, 1);
    ASSERT_EQ(failures.size(), 1);
    const std::optional<User> winner = test::await(users().findByUsername(u"dana"_s));
    ASSERT_TRUE(winner.has_value());
    // The refusal by the index quotes the name the loser asked for, unlike the earlier name check,
    // which quotes the holder's stored spelling. If "Dana" was stored, the message says "dana".
    const QString loser = winner->username == u"Dana"_s ? u"dana"_s : u"Dana"_s;
    EXPECT_EQ(failures[0], u"The username \""_s + loser + u"\" is already taken. Choose another one."_s);
    EXPECT_EQ(auditRows(u"user.create"_s).size(), 3); // adam, bob and the winner
}

TEST_F(AccountRulesTest, OwnChangesNeedTheCurrentPasswordAndRefreshTheSession)
{
    const QDateTime before = session().currentUser()->updatedAt;
    test::await(session().changeOwnPassword(u"adampass"_s, u"Adam-new-1"_s));
    EXPECT_TRUE(test::await(users().verifyPassword(u"adam"_s, u"Adam-new-1"_s)).has_value());
    // Strictly later, since the fixture's clock moves at every reading. Equality with the stored
    // row then shows that the session copy was refreshed from the same write.
    EXPECT_GT(session().currentUser()->updatedAt, before);
    EXPECT_EQ(session().currentUser()->updatedAt, stored(adam).updatedAt);
    const QList<AuditLogEntry> rows = auditRows(u"user.update"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].details, u"Password changed"_s);
    EXPECT_EQ(rows[0].username, u"adam"_s);
    EXPECT_EQ(rows[0].userId, adam.id);
    const DataChangeEvent changed{DataDomain::users, u"user.update"_s, adam.id};
    // One password change gives one audit row but two equal events on the raw stream.
    EXPECT_EQ(eventsOf(DataDomain::users), (QList<DataChangeEvent>{changed, changed}));

    events.clear();
    // The new password now counts as the current one. Adam has no PIN, yet clearing it is still
    // audited and announced.
    test::await(session().changeOwnPin(u"Adam-new-1"_s, std::nullopt));
    EXPECT_EQ(auditRows(u"user.update"_s).size(), 2);
    EXPECT_EQ(eventsOf(DataDomain::users).size(), 2);
    EXPECT_TRUE(session().currentUser()->passwordHash.isEmpty()); // the session copy stays without secrets

    test::await(session().logout());
    EXPECT_THROW(test::await(session().changeOwnPassword(u"Adam-new-1"_s, u"x1x1x1x1"_s)), AuthException);
}

TEST_F(AccountRulesTest, TheSessionFollowsChangesToItsOwnAccountOnly)
{
    int changes = 0;
    QObject::connect(&session(), &SessionService::currentUserChanged, &session(), [&changes] { ++changes; });
    // Another account's record never becomes the session.
    test::await(session().reloadCurrentUser(bob));
    EXPECT_EQ(session().currentUser()->id, adam.id);

    test::await(session().syncCurrentUser()); // nothing changed
    // Zero also covers the reload with bob's record above: the signal stays silent when the
    // session does not change.
    EXPECT_EQ(changes, 0);
    test::await(users().update(with(stored(adam), [](User& u) { u.fullName = u"Adam Smith"_s; })));
    test::await(session().syncCurrentUser());
    EXPECT_EQ(session().currentUser()->fullName, u"Adam Smith"_s);
    EXPECT_EQ(changes, 1);

    test::await(users().deactivate(bob.id));
    EXPECT_FALSE(stored(bob).isActive);
    EXPECT_EQ(auditRows(u"user.deactivate"_s).last().details, u"User \"bob\" deactivated"_s);
    try {
        // Bob's password is correct, so the refusal can only come from the deactivation.
        test::await(session().signInWithPassword(u"bob"_s, u"bobpass"_s));
        FAIL() << "signed in";
    } catch (const AuthException& e) {
        EXPECT_EQ(e.message(), u"This account has been deactivated"_s);
    }
    EXPECT_EQ(session().currentUser()->id, adam.id); // a refused attempt changes no session
}

} // namespace
} // namespace zavod
