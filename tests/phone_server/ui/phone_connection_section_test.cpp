/*
 * Compares the texts, colours and rows of the phone-connection section with the server and
 * settings values behind them. A test sets fields of the hand-set server or of the controller and
 * then reads through section(), which creates the section once and rebuilds it on each call, so
 * the new values show without a wait. The last test keeps a reference instead and waits, because
 * it is about the section noticing a change by itself.
 */
#include "cafe/ui/lan_qr_card.h"
#include "core/formatting.h"
#include "core/ui/theme.h"
#include "phone_connection_ui_fixture.h"
#include "phone_server/ui/phone_connection_section.h"
#include "settings/settings_controller.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

// Wraps the text in U+2066 and U+2069, the Unicode left-to-right isolate and its end, which keep
// an address or a number in order inside right-to-left text. They are invisible, so an expected
// text without them looks the same in a failure message and still differs.
QString isolated(const QString& text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

class PhoneConnectionSectionTest : public test::PhoneConnectionUiTest {
protected:
    // Returns the same object on each call, so references and labels taken from it can be used
    // across rebuilds. It is created on first use, after SetUp() has made the server and the test
    // has set its first values.
    PhoneConnectionSection& section()
    {
        if (!m_section) {
            m_section = std::make_unique<PhoneConnectionSection>(m_controller, server());
        }
        m_section->rebuildNow();
        return *m_section;
    }

    // The section goes before the base's teardown, so that no widget of this test is left when the
    // base cleans up.
    void TearDown() override
    {
        m_section.reset();
        PhoneConnectionUiTest::TearDown();
    }

    // Declared before m_section and so destroyed after it, as the section is built with this
    // controller.
    SettingsController m_controller;

private:
    std::unique_ptr<PhoneConnectionSection> m_section;
};

TEST_F(PhoneConnectionSectionTest, TheStatusRowReadsTheStateWithItsDot)
{
    struct Case {
        LanServerState state;
        std::optional<QString> error;
        QString text;
        QColor dot;
    };
    // The stopped and error dots take their colour from the active theme, while the starting and
    // running dots have fixed ones. An error without a message still gets a full sentence, with a
    // dash in its place.
    const Case cases[] = {
        {LanServerState::stopped, std::nullopt, u"Stopped"_s, activeTheme().scheme.outline},
        {LanServerState::starting, std::nullopt, u"Starting…"_s, QColor(0xE6, 0x51, 0x00)},
        {LanServerState::running, std::nullopt, u"Running — phones can connect (port 8790)"_s,
            QColor(0x2E, 0x7D, 0x32)},
        {LanServerState::error, u"address in use"_s, u"Could not start: address in use"_s,
            activeTheme().scheme.error},
        {LanServerState::error, std::nullopt, u"Could not start: —"_s, activeTheme().scheme.error},
    };
    server().setRunningShop(8790);
    for (const Case& c : cases) {
        server().serverState = c.state;
        // Set in each pass, also to no value, so that the message of one row can't show up in the
        // next.
        server().lastStartError = c.error;
        EXPECT_EQ(section().statusText(), c.text);
        EXPECT_EQ(section().statusDotColor(), c.dot) << c.text.toStdString();
    }
}

TEST_F(PhoneConnectionSectionTest, AWrappedTextTakesTheHeightOfWhatItSaysNow)
{
    server().setRunningShop(8790);
    // In the error state the status line contains the start error, which lets the test choose how
    // long the text is.
    server().serverState = LanServerState::error;
    PhoneConnectionSection& shown = section();
    // The width stays at 420 throughout, so a change of height can come from the text alone.
    shown.resize(420, 1400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    const auto* status = shown.findChild<QLabel*>(u"lanStatus"_s);
    ASSERT_NE(status, nullptr);
    // Sets the error, rebuilds through section() and lets the posted layout events run before it
    // reads the height. The label was looked up once, so a rebuild has to change its text and not
    // replace it.
    const auto settledHeight = [&](const std::optional<QString>& error) {
        server().lastStartError = error;
        section();
        QCoreApplication::processEvents();
        return status->height();
    };
    const int oneLine = settledHeight(u"address in use"_s);
    const int long1 = settledHeight(
        u"the address is in use by another program that started before the till, so no phone can reach it"_s);
    EXPECT_GT(long1, oneLine);
    // The same width asked again with a shorter text: a height kept for the width alone would hold.
    EXPECT_EQ(settledHeight(u"address in use"_s), oneLine);
}

TEST_F(PhoneConnectionSectionTest, AddressChipsCarryTheListenersPortInRankedOrder)
{
    server().setRunningShop(8790);
    // The port in the settings differs from the one the server listens on; a chip made from the
    // setting would end in 8787, where no phone could connect.
    m_controller.lanServerPort = u"8787"_s;
    EXPECT_EQ(section().addressChips(),
        QStringList({isolated(u"192.168.1.10:8790"_s), isolated(u"10.0.0.5:8790"_s)}));
    EXPECT_EQ(section().noAddressesText(), QString());
    server().lanAddresses = QStringList();
    EXPECT_TRUE(section().addressChips().isEmpty());
    EXPECT_EQ(
        section().noAddressesText(), u"No network found — connect this computer to the café Wi-Fi / LAN."_s);
}

TEST_F(PhoneConnectionSectionTest, TheRelayLineShowsOnlyWhileRunning)
{
    server().setRunningShop();
    server().relayEndpoints = QStringList{u"192.168.1.10:3478"_s, u"10.0.0.5:3478"_s};
    // The endpoints are joined first and then isolated as one piece, so there is one pair of marks
    // around both and not one pair for each.
    EXPECT_EQ(section().relayText(),
        u"Walkie-talkie voice relay: "_s + isolated(u"192.168.1.10:3478, 10.0.0.5:3478"_s));
    EXPECT_EQ(section().relayIconColor(), QColor(0x2E, 0x7D, 0x32));

    // Without endpoints and without an error text the line gives the no-network message, although
    // lanAddresses still holds two addresses.
    server().relayEndpoints = QStringList();
    EXPECT_EQ(section().relayText(),
        u"Walkie-talkie voice relay not available: No network found — connect this computer to the café Wi-Fi / LAN."_s);
    EXPECT_EQ(section().relayIconColor(), activeTheme().scheme.error);
    // An error text takes the place of the general reason.
    server().relayErrors = u"port 3478 in use"_s;
    EXPECT_EQ(section().relayText(), u"Walkie-talkie voice relay not available: port 3478 in use"_s);

    // The relay error is still set here, so it is the state alone that removes the line. The
    // result is std::nullopt, which means no line at all and not an empty one.
    for (const LanServerState state :
        {LanServerState::starting, LanServerState::stopped, LanServerState::error}) {
        server().serverState = state;
        EXPECT_EQ(section().relayText(), std::nullopt);
    }
}

TEST_F(PhoneConnectionSectionTest, PairedAndConnectedPhonesAreListedWithTheirDetails)
{
    // A running shop starts without phones, because setRunningShop() doesn't fill these lists.
    server().setRunningShop();
    EXPECT_EQ(section().pairedEmptyText(), u"No phone paired yet."_s);
    EXPECT_EQ(section().connectedEmptyText(), u"No phone connected right now."_s);
    EXPECT_EQ(section().connectedTitle(), u"Connected now (0)"_s);

    const QDateTime paired = QDateTime::fromString(u"2026-03-05T14:07:00.000Z"_s, Qt::ISODateWithMs);
    // The second phone has no name, and its row shows a dash as the title.
    m_controller.pairedPhones = {{u"s1"_s, u"P1"_s, paired}, {u"s2"_s, std::nullopt, paired}};
    const QDateTime at = QDateTime::fromString(u"2026-03-05T09:30:00.000Z"_s, Qt::ISODateWithMs);
    server().connectedPhones = {
        {u"waiter"_s, u"Sara"_s, u"192.168.1.20"_s, at, u"w1"_s, u"Sara"_s},
        {u"waiter"_s, u"Omar"_s, u"192.168.1.21"_s, at, u"w2"_s, u"Pixel 7"_s},
        {u"caller"_s, u"P1"_s, u"192.168.1.22"_s, at, std::nullopt, std::nullopt},
    };
    // The expected text comes from the same formatting functions the program has, so the test
    // doesn't depend on the machine's time zone.
    const QString local = formatDate(paired) + u' ' + formatTime12h(paired);
    const QList<PhoneRowTexts> pairedRows = section().pairedRows();
    // Ends the test on a wrong count before at() is called with an index that doesn't exist.
    ASSERT_EQ(pairedRows.size(), 2);
    EXPECT_EQ(pairedRows.at(0).title, u"P1"_s);
    EXPECT_EQ(pairedRows.at(0).detail, u"Paired "_s + local);
    EXPECT_EQ(pairedRows.at(1).title, u"—"_s);
    EXPECT_EQ(section().unpairButtons().size(), 2);
    EXPECT_EQ(section().pairedEmptyText(), QString());

    const QString time = formatTime12h(at);
    EXPECT_EQ(section().connectedTitle(), u"Connected now (3)"_s);
    // The device name appears just where it adds something: Sara's equals her title and is left
    // out, Omar's "Pixel 7" stands between the app and the address, and the caller phone has none.
    const QList<PhoneRowTexts> connected = section().connectedRows();
    ASSERT_EQ(connected.size(), 3);
    EXPECT_EQ(connected.at(0).detail, u"Waiter App · "_s + isolated(u"192.168.1.20"_s) + u" · "_s + time);
    EXPECT_EQ(
        connected.at(1).detail, u"Waiter App · Pixel 7 · "_s + isolated(u"192.168.1.21"_s) + u" · "_s + time);
    EXPECT_EQ(connected.at(2).detail, u"Caller ID · "_s + isolated(u"192.168.1.22"_s) + u" · "_s + time);
    EXPECT_EQ(section().connectedEmptyText(), QString());
}

TEST_F(PhoneConnectionSectionTest, ARenewedCodeShowsAtOnceInTheSectionAndTheCallerCard)
{
    server().setRunningShop();
    // The reference is kept because another call of section() would rebuild the section and hide
    // that it had missed the change.
    PhoneConnectionSection& shown = section();
    EXPECT_EQ(shown.pairingCodeText(), isolated(u"123456"_s));
    server().currentPairingCode = u"654321"_s;
    ASSERT_TRUE(test::waitFor([&] { return shown.pairingCodeText() == isolated(u"654321"_s); }));
    // The card gets a wait of its own, since it may take over the new code at another moment than
    // the section's text.
    ASSERT_TRUE(test::waitFor([&] {
        const std::optional<QString> link = shown.cards()->callerCard()->link();
        return link && link->endsWith(u"&code=654321"_s);
    }));
}

} // namespace
} // namespace zavod
