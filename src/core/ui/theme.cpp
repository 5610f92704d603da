/*
 * Builds the light and the dark theme from fixed colour tables and switches the whole application
 * between them. Each theme is a static object made on first use and handed out by reference.
 * Applying one records its address, then passes its font, palette and style sheet to Qt, while
 * views that paint themselves reach the same theme through the recorded pointer. The opacity
 * helper makes the translucent colours of both the palette and the style sheet, so the two stay in
 * step.
 */
#include "core/ui/theme.h"

#include "core/ui/app_style.h"
#include "core/ui/theme_style_sheet.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

// QColor::fromRgb ignores the alpha byte, so a literal such as 0xDC341C, whose top byte is 0,
// still gives an opaque colour.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

// Every role has to be assigned here and in darkScheme(): one left out would stay an invalid
// QColor, which cssColor() writes as black.
ColorScheme lightScheme()
{
    ColorScheme s;
    s.primary = rgb(0xDC341C);
    s.onPrimary = rgb(0xFFFFFF);
    s.primaryContainer = rgb(0xFFEDE5);
    s.onPrimaryContainer = rgb(0x8A1F0E);
    s.secondary = rgb(0x3F3F46);
    s.onSecondary = rgb(0xFFFFFF);
    s.secondaryContainer = rgb(0xD9D9DE);
    s.onSecondaryContainer = rgb(0x18181B);
    s.tertiary = rgb(0x8A5300);
    s.onTertiary = rgb(0xFFFFFF);
    s.tertiaryContainer = rgb(0xFFE8B0);
    s.onTertiaryContainer = rgb(0x3D2A00);
    s.error = rgb(0xBA1A1A);
    s.onError = rgb(0xFFFFFF);
    s.errorContainer = rgb(0xFFDAD6);
    s.onErrorContainer = rgb(0x410002);
    s.surface = rgb(0xFFFFFF);
    s.onSurface = rgb(0x18181B);
    s.surfaceDim = rgb(0xDCDCDF);
    s.surfaceBright = rgb(0xFFFFFF);
    s.surfaceContainerLowest = rgb(0xFFFFFF);
    s.surfaceContainerLow = rgb(0xFAFAFA);
    s.surfaceContainer = rgb(0xF4F4F5);
    s.surfaceContainerHigh = rgb(0xEEEEF0);
    s.surfaceContainerHighest = rgb(0xE4E4E7);
    s.onSurfaceVariant = rgb(0x52525B);
    s.outline = rgb(0x71717A);
    s.outlineVariant = rgb(0xE4E4E7);
    s.shadow = rgb(0x000000);
    s.scrim = rgb(0x000000);
    s.inverseSurface = rgb(0x27272A);
    s.onInverseSurface = rgb(0xF4F4F5);
    s.inversePrimary = rgb(0xFF8A4C);
    s.surfaceTint = Qt::transparent;
    return s;
}

// Fills the same roles as lightScheme(). The inversePrimary of each scheme is the primary of the
// other, so a change to one primary belongs in both functions.
ColorScheme darkScheme()
{
    ColorScheme s;
    s.primary = rgb(0xFF8A4C);
    s.onPrimary = rgb(0x2B0A00);
    s.primaryContainer = rgb(0x4A1A10);
    s.onPrimaryContainer = rgb(0xFFDBCF);
    s.secondary = rgb(0xC8C8CE);
    s.onSecondary = rgb(0x18181B);
    s.secondaryContainer = rgb(0x3F3F46);
    s.onSecondaryContainer = rgb(0xF4F4F5);
    s.tertiary = rgb(0xFFC24D);
    s.onTertiary = rgb(0x3A2800);
    s.tertiaryContainer = rgb(0x4A3600);
    s.onTertiaryContainer = rgb(0xFFE3A3);
    s.error = rgb(0xFFB4AB);
    s.onError = rgb(0x690005);
    s.errorContainer = rgb(0x93000A);
    s.onErrorContainer = rgb(0xFFDAD6);
    s.surface = rgb(0x1A1A1D);
    s.onSurface = rgb(0xF4F4F5);
    s.surfaceDim = rgb(0x121214);
    s.surfaceBright = rgb(0x38383E);
    s.surfaceContainerLowest = rgb(0x0E0E10);
    s.surfaceContainerLow = rgb(0x161618);
    s.surfaceContainer = rgb(0x1F1F23);
    s.surfaceContainerHigh = rgb(0x26262A);
    s.surfaceContainerHighest = rgb(0x2E2E33);
    s.onSurfaceVariant = rgb(0xA1A1AA);
    s.outline = rgb(0x7A7A84);
    s.outlineVariant = rgb(0x3A3A40);
    s.shadow = rgb(0x000000);
    s.scrim = rgb(0x000000);
    s.inverseSurface = rgb(0xF4F4F5);
    s.onInverseSurface = rgb(0x1A1A1D);
    s.inversePrimary = rgb(0xDC341C);
    s.surfaceTint = Qt::transparent;
    return s;
}

// Tooltips invert the theme: a near-black box with white text in the light one, a near-white box
// with dark text in the dark one.
FixedColors fixedColors(ThemeBrightness brightness)
{
    const bool dark = brightness == ThemeBrightness::dark;
    FixedColors f;
    f.pageBackground = rgb(dark ? 0x121214 : 0xF4F4F5);
    f.fieldBorder = rgb(dark ? 0x46464E : 0xC4C4CA);
    f.fieldFill = rgb(dark ? 0x1F1F23 : 0xFFFFFF);
    f.tableHeading = rgb(dark ? 0x232327 : 0xF1F1F3);
    f.tooltipBackground = withOpacity(rgb(dark ? 0xF4F4F5 : 0x18181B), 0.96);
    f.tooltipText = rgb(dark ? 0x18181B : 0xFFFFFF);
    return f;
}

// Not owned, and null until the first applyTheme(). The theme it points to must stay alive; those
// from light() and dark() last until the program ends.
const AppTheme* g_active = nullptr;

} // namespace

// Sizes, paddings and density keep their defaults from the header, so the two themes differ in
// colours and selection opacity and share one geometry.
AppTheme::AppTheme(ThemeBrightness b)
    : brightness(b)
    , scheme(b == ThemeBrightness::dark ? darkScheme() : lightScheme())
    , fixed(fixedColors(b))
    , selectionOpacity(b == ThemeBrightness::dark ? 0.32 : 0.20)
{
}

const AppTheme& AppTheme::light()
{
    static const AppTheme theme(ThemeBrightness::light);
    return theme;
}

const AppTheme& AppTheme::dark()
{
    static const AppTheme theme(ThemeBrightness::dark);
    return theme;
}

const AppTheme& AppTheme::forBrightness(ThemeBrightness b)
{
    return b == ThemeBrightness::dark ? dark() : light();
}

QPalette AppTheme::palette() const
{
    const ColorScheme& s = scheme;
    QPalette p;
    p.setColor(QPalette::Window, fixed.pageBackground);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surface);
    p.setColor(QPalette::AlternateBase, s.surfaceContainerLow);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, s.surface);
    p.setColor(QPalette::ButtonText, s.onSurface);
    p.setColor(QPalette::BrightText, s.onPrimary);
    // Selected text keeps its own colour over a translucent primary, as in text fields.
    p.setColor(QPalette::Highlight, withOpacity(s.primary, selectionOpacity));
    p.setColor(QPalette::HighlightedText, s.onSurface);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.primary);
    p.setColor(QPalette::ToolTipBase, fixed.tooltipBackground);
    p.setColor(QPalette::ToolTipText, fixed.tooltipText);
    p.setColor(QPalette::Light, s.surfaceBright);
    p.setColor(QPalette::Midlight, s.outlineVariant);
    p.setColor(QPalette::Mid, fixed.fieldBorder);
    p.setColor(QPalette::Dark, s.outline);
    p.setColor(QPalette::Shadow, s.shadow);
    const QColor disabledText = withOpacity(s.onSurface, button.disabledTextOpacity);
    // Setting a role without a group fills all groups, so the disabled colours must come after the
    // general ones or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

QFont AppTheme::font(int pixelSize, QFont::Weight weight) const
{
    QFont f;
    f.setFamilies({u"Noto Sans"_s, u"Noto Sans Arabic"_s, u"DejaVu Sans"_s});
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The alpha is written on the 0..255 scale: the light tooltip background at 0.96 becomes rgba(24,
// 24, 27, 245).
QString cssColor(const QColor& color)
{
    if (color.alpha() == 255) {
        return color.name(QColor::HexRgb);
    }
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

const AppTheme& activeTheme()
{
    return g_active ? *g_active : AppTheme::light();
}

void applyTheme(QApplication& app, const AppTheme& theme)
{
    // Set before the changes below, because they send events to widgets whose handlers may already
    // read activeTheme().
    g_active = &theme;
    // Installed once: once a style sheet is set, app.style() answers the sheet's wrapper, and a
    // second install would repolish every widget for nothing.
    static QPointer<AppStyle> installed;
    if (!installed) {
        // The application takes ownership of the style. The QPointer turns null if the style is
        // destroyed, and a later call then installs a new one.
        installed = new AppStyle(QStyleFactory::create(u"Fusion"_s));
        app.setStyle(installed);
    }
    app.setFont(theme.font(14));
    app.setPalette(theme.palette());
    QToolTip::setPalette(theme.palette());
    QToolTip::setFont(theme.font(theme.surfaces.tooltipTextSize));
    // The sheet holds colours as plain text, so it has to be generated again at every switch; the
    // palette alone would not change them.
    app.setStyleSheet(themeStyleSheet(theme));
}

// Qt does not match property selectors again when a property changes after polishing. Unpolishing
// and polishing makes the widget pick up the rules for its new role.
void setStyleRole(QWidget* widget, const QString& role)
{
    widget->setProperty("styleRole", role);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace zavod
