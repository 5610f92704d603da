/*
 * Sets up what a screen test needs on top of the inventory fixture: a scanner service, the light
 * English look and a window of 1280 by 800. The helpers start a change, poll until it has settled
 * and then drain events. They return even when a wait times out, so tests check what they get.
 */
#include "inventory_ui_fixture.h"

#include "core/scanner_input_service.h"
#include "core/service_registry.h"
#include "inventory/stock_item_search.h"
#include "inventory/ui/inventory_page.h"
#include "inventory/ui/product_picker_dialog.h"

namespace zavod::test {

void InventoryUiTest::SetUp()
{
    InventoryTest::SetUp();
    // The service may already be registered, so a new one is made only when none is found.
    m_scanner = services().find<ScannerInputService>();
    if (!m_scanner) {
        m_scanner = &services().registerPermanent(std::make_shared<ScannerInputService>());
    }
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void InventoryUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    // A test may have switched theme or language, and the next one must not inherit that.
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_scanner = nullptr;
    InventoryTest::TearDown();
}

void InventoryUiTest::resizeWindow(QSize size)
{
    window()->resize(size);
    waitFor([&] { return window()->size() == size; });
    drainEvents();
}

InventoryPage* InventoryUiTest::showPage(const QVariantMap& arguments)
{
    auto* page = new InventoryPage(controller());
    m_window->show(page);
    controller().open(arguments);
    // Categories are awaited first, because busy may still read false before the load has begun.
    waitFor([this] { return !controller().categories.value().isEmpty(); });
    waitFor([this] { return !controller().busy.value(); });
    drainEvents();
    return page;
}

ProductPickerDialog* InventoryUiTest::settledPicker()
{
    // Looked up again at each poll, and left null if no picker opens in time.
    ProductPickerDialog* picker = nullptr;
    waitFor([&] {
        picker = openDialog<ProductPickerDialog>();
        return picker && !picker->search()->loading.value();
    });
    drainEvents();
    return picker;
}

} // namespace zavod::test
