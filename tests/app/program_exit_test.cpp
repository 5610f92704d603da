/*
 * Runs the program inside the test process, once for each way of quitting, and checks that the
 * event loop ends with status 0 after a shutdown in a fixed order. The test signs in, builds a
 * stack of screens and then registers two probes, whose close callbacks append to a log what the
 * registry still holds at that moment. Once the loop has returned, the log is compared line by
 * line with the expected order.
 */
#include "app/root_application.h"
#include "app/startup.h"
#include "core/router.h"
#include "core/service_registry.h"
#include "data/seed.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/wait_for.h"
#include "users/audit_log_controller.h"
#include "users/login_controller.h"
#include "users/session_service.h"
#include "users/users_controller.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Registered by the test itself, to see the shutdown from inside: `onClose` runs when the
// registry closes it.
struct RouteProbe {
    std::function<void()> onClose;
    void close() { onClose(); }
};

// A type of its own, since the registry looks services up by type. Registered after the program's
// own services, it shows that they close newest first: the session must still be there when this
// one closes.
struct NewestServiceProbe {
    std::function<void()> onClose;
    void close() { onClose(); }
};

// `name` becomes the suffix of the test name, so it may hold only letters and digits. `quit` is
// given the window because one of the ways closes it.
struct QuitWay {
    const char* name;
    std::function<void(QMainWindow&)> quit;
};

class ProgramExitTest : public test::TempHomeTest, public ::testing::WithParamInterface<QuitWay> {
protected:
    QString walPath() const { return appDataPath() + u"/pos.db-wal"_s; }
};

// `std::raise` runs the signal handler in this thread, so the program must have installed its own
// by then; the default action would end the whole test process.
const QuitWay kQuitWays[] = {
    {"Sigterm", [](QMainWindow&) { std::raise(SIGTERM); }},
    {"Sigint", [](QMainWindow&) { std::raise(SIGINT); }},
    {"ClosingTheWindow", [](QMainWindow& window) { window.close(); }},
    {"ApplicationQuit", [](QMainWindow&) { QCoreApplication::quit(); }},
};

TEST_P(ProgramExitTest, SignInNavigationAndQuitEndWithStatusZeroAndAnOrderlyShutdown)
{
    QStringList log;
    // Turns null when the widget is destroyed, so the route probe can ask about the screen without
    // touching freed memory.
    QPointer<QWidget> lastScreen;
    int status = -1;
    {
        QMainWindow window;
        launchProgram(window);
        // The window is up before start-up is finished, so wait for the login route as well as for
        // its controller.
        ASSERT_TRUE(test::waitFor(
            [] {
                const Router* router = services().find<Router>();
                return router && router->currentPath() == u"/login"_s && services().find<LoginController>();
            },
            std::chrono::milliseconds(30000)));

        LoginController& login = services().get<LoginController>();
        login.setUsername(u"admin"_s);
        login.setPassword(initialOwnerPassword());
        test::await(login.signInWithPassword());
        Router& router = services().get<Router>();
        ASSERT_EQ(router.currentPath(), u"/dashboard"_s);

        router.replace(u"/users"_s);
        router.go(u"/audit-logs"_s);
        // Routes whose controllers are already on the stack.
        router.go(u"/users"_s);
        router.go(u"/users"_s);
        router.back();
        router.go(u"/audit-logs"_s);
        // Going to the route already shown pushes another entry: users 1, audit logs 2, users 3,
        // users again 4, back to 3, audit logs 4.
        ASSERT_EQ(router.stack().size(), 4);
        ASSERT_EQ(router.currentPath(), u"/audit-logs"_s);
        ASSERT_NE(services().find<UsersController>(), nullptr);
        ASSERT_NE(services().find<AuditLogController>(), nullptr);
        lastScreen = services().get<RootApplication>().currentScreen();
        ASSERT_NE(lastScreen, nullptr);
        ASSERT_TRUE(QFile::exists(walPath()));

        // Belongs to the top route's scope and so closes with it. The lambda refers to `log` and
        // `lastScreen`, which are declared outside the block to outlive the shutdown.
        services().registerScoped(router.current()->scope, std::make_shared<RouteProbe>(RouteProbe{[&] {
            log << u"route closed, screens "_s + (lastScreen ? u"shown"_s : u"gone"_s);
        }}));
        services().registerPermanent(std::make_shared<NewestServiceProbe>(NewestServiceProbe{[&] {
            log << u"services closing, controllers "_s
                    + (services().find<UsersController>() || services().find<AuditLogController>()
                            ? u"left"_s
                            : u"gone"_s)
                    + u", session "_s + (services().find<SessionService>() ? u"there"_s : u"gone"_s);
        }}));

        // Fires only once the loop is running; a quit requested before `exec` would have no
        // effect.
        QTimer::singleShot(0, &window, [&window] { GetParam().quit(window); });
        status = QApplication::exec();
        log << u"loop ended, registry "_s + (services().find<SessionService>() ? u"full"_s : u"empty"_s);
    }
    // Closing the window on the way out may queue one more quit request; in the program the
    // process ends here, in this one it would end the next test's event loops.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);

    EXPECT_EQ(status, 0);
    const QStringList expected{
        u"route closed, screens gone"_s,
        u"services closing, controllers gone, session there"_s,
        u"loop ended, registry empty"_s,
    };
    EXPECT_EQ(log, expected);
    for (const bool gone :
        {services().find<Router>() == nullptr, services().find<RootApplication>() == nullptr,
            services().find<SessionService>() == nullptr, services().find<LoginController>() == nullptr}) {
        EXPECT_TRUE(gone);
    }
    // SQLite removes the write-ahead log when the last connection closes properly.
    EXPECT_FALSE(QFile::exists(walPath()));
}

INSTANTIATE_TEST_SUITE_P(QuitWays, ProgramExitTest, ::testing::ValuesIn(kQuitWays),
    [](const ::testing::TestParamInfo<QuitWay>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zavod
