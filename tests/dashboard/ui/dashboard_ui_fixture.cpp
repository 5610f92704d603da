/*
 * Adds a window, a router and a scanner to the dashboard fixture, so that tests can show pages and
 * follow navigation. SetUp registers the services before it creates the window, and TearDown
 * removes the window before the controllers its pages were built on.
 */
#include "dashboard_ui_fixture.h"

#include "core/router.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "dashboard/dashboard_controller.h"
#include "dashboard/ui/dashboard_view.h"

namespace zavod::test {

using namespace Qt::StringLiterals;

void DashboardUiTest::SetUp()
{
    DashboardTest::SetUp();
    m_scanner = services().find<ScannerInputService>();
    // A detector that is already registered is reused, so there is one instance that pages and
    // tests both see.
    if (!m_scanner) {
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    m_router = std::make_shared<Router>(QList<RouteDefinition>{
        RouteDefinition{u"/dashboard"_s, true, 0, {}},
        RouteDefinition{u"/products"_s, true, 0, {}},
    });
    services().registerPermanent(m_router);
    // Starting on the dashboard gives back() somewhere to return to.
    m_router->clearAndGo(u"/dashboard"_s);
    useLook(ThemeBrightness::light, u"en"_s);
    m_window.emplace(QSize(1280, 800));
}

void DashboardUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    for (const std::unique_ptr<DashboardController>& controller : m_controllers) {
        controller->close();
    }
    m_controllers.clear();
    useLook(ThemeBrightness::light, u"en"_s);
    // This pointer does not own the detector, so it is cleared before the base fixture takes its
    // services down.
    m_scanner = nullptr;
    m_router.reset();
    DashboardTest::TearDown();
}

DashboardView* DashboardUiTest::newDashboardPage()
{
    m_controllers.push_back(std::make_unique<DashboardController>());
    m_controllers.back()->open();
    return new DashboardView(*m_controllers.back());
}

} // namespace zavod::test
