/*
 * Sets up a login controller that tests can drive without a window. SetUp() registers the
 * notification recorder and the router before reopen() goes to the login route, whose binding
 * creates the controller. Each reopen() brings a new controller, so earlier pointers to one must
 * not be kept.
 */
#include "login_fixture.h"

#include "core/service_registry.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void LoginTest::SetUp()
{
    UsersTest::SetUp();
    auto sink = std::make_shared<RecordingNotificationSink>();
    notifications = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    const auto bindLogin
        = [](const QString& scope) { services().registerScoped(scope, std::make_shared<LoginController>()); };
    m_router = std::make_shared<Router>(QList<RouteDefinition>{
        RouteDefinition{u"/login"_s, false, 0, bindLogin},
        RouteDefinition{u"/dashboard"_s, true, 0, {}},
        RouteDefinition{u"/pos"_s, true, 0, {}},
    });
    services().registerPermanent(m_router);
    reopen();
}

void LoginTest::TearDown()
{
    m_router.reset();
    notifications = nullptr;
    UsersTest::TearDown();
}

LoginController* LoginTest::controller() const
{
    return services().find<LoginController>();
}

void LoginTest::reopen()
{
    m_router->clearAndGo(u"/login"_s);
    focusRequests.clear();
    LoginController* opened = controller();
    // The controller is also the context object, so the connection ends with it. Connecting before
    // init() means that focus requests made there are recorded too.
    QObject::connect(opened, &LoginController::focusRequested, opened,
        [this](LoginFocus focus) { focusRequests.append(focus); });
    await(opened->init());
}

bool LoginTest::waitForSignIn()
{
    // A sign-in that succeeds leaves no controller, and one that fails lowers the flag. The null
    // check has to come first.
    return waitFor([this] { return !controller() || !controller()->isSigningIn.value(); });
}

} // namespace zavod::test
