/*
 * Checks the first size and position of the window as plain arithmetic on the free area of a
 * screen, so no window is needed. The preferred 1280 x 800 is centred in that area and cut down
 * where the area is smaller.
 */
#include "app/window_setup.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

TEST(StartGeometry, FitsTheFreeAreaOfTheScreenAndStaysOnIt)
{
    struct Case {
        const char* name;
        QRect available;
        QRect expected;
        QSize minimum;
    };
    // Full HD leaves (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140. Offsets of the area are
    // added: a 40 px panel gives y = 40 + 120 = 160, the second screen x = 1920 + 43 = 1963.
    const Case cases[] = {
        {"full HD", QRect(0, 0, 1920, 1080), QRect(320, 140, 1280, 800), QSize(1024, 700)},
        {"full HD under a 40 px panel", QRect(0, 40, 1920, 1040), QRect(320, 160, 1280, 800),
            QSize(1024, 700)},
        {"1024 x 768", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768), QSize(1024, 700)},
        {"1024 x 768 under a 28 px panel", QRect(0, 28, 1024, 740), QRect(0, 28, 1024, 740),
            QSize(1024, 700)},
        {"1280 x 800 exactly", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), QSize(1024, 700)},
        {"smaller than the minimum", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), QSize(800, 600)},
        {"second screen to the right", QRect(1920, 0, 1366, 768), QRect(1963, 0, 1280, 768),
            QSize(1024, 700)},
        {"screen left of the primary", QRect(-1024, 0, 1024, 768), QRect(-1024, 0, 1024, 768),
            QSize(1024, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect frame = startGeometry(c.available);
        EXPECT_EQ(frame, c.expected);
        EXPECT_TRUE(c.available.contains(frame)) << "off screen";
        EXPECT_EQ(startMinimumSize(c.available), c.minimum);
    }
}

TEST(StartGeometry, WithoutAScreenKeepsTheStartSize)
{
    // Only the size is fixed here; the position is left open.
    EXPECT_EQ(startGeometry(QRect()).size(), QSize(1280, 800));
    EXPECT_EQ(startMinimumSize(QRect()), QSize(1024, 700));
}

} // namespace
} // namespace zavod
