/*
 * Covers four shared widgets: the logo's size and artwork, the thumbnail's fallback, the overlay
 * that blocks clicks, and text that picks its own direction. The overlay test sends clicks through
 * the real window, while the others read the widgets' state directly. The direction test runs once
 * for each entry in its table of cases.
 */
#include "core/ui/app_button.h"
#include "core/ui/app_logo.h"
#include "core/ui/auto_direction_text.h"
#include "core/ui/loading_overlay.h"
#include "core/ui/product_thumbnail.h"
#include "support/ui/ui_fixture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

class SharedWidgetsTest : public test::UiTest { };

TEST_F(SharedWidgetsTest, LogoBoxKeepsItsAspectRatioAndBothArtworksLoad)
{
    // Given one side, the other follows from a fixed ratio of about 1.577: 42 * 1.577 gives 66.24
    // wide, and 210 / 1.577 gives 133.15 high. The size hint below is the first of these rounded
    // to whole pixels, 66 by 42.
    const QSizeF byHeight = AppLogo::boxSize(std::nullopt, 42.0);
    EXPECT_NEAR(byHeight.width(), 66.24, 0.005);
    const QSizeF byWidth = AppLogo::boxSize(210.0, std::nullopt);
    EXPECT_NEAR(byWidth.height(), 133.15, 0.005);
    EXPECT_EQ(AppLogo(std::nullopt, 42.0, true).sizeHint(), QSize(66, 42));
    for (bool onLight : {true, false}) {
        // canRead looks at the data itself, so a missing file fails here, and so does a format
        // that no image plugin handles.
        QImageReader reader(AppLogo::assetPath(onLight));
        EXPECT_TRUE(reader.canRead()) << AppLogo::assetPath(onLight).toStdString();
    }
    EXPECT_TRUE(AppLogo::assetPath(true).endsWith(u"logo_black.png"_s));
    AppLogo logo(std::nullopt, 42.0, false);
    EXPECT_EQ(logo.accessibleName(), u"ZAVOD POS"_s);
}

TEST_F(SharedWidgetsTest, ThumbnailFallsBackToThePlaceholder)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(u"tea.jpg"_s);
    QImage(300, 200, QImage::Format_RGB32).save(picture, "JPG");
    const QString notAPicture = dir.filePath(u"notes.jpg"_s);
    QFile text(notAPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is no JPEG");
    // Closing flushes the text to disk before a thumbnail tries to read it.
    text.close();
    struct Case {
        QString file;
        bool placeholder;
    };
    // Four inputs: no path, a path where no file exists, a file whose .jpg name hides plain text,
    // and a real JPEG. The third one shows that the extension alone does not count.
    for (const Case& c : {Case{QString(), true}, Case{dir.filePath(u"removed.jpg"_s), true},
             Case{notAPicture, true}, Case{picture, false}}) {
        ProductThumbnail thumbnail(48, 8);
        thumbnail.setImageFile(c.file);
        EXPECT_EQ(thumbnail.showsPlaceholder(), c.placeholder) << c.file.toStdString();
    }
}

TEST_F(SharedWidgetsTest, LoadingOverlayTakesEveryClickWhileLoading)
{
    QWidget window;
    auto* content = new QWidget;
    auto* button = new AppButton(u"Delete"_s, AppButtonVariant::danger, content);
    int presses = 0;
    button->setOnPressed([&presses] { ++presses; });
    button->move(20, 20);
    auto* overlay = new LoadingOverlay(content);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(overlay);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // mapTo needs the window to be an ancestor of the button, and the layout has to have placed
    // it, so the point is taken only after the window is exposed.
    const QPoint onButton = button->mapTo(&window, button->rect().center());

    overlay->setLoading(true);
    // The click goes to the window, and Qt finds the widget under the point. Sent to the button
    // directly, it would pass the overlay by and prove nothing.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(button->isVisible()) << "the content stays in place underneath";

    overlay->setLoading(false);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
    // Exactly one press: the click made while loading was dropped, not kept for later.
    EXPECT_EQ(presses, 1);
}

// `screen` is the direction of the surrounding page, `drawn` the direction the text must be read
// in, and `aligned` the physical side it must stand on.
struct DirectionCase {
    const char* name;
    Qt::LayoutDirection screen;
    QString text;
    Qt::LayoutDirection drawn;
    Qt::Alignment aligned;
};

// Test names and failure messages show the case by its name.
void PrintTo(const DirectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoDirection : public test::UiTest, public ::testing::WithParamInterface<DirectionCase> { };

TEST_P(AutoDirection, ReadsInItsOwnDirectionAndStaysOnTheScreensStartSide)
{
    const DirectionCase& c = GetParam();
    QWidget screen;
    screen.setLayoutDirection(c.screen);
    auto* text = new AutoDirectionText(c.text, &screen);
    EXPECT_EQ(text->textDirection(), c.drawn);
    // The mask drops the vertical part but keeps AlignAbsolute, the flag that stops Qt from
    // swapping left and right in right-to-left layouts. The expected side is therefore a physical
    // one.
    EXPECT_EQ(text->effectiveAlignment() & Qt::AlignHorizontal_Mask, c.aligned | Qt::AlignAbsolute);
}

// Digits have no strong direction of their own. In "123 قهوة" the Arabic word decides, so it is
// drawn right to left even on a left-to-right screen, yet it stays on the left there; a bare "123"
// takes the screen's direction. The lambda turns each case's name into part of the test name, so
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, AutoDirection,
    ::testing::Values(DirectionCase{"latinNameInArabicScreen", Qt::RightToLeft, u"Coca-Cola Zero"_s,
                          Qt::LeftToRight, Qt::AlignRight},
        DirectionCase{"digitsThenArabic", Qt::LeftToRight, u"123 قهوة"_s, Qt::RightToLeft, Qt::AlignLeft},
        DirectionCase{
            "digitsOnlyFollowTheScreen", Qt::RightToLeft, u"123"_s, Qt::RightToLeft, Qt::AlignRight},
        DirectionCase{"arabicInArabicScreen", Qt::RightToLeft, u"شاي"_s, Qt::RightToLeft, Qt::AlignRight}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace zavod
