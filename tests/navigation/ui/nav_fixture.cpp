/*
 * Brings up services, main window and root application for each navigation test and takes them
 * down again. The helpers work on these live objects: signing in goes through the session service
 * and opening a page through the router, with queued events run afterwards so that the screen has
 * caught up. The side panel's collapse flag and scroll position outlive a single panel, so they
 * are reset both before and after a test.
 */
#include "nav_fixture.h"

#include "app/startup.h"
#include "core/change_event_bus.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "data/business_mode_service.h"
#include "data/seed.h"
#include "navigation/ui/side_navigation.h"
#include "support/test_accounts.h"
#include "users/audit_service.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void NavTest::SetUp()
{
    UiTest::SetUp();
    SideNavigation::collapsed() = false;
    SideNavigation::entryScroll() = 0;
    if (m_withBusinessMode) {
        await(startServices());
    } else {
        // No BusinessModeService is registered on this path, so setBusinessMode() has nothing to
        // work on here.
        services().registerPermanent(std::make_shared<ChangeEventBus>());
        services().registerPermanent(std::make_shared<SessionService>());
        services().registerPermanent(std::make_shared<AuditService>());
        services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    // With no delay, draining the events is enough to see a change; no test has to wait.
    services().get<ChangeEventBus>().setDebounceInterval(std::chrono::milliseconds(0));
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(1280, 800);
    m_root = std::make_unique<RootApplication>(*m_window, ThemeBrightness::light, u"en"_s);
    m_root->start();
    m_window->show();
    drainEvents();
}

void NavTest::TearDown()
{
    // The root application was built on a reference to the window, so it goes first.
    m_root.reset();
    m_window.reset();
    SideNavigation::collapsed() = false;
    SideNavigation::entryScroll() = 0;
    UiTest::TearDown();
}

SessionService& NavTest::session()
{
    return services().get<SessionService>();
}

User NavTest::signInAs(UserRole role)
{
    if (role == UserRole::owner) {
        return await(signInKnown(session(), initialOwnerUsername(), initialOwnerPassword()));
    }
    User user;
    user.id = newId();
    user.username = userRoleName(role) + u"1"_s;
    user.fullName = u"Test "_s + userRoleName(role);
    user.role = role;
    // The repository's own create() is used only when this helper answers false. Either way the
    // sign-in below relies on kTestPassword.
    if (!await(createWithTestPassword(session().users(), user))) {
        await(session().users().create(user, kTestPassword, std::nullopt));
    }
    return await(signInKnown(session(), user.username, kTestPassword));
}

void NavTest::setBusinessMode(const QString& mode)
{
    services().get<BusinessModeService>().mode = mode;
    drainEvents();
}

MainLayout* NavTest::page() const
{
    QWidget* screen = m_root->currentScreen();
    if (auto* layout = qobject_cast<MainLayout*>(screen)) {
        return layout;
    }
    // A screen with state of its own (users, settings) holds the frame as its one child.
    return screen ? screen->findChild<MainLayout*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

MainLayout* NavTest::openOnly(const QString& path)
{
    router().clearAndGo(path);
    drainEvents();
    return page();
}

} // namespace zavod::test
