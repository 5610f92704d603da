/*
 * Checks the colour arithmetic on fixed values, then uses it to measure the text of the badges and
 * filter chips in the light and the dark theme. The badge test sets the look first and only then
 * reads the active theme and builds the badges, so that both sides of each comparison come from
 * the same theme.
 */
#include "core/color_contrast.h"
#include "core/ui/order_status_badge.h"
#include "core/ui/theme.h"
#include "support/ui/ui_fixture.h"
#include "users/ui/user_badges.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(ColorContrast, MatchesTheKnownRatios)
{
    // The two ends of the scale: with 0.05 added to both luminances, black and white give 1.05 /
    // 0.05 = 21, and equal colours give 1.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    // Half of 255 is 127.5, so this also fixes the rounding: up to 128.
    EXPECT_EQ(blendOver(Qt::white, 0.5, Qt::black), QColor(128, 128, 128));
}

TEST(ColorContrast, ReadableInkMovesOnlyAsFarAsNeeded)
{
    // Already readable: unchanged.
    EXPECT_EQ(readableInk(QColor(0x6A, 0x1B, 0x9A), Qt::white), QColor(0x6A, 0x1B, 0x9A));
    const QColor darkPage(0x12, 0x12, 0x14);
    // These inks are too dark for the dark page. The upper bound of 0.2 above the minimum catches
    // a function that simply jumps to white, which would pass the lower bound.
    for (const QColor ink : {QColor(0x6A, 0x1B, 0x9A), QColor(0x00, 0x69, 0x5C), QColor(0x52, 0x52, 0x5B)}) {
        const QColor lifted = readableInk(ink, darkPage);
        EXPECT_GE(contrastRatio(lifted, darkPage), kMinTextContrast) << ink.name().toStdString();
        EXPECT_LT(contrastRatio(lifted, darkPage), kMinTextContrast + 0.2) << "moved further than needed";
        EXPECT_GT(relativeLuminance(lifted), relativeLuminance(ink)) << "lifted towards white";
    }
    // The opposite direction: this grey reaches only about 2.7 to 1 on white, so it has to become
    // darker.
    const QColor pale = readableInk(QColor(0x9E, 0x9E, 0x9E), Qt::white);
    EXPECT_GE(contrastRatio(pale, Qt::white), kMinTextContrast);
    EXPECT_LT(relativeLuminance(pale), relativeLuminance(QColor(0x9E, 0x9E, 0x9E)));
}

class BadgeContrastTest : public test::UiTest, public ::testing::WithParamInterface<ThemeBrightness> { };

// The computed table of every badge and chip text against what is painted behind it.
TEST_P(BadgeContrastTest, EveryBadgeTextReadsAtFourAndAHalfToOne)
{
    useLook(GetParam(), u"en"_s);
    const AppTheme& theme = activeTheme();
    std::vector<std::unique_ptr<TintedBadge>> badges;
    for (const UserRole role : {UserRole::owner, UserRole::admin, UserRole::manager, UserRole::cashier}) {
        badges.emplace_back(makeUserRoleBadge(role));
    }
    badges.emplace_back(makeUserStatusChip(true));
    badges.emplace_back(makeUserStatusChip(false));
    badges.emplace_back(makeYouBadge());
    for (const auto& badge : badges) {
        const qreal ratio = contrastRatio(badge->textColor(), badge->fillColor());
        // The label and the ratio are printed on failure, since one loop covers all these badges.
        EXPECT_GE(ratio, kMinTextContrast) << badge->label().toStdString() << " " << ratio;
        // The fill is the badge's own colour tinted over the table's surface.
        EXPECT_EQ(badge->fillColor(), blendOver(badge->color(), 0.12, theme.scheme.surface));
    }
    // Order and table states use the same pill over the surface, in colours the screens pick.
    for (const QColor color : {theme.scheme.primary, theme.scheme.error, theme.scheme.tertiary,
             QColor(0x2E, 0x7D, 0x32), QColor(0xEF, 0x6C, 0x00), QColor(0x9E, 0x9E, 0x9E)}) {
        const OrderStatusBadge badge(u"Ready"_s, color);
        const qreal ratio = contrastRatio(badge.textColor(), badge.fillColor());
        EXPECT_GE(ratio, kMinTextContrast) << color.name().toStdString() << " " << ratio;
    }
    // Filter chips draw theme inks on the page or on the selected container.
    EXPECT_GE(contrastRatio(theme.scheme.onSurfaceVariant, theme.fixed.pageBackground), kMinTextContrast);
    EXPECT_GE(
        contrastRatio(theme.scheme.onSecondaryContainer, theme.scheme.secondaryContainer), kMinTextContrast);
}

// The generator names the runs `light` and `dark`; without it they would be numbered.
INSTANTIATE_TEST_SUITE_P(Themes, BadgeContrastTest,
    ::testing::Values(ThemeBrightness::light, ThemeBrightness::dark),
    [](const ::testing::TestParamInfo<ThemeBrightness>& info) {
        return info.param == ThemeBrightness::dark ? std::string("dark") : std::string("light");
    });

} // namespace
} // namespace zavod
