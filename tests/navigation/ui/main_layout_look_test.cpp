#include "core/translations.h"
#include "core/ui/app_logo.h"
#include "nav_fixture.h"
#include "navigation/ui/side_nav_theme.h"
#include "navigation/ui/side_nav_tile.h"
#include "navigation/ui/side_navigation.h"

#include <QDir>
#include <QImage>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Renders the signed-in frame in every look and checks the colours a user would see. With
// ZAVOD_SNAPSHOT_DIR set, the pictures are also written there for a person to look at.
class MainLayoutLookTest : public test::NavTest {
protected:
    static void settle(SideNavigation* panel)
    {
        if (auto* animation = panel->findChild<QPropertyAnimation*>()) {
            animation->setCurrentTime(animation->duration());
        }
        test::drainEvents();
    }

    static void save(const QImage& image, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZAVOD_SNAPSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            image.save(folder + u'/' + name + u".png"_s);
        }
    }

    static bool isBrandColoured(QRgb pixel)
    {
        // Between FF6A1A and E0242A, with white content possibly blended in at the edges.
        return qRed(pixel) >= 0xD8 && qGreen(pixel) <= 0x80 && qBlue(pixel) <= 0x40;
    }
};

TEST_F(MainLayoutLookTest, OwnerInCafeModeInBothThemesDirectionsAndWidths)
{
    signInAs(UserRole::owner);
    for (ThemeBrightness brightness : {ThemeBrightness::light, ThemeBrightness::dark}) {
        for (const QString& language : {u"en"_s, u"ar"_s}) {
            AppTranslations::instance().setCurrentLanguage(language);
            openOnly(u"/products"_s);
            // Switched while the screen is open, as the settings screen does.
            root().setThemeMode(brightness);
            for (bool collapsed : {false, true}) {
                SideNavigation::collapsed() = collapsed;
                SideNavigation* panel = page()->navigation();
                settle(panel);
                const QString name
                    = u"%1_%2_%3"_s.arg(brightness == ThemeBrightness::dark ? u"dark"_s : u"light"_s,
                        language, collapsed ? u"collapsed"_s : u"expanded"_s);
                const QImage shot = window().grab().toImage();
                save(shot, name);
                if (auto* entries = panel->findChild<QScrollArea*>()) {
                    // The end of the list, as a user scrolling down sees it.
                    QScrollBar* bar = entries->verticalScrollBar();
                    bar->setValue(bar->maximum());
                    save(window().grab().toImage(), name + u"_scrolled"_s);
                    bar->setValue(0);
                }

                const SideNavTheme& theme = sideNavTheme(activeTheme());
                const bool rtl = language == u"ar"_s;
                EXPECT_EQ(panel->findChild<AppLogo*>()->onLight(), brightness == ThemeBrightness::light);
                const int width
                    = collapsed ? SideNavigation::kCollapsedWidth : SideNavigation::kExpandedWidth;
                ASSERT_EQ(panel->width(), width) << name.toStdString();
                const QRect area(panel->mapTo(&window(), QPoint(0, 0)), panel->size());
                EXPECT_EQ(area.left(), rtl ? window().width() - width : 0) << name.toStdString();

                // The panel's own background just inside its outer edge, under the entries.
                const QPoint background(rtl ? area.right() - 3 : area.left() + 3, area.center().y());
                EXPECT_EQ(QColor(shot.pixel(background)), theme.palette.background) << name.toStdString();

                SideNavTile* selected = nullptr;
                for (SideNavTile* tile : panel->tiles()) {
                    if (tile->isSelected()) {
                        selected = tile;
                    }
                }
                ASSERT_NE(selected, nullptr) << name.toStdString();
                EXPECT_EQ(selected->isCompact(), collapsed);
                // Beside the icon, in the tile's fill: the brand gradient.
                const QRect tile(selected->mapTo(&window(), QPoint(0, 0)), selected->size());
                const QPoint fill(rtl ? tile.left() + 4 : tile.right() - 4, tile.top() + 4);
                EXPECT_TRUE(isBrandColoured(shot.pixel(fill)))
                    << name.toStdString() << " " << QColor(shot.pixel(fill)).name().toStdString();
            }
        }
    }
}

TEST(SideNavTheme, IsDerivedOncePerThemeFromThePanelPalette)
{
    for (const AppTheme* source : {&AppTheme::light(), &AppTheme::dark()}) {
        const SideNavTheme& derived = sideNavTheme(*source);
        EXPECT_EQ(&sideNavTheme(*source), &derived);
        EXPECT_EQ(derived.theme.scheme.surface, derived.palette.background);
        EXPECT_EQ(derived.theme.scheme.onSurface, derived.palette.text);
        EXPECT_EQ(derived.theme.scheme.onSurfaceVariant, derived.palette.muted);
        // Everything outside the panel keeps the source's colours.
        EXPECT_EQ(derived.theme.scheme.error, source->scheme.error);
    }
    EXPECT_NE(&sideNavTheme(AppTheme::light()), &sideNavTheme(AppTheme::dark()));
    EXPECT_EQ(sideNavTheme(AppTheme::dark()).palette.background, QColor::fromRgb(0x160C0A));
    EXPECT_TRUE(sideNavTheme(AppTheme::light()).styleSheet.isEmpty());
    EXPECT_TRUE(sideNavTheme(AppTheme::dark()).styleSheet.contains(u"#f4f4f5"_s));
}

} // namespace
} // namespace zavod
