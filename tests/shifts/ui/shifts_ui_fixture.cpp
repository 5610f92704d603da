/*
 * Puts the shifts screen in a real window. The screen fixture is set up before the window, and
 * `showScreen` opens a new controller before it builds the view on it, so switch users before
 * calling it.
 */
#include "shifts_ui_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "shifts/ui/shifts_view.h"

namespace zavod::test {

void ShiftsUiTest::SetUp()
{
    ShiftsScreenTest::SetUp();
    // Registers a scanner only where the base set-up left none.
    if (!services().find<ScannerInputService>()) {
        services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void ShiftsUiTest::TearDown()
{
    // Dialogs and pages go before the controller and the database do.
    m_window.reset();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    ShiftsScreenTest::TearDown();
}

ShiftsView* ShiftsUiTest::showScreen()
{
    openScreen();
    auto* view = new ShiftsView(controller());
    m_window->show(view);
    drainEvents();
    return view;
}

} // namespace zavod::test
