#pragma once

#include <QString>

#include <optional>

namespace zavod {

// The appearance a user chooses: always light, always dark, or the desktop's own setting.
enum class ThemeMode { light, dark, system };

// "light", "dark" or "system"
QString themeModeText(ThemeMode mode);
// "dark" and "system" in any letter case give those modes; everything else light.
ThemeMode parseThemeMode(const std::optional<QString>& text);

// The running program's theme switch, which the window implements and registers. A controller
// that changes the appearance calls it instead of touching widgets. UI thread only.
class ThemeSwitch {
public:
    virtual ~ThemeSwitch() = default;

    // Redraws the whole interface in `mode` at once; system follows the desktop's setting.
    virtual void switchThemeMode(ThemeMode mode) = 0;
};

} // namespace zavod
