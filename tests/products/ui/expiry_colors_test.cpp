/*
 * Checks the text colour and the tint chosen for each expiry status against the light and dark
 * themes. Expired and neutral statuses must follow the theme's scheme, while the soon status has
 * fixed colours of its own for each theme.
 */
#include "core/ui/theme.h"
#include "products/ui/expiry_colors.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

TEST(ExpiryColors, StatusColoursInBothThemes)
{
    for (const AppTheme* theme : {&AppTheme::light(), &AppTheme::dark()}) {
        const bool dark = theme->isDark();
        EXPECT_EQ(expiryStatusColor(ExpiryStatus::expired, *theme), theme->scheme.error);
        EXPECT_EQ(expiryStatusColor(ExpiryStatus::soon, *theme), dark ? QColor(0xFFCC80) : QColor(0x9A5B00));
        // No expiry date and a distant one look alike: both use the quiet text colour.
        EXPECT_EQ(expiryStatusColor(ExpiryStatus::ok, *theme), theme->scheme.onSurfaceVariant);
        EXPECT_EQ(expiryStatusColor(ExpiryStatus::none, *theme), theme->scheme.onSurfaceVariant);
    }
}

TEST(ExpiryColors, TintsInBothThemes)
{
    const AppTheme& light = AppTheme::light();
    const AppTheme& dark = AppTheme::dark();
    const struct {
        ExpiryStatus status;
        const AppTheme& theme;
        ExpiryTint expected;
    } cases[] = {
        {ExpiryStatus::expired, light, {light.scheme.errorContainer, light.scheme.onErrorContainer}},
        {ExpiryStatus::expired, dark, {dark.scheme.errorContainer, dark.scheme.onErrorContainer}},
        {ExpiryStatus::soon, light, {QColor(0xFFF1D6), QColor(0x8A5300)}},
        {ExpiryStatus::soon, dark, {QColor(0xFF, 0xB7, 0x4D, 64), QColor(0xFFCC80)}},
        {ExpiryStatus::ok, light, {light.scheme.surfaceContainerHighest, light.scheme.onSurfaceVariant}},
        {ExpiryStatus::none, dark, {dark.scheme.surfaceContainerHighest, dark.scheme.onSurfaceVariant}},
    };
    for (const auto& c : cases) {
        const ExpiryTint tint = expiryTintColors(c.status, c.theme);
        // rgb() leaves transparency out, so alpha is compared on its own. The tolerance of 0.01
        // allows for rounding: 64 of 255 is about 0.251, and one step is about 0.004.
        EXPECT_EQ(tint.background.rgb(), c.expected.background.rgb()) << static_cast<int>(c.status);
        EXPECT_NEAR(tint.background.alphaF(), c.expected.background.alphaF(), 0.01);
        EXPECT_EQ(tint.foreground, c.expected.foreground) << static_cast<int>(c.status);
    }
}

} // namespace
} // namespace zavod
