/*
 * Takes two routes by hand through opening and closing: bind the controller to a scope, build the
 * screen, delete the screen, remove the scope. The screen has to go before the scope, because it
 * works on the controller that the scope keeps.
 */
#include "app/app_routes.h"
#include "core/service_registry.h"
#include "screens_ui_fixture.h"
#include "users/audit_log_controller.h"
#include "users/ui/audit_logs_view.h"
#include "users/ui/users_page.h"
#include "users/users_controller.h"

#include <gtest/gtest.h>

#include <memory>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class ScreenRoutesTest : public test::ScreensUiTest {
public:
    // The reference points into m_routes, which each call fills anew, so a route found earlier
    // must not be used after the next call. An unknown path throws and so ends the test.
    const AppRoute& route(const QString& path)
    {
        m_routes = appRoutes();
        for (const AppRoute& candidate : m_routes) {
            if (candidate.definition.path == path) {
                return candidate;
            }
        }
        throw std::runtime_error("no such route");
    }

    QList<AppRoute> m_routes;
};

// Opening a route registers a fresh controller for its scope and builds the screen over it;
// leaving removes the controller again.
TEST_F(ScreenRoutesTest, EachOpeningGetsAFreshControllerThatLeavesWithTheRoute)
{
    signInAsOwner();
    const AppRoute& users = route(u"/users"_s);
    ASSERT_TRUE(users.definition.guarded);
    users.definition.bind(u"scope-1"_s);
    UsersController* first = services().find<UsersController>();
    ASSERT_NE(first, nullptr);
    std::unique_ptr<QWidget> page(users.build(RouteEntry{u"/users"_s, {}, u"scope-1"_s, 0}));
    EXPECT_NE(qobject_cast<UsersPage*>(page.get()), nullptr);
    // Only the owner's account exists, so a total of one shows that the controller has loaded.
    ASSERT_TRUE(test::waitFor([first] { return first->total.value() == 1; }));
    page.reset();
    services().removeScope(u"scope-1"_s);
    EXPECT_EQ(services().find<UsersController>(), nullptr);

    const AppRoute& audit = route(u"/audit-logs"_s);
    audit.definition.bind(u"scope-2"_s);
    ASSERT_NE(services().find<AuditLogController>(), nullptr);
    std::unique_ptr<QWidget> view(audit.build(RouteEntry{u"/audit-logs"_s, {}, u"scope-2"_s, 0}));
    EXPECT_NE(qobject_cast<AuditLogsView*>(view.get()), nullptr);
    view.reset();
    services().removeScope(u"scope-2"_s);
    EXPECT_EQ(services().find<AuditLogController>(), nullptr);
}

} // namespace
} // namespace zavod
