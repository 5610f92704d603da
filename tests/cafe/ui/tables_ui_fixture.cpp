/*
 * Wraps a tables screen test in a 1280 by 800 window and builds pages into it. SetUp readies the
 * base fixture, the scanner service and the look before the window exists. showScreen opens the
 * controller and waits for its load, while showAgain only builds a new page over the controller as
 * it stands.
 */
#include "tables_ui_fixture.h"

#include "cafe/ui/tables_view.h"
#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

namespace zavod::test {

void TablesUiTest::SetUp()
{
    TablesScreenTest::SetUp();
    if (!services().find<ScannerInputService>()) {
        services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void TablesUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    TablesScreenTest::TearDown();
}

TablesView* TablesUiTest::showScreen()
{
    controller().open();
    auto* view = new TablesView(controller());
    m_window->show(view);
    EXPECT_TRUE(waitFor([this] { return !controller().loading.value(); }));
    drainEvents();
    return view;
}

TablesView* TablesUiTest::showAgain()
{
    // findChildren returns a list of its own, so deleting a view does not disturb the loop.
    for (TablesView* old : window()->findChildren<TablesView*>()) {
        delete old;
    }
    auto* view = new TablesView(controller());
    m_window->show(view);
    drainEvents();
    return view;
}

} // namespace zavod::test
