/*
 * Gives the customers UI tests a scanner service, a light English look and a fresh window, and
 * takes them down in the order the database needs.
 */
#include "customers_ui_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"

namespace zavod::test {

void CustomersUiTest::SetUp()
{
    CustomersScreenTest::SetUp();
    m_scanner = services().find<ScannerInputService>();
    // A scanner that is already registered is used again.
    if (!m_scanner) {
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void CustomersUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    // Undoes the Arabic look some tests switch to.
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_scanner = nullptr;
    CustomersScreenTest::TearDown();
}

} // namespace zavod::test
