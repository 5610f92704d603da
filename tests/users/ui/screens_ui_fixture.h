#pragma once

#include "support/ui/ui_fixture.h"
#include "users/screens_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

namespace zavod::test {

// A screens test with a shown window that pages live in and dialogs open over, in the light
// theme and English unless the test changes them.
class ScreensUiTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    // Puts `page` into the window, filling it.
    void show(QWidget* page) { m_window->show(page); }
    // The newest visible dialog of type T over the window, or null.
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    // The window as the user sees it, with the dialogs and menus open over it painted in place.
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
