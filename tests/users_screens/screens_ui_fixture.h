#pragma once

#include "core_ui/ui_fixture.h"
#include "screens_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace zavod::test {

// A screens test with a shown window that pages live in and dialogs open over, in the light
// theme and English unless the test changes them.
class ScreensUiTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window.get(); }
    // Puts `page` into the window, filling it.
    void show(QWidget* page);
    // The newest visible dialog of type T over the window, or null.
    template <typename T> T* openDialog() const
    {
        T* found = nullptr;
        for (T* dialog : m_window->findChildren<T*>()) {
            if (dialog->isVisible()) {
                found = dialog;
            }
        }
        return found;
    }

    // The window as the user sees it, with the dialogs and menus open over it painted in place.
    QPixmap grabWithDialogs() const;

private:
    std::unique_ptr<QWidget> m_window;
};

} // namespace zavod::test
