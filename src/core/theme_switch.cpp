/*
 * Converts a theme mode to its text and back, with the same words in both directions, so a mode
 * written out is read back unchanged.
 */
#include "core/theme_switch.h"

namespace zavod {

using namespace Qt::StringLiterals;

QString themeModeText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::dark:
        return u"dark"_s;
    case ThemeMode::system:
        return u"system"_s;
    case ThemeMode::light:
        break;
    }
    return u"light"_s;
}

ThemeMode parseThemeMode(const std::optional<QString>& text)
{
    // A missing text matches neither word and so gives light.
    const QString lower = text.value_or(QString()).toLower();
    if (lower == u"dark"_s) {
        return ThemeMode::dark;
    }
    if (lower == u"system"_s) {
        return ThemeMode::system;
    }
    return ThemeMode::light;
}

} // namespace zavod
