#pragma once

#include "core/ui/theme.h"

#include <QColor>
#include <QString>

namespace zavod {

// The side navigation's own colours, picked by the brightness of the active theme.
struct SideNavPalette {
    QColor background;
    QColor text;
    QColor muted; // muted text and icons
    QColor avatarBackground;
    QColor hover; // fill of an entry under the pointer
    QColor divider; // dividers and the panel's edge line

    static SideNavPalette forBrightness(ThemeBrightness brightness);
};

// What everything inside the side navigation draws with: the active theme with its scheme
// recoloured to the panel's palette, plus the colours of the panel's own tiles and buttons.
struct SideNavTheme {
    AppTheme theme;
    SideNavPalette palette;
    QColor selectedTileFill; // the colour a selected tile stands for; it is painted as the brand gradient
    QColor selectedTileContent;
    QColor focus; // a tile or button with keyboard focus
    QColor highlight;
    QColor splash; // pressed
    qreal edgeLineWidth = 1.0;
    // Rules the panel sets on itself (light tooltips in the dark theme).
    QString styleSheet;

    bool isDark() const { return theme.isDark(); }
};

// The panel theme derived from `theme`; built once per theme object and kept with it.
const SideNavTheme& sideNavTheme(const AppTheme& theme);

} // namespace zavod
