#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QApplication;
class QWidget;

namespace zavod {

enum class ThemeBrightness { light, dark };

// The colour roles every view draws with. Explicit colours, not derived from a seed.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint; // transparent: raised surfaces get no colour overlay
};

// Colours of the theme that sit outside the scheme.
struct FixedColors {
    QColor pageBackground;
    QColor fieldBorder; // text fields, outlined and segmented buttons
    QColor fieldFill;
    QColor tableHeading;
    QColor tooltipBackground; // already 96 % opaque
    QColor tooltipText;
};

// Sizes are logical pixels; weights are QFont weights.
struct TitleBarStyle {
    int titleSize = 18;
    QFont::Weight titleWeight = QFont::DemiBold;
};

struct DataTableStyle {
    int headingHeight = 40;
    int headingTextSize = 13;
    QFont::Weight headingWeight = QFont::DemiBold;
    int cellTextSize = 13;
    int rowHeight = 42; // within the 36..44 band of the theme
    int horizontalMargin = 16;
    int columnSpacing = 16;
    qreal dividerThickness = 0.5;
};

struct TextFieldStyle {
    int paddingHorizontal = 12;
    int paddingVertical = 12;
    int labelTextSize = 13;
    int radius = 8;
    qreal borderWidth = 1.0;
    qreal focusedBorderWidth = 1.6;
};

struct ButtonStyle {
    int textSize = 14;
    QFont::Weight weight = QFont::DemiBold;
    int filledPaddingHorizontal = 18;
    int filledPaddingVertical = 14;
    int textPaddingHorizontal = 14;
    int textPaddingVertical = 12;
    int radius = 8;
    qreal hoverOverlay = 0.08;
    qreal pressedOverlay = 0.10;
    qreal disabledFillOpacity = 0.12;
    qreal disabledTextOpacity = 0.38;
};

struct SurfaceStyle {
    int cardRadius = 10;
    qreal cardBorderWidth = 0.5;
    int dialogRadius = 12;
    int dialogTitleSize = 17;
    int dialogContentSize = 14;
    int menuRadius = 8;
    int listRowRadius = 8;
    int chipRadius = 6;
    int chipPaddingHorizontal = 8;
    int chipPaddingVertical = 2;
    int chipTextSize = 12;
    qreal dividerThickness = 0.5;
    int snackBarRadius = 8;
    int snackBarTextSize = 14;
    int tooltipRadius = 6;
    int tooltipTextSize = 12;
    int tooltipDelayMs = 400;
    int tabLabelSize = 13;
};

struct ScrollBarStyle {
    int thickness = 8;
    int radius = 4;
    qreal thumbOpacity = 0.28;
    qreal hoveredThumbOpacity = 0.45;
    qreal draggedThumbOpacity = 0.60;
};

// One of the two looks of the program: a warm red-orange brand colour on neutral grey surfaces,
// compact controls, flat cards with thin borders. Built once per brightness and immutable.
class AppTheme {
public:
    static const AppTheme& light();
    static const AppTheme& dark();
    static const AppTheme& forBrightness(ThemeBrightness brightness);

    ThemeBrightness brightness;
    ColorScheme scheme;
    FixedColors fixed;
    TitleBarStyle titleBar;
    DataTableStyle dataTable;
    TextFieldStyle textField;
    ButtonStyle button;
    SurfaceStyle surfaces;
    ScrollBarStyle scrollBar;
    // Compact density: every step takes 2 px off both paddings of buttons and text fields.
    int density = -2;
    qreal selectionOpacity = 0.20;

    bool isDark() const { return brightness == ThemeBrightness::dark; }
    int densityAdjusted(int padding) const { return qMax(0, padding + 2 * density); }
    // The widget palette: page background as window, surfaces as base, translucent primary selection.
    QPalette palette() const;
    // The interface font at `pixelSize`; Latin from Noto Sans, Arabic from Noto Sans Arabic.
    QFont font(int pixelSize, QFont::Weight weight = QFont::Normal) const;

private:
    explicit AppTheme(ThemeBrightness b);
};

// Brand gradient of filled buttons and the brand mark, the same in both themes.
inline const QColor kBrandGradientStart{0xFF, 0x6A, 0x1A};
inline const QColor kBrandGradientEnd{0xE0, 0x24, 0x2A};

// `color` with its alpha set to `opacity` (0..1).
QColor withOpacity(QColor color, qreal opacity);
// "#RRGGBB", or "rgba(r, g, b, a)" when not opaque: the form the style sheets use.
QString cssColor(const QColor& color);

// The theme the application currently draws with (light until `applyTheme` is called).
const AppTheme& activeTheme();

// Makes `theme` the active one: style, palette, font, tooltip delay and the style sheet of every
// widget. Views that paint themselves read `activeTheme()` while painting, so the palette change
// that this sends repaints them in the new colours.
void applyTheme(QApplication& app, const AppTheme& theme);

// Qt's widget property through which views ask the style sheet for a variant look, for example
// a card frame: `setStyleRole(frame, u"card")`.
void setStyleRole(QWidget* widget, const QString& role);

} // namespace zavod
