#pragma once

#include "cafe/tables_screen_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <optional>

namespace zavod {
class TablesView;
} // namespace zavod

namespace zavod::test {

// The tables fixture with a shown window of `windowSize` that pages live in and dialogs open
// over, in the light theme and English unless the test changes them.
class TablesUiTest : public TablesScreenTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    // Opens the controller, shows its page in the window and waits for the first load.
    TablesView* showScreen();
    // The screen again after the session changed: a fresh page in the window.
    TablesView* showAgain();

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
