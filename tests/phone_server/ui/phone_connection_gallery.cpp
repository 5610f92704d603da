/*
 * Saves pictures of the phone-connection section, the connect dialog and the pair of cards as PNG
 * files, once for each of four looks: light and dark, in English and Arabic. SetUp() creates the
 * folder and applies the look; a test then sets the server's values, builds its widget, shows it
 * in a window and saves a grab. Apart from one check that no server is registered, the tests
 * assert just that the file was written, so a wrong layout doesn't fail them.
 */
#include "cafe/ui/lan_qr_card.h"
#include "cafe/ui/waiter_connect_dialog.h"
#include "phone_connection_ui_fixture.h"
#include "phone_server/lan_server_service.h"
#include "phone_server/ui/phone_connection_section.h"
#include "settings/settings_controller.h"

#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// Pictures of the pairing cards and the phone-connection section for a person to look at,
// written to /tmp/zavod_phone_connection/. A program of its own, built with the suites but not run
// by CTest: build/asan/tests/phone_server/ui/phone_connection_gallery.
namespace zavod {
namespace {

using namespace Qt::StringLiterals;

const QString kFolder = u"/tmp/zavod_phone_connection"_s;

// One theme and language to draw in; the name becomes the end of the file names, so two looks with
// the same name would overwrite each other's pictures.
struct Look {
    ThemeBrightness brightness;
    const char* language;
    const char* name;
};

// GoogleTest finds this through the namespace of Look and prints the name with the test; without
// it the parameter would appear as raw bytes.
void PrintTo(const Look& look, std::ostream* os)
{
    *os << look.name;
}

// The base is already a test class, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second ::testing::Test.
class PhoneConnectionGallery : public test::PhoneConnectionUiTest,
                               public ::testing::WithParamInterface<Look> {
public:
    void SetUp() override
    {
        // The base goes first: it prepares the widget test and registers the hand-set server that
        // the cards look up.
        PhoneConnectionUiTest::SetUp();
        QDir().mkpath(kFolder);
        useLook(GetParam().brightness, QString::fromLatin1(GetParam().language));
    }

    // Puts the section into a page, which becomes its parent, and saves the window. The name
    // "section_running_wide" in the look "light_en" gives section_running_wide_light_en.png.
    void shoot(QWidget* section, QSize size, const QString& name)
    {
        // As the settings screen holds it: at the top of a column, the rest of the height empty.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(section);
        column->addStretch(1);
        test::TestWindow window(size);
        window.show(page);
        // Layout and repaint events are still queued after show(); a grab before they ran could
        // catch a half-arranged page.
        test::drainEvents();
        const QString path = kFolder + u'/' + name + u'_' + QString::fromLatin1(GetParam().name) + u".png"_s;
        // In a helper ASSERT_TRUE leaves just the helper, so a test that takes several pictures
        // goes on to the next one after a failed save.
        ASSERT_TRUE(window.grabWithDialogs().save(path)) << path.toStdString();
        window.close();
    }

    // Fills the lists that setRunningShop() leaves alone. The phones differ on purpose: Sara's
    // last field repeats her name, Omar's is a device name of its own, and the caller phone has
    // neither of the last two fields.
    void fillLists()
    {
        // Fixed times, so that the pictures don't change with the day they are taken.
        const QDateTime paired = QDateTime::fromString(u"2026-03-05T14:07:00.000Z"_s, Qt::ISODateWithMs);
        controller.pairedPhones = {{u"s1"_s, u"Front desk phone"_s, paired}, {u"s2"_s, u"P2"_s, paired}};
        const QDateTime at = QDateTime::fromString(u"2026-03-05T09:30:00.000Z"_s, Qt::ISODateWithMs);
        server().connectedPhones = {
            {u"waiter"_s, u"Sara"_s, u"192.168.1.20"_s, at, u"w1"_s, u"Sara"_s},
            {u"waiter"_s, u"Omar"_s, u"192.168.1.21"_s, at, u"w2"_s, u"Pixel 7"_s},
            {u"caller"_s, u"Front desk phone"_s, u"192.168.1.22"_s, at, std::nullopt, std::nullopt},
        };
        server().relayEndpoints = QStringList{u"192.168.1.10:3478"_s, u"10.0.0.5:3478"_s};
    }

    // A fixture member, so it stays alive for the whole test body while the sections built with it
    // come and go.
    SettingsController controller;
};

TEST_P(PhoneConnectionGallery, RunningSectionWideAndNarrow)
{
    server().setRunningShop(8790);
    fillLists();
    shoot(new PhoneConnectionSection(controller, server()), QSize(760, 1700), u"section_running_wide"_s);
    // Empties the three lists again for the second picture. Its 520 pixels are below the 560 from
    // which the cards stand side by side, so they stack and the window has to be taller.
    server().relayEndpoints = QStringList();
    controller.pairedPhones = QList<PairedPhone>();
    server().connectedPhones = QList<ConnectedPhone>();
    shoot(new PhoneConnectionSection(controller, server()), QSize(520, 2100),
        u"section_running_narrow_empty"_s);
}

TEST_P(PhoneConnectionGallery, EveryPlaceholder)
{
    // The name goes into the file name: "no_address" in the look "dark_ar" is saved as
    // section_no_address_dark_ar.png.
    struct Scene {
        const char* name;
        std::function<void(test::HandSetLanServer&)> change;
    };
    const Scene scenes[] = {
        {"off", [](test::HandSetLanServer& s) { s.enabled = false; }},
        {"starting", [](test::HandSetLanServer& s) { s.serverState = LanServerState::starting; }},
        {"failed",
            [](test::HandSetLanServer& s) {
                s.serverState = LanServerState::error;
                s.lastStartError = u"The bound address is already in use"_s;
            }},
        {"no_address", [](test::HandSetLanServer& s) { s.lanAddresses = QStringList(); }},
        {"not_running", [](test::HandSetLanServer& s) { s.serverState = LanServerState::stopped; }},
    };
    for (const Scene& scene : scenes) {
        // Starts again from a running shop, so that a scene shows its own problem and not that of
        // the scene before.
        server().setRunningShop();
        scene.change(server());
        shoot(new PhoneConnectionSection(controller, server()), QSize(760, 1300),
            u"section_"_s + QString::fromLatin1(scene.name));
    }
}

TEST_P(PhoneConnectionGallery, ConnectDialog)
{
    server().setRunningShop();
    // An empty page, there to give the dialog a window to open over.
    auto* host = new QWidget;
    test::TestWindow window(QSize(900, 800));
    window.show(host);
    QPointer<WaiterConnectDialog> dialog = WaiterConnectDialog::open(window.widget());
    test::drainEvents();
    const QString path = kFolder + u"/connect_dialog_"_s + QString::fromLatin1(GetParam().name) + u".png"_s;
    ASSERT_TRUE(window.grabWithDialogs().save(path));
    // The QPointer turns null if the dialog was deleted in the meantime, so it is tested before
    // the dialog is closed, ahead of its window.
    if (dialog) {
        dialog->close();
    }
    window.close();
}

// The cards where no phone server is registered at all, which the program itself never shows.
class UnavailableCardsGallery : public test::WindowTest, public ::testing::WithParamInterface<Look> {
public:
    // This fixture builds on WindowTest directly, which leaves out the step that registers a
    // hand-set server.
    void SetUp() override
    {
        WindowTest::SetUp();
        QDir().mkpath(kFolder);
        useLook(GetParam().brightness, QString::fromLatin1(GetParam().language));
    }
};

TEST_P(UnavailableCardsGallery, CardsWithoutAPhoneServer)
{
    // A server left in the registry by an earlier test of the same run would give the cards
    // something to show, and the picture would be of the wrong state.
    ASSERT_EQ(lanServerServiceOrNull(), nullptr);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // The pair is given no server; it has to look for one itself and finds none.
    column->addWidget(new LanQrCardPair);
    column->addStretch(1);
    test::TestWindow window(QSize(760, 420));
    window.show(page);
    test::drainEvents();
    const QString path
        = kFolder + u"/cards_unavailable_"_s + QString::fromLatin1(GetParam().name) + u".png"_s;
    ASSERT_TRUE(window.grabWithDialogs().save(path));
    window.close();
}

// The order of the values gives the number in a test's name, so /0 is light English and /3 dark
// Arabic. The same four stand in the list below, which keeps the numbers alike for both galleries.
INSTANTIATE_TEST_SUITE_P(Looks, UnavailableCardsGallery,
    ::testing::Values(Look{ThemeBrightness::light, "en", "light_en"},
        Look{ThemeBrightness::dark, "en", "dark_en"}, Look{ThemeBrightness::light, "ar", "light_ar"},
        Look{ThemeBrightness::dark, "ar", "dark_ar"}));

INSTANTIATE_TEST_SUITE_P(Looks, PhoneConnectionGallery,
    ::testing::Values(Look{ThemeBrightness::light, "en", "light_en"},
        Look{ThemeBrightness::dark, "en", "dark_en"}, Look{ThemeBrightness::light, "ar", "light_ar"},
        Look{ThemeBrightness::dark, "ar", "dark_ar"}));

} // namespace
} // namespace zavod
