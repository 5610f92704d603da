#pragma once

#include "settings/settings_fixture.h"
#include "settings/ui/settings_page.h"
#include "support/ui/ui_fixture.h"

#include <QPixmap>

#include <optional>

namespace zavod::test {

// A settings test with a shown 1280 x 860 window, in the light theme and English unless the test
// changes them.
class SettingsUiTest : public SettingsTest {
public:
    void SetUp() override;
    void TearDown() override;

    // Opens the controller, waits for its load, and shows the screen.
    SettingsPage* showPage();
    // Selects `section` on the shown screen and lets it draw.
    void select(SettingsSection section);
    template <typename T> T* find(const QString& name) const
    {
        return m_window->widget()->findChild<T*>(name);
    }
    QPixmap grab() const { return m_window->grabWithDialogs(); }
    QWidget* window() const { return m_window->widget(); }

private:
    std::optional<TestWindow> m_window;
};

} // namespace zavod::test
