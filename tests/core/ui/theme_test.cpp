/*
 * Renders widgets into images and compares single pixels with the colours the active theme gives.
 * Each rendering test first switches the look with useLook and only then creates its widget, so
 * the widget is built under the theme it is compared with. Translucent fills cannot be compared
 * directly, so `over` works out what they look like on the page background. The last test leaves
 * colours aside and checks when an AppButton is enabled.
 */
#include "core/ui/accent_gradient_fill.h"
#include "core/ui/app_button.h"
#include "core/ui/theme.h"
#include "support/ui/ui_fixture.h"

#include <QLineEdit>
#include <QPainter>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Colour channels may differ by a few steps after antialiasing and gradient interpolation.
void expectNear(const QColor& actual, const QColor& expected, int tolerance = 8)
{
    // Each channel is compared on its own and alpha is left out. A failure prints both colours in
    // full, as one channel says little.
    EXPECT_NEAR(actual.red(), expected.red(), tolerance)
        << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.green(), expected.green(), tolerance)
        << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance)
        << actual.name().toStdString() << " vs " << expected.name().toStdString();
}

// What a translucent fill looks like over the page.
QColor over(const QColor& background, const QColor& fill)
{
    // Lets QPainter do the blending, so rounding is the same kind as in a painted widget. Black at
    // opacity 0.12 over white, for example, comes out near 224 in each channel.
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(background);
    QPainter painter(&pixel);
    painter.fillRect(0, 0, 1, 1, fill);
    // Ends painting before the pixel is read back.
    painter.end();
    return pixel.pixelColor(0, 0);
}

class ThemeTest : public test::UiTest { };

TEST_F(ThemeTest, SwitchingToDarkChangesPageBackgroundAndFieldFill)
{
    struct Case {
        ThemeBrightness brightness;
        QColor page;
        QColor fieldFill;
    };
    // The colours are written without an alpha byte; QColor ignores that byte when built from such
    // a number, so they are opaque.
    for (const Case& c : {Case{ThemeBrightness::light, QColor(0xF4F4F5), QColor(0xFFFFFF)},
             Case{ThemeBrightness::dark, QColor(0x121214), QColor(0x1F1F23)}}) {
        useLook(c.brightness, u"en"_s);
        // The application palette and the theme hold this colour separately, and both have to
        // follow the switch.
        EXPECT_EQ(qApp->palette().color(QPalette::Window), c.page);
        EXPECT_EQ(activeTheme().fixed.pageBackground, c.page);
        QLineEdit field;
        field.resize(200, 40);
        field.show();
        const QImage image = field.grab().toImage();
        // The middle of an empty 200 by 40 field, away from frame and cursor, so only the fill is
        // there.
        EXPECT_EQ(image.pixelColor(100, 20), c.fieldFill);
    }
}

// `enabled` decides whether the button gets an action, and no `ownFill` leaves the variant its own
// colour. `flat` is a function because the theme's colours are known only after the look is set.
// It stays empty when `gradient` is true, and calling an empty std::function throws, so a case
// without the gradient must supply one.
struct ButtonCase {
    const char* name;
    ThemeBrightness brightness;
    AppButtonVariant variant;
    bool enabled;
    std::optional<QColor> ownFill;
    bool gradient;
    // Expected flat colour over the page, when not the gradient.
    std::function<QColor(const AppTheme&)> flat;
};

// Test names and failure messages show the case by its name.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

class ButtonFill : public test::UiTest, public ::testing::WithParamInterface<ButtonCase> { };

TEST_P(ButtonFill, BrandGradientOnlyOnEnabledPrimaryColour)
{
    const ButtonCase& c = GetParam();
    useLook(c.brightness, u"en"_s);
    const AppTheme& theme = activeTheme();
    AppButton button(u"Save"_s, c.variant);
    // A button without an action is disabled, so the disabled cases simply leave it out.
    if (c.enabled) {
        button.setOnPressed([] {});
    }
    button.setFillColor(c.ownFill);
    button.setFixedSize(200, 40);
    button.show();
    const QImage image = button.grab().toImage();
    // Both samples lie 3 pixels in from their edge (199 - 196 = 3) at half height, where the
    // gradient is close to its two end colours. The tolerance of 10 covers the small way it has
    // already gone.
    const QColor left = image.pixelColor(3, 20);
    const QColor right = image.pixelColor(196, 20);
    EXPECT_EQ(AccentGradientFill::appliesTo(button.fillColor()), c.gradient);
    if (c.gradient) {
        expectNear(left, kBrandGradientStart, 10);
        expectNear(right, kBrandGradientEnd, 10);
        EXPECT_EQ(button.contentColor(), QColor(Qt::white));
    } else {
        // The disabled fill is translucent, so the page shows through it. For an opaque one such
        // as the error colour, this returns the fill unchanged. Being flat, it must match closely
        // at both ends.
        const QColor expected = over(theme.fixed.pageBackground, c.flat(theme));
        expectNear(left, expected, 2);
        expectNear(right, expected, 2);
    }
}

// The "ownColour" case is an enabled primary button too, yet gets no gradient: the fill colour
// decides, not the variant alone.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonFill,
    ::testing::Values(ButtonCase{"primaryLight", ThemeBrightness::light, AppButtonVariant::primary, true,
                          std::nullopt, true, {}},
        ButtonCase{
            "primaryDark", ThemeBrightness::dark, AppButtonVariant::primary, true, std::nullopt, true, {}},
        ButtonCase{"disabledPrimaryLight", ThemeBrightness::light, AppButtonVariant::primary, false,
            std::nullopt, false,
            [](const AppTheme& theme) { return withOpacity(theme.scheme.onSurface, 0.12); }},
        ButtonCase{"disabledPrimaryDark", ThemeBrightness::dark, AppButtonVariant::primary, false,
            std::nullopt, false,
            [](const AppTheme& theme) { return withOpacity(theme.scheme.onSurface, 0.12); }},
        ButtonCase{"dangerLight", ThemeBrightness::light, AppButtonVariant::danger, true, std::nullopt, false,
            [](const AppTheme& theme) { return theme.scheme.error; }},
        ButtonCase{"dangerDark", ThemeBrightness::dark, AppButtonVariant::danger, true, std::nullopt, false,
            [](const AppTheme& theme) { return theme.scheme.error; }},
        ButtonCase{"ownColour", ThemeBrightness::light, AppButtonVariant::primary, true, QColor(0x2563EB),
            false, [](const AppTheme&) { return QColor(0x2563EB); }}),
    [](const auto& param) { return std::string(param.param.name); });

class AppButtonTest : public test::UiTest { };

TEST_F(AppButtonTest, LoadingIgnoresPressesAndNoActionMeansDisabled)
{
    AppButton button(u"Pay"_s);
    EXPECT_FALSE(button.isEnabled());
    int presses = 0;
    button.setOnPressed([&presses] { ++presses; });
    ASSERT_TRUE(button.isEnabled());
    button.setLoading(true);
    EXPECT_FALSE(button.isEnabled());
    button.click();
    EXPECT_EQ(presses, 0);
    button.setLoading(false);
    button.click();
    // One press in total, so the click made while loading was not replayed afterwards.
    EXPECT_EQ(presses, 1);
    // An empty function counts as no action and disables the button again.
    button.setOnPressed({});
    EXPECT_FALSE(button.isEnabled());
}

} // namespace
} // namespace zavod
