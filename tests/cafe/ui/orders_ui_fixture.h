#pragma once

#include "cafe/orders_board_fixture.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>
#include <QSize>
#include <QWidget>

#include <optional>

namespace zavod {
class OrdersView;
} // namespace zavod

namespace zavod::test {

// The orders board fixture with a shown window of 1280 × 800 that the board lives in and dialogs
// open over, in the light theme and English unless the test changes them.
class OrdersUiTest : public OrdersBoardTest {
public:
    void SetUp() override;
    void TearDown() override;

    QWidget* window() const { return m_window->widget(); }
    void resizeWindow(QSize size);
    template <typename T> T* openDialog() const { return m_window->openDialog<T>(); }
    QPixmap grabWithDialogs() const { return m_window->grabWithDialogs(); }
    // Opens the controller, shows the board in the window and waits for the first load.
    OrdersView* showBoard();

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
