/*
 * Compares the fixtures' quick sign-in and account creation with the ones the session and
 * repository perform. One test signs the same accounts in both ways at the same faked time and
 * compares user, audit entry and events. Another sets a quickly created account beside one made
 * through the repository, and the last gives the shortcuts cases they must refuse and expects the
 * ordinary errors. Values that differ by nature, such as ids and names, are masked or overwritten
 * before records are compared.
 */
#include "core/errors.h"
#include "data/seed.h"
#include "support/test_accounts.h"
#include "support/users_fixture.h"
#include "users/session_service.h"
#include "users/user_repository.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The fixtures' shortcuts past bcrypt must leave exactly what the slow ways leave, or every suite
// that signs in through them would test another program.
class KnownSignInTest : public test::UsersTest {
public:
    // What one sign-in leaves behind. signInAt() masks the entry's id, so that two outcomes can be
    // compared member by member.
    struct Outcome {
        User user;
        AuditLogEntry entry;
        QList<DataChangeEvent> events;
    };

    // At one fixed time, so that two sign-ins may be compared field by field.
    template <typename SignIn> Outcome signInAt(const QDateTime& at, SignIn signIn)
    {
        test::ScopedFakeClock clock(at);
        // Events left over from creating accounts or from the previous sign-in would otherwise
        // count towards this outcome.
        events.clear();
        Outcome outcome{signIn(), {}, {}};
        deliverEvents();
        // Copied before logout() below, so nothing the logout publishes can end up in this
        // outcome.
        outcome.events = events.events();
        const QList<AuditLogEntry> rows = auditRows(u"user.login"_s);
        // last() must not be called on an empty list, so a sign-in that wrote no row leaves the
        // entry at its default. With several sign-ins in one test, the last row is the current
        // one.
        if (!rows.isEmpty()) {
            outcome.entry = rows.last();
        }
        // The entry's own id is new every time; the events that name it are compared by place.
        for (DataChangeEvent& event : outcome.events) {
            if (event.entityId == outcome.entry.id) {
                event.entityId = u"the entry"_s;
            }
        }
        // Cleared only now, because the loop above needs the id to find the events that name it.
        outcome.entry.id.clear();
        EXPECT_EQ(session().currentUser(), outcome.user);
        test::await(session().logout());
        return outcome;
    }
};

TEST_F(KnownSignInTest, LeavesTheSessionEntryAndEventsOfTheRealSignIn)
{
    const User cara = createUser(u"cara"_s, UserRole::cashier);
    // The first account is typed with spaces and a capital letter, so both ways have to reduce "
    // Admin " to the stored "admin".
    const struct {
        QString typed;
        QString password;
        QString username;
    } accounts[] = {
        {u" Admin "_s, initialOwnerPassword(), u"admin"_s},
        {u"cara"_s, test::kTestPassword, cara.username},
    };
    const QDateTime at(QDate(2026, 5, 2), QTime(7, 45), Qt::UTC);
    for (const auto& account : accounts) {
        SCOPED_TRACE(account.username.toStdString());
        // The real check first: the stored hash does match the password the shortcut trusts.
        const Outcome real = signInAt(
            at, [&] { return test::await(session().signInWithPassword(account.typed, account.password)); });
        const Outcome known = signInAt(
            at, [&] { return test::await(test::signInKnown(session(), account.typed, account.password)); });
        EXPECT_EQ(real.user.username, account.username);
        EXPECT_EQ(known.user, real.user);
        EXPECT_EQ(known.entry, real.entry);
        EXPECT_EQ(known.events, real.events);
    }
}

TEST_F(KnownSignInTest, CreatedAccountsAreStoredAsTheRepositoryStoresThem)
{
    // Both accounts are created at one faked moment, so a time stamped on either cannot make them
    // differ.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 5, 2), QTime(7, 45), Qt::UTC));
    User plain;
    plain.id = newId();
    plain.username = u"erin"_s;
    // createUser() builds its full names the same way, so swapping "erin" for "dana" is enough to
    // turn one account's details into the other's.
    plain.fullName = u"erin Full"_s;
    plain.role = UserRole::manager;
    events.clear();
    const User real = test::await(users().create(plain, test::kTestPassword, std::nullopt));
    deliverEvents();
    const QList<DataChangeEvent> realEvents = events.events();
    // Cleared between the two creations, so that each list holds the events of one account.
    events.clear();
    User made = createUser(u"dana"_s, UserRole::manager);
    deliverEvents();
    const QList<DataChangeEvent> madeEvents = events.events();

    const std::optional<User> stored = test::await(users().findById(made.id));
    ASSERT_TRUE(stored);
    // The account must carry the shared ready-made hash, and the check on the next line shows that
    // this hash does belong to the test password.
    EXPECT_EQ(stored->passwordHash, test::testPasswordHash());
    EXPECT_TRUE(test::await(verifyPasswordHash(test::kTestPassword, stored->passwordHash)));
    QList<AuditLogEntry> rows = auditRows(u"user.create"_s);
    // Erin's row comes first and dana's second; the indexes below rely on exactly these two.
    ASSERT_EQ(rows.size(), 2);
    // replace() changes the text of rows[0] in place, so from here on that row holds dana's
    // details. Nothing below reads them again.
    EXPECT_EQ(rows[1].details, rows[0].details->replace(u"erin"_s, u"dana"_s));
    EXPECT_EQ(rows[1].entityId, made.id);
    EXPECT_EQ(rows[1].entity, rows[0].entity);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(madeEvents.size(), realEvents.size());
    for (qsizetype i = 0; i < madeEvents.size(); ++i) {
        EXPECT_EQ(madeEvents[i].domain, realEvents[i].domain);
        EXPECT_EQ(madeEvents[i].action, realEvents[i].action);
    }
    // Apart from what names the account, the two rows are one.
    made.id = real.id;
    made.username = real.username;
    made.fullName = real.fullName;
    made.passwordHash = real.passwordHash;
    EXPECT_EQ(made, real);
}

TEST_F(KnownSignInTest, WhatTheShortcutCannotVouchForGetsTheRealAnswer)
{
    const User cara = createUser(u"cara"_s, UserRole::cashier);
    // The stored hash no longer belongs to kTestPassword, so a shortcut that went by the password
    // constant alone would still let cara in.
    test::await(users().resetPassword(cara.id, u"changed1"_s));
    const User dora = createUser(u"dora"_s, UserRole::cashier);
    test::await(users().deactivate(dora.id));
    const struct {
        const char* what;
        QString username;
        QString password;
        QString message;
    } refusals[] = {
        {"wrong owner password", u"admin"_s, u"wrong"_s, u"Invalid username or password"_s},
        {"password changed since", u"cara"_s, test::kTestPassword, u"Invalid username or password"_s},
        {"unknown name", u"ghost"_s, test::kTestPassword, u"Invalid username or password"_s},
        {"deactivated", u"dora"_s, test::kTestPassword, u"This account has been deactivated"_s},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Counted anew for each row, since each refusal adds one failed-login entry to those
        // before it.
        const int failures = auditRows(u"user.login_failed"_s).size();
        try {
            test::await(test::signInKnown(session(), refusal.username, refusal.password));
            ADD_FAILURE() << "signed in";
        } catch (const AuthException& e) {
            EXPECT_EQ(e.message(), refusal.message);
        }
        EXPECT_FALSE(session().isSignedIn());
        EXPECT_EQ(auditRows(u"user.login_failed"_s).size(), failures + 1);
    }
    // Quick creation keeps the repository's rules: "Cara" clashes with "cara" despite the capital,
    // a second owner is refused, and the name "x" fails validation.
    EXPECT_THROW(createUser(u"Cara"_s, UserRole::cashier), ConflictException);
    EXPECT_THROW(createUser(u"second"_s, UserRole::owner), ConflictException);
    EXPECT_THROW(createUser(u"x"_s, UserRole::cashier), ValidationException);
}

} // namespace
} // namespace zavod
