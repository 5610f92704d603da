#pragma once

#include "cafe/waiters_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <optional>

namespace zavod {
class ScannerInputService;
class WaitersView;
} // namespace zavod

namespace zavod::test {

// The waiters fixture with a shown window of `windowSize` that pages live in and dialogs open
// over, in the light theme and English unless the test changes them, and a barcode scanner.
class WaitersUiTest : public WaitersScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    // A window of another size in place of the one shown.
    void resizeWindow(QSize size);
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    ScannerInputService& scanner() { return *m_scanner; }
    // Opens the controller, shows its page in the window and waits for the first load.
    WaitersView* showScreen();

private:
    std::optional<TestWindow> m_window;
    ScannerInputService* m_scanner = nullptr;
};

} // namespace zavod::test
