#pragma once

#include "shifts/shifts_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zavod {
class ShiftsView;
}

namespace zavod::test {

// The shifts screen fixture with a shown 1280 x 800 window that the screen lives in and dialogs
// open over, in the light theme and English unless the test changes them, and a barcode
// scanner detector for the cash dialogs.
class ShiftsUiTest : public ShiftsScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    // Opens the controller for the signed-in user and shows its screen.
    ShiftsView* showScreen();
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    // Waits for a dialog of type T to be shown over the window.
    template <typename T> T* waitForDialog() const
    {
        T* dialog = nullptr;
        waitFor([&] { return (dialog = openDialog<T>()) != nullptr; });
        return dialog;
    }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
