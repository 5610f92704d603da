/*
 * Gives waiter screen tests a window and a barcode scanner service on top of the base fixture.
 * SetUp finds or registers the scanner before any page exists, showScreen fills the window and
 * waits for the load, and TearDown undoes this in reverse.
 */
#include "waiters_ui_fixture.h"

#include "cafe/ui/waiters_view.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"

#include <gtest/gtest.h>

namespace zavod::test {

void WaitersUiTest::SetUp()
{
    WaitersScreenTest::SetUp();
    // Only borrowed: the registry holds the service, so TearDown clears the pointer before the
    // base fixture goes.
    m_scanner = services().find<ScannerInputService>();
    if (!m_scanner) {
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void WaitersUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_scanner = nullptr;
    WaitersScreenTest::TearDown();
}

void WaitersUiTest::resizeWindow(QSize size)
{
    m_window.reset();
    m_window.emplace(size);
}

WaitersView* WaitersUiTest::showScreen()
{
    controller().open();
    auto* view = new WaitersView(controller());
    m_window->show(view);
    EXPECT_TRUE(waitFor([this] { return !controller().loading.value(); }));
    drainEvents();
    return view;
}

} // namespace zavod::test
