/*
 * Gives each settings screen test its own window, with the look and language set before it is made
 * and set again once it is gone; a page is built only after openAndLoad.
 */
#include "settings_ui_fixture.h"

namespace zavod::test {

void SettingsUiTest::SetUp()
{
    SettingsTest::SetUp();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    m_window.emplace(QSize(1280, 860));
}

void SettingsUiTest::TearDown()
{
    m_window.reset();
    drainEvents();
    useLook(ThemeBrightness::light, QStringLiteral("en"));
    SettingsTest::TearDown();
}

SettingsPage* SettingsUiTest::showPage()
{
    openAndLoad();
    auto* page = new SettingsPage(controller());
    m_window->show(page);
    return page;
}

void SettingsUiTest::select(SettingsSection section)
{
    controller().selectSection(section);
    drainEvents();
}

} // namespace zavod::test
