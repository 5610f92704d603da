/*
 * Checks that navigation and controller lifetime stay in step. The route table gives some paths a
 * function that registers a controller under a scope chosen by the router; leaving the route ends
 * that scope, which closes the controller. The middleware can send a guarded path elsewhere before
 * anything is opened. Static counters in the fake controller show how many were made and closed,
 * and its serial number shows which one a lookup finds.
 */
#include "core/router.h"
#include "core/service_registry.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Stands for a screen controller: counts how many were made and closed.
struct FakeController {
    // Static, so the counts remain readable after the controllers are gone. The serial is taken
    // after counting up, so the first controller of a test is number 1.
    static inline int created = 0;
    static inline int closed = 0;
    int serial = ++created;
    void close() { ++closed; }
};

// A second type, so a test can tell that /pos has its own controller while no FakeController is
// registered.
struct OtherController {
    void close() { }
};

class RouterTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        // The base class prepares its environment first. The counters are static and would
        // otherwise carry over from the previous test, making the expected serials wrong.
        TempHomeTest::SetUp();
        FakeController::created = 0;
        FakeController::closed = 0;
    }

    static QList<RouteDefinition> routes()
    {
        // Makes a new controller on each opening. It must register it under the scope it is given,
        // or leaving the route would not close it.
        auto bindFake = [](const QString& scope) {
            services().registerScoped(scope, std::make_shared<FakeController>());
        };
        auto bindOther = [](const QString& scope) {
            services().registerScoped(scope, std::make_shared<OtherController>());
        };
        // Each row holds the path, whether the middleware guards it, the transition time in
        // milliseconds and the function that binds the controller, empty for a route without one.
        QList<RouteDefinition> table{
            {u"/login"_s, false, 300, {}}, {u"/users"_s, true, 0, bindFake}, {u"/pos"_s, true, 0, bindOther}};
        for (const char* path : {"/dashboard", "/products", "/settings"}) {
            table.append({QString::fromLatin1(path), true, 0, {}});
        }
        return table;
    }

    // The middleware reads this flag at each navigation, so a test can sign in after installing
    // it. No value lets the navigation through; a path redirects it.
    bool signedIn = false;
    Router::Middleware auth()
    {
        return [this](const QString&) -> std::optional<QString> {
            if (signedIn) {
                return std::nullopt;
            }
            return u"/login"_s;
        };
    }
};

TEST_F(RouterTest, GuardedRoutesSendASignedOutUserToLogin)
{
    Router router(routes());
    router.setMiddleware(auth());
    router.clearAndGo(u"/login"_s);
    for (const char* path : {"/dashboard", "/pos", "/users", "/products", "/settings"}) {
        router.replace(QString::fromLatin1(path));
        EXPECT_EQ(router.currentPath(), u"/login"_s) << path;
    }
    // The redirect comes before the binding, so the refused visits to /users made no controller.
    EXPECT_EQ(FakeController::created, 0);

    signedIn = true;
    router.replace(u"/users"_s);
    EXPECT_EQ(router.currentPath(), u"/users"_s);
    // "/login" has no guard.
    router.go(u"/login"_s);
    EXPECT_EQ(router.currentPath(), u"/login"_s);
    EXPECT_EQ(router.current()->transitionMs, 300);
}

TEST_F(RouterTest, LeavingARouteClosesItsControllerAndReopeningMakesAFreshOne)
{
    signedIn = true;
    Router router(routes());
    router.setMiddleware(auth());
    router.clearAndGo(u"/users"_s);
    ASSERT_NE(services().find<FakeController>(), nullptr);
    EXPECT_EQ(services().get<FakeController>().serial, 1);

    // Replacing swaps the top route, so its scope ends now; nothing is left to go back to.
    router.replace(u"/pos"_s);
    EXPECT_EQ(services().find<FakeController>(), nullptr);
    EXPECT_EQ(FakeController::closed, 1);

    router.replace(u"/users"_s);
    EXPECT_EQ(services().get<FakeController>().serial, 2);

    // A route that replaces itself closes the old controller first.
    router.replace(u"/users"_s);
    // Number 1 was closed on the way to /pos and number 2 by this replacement, which makes two
    // closed and a third one alive.
    EXPECT_EQ(services().get<FakeController>().serial, 3);
    EXPECT_EQ(FakeController::closed, 2);
}

TEST_F(RouterTest, ClearingTheStackClosesEveryRoute)
{
    signedIn = true;
    Router router(routes());
    router.setMiddleware(auth());
    router.clearAndGo(u"/users"_s);
    router.go(u"/pos"_s);
    ASSERT_EQ(router.stack().size(), 2);
    // Both routes end here, also /users, which lay hidden beneath /pos.
    router.clearAndGo(u"/login"_s);
    EXPECT_EQ(router.stack().size(), 1);
    EXPECT_EQ(services().find<FakeController>(), nullptr);
    EXPECT_EQ(services().find<OtherController>(), nullptr);

    router.go(u"/users"_s);
    router.back();
    EXPECT_EQ(router.currentPath(), u"/login"_s);
    // One was closed by clearing the stack, the other by going back from the second visit.
    EXPECT_EQ(FakeController::closed, 2);
}

TEST_F(RouterTest, ARouteAlreadyOnTheStackOpensAgainWithAControllerOfItsOwn)
{
    signedIn = true;
    Router router(routes());
    router.setMiddleware(auth());
    router.clearAndGo(u"/users"_s);
    router.go(u"/pos"_s);
    router.go(u"/users"_s);
    // Pushed onto itself as well.
    router.go(u"/users"_s);
    // From bottom to top: /users with number 1, /pos, /users with number 2, /users with number 3.
    ASSERT_EQ(router.stack().size(), 4);
    EXPECT_EQ(FakeController::created, 3);
    EXPECT_EQ(services().get<FakeController>().serial, 3);

    // Each way back finds the controller of the route it returns to.
    const int expectedSerials[] = {2, 1, 1};
    // The first step back ends number 3 and uncovers number 2. The second ends number 2 and shows
    // /pos, which has no FakeController, so the lookup finds number 1 further down. The third ends
    // /pos and returns to number 1's own route.
    const char* expectedPaths[] = {"/users", "/pos", "/users"};
    for (int i = 0; i < 3; ++i) {
        router.back();
        EXPECT_EQ(router.currentPath(), QString::fromLatin1(expectedPaths[i]));
        EXPECT_EQ(services().get<FakeController>().serial, expectedSerials[i]) << expectedPaths[i];
    }
    // Number 1 still belongs to the remaining route, so it is closed only by the clearing that
    // follows.
    EXPECT_EQ(FakeController::closed, 2);
    router.clearAndGo(u"/login"_s);
    EXPECT_EQ(FakeController::closed, 3);
    EXPECT_EQ(services().find<FakeController>(), nullptr);
}

} // namespace
} // namespace zavod
