#pragma once

#include <QString>

namespace zavod {

class AppTheme;

// The application style sheet of `theme`: text fields, buttons that are not `AppButton`s,
// tables, lists, menus, tabs, scroll bars, tooltips and the card and divider roles. Every
// colour comes from the theme.
QString themeStyleSheet(const AppTheme& theme);

// A style-sheet brush of the brand gradient, left to right in either layout direction.
QString brandGradientCss();

} // namespace zavod
