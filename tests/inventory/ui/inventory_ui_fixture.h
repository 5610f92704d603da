#pragma once

#include "inventory/inventory_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <optional>

namespace zavod {
class InventoryPage;
class ProductPickerDialog;
class ScannerInputService;
} // namespace zavod

namespace zavod::test {

// The inventory fixture with a shown window that the screen lives in and dialogs open over, in the
// light theme and English unless the test changes them, and a barcode scanner detector.
class InventoryUiTest : public InventoryTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    // A window of another size, for pictures.
    void resizeWindow(QSize size);
    // Shows the screen and opens the controller with `arguments`; answers once its first load
    // is done.
    InventoryPage* showPage(const QVariantMap& arguments = {});
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    // The open picker once its search has answered.
    ProductPickerDialog* settledPicker();
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    ScannerInputService& scanner() { return *m_scanner; }

private:
    std::optional<TestWindow> m_window;
    ScannerInputService* m_scanner = nullptr;
};

} // namespace zavod::test
