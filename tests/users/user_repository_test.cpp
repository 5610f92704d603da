/*
 * Runs the user repository against a test database: looking up names, searching page by page,
 * checking passwords and PINs, and stamping the last login. Tests insert accounts through the
 * fixture, await the repository's tasks and compare the results. The seeded owner "admin" is
 * present from the start, so it appears in search results and counts next to the inserted users.
 */
#include "core/errors.h"
#include "core/password_hasher.h"
#include "data/database_service.h"
#include "support/users_fixture.h"
#include "users/user_repository.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class UserRepositoryTest : public test::UsersTest {
protected:
    // Keeps the order of the page, so comparing with it checks the sorting too.
    QStringList names(const PagedResult<User>& page)
    {
        QStringList found;
        for (const User& user : page.items) {
            found << user.username;
        }
        return found;
    }
};

TEST_F(UserRepositoryTest, FindsNamesWithoutRegardToCase)
{
    insertRawUser(u"élodie"_s, UserRole::cashier);
    insertRawUser(u"Ωmega"_s, UserRole::cashier);
    const struct {
        QString typed;
        std::optional<QString> found;
    } cases[] = {
        {u"ADMIN"_s, u"admin"_s}, // ASCII through the NOCASE column
        {u"ÉLODIE"_s, u"élodie"_s}, // beyond ASCII through the same-length scan
        {u"ωMEGA"_s, u"Ωmega"_s},
        {u"ÉLODIEX"_s, std::nullopt}, // a different length is never compared
        {u"elodie"_s, std::nullopt}, // no folding of accents
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<User> user = test::await(users().findByUsername(c.typed));
        // Compares the name as stored, not as typed, which shows that a match by another case
        // returns the original spelling.
        EXPECT_EQ(user ? std::optional<QString>(user->username) : std::nullopt, c.found)
            << c.typed.toStdString();
    }
    // The typed form is normalised first: blanks and a zero-width space go.
    const std::optional<User> typed = test::await(users().findByNormalizedUsername(u"  ad\u200Bmin "_s));
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->username, u"admin"_s);
    EXPECT_EQ(test::await(users().findById(u"missing"_s)), std::nullopt);
}

TEST_F(UserRepositoryTest, SearchIsAnEscapedPrefixOfNameOrFullName)
{
    // Each name stands for one rule: "khalid" contains "ali" only in the middle, "axb" would match
    // "a_b" if the underscore were a wildcard, and Bob is inactive.
    insertRawUser(u"alice"_s, UserRole::cashier);
    insertRawUser(u"hassan"_s, UserRole::cashier, true, u"Ali Hassan"_s);
    insertRawUser(u"khalid"_s, UserRole::cashier);
    insertRawUser(u"a_b"_s, UserRole::cashier);
    insertRawUser(u"axb"_s, UserRole::cashier);
    insertRawUser(u"Bob"_s, UserRole::manager, false);

    const auto all = test::await(users().search(1, 50));
    // Inactive users are left out by default, so Bob is missing: five inserted active users and
    // the owner make 6.
    EXPECT_EQ(
        names(all), (QStringList{u"a_b"_s, u"admin"_s, u"alice"_s, u"axb"_s, u"hassan"_s, u"khalid"_s}));
    EXPECT_EQ(all.total, 6);
    // The blanks around the term are dropped. Alice matches by username and hassan by the full
    // name "Ali Hassan".
    EXPECT_EQ(
        names(test::await(users().search(1, 50, false, u" ali "_s))), (QStringList{u"alice"_s, u"hassan"_s}));
    EXPECT_EQ(names(test::await(users().search(1, 50, false, u"a_b"_s))), (QStringList{u"a_b"_s}));
    // "a_b" and "axb" contain a b but do not start with it, and Bob shows up only once inactive
    // users are included, as in the next check.
    EXPECT_EQ(names(test::await(users().search(1, 50, false, u"b"_s))), QStringList{});
    EXPECT_EQ(names(test::await(users().search(1, 50, true, u"b"_s))), (QStringList{u"Bob"_s}));
    // Arabic-Indic digits typed into the search match the ASCII digits of the stored name.
    insertRawUser(u"user12"_s, UserRole::cashier);
    EXPECT_EQ(names(test::await(users().search(1, 50, false, u"user\u0661"_s))), (QStringList{u"user12"_s}));

    // With Bob and user12 there are 8 users. Sorted without regard to case they run a_b, admin,
    // alice, axb, Bob and so on, so page 2 of size 2 holds the third and fourth.
    const auto second = test::await(users().search(2, 2, true));
    EXPECT_EQ(second.page, 2);
    EXPECT_EQ(second.total, 8);
    EXPECT_EQ(names(second), (QStringList{u"alice"_s, u"axb"_s}));
    // A page size above 200 is cut to 200.
    EXPECT_EQ(test::await(users().search(0, 500)).pageSize, 200);
}

TEST_F(UserRepositoryTest, PasswordAndPinChecksNeverThrowForBadSecrets)
{
    const User bob = createUser(u"bob"_s, UserRole::cashier, u"pass word"_s, u"1234"_s);
    // The username is normalised and matched in any case, but the password is compared exactly, so
    // one extra trailing blank in the next line fails. An overlong password and an unknown user
    // also give an empty result and not an exception.
    EXPECT_TRUE(test::await(users().verifyPassword(u" BOB "_s, u"pass word"_s)).has_value());
    EXPECT_FALSE(test::await(users().verifyPassword(u"bob"_s, u"pass word "_s)).has_value());
    EXPECT_FALSE(test::await(users().verifyPassword(u"bob"_s, QString(73, u'x'))).has_value());
    EXPECT_FALSE(test::await(users().verifyPassword(u"nobody"_s, u"pass word"_s)).has_value());
    EXPECT_TRUE(test::await(users().verifyPin(u"bob"_s, u"1234"_s)).has_value());
    EXPECT_TRUE(test::await(users().verifyPin(u"bob"_s, u"\u0661\u0662\u0663\u0664"_s)).has_value());
    EXPECT_FALSE(test::await(users().verifyPin(u"bob"_s, u"4321"_s)).has_value());

    // A row without a PIN, and a row whose hash cannot be read, match nothing.
    const User raw = insertRawUser(u"nopin"_s, UserRole::cashier);
    EXPECT_FALSE(test::await(users().verifyPin(u"nopin"_s, u""_s)).has_value());
    EXPECT_FALSE(test::await(users().verifyPin(u"nopin"_s, u"1234"_s)).has_value());
    // Overwrites the hash directly in the database, since no repository call would store such a
    // value. The id is copied into the lambda, so the task does not depend on the local record.
    test::await(DatabaseService::instance().run([id = raw.id](Connection& c) {
        c.update(u"users"_s, {{u"password_hash"_s, u"not a hash"_s}}, u"id = ?"_s, {id});
    }));
    // Typing the very text that is stored must not match either: an unreadable hash is never
    // compared as plain text.
    EXPECT_FALSE(test::await(users().verifyPassword(u"nopin"_s, u"not a hash"_s)).has_value());
    EXPECT_FALSE(test::await(verifyPasswordHash(u"x"_s, u"$1$md5$whatever"_s)));
    EXPECT_TRUE(test::await(verifyPasswordHash(u"pass word"_s, bob.passwordHash)));
}

TEST_F(UserRepositoryTest, TouchLastLoginStampsOrReportsTheVanishedRow)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 4, 1), QTime(8, 0), Qt::UTC));
    const User raw = insertRawUser(u"carol"_s, UserRole::cashier);
    // Moves the time on from the insert, so that the stamps checked below, 08:00:01.500, can only
    // come from touchLastLogin.
    clock->advanceMs(1500);
    test::await(users().touchLastLogin(raw.id));
    const User stored = *test::await(users().findById(raw.id));
    EXPECT_EQ(stored.lastLoginAt, clock->now());
    EXPECT_EQ(stored.updatedAt, clock->now());
    // Caught by hand and not with EXPECT_THROW because the message, which names the id and the
    // table, is checked too.
    try {
        test::await(users().touchLastLogin(u"gone"_s));
        FAIL() << "no exception";
    } catch (const NotFoundException& e) {
        EXPECT_EQ(e.message(), u"Record gone not found in users"_s);
    }
}

} // namespace
} // namespace zavod
