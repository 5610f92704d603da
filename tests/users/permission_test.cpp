/*
 * Holds the permission system to a role table written out by hand, first as pure functions and
 * then through a real session. The table tests compare the declared permissions, their names and
 * the role grants with kGrants. The session tests sign accounts in one after another and expect
 * hasPermission, requirePermission and the current-actor helpers to follow the signed-in role.
 * They also fix what those helpers answer when nobody is signed in or no session service is
 * registered. A permission added to the application needs a row in kGrants at the same position,
 * or the table test fails.
 */
#include "core/errors.h"
#include "core/service_registry.h"
#include "data/seed.h"
#include "support/users_fixture.h"
#include "users/current_actor.h"
#include "users/permission.h"
#include "users/session_service.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// One row of the expected table: a permission, its stored name and whether each of the four roles
// holds it. The flags are filled by position, so their order must stay owner, admin, manager,
// cashier.
struct Grant {
    Permission permission;
    const char16_t* name;
    bool owner, admin, manager, cashier;
};

// The role table, row by row in declaration order.
const Grant kGrants[] = {
    {Permission::viewDashboard, u"viewDashboard", true, true, true, false},
    {Permission::makeSale, u"makeSale", true, true, true, true},
    {Permission::applyDiscount, u"applyDiscount", true, true, true, true},
    {Permission::voidSale, u"voidSale", true, true, true, false},
    {Permission::processReturn, u"processReturn", true, true, true, false},
    {Permission::holdOrder, u"holdOrder", true, true, true, true},
    {Permission::manageProducts, u"manageProducts", true, true, true, false},
    {Permission::manageInventory, u"manageInventory", true, true, true, false},
    {Permission::manageCustomers, u"manageCustomers", true, true, true, false},
    {Permission::manageSuppliers, u"manageSuppliers", true, true, true, false},
    {Permission::managePurchases, u"managePurchases", true, true, true, false},
    {Permission::viewSalesHistory, u"viewSalesHistory", true, true, true, true},
    {Permission::manageExpenses, u"manageExpenses", true, true, true, false},
    {Permission::openShift, u"openShift", true, true, true, true},
    {Permission::closeShift, u"closeShift", true, true, true, true},
    {Permission::viewAllShifts, u"viewAllShifts", true, true, true, false},
    {Permission::viewReports, u"viewReports", true, true, true, false},
    {Permission::viewAuditLogs, u"viewAuditLogs", true, true, false, false},
    {Permission::manageUsers, u"manageUsers", true, true, false, false},
    {Permission::manageBackups, u"manageBackups", true, true, false, false},
    {Permission::manageSettings, u"manageSettings", true, true, false, false},
    {Permission::manageTables, u"manageTables", true, true, true, false},
    {Permission::manageWaiters, u"manageWaiters", true, true, true, false},
};

// Picks the flag of the row that belongs to the role. It reads only kGrants and never asks the
// code under test, which keeps the expectation independent.
bool expected(const Grant& grant, UserRole role)
{
    switch (role) {
    case UserRole::owner:
        return grant.owner;
    case UserRole::admin:
        return grant.admin;
    case UserRole::manager:
        return grant.manager;
    case UserRole::cashier:
        return grant.cashier;
    }
    // Reached only by a value that is none of the four roles; such a value is expected to hold
    // nothing.
    return false;
}

TEST(PermissionTable, DeclarationOrderNamesAndRoleGrants)
{
    // Must stop the test on a mismatch: the loop below runs over allPermissions() but indexes
    // kGrants with the same i, so a longer list would read past the array.
    ASSERT_EQ(allPermissions().size(), static_cast<qsizetype>(std::size(kGrants)));
    for (qsizetype i = 0; i < allPermissions().size(); ++i) {
        const Grant& grant = kGrants[i];
        EXPECT_EQ(allPermissions()[i], grant.permission) << "position " << i;
        EXPECT_EQ(permissionName(grant.permission), QString::fromUtf16(grant.name));
        // Covers refusals as well as grants: for viewAuditLogs, owner and admin must get true,
        // manager and cashier false.
        for (UserRole role : allUserRoles()) {
            EXPECT_EQ(roleGrants(role, grant.permission), expected(grant, role))
                << userRoleName(role).toStdString() << " / " << QString::fromUtf16(grant.name).toStdString();
        }
    }
}

TEST(UserRoles, StoredNamesRoundTripExactly)
{
    // Compared by position with allUserRoles(), so this order is part of what is tested.
    const QStringList names{u"owner"_s, u"admin"_s, u"manager"_s, u"cashier"_s};
    ASSERT_EQ(allUserRoles().size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(userRoleName(allUserRoles()[i]), names[i]);
        EXPECT_EQ(parseUserRole(names[i]), allUserRoles()[i]);
    }
    // Parsing neither folds case nor trims, unlike the user name at sign-in; anything but the
    // exact stored name gives nullopt.
    EXPECT_EQ(parseUserRole(u"Owner"_s), std::nullopt);
    EXPECT_EQ(parseUserRole(u" admin"_s), std::nullopt);
}

// Adds nothing to UsersTest; it only gives these tests a suite name of their own.
class SessionPermissionTest : public test::UsersTest { };

TEST_F(SessionPermissionTest, NobodySignedInHoldsNothing)
{
    for (const Grant& grant : kGrants) {
        EXPECT_FALSE(session().hasPermission(grant.permission));
    }
    // Written as try and catch instead of EXPECT_THROW because the message is checked too; it must
    // carry the permission's name in brackets.
    try {
        session().requirePermission(Permission::makeSale);
        FAIL() << "no exception";
    } catch (const PermissionDeniedException& e) {
        EXPECT_EQ(e.message(), u"You do not have permission to perform this action (makeSale)"_s);
    }
    // With nobody signed in the actor is still a "user", but without an id and under the name
    // "POS".
    EXPECT_EQ(currentActor(), (Actor{u"user"_s, std::nullopt, u"POS"_s, std::nullopt}));
    EXPECT_EQ(currentUserId(), std::nullopt);
    EXPECT_EQ(sessionIdentityKey(), u"anonymous"_s);
    try {
        (void)session().role();
        // Handlers are tried in order, so AppException is caught first and fails the test before
        // the std::logic_error handler can accept it.
        FAIL() << "no exception";
    } catch (const AppException&) {
        FAIL() << "a programming error must not read as a user-facing one";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "SessionService.role read while no user is logged in");
    }
    // isCashier() depends on the role, so it throws as role() does, while requireUser() reports
    // the same state as an AuthException.
    EXPECT_THROW((void)isCashier(), std::logic_error);
    EXPECT_THROW((void)session().requireUser(), AuthException);
}

TEST_F(SessionPermissionTest, EachRoleSignedInHoldsItsRowOfTheTable)
{
    const QString password = u"secret1"_s;
    struct Account {
        QString username;
        UserRole role;
    };
    const QList<Account> accounts{{u"admin"_s, UserRole::owner}, // the first-run owner
        {u"adam"_s, UserRole::admin}, {u"mona"_s, UserRole::manager}, {u"cash"_s, UserRole::cashier}};
    // Skips the first entry: the owner "admin" already exists after start-up and has its own
    // initial password, which is why the secret is chosen per account below.
    for (const Account& account : accounts.mid(1)) {
        createUser(account.username, account.role, password);
    }
    for (const Account& account : accounts) {
        const QString secret = account.role == UserRole::owner ? initialOwnerPassword() : password;
        const User user = test::await(session().signInWithPassword(account.username, secret));
        EXPECT_EQ(session().role(), account.role);
        EXPECT_EQ(isCashier(), account.role == UserRole::cashier);
        EXPECT_EQ(currentActor(), (Actor{u"user"_s, user.id, user.fullName, std::nullopt}));
        EXPECT_EQ(currentUserId(), user.id);
        for (const Grant& grant : kGrants) {
            const bool granted = expected(grant, account.role);
            EXPECT_EQ(session().hasPermission(grant.permission), granted)
                << account.username.toStdString() << " / " << QString::fromUtf16(grant.name).toStdString();
            // requirePermission must agree with hasPermission in both directions: silent where the
            // role holds the permission, throwing where it does not.
            if (granted) {
                EXPECT_NO_THROW(session().requirePermission(grant.permission));
            } else {
                EXPECT_THROW(session().requirePermission(grant.permission), PermissionDeniedException);
            }
        }
        // Ends the session so the next account starts from a signed-out state; after the last pass
        // it also sets up the check below the loop.
        test::await(session().logout());
    }
    EXPECT_THROW((void)isCashier(), std::logic_error); // after a sign-out it fails, not false
}

TEST_F(SessionPermissionTest, ServiceLookupsWithoutARegisteredSession)
{
    // Empties the registry, so from here the test uses only the free functions and no longer
    // session(). The lookups differ on purpose: findSessionService() returns null,
    // sessionService() throws, and the identity helpers answer as they do when signed out.
    services().resetForTests();
    EXPECT_EQ(findSessionService(), nullptr);
    EXPECT_THROW((void)sessionService(), ServiceMissingError);
    EXPECT_EQ(sessionIdentityKey(), u"anonymous"_s);
    EXPECT_EQ(currentUserId(), std::nullopt);
    EXPECT_FALSE(currentAuditActor().has_value());
}

} // namespace
} // namespace zavod
