/*
 * Wraps the base suppliers fixture with a window, a known look and a scanner service, and drains
 * events after each load or selection so that tests read widgets that are already up to date.
 */
#include "suppliers_ui_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "purchases/ui/suppliers_view.h"

namespace zavod::test {

void SuppliersUiTest::SetUp()
{
    SuppliersScreenTest::SetUp();
    m_scanner = services().find<ScannerInputService>();
    // A service already in the registry is reused; one is registered only when the lookup finds
    // none.
    if (!m_scanner) {
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void SuppliersUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_scanner = nullptr;
    SuppliersScreenTest::TearDown();
}

SuppliersView* SuppliersUiTest::showView()
{
    auto* view = new SuppliersView(controller());
    show(view);
    openAndLoad();
    drainEvents();
    return view;
}

void SuppliersUiTest::select(const Supplier& supplier)
{
    await(controller().selectSupplier(supplier));
    drainEvents();
}

} // namespace zavod::test
