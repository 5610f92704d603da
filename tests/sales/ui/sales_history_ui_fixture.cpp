/*
 * Sets up and takes down the window and scanner detector around each sales history UI test. The
 * base fixture starts first and ends last, because the rest depends on it.
 */
#include "sales_history_ui_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "sales/ui/sales_history_view.h"

namespace zavod::test {

void SalesHistoryUiTest::SetUp()
{
    SalesHistoryTest::SetUp();
    m_scanner = services().find<ScannerInputService>();
    // A detector already in the registry is reused, and a new one is registered only when none is
    // found.
    if (!m_scanner) {
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void SalesHistoryUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_scanner = nullptr;
    SalesHistoryTest::TearDown();
}

SalesHistoryView* SalesHistoryUiTest::showView()
{
    auto* view = new SalesHistoryView(controller());
    m_window->show(view);
    openAndLoad();
    drainEvents();
    return view;
}

} // namespace zavod::test
