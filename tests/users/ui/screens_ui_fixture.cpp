#include "screens_ui_fixture.h"

namespace zavod::test {

void ScreensUiTest::SetUp()
{
    ScreensTest::SetUp();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 760));
}

void ScreensUiTest::TearDown()
{
    // Dialogs and pages go before the database does.
    m_window.reset();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    ScreensTest::TearDown();
}

} // namespace zavod::test
