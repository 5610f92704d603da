/*
 * Works out the colours of the side navigation from an application theme. sideNavTheme looks the
 * theme up in a cache and calls derive on a miss; derive copies the theme, resets its colour
 * scheme, overwrites the scheme with the panel's palette and adds the tile and button colours.
 * Callers share the cached object by reference.
 */
#include "navigation/ui/side_nav_theme.h"

#include <map>
#include <memory>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// QColor::fromRgb ignores the alpha bits, so these six-digit values are opaque.
const QColor kWhite = QColor::fromRgb(0xFFFFFF);
const QColor kBlack = QColor::fromRgb(0x000000);

SideNavTheme derive(const AppTheme& source)
{
    const bool dark = source.isDark();
    const SideNavPalette palette = SideNavPalette::forBrightness(source.brightness);
    // The colour scheme of the same brightness, not whatever the source may have changed.
    AppTheme theme = source;
    theme.scheme = AppTheme::forBrightness(source.brightness).scheme;
    ColorScheme& s = theme.scheme;
    // Primary and its content colour change together to stay readable: near-black on white in the
    // dark theme, white on red in the light one.
    s.primary = dark ? kWhite : QColor::fromRgb(0xDC341C);
    s.onPrimary = dark ? palette.background : kWhite;
    s.primaryContainer = palette.avatarBackground;
    s.onPrimaryContainer = palette.text;
    s.secondaryContainer = QColor::fromRgb(dark ? 0x2A2A2E : 0xEEEEF0);
    s.onSecondaryContainer = palette.text;
    s.surface = palette.background;
    s.onSurface = palette.text;
    s.onSurfaceVariant = palette.muted;
    s.outline = palette.divider;
    theme.fixed.pageBackground = palette.background;

    // White lightens the dark panel and black darkens the light one. Black at 0.10 over white, for
    // example, takes a channel from 255 to about 230.
    const QColor overlay = dark ? kWhite : kBlack;
    // Designated initialisers must follow the order of the fields in the struct. The theme is
    // copied here, so later adjustments have to go to derived.theme to have an effect.
    SideNavTheme derived{
        .theme = theme,
        .palette = palette,
        .selectedTileFill = QColor::fromRgb(0xDC341C),
        .selectedTileContent = kWhite,
        .focus = withOpacity(overlay, dark ? 0.16 : 0.10),
        .highlight = withOpacity(overlay, dark ? 0.08 : 0.06),
        .splash = withOpacity(overlay, dark ? 0.10 : 0.08),
        .edgeLineWidth = dark ? 0.5 : 1.0,
        .styleSheet = {},
    };
    if (dark) {
        // Light tooltips stand out against the near-black panel.
        derived.theme.fixed.tooltipBackground = QColor::fromRgb(0xF4F4F5);
        derived.theme.fixed.tooltipText = QColor::fromRgb(0x18181B);
        // Reads the two tooltip colours set just above, so it has to come after them.
        derived.styleSheet
            = u"QToolTip { background-color: %1; color: %2; border: none; border-radius: %3px; "
              u"padding: 4px 8px; }"_s
                  .arg(cssColor(derived.theme.fixed.tooltipBackground),
                      cssColor(derived.theme.fixed.tooltipText))
                  .arg(theme.surfaces.tooltipRadius);
    }
    return derived;
}

} // namespace

SideNavPalette SideNavPalette::forBrightness(ThemeBrightness brightness)
{
    if (brightness == ThemeBrightness::dark) {
        // Filled by position, in the order the fields are declared; all are QColor, so the
        // compiler would not notice two swapped values.
        return {QColor::fromRgb(0x160C0A), QColor::fromRgb(0xE4E4E7), QColor::fromRgb(0xA1A1AA),
            withOpacity(kWhite, 0.12), withOpacity(kWhite, 0.06), withOpacity(kWhite, 0.09)};
    }
    return {kWhite, QColor::fromRgb(0x18181B), QColor::fromRgb(0x52525B), QColor::fromRgb(0xF1F1F3),
        withOpacity(kBlack, 0.04), QColor::fromRgb(0xE4E4E7)};
}

const SideNavTheme& sideNavTheme(const AppTheme& theme)
{
    // The themes live for the whole program, so the derived ones do too.
    static std::map<const AppTheme*, std::unique_ptr<SideNavTheme>> cache;
    // The key is the theme's address, not its content: a theme altered after its first lookup
    // keeps the colours derived then. A first lookup inserts a null pointer, which the next step
    // fills through this reference.
    std::unique_ptr<SideNavTheme>& entry = cache[&theme];
    if (!entry) {
        entry = std::make_unique<SideNavTheme>(derive(theme));
    }
    return *entry;
}

} // namespace zavod
