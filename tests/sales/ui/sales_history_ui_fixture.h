#pragma once

#include "sales/sales_history_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zavod {
class ScannerInputService;
class SalesHistoryView;
} // namespace zavod

namespace zavod::test {

// The sales history fixture with a shown 1280 x 800 window that the screen lives in and dialogs
// open over, in the light theme and English unless the test changes them, and a barcode scanner
// detector.
class SalesHistoryUiTest : public SalesHistoryTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    ScannerInputService& scanner() { return *m_scanner; }

    // Puts the screen into the window and waits for its first page.
    SalesHistoryView* showView();

private:
    std::optional<TestWindow> m_window;
    ScannerInputService* m_scanner = nullptr;
};

} // namespace zavod::test
