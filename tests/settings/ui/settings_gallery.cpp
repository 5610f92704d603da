/*
 * Walks through the settings screen and saves a picture of each section and of some special
 * states, once for every pairing of language and brightness. Set-up applies the look before the
 * page is built; the tests then move the page by selecting sections and editing controller fields,
 * and save() grabs the window after each step.
 */
#include "settings_ui_fixture.h"

#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <tuple>

// Pictures of the settings screen for a person to look at, written to /tmp/zavod_settings/. A
// program of its own, built with the suites but not run by CTest:
// build/dev/tests/settings/ui/settings_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_settings"_s;

class SettingsGallery : public test::SettingsUiTest,
                        public ::testing::WithParamInterface<std::tuple<const char*, ThemeBrightness>> {
public:
    void SetUp() override
    {
        SettingsUiTest::SetUp();
        QDir().mkpath(kFolder);
        test::useLook(brightness(), language());
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    ThemeBrightness brightness() const { return std::get<1>(GetParam()); }

    // Writes one picture, or two when the section scrolls: section_receipt_en_dark.png and, for
    // its lower end, section_receipt_en_dark_end.png.
    void save(const QString& name)
    {
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + language()
            + (brightness() == ThemeBrightness::dark ? u"_dark"_s : u"_light"_s) + u".png"_s;
        ASSERT_TRUE(grab().save(path)) << path.toStdString();
        // A long section again from its end.
        auto* scroll = window()->findChild<QScrollArea*>(u"settingsSectionView"_s);
        // The view may be absent, in which case one picture is enough. A maximum of 0 means that
        // the whole section fits.
        if (scroll && scroll->verticalScrollBar()->maximum() > 0) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            test::drainEvents();
            ASSERT_TRUE(grab().save(QString(path).replace(u".png"_s, u"_end.png"_s)));
            // Back to the top, so that a later picture does not start at the end.
            scroll->verticalScrollBar()->setValue(0);
        }
    }

    // Draws a shaded disc on a transparent ground: radius 110 around the centre of a 240 pixel
    // square, which leaves about 10 pixels free at each side.
    QString writeLogo()
    {
        QString path = homePath() + u"/logo.png"_s;
        QImage image(240, 240, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 240; ++x) {
                const int dx = x - 120;
                const int dy = y - 120;
                if (dx * dx + dy * dy < 110 * 110) {
                    // The colour parts stay in range over the whole square: red falls from 224 to
                    // 165 at y = 239, and green rises from 36 to 115 at x = 239.
                    image.setPixelColor(x, y, QColor(0xE0 - y / 4, 0x24 + x / 3, 0x2A));
                }
            }
        }
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

TEST_P(SettingsGallery, EverySection)
{
    const QString logo = writeLogo();
    // Stored before the page is shown, so the first load brings these values in. One file serves
    // as both the store's and the receipt's logo.
    store({{u"store_address"_s, u"12 Karrada St.\nBaghdad"_s}, {u"store_phone"_s, u"+964 770 123 4567"_s},
        {u"store_logo_path"_s, logo}, {u"receipt_logo_path"_s, logo},
        {u"receipt_header"_s, u"Thank you for your visit!"_s}, {u"printer_name"_s, u"Kitchen"_s}});
    signInAsOwner();
    showPage();
    for (const SettingsSection section : allSettingsSections()) {
        select(section);
        // This section starts reading the installed printers when it opens; without the wait the
        // picture could show the list still loading.
        if (section == SettingsSection::printer) {
            ASSERT_TRUE(test::waitFor([this] { return !controller().printersLoading.value(); }));
        }
        save(u"section_"_s + settingsSectionName(section));
    }
    select(SettingsSection::printer);
    // From here on the fields are edited without saving, as the page follows the controller's
    // values directly.
    controller().printerMode = PrinterMode::lan;
    controller().printerIp = u"192.168.1.50"_s;
    save(u"section_printer_lan"_s);
    select(SettingsSection::cafe);
    controller().businessMode = u"retail"_s;
    save(u"section_cafe_retail"_s);
    select(SettingsSection::receipt);
    controller().receiptShowLogo = false;
    // A path with no file behind it, so the picture also shows how a missing logo looks.
    controller().receiptLogoPath = u"/nowhere/gone.png"_s;
    save(u"section_receipt_logo_off"_s);
}

TEST_P(SettingsGallery, RestrictedForACashier)
{
    signInAsCashier();
    showPage();
    save(u"restricted_cashier"_s);
}

INSTANTIATE_TEST_SUITE_P(Looks, SettingsGallery,
    ::testing::Combine(
        ::testing::Values("en", "ar"), ::testing::Values(ThemeBrightness::light, ThemeBrightness::dark)),
    [](const auto& info) {
        // Names the runs en_light, en_dark, ar_light and ar_dark, within the letters, digits and
        // underscores that GoogleTest allows in a test name.
        return std::string(std::get<0>(info.param))
            + (std::get<1>(info.param) == ThemeBrightness::dark ? "_dark" : "_light");
    });

} // namespace
} // namespace zavod
