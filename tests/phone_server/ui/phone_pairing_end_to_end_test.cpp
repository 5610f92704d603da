/*
 * Plays a phone that learns how to reach the till from the caller card's picture: the code is
 * decoded, port and pairing code are taken from the link, and curl sends the pairing request to a
 * listening server. Both tests then watch the section list the phone, click its unpair button and
 * check that the phone's token is refused. The first looks at the socket closes the server
 * recorded; the second holds a real WebSocket open from a Python client and reads what that client
 * saw. Services are registered before the sign-in, and the registry is emptied before the fixture
 * takes the server down.
 */
#include "cafe/ui/lan_qr_card.h"
#include "core/service_registry.h"
#include "core/ui/app_button.h"
#include "data/seed.h"
#include "phone_connection_ui_fixture.h"
#include "phone_server/lan_live_fixture.h"
#include "phone_server/lan_server_control.h"
#include "phone_server/lan_session_fixture.h"
#include "phone_server/ui/phone_connection_section.h"
#include "settings/settings_controller.h"
#include "support/recording_notification_sink.h"
#include "support/test_accounts.h"

#include <QFile>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using test::await;
using namespace std::chrono_literals;

// A phone that knows only what the caller card shows: it reads the code off the card's picture,
// pairs with the port and code of the link, and is unpaired from the section.
class PhonePairingEndToEndTest : public test::LanSessionTest {
protected:
    void SetUp() override
    {
        LanSessionTest::SetUp();
        LanServerOptions options;
        // The till's café address for the link; the test phone, on this machine, dials loopback.
        options.addressLister = [] { return QList<LanAddress>{{u"192.168.77.10"_s, u"wlan0"_s}}; };
        test::RecordingLanServer& running = startServer(options);
        // Registered as start-up registers the real one; the fixture keeps owning it.
        services().registerPermanent<LanServerService>(
            std::shared_ptr<LanServerService>(&running, [](LanServerService*) {}));
        services().registerPermanent(std::make_shared<LanServerControl>(running));
        services().registerPermanent<NotificationSink>(std::make_shared<test::RecordingNotificationSink>());
        // SetUp() is held until the sign-in has finished, so the test body starts with the owner
        // signed in.
        await(test::signInKnown(session(), u"admin"_s, initialOwnerPassword()));
    }

    void TearDown() override
    {
        // The registry holds a pointer that doesn't own the server. It is emptied first, or it
        // would point to a server that the base has already taken down.
        services().resetForTests();
        LanSessionTest::TearDown();
    }
};

TEST_F(PhonePairingEndToEndTest, APhonePairsFromTheCardsPictureAndIsUnpairedFromTheSection)
{
    // Declared before the section and so destroyed after it.
    SettingsController controller;
    PhoneConnectionSection section(controller, server());
    // Gives the section its full preferred height, so that the card isn't squeezed when its
    // picture is taken.
    section.resize(760, section.sizeHint().height());
    section.show();
    LanQrCard* card = section.cards()->callerCard();
    // The view and its image may both be missing until the card has a link, so both are tested
    // before the picture is used.
    ASSERT_TRUE(test::waitFor([&] { return card->view() && card->view()->image(); }));
    const std::optional<QString> read = test::decodeQr(card->view()->image()->grab().toImage());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read, card->link());

    const QString query = read->section(u'?', 1);
    const QUrlQuery fields(query);
    const QString port = fields.queryItemValue(u"port"_s);
    const QString code = fields.queryItemValue(u"code"_s);
    EXPECT_EQ(fields.queryItemValue(u"ip"_s), u"192.168.77.10"_s);
    EXPECT_EQ(port.toInt(), server().listeningPort());
    const std::string body = nlohmann::json{{"code", code.toStdString()}, {"deviceName", "P1"}}.dump();
    const test::CurlResult paired
        = test::runCurl({u"-X"_s, u"POST"_s, u"-H"_s, u"content-type: application/json"_s, u"--data"_s,
            QString::fromStdString(body), u"http://127.0.0.1:%1/api/v1/auth/device/pair"_s.arg(port)});
    // By default curl also exits with 0 when the server answers with an error status, so this
    // shows that an answer came and not that the pairing was accepted.
    ASSERT_EQ(paired.exitCode, 0) << paired.err.toStdString();
    const nlohmann::json reply = nlohmann::json::parse(paired.out.toStdString());
    // A reply without a token gives an empty string here, and the next check then fails with the
    // whole reply in its message.
    const QString token = QString::fromStdString(reply.value("token", ""));
    ASSERT_FALSE(token.isEmpty()) << paired.out.toStdString();

    // The café section reads the paired list when it opens.
    controller.selectSection(SettingsSection::cafe);
    ASSERT_TRUE(test::waitFor([&] { return section.pairedRows().size() == 1; }));
    EXPECT_EQ(section.pairedRows().first().title, u"P1"_s);
    // The token works before the unpairing, which ties the 401 further down to the unpairing and
    // not to a token that was bad from the start.
    EXPECT_EQ(me(token).status, 200);

    ASSERT_EQ(section.unpairButtons().size(), 1);
    section.unpairButtons().first()->click();
    // The click just starts the unpairing; the row goes once it is done, so the token is tested
    // after this wait.
    ASSERT_TRUE(test::waitFor([&] { return section.pairedRows().isEmpty(); }));
    EXPECT_EQ(section.pairedEmptyText(), u"No phone paired yet."_s);
    EXPECT_EQ(me(token).status, 401);
    // One entry means that the server was told once to close the phone's sockets; the second part
    // of the entry is the reason given.
    const QList<std::pair<QString, QString>> closed = server().revokedSockets;
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first().second, u"unpaired"_s);
}

// The same phone against the real live channel: its WebSocket, opened by another implementation
// than the till's, is what the section lists and what unpairing closes.
class LivePhonePairingTest : public test::LiveChannelTest {
protected:
    void SetUp() override
    {
        // Set ahead of the base's SetUp(), so that the address is in place when the live server is
        // brought up.
        machineAddresses = {{u"192.168.77.10"_s, u"wlan0"_s}};
        LiveChannelTest::SetUp();
        // The empty deleter leaves the server to the fixture: when the registry lets go of its
        // pointer, nothing is destroyed.
        services().registerPermanent<LanServerService>(
            std::shared_ptr<LanServerService>(&lan(), [](LanServerService*) {}));
        services().registerPermanent(std::make_shared<LanServerControl>(lan()));
        auto sink = std::make_shared<test::RecordingNotificationSink>();
        // A plain pointer for the test to read the notices through; the registry keeps the sink
        // alive until TearDown().
        notices = sink.get();
        services().registerPermanent<NotificationSink>(sink);
        await(test::signInKnown(session(), u"admin"_s, initialOwnerPassword()));
    }

    void TearDown() override
    {
        // As above, the registry lets go of the server before the base takes it down.
        services().resetForTests();
        LiveChannelTest::TearDown();
    }

    test::RecordingNotificationSink* notices = nullptr;
};

TEST_F(LivePhonePairingTest, APairedPhonesSocketIsListedAndClosedWhenItIsUnpaired)
{
    // The file is looked for first, so that Python isn't started where it is missing. A failed
    // import gives a non-zero exit code, and the test is then skipped and not failed.
    if (!QFile::exists(u"/usr/bin/python3"_s)
        || QProcess::execute(u"/usr/bin/python3"_s, {u"-c"_s, u"import websockets"_s}) != 0) {
        GTEST_SKIP() << "python3-websockets is not installed (scripts/install-deps.sh installs it)";
    }
    SettingsController controller;
    PhoneConnectionSection section(controller, lan());
    section.resize(760, section.sizeHint().height());
    section.show();
    LanQrCard* card = section.cards()->callerCard();
    ASSERT_TRUE(test::waitFor([&] { return card->view() && card->view()->image(); }));
    const std::optional<QString> read = test::decodeQr(card->view()->image()->grab().toImage());
    ASSERT_TRUE(read.has_value());
    const QUrlQuery fields(read->section(u'?', 1));
    const QString port = fields.queryItemValue(u"port"_s);
    const std::string body = nlohmann::json{{"code", fields.queryItemValue(u"code"_s).toStdString()},
        {"deviceName", "P1"}}.dump();
    const test::CurlResult paired
        = test::runCurl({u"-X"_s, u"POST"_s, u"-H"_s, u"content-type: application/json"_s, u"--data"_s,
            QString::fromStdString(body), u"http://127.0.0.1:%1/api/v1/auth/device/pair"_s.arg(port)});
    ASSERT_EQ(paired.exitCode, 0) << paired.err.toStdString();
    const QString token
        = QString::fromStdString(nlohmann::json::parse(paired.out.toStdString()).value("token", ""));
    ASSERT_FALSE(token.isEmpty()) << paired.out.toStdString();
    controller.selectSection(SettingsSection::cafe);
    ASSERT_TRUE(test::waitFor([&] { return section.pairedRows().size() == 1; }));
    // Pairing over HTTP puts the phone on the paired list but doesn't make it connected; that
    // takes an open socket.
    EXPECT_EQ(section.connectedTitle(), u"Connected now (0)"_s);

    QProcess phone;
    // Both values go into one arg() call, which fills the places in a single pass, so a percent
    // sign in the token can't be taken for a place to fill.
    phone.start(u"/usr/bin/python3"_s,
        {QStringLiteral(ZAVOD_WS_PHONE_SCRIPT), u"ws://127.0.0.1:%1/ws?token=%2"_s.arg(port, token),
            u"until-closed"_s});
    // Also true when the script couldn't be started at all.
    const auto ended = [&] { return phone.state() == QProcess::NotRunning; };
    // Stops as well when the script has ended, so a broken client fails at once and not after 30
    // seconds; the next check then prints what it wrote to its error output.
    ASSERT_TRUE(test::waitFor([&] { return section.connectedRows().size() == 1 || ended(); }, 30s))
        << "the phone's socket never showed in the section";
    ASSERT_EQ(section.connectedRows().size(), 1) << phone.readAllStandardError().toStdString();
    EXPECT_EQ(section.connectedTitle(), u"Connected now (1)"_s);
    EXPECT_EQ(section.connectedRows().first().title, u"P1"_s);
    EXPECT_TRUE(section.connectedRows().first().detail.startsWith(u"Caller ID · "_s))
        << section.connectedRows().first().detail.toStdString();

    ASSERT_EQ(section.unpairButtons().size(), 1);
    section.unpairButtons().first()->click();
    // The script is meant to end by itself when the server closes its socket. If it doesn't, it is
    // killed before FAIL() leaves the test.
    if (!test::waitFor(ended, 30s)) {
        phone.kill();
        phone.waitForFinished(1000);
        FAIL() << "the phone's socket stayed open after it was unpaired";
    }
    EXPECT_EQ(phone.exitCode(), 0) << phone.readAllStandardError().toStdString();
    // The line end after the last line would give an empty entry, which would shift the positions
    // counted from the end below.
    const QStringList lines
        = QString::fromUtf8(phone.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The check of the line before the last needs at least two. With three lines, 0 is the hello,
    // 1 the revocation and 2 the close; other messages may come between the first two.
    ASSERT_GE(lines.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_EQ(nlohmann::json::parse(lines.first().toStdString()).value("type", ""), "hello");
    EXPECT_EQ(nlohmann::json::parse(lines.at(lines.size() - 2).toStdString()),
        (nlohmann::json{{"type", "session.revoked"}, {"reason", "unpaired"}}));
    // The phone is told the reason twice, in the message before and in the close itself. 4001 lies
    // in the range from 4000 to 4999 that WebSocket leaves to applications.
    EXPECT_EQ(lines.last(), u"closed 4001 unpaired"_s);

    // The two lists may empty at different moments, so the wait is for both.
    ASSERT_TRUE(
        test::waitFor([&] { return section.connectedRows().isEmpty() && section.pairedRows().isEmpty(); }));
    EXPECT_EQ(section.connectedTitle(), u"Connected now (0)"_s);
    EXPECT_FALSE(section.connectedEmptyText().isEmpty());
    EXPECT_EQ(section.pairedEmptyText(), u"No phone paired yet."_s);
    // The unpairing leaves exactly one audit entry, which names the phone.
    const QList<AuditLogEntry> audit = auditRows(u"device.unpair"_s);
    ASSERT_EQ(audit.size(), 1);
    EXPECT_EQ(audit.first().details, u"Caller-ID phone \"P1\" unpaired"_s);
    // Other notices may have come earlier, so it is the last one that is compared.
    ASSERT_FALSE(notices->shown.isEmpty());
    EXPECT_EQ(notices->shown.last().message, u"P1 unpaired."_s);
    EXPECT_EQ(me(token).status, 401);
}

} // namespace
} // namespace zavod
