/*
 * Checks which actions a row of the users table offers, given the row's user, the id of whoever is
 * signed in and whether they may manage users. The rule is a plain function of these three values,
 * so the test needs no database or session: it builds accounts in memory and compares whole result
 * structs from one table.
 */
#include "support/test_environment.h"
#include "users/user_row_actions.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// The id doubles as the username, so a case reads naturally and "oneself" is simply a row whose id
// equals signedIn.
User account(const QString& id, UserRole role, bool active = true)
{
    User user;
    user.id = id;
    user.username = id;
    user.role = role;
    user.isActive = active;
    return user;
}

struct RowCase {
    const char* name;
    User row;
    QString signedIn;
    bool canManage;
    UserRowActions expected;
};

// Builds the expected result. The first three flags follow the manage permission together, so one
// argument fills them all; the other three are set case by case.
UserRowActions offered(
    bool manage, bool showsDeactivate, bool deactivate, bool reactivate, const QString& label)
{
    return {manage, manage, manage, showsDeactivate, deactivate, reactivate, label};
}

TEST(UserRowActions, TheOwnerAndOneselfAreNeverOfferedForDeactivation)
{
    const QString deactivate = u"users.deactivate"_s;
    const QString ownerCannot = u"users.ownerCannotDeactivate"_s;
    const QString notYourself = u"users.cannotDeactivateSelf"_s;
    // The owner rule comes before the rule about oneself: the owner looking at their own row gets
    // ownerCannot, not notYourself. Whether the deactivate entry shows depends on the row being
    // active, not on the permission, so a user without it still has the entry shown but disabled.
    const RowCase cases[] = {
        {"otherActiveRow", account(u"cathy"_s, UserRole::cashier), u"admin"_s, true,
            offered(true, true, true, false, deactivate)},
        {"ownerRowAsOwner", account(u"admin"_s, UserRole::owner), u"admin"_s, true,
            offered(true, true, false, false, ownerCannot)},
        {"ownerRowAsAdmin", account(u"admin"_s, UserRole::owner), u"adam"_s, true,
            offered(true, true, false, false, ownerCannot)},
        {"ownRowAsAdmin", account(u"adam"_s, UserRole::admin), u"adam"_s, true,
            offered(true, true, false, false, notYourself)},
        {"inactiveRow", account(u"cathy"_s, UserRole::cashier, false), u"admin"_s, true,
            offered(true, false, false, true, deactivate)},
        // A deactivated owner's record keeps the owner's reason on its deactivate label.
        {"inactiveOwnerRow", account(u"old"_s, UserRole::owner, false), u"admin"_s, true,
            offered(true, false, false, true, ownerCannot)},
        {"withoutThePermission", account(u"cathy"_s, UserRole::cashier), u"mona"_s, false,
            offered(false, true, false, false, deactivate)},
        {"inactiveWithoutThePermission", account(u"cathy"_s, UserRole::cashier, false), u"mona"_s, false,
            offered(false, false, false, false, deactivate)},
        {"nobodySignedIn", account(u"cathy"_s, UserRole::cashier), QString(), false,
            offered(false, true, false, false, deactivate)},
    };
    for (const RowCase& c : cases) {
        EXPECT_EQ(userRowActions(c.row, c.signedIn, c.canManage), c.expected) << c.name;
    }
}

} // namespace
} // namespace zavod
