/*
 * Puts a window around the database fixture: each test starts in light English, and showBoard()
 * opens the controller before it builds a view on it, then waits until loading ends.
 */
#include "orders_ui_fixture.h"

#include "cafe/ui/orders_view.h"

#include <gtest/gtest.h>

namespace zavod::test {

void OrdersUiTest::SetUp()
{
    OrdersBoardTest::SetUp();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 800));
}

void OrdersUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    // A test may have switched the look, which outlives the window.
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    OrdersBoardTest::TearDown();
}

void OrdersUiTest::resizeWindow(QSize size)
{
    m_window.reset();
    m_window.emplace(size);
}

OrdersView* OrdersUiTest::showBoard()
{
    controller().open();
    auto* view = new OrdersView(controller());
    m_window->show(view);
    EXPECT_TRUE(waitFor([this] { return !controller().loading.value(); }));
    drainEvents();
    return view;
}

} // namespace zavod::test
