/*
 * Runs one push-to-talk exchange between two programs: a Python process as the caller and a socket
 * in this process as the waiter. The waiter signs in, connects and answers the offer from a
 * message handler while the caller runs. Once the caller has exited, the test checks its printed
 * steps and then the messages the waiter received, in order.
 */
#include "lan_ptt_fixture.h"
#include "phone_server/lan_server_service.h"
#include "support/wait_for.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

using LanPttEndToEndTest = test::LanPttTest;

// A caller-ID phone of another make (python3-websockets) and a waiter phone, both signed in
// through the API, talk once: press, offer, answer, release.
TEST_F(LanPttEndToEndTest, PythonCallerAndWaiterPhoneTalkThroughTheTill)
{
    addWaiter(u"sara"_s);
    const test::ApiReply signedIn = login(u"sara"_s, u"secret1"_s, Json{{"deviceName", "Sara's phone"}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.dump();
    const QString token = QString::fromStdString(signedIn.body["token"].get<std::string>());
    // The empty info makes connectSocket() skip its wait for the tables message; the filtered
    // take() below leaves other types out.
    test::PttPhone& waiter = connectSocket({{}, token, {}}, u"waiter"_s);
    ASSERT_TRUE(waiter.isOpen());

    // The waiter answers the offer as a phone would.
    QObject::connect(
        &waiter.socket(), &QWebSocket::textMessageReceived, &waiter.socket(), [&](const QString& text) {
            const Json message = Json::parse(text.toStdString(), nullptr, false);
            if (message.value("type", "") == "rtc" && message["data"].value("kind", "") == "offer") {
                waiter.send(Json{{"type", "rtc"}, {"to", message["from"]["peerId"]},
                    {"data", {{"kind", "answer"}, {"sdp", "v=0\r\ns=waiter\r\n"}}}});
            }
        });

    QProcess caller;
    caller.start(u"/usr/bin/python3"_s,
        {QStringLiteral(ZAVOD_PTT_CALLER_SCRIPT), QString::number(port), lan().pairingCode(),
            u"sara Full"_s});
    // The till's server and the waiter's socket live in this process and need its event loop,
    // which a blocking waitForFinished() would hold up. If Python cannot start, the wait ends and
    // the step count below fails on the empty output.
    ASSERT_TRUE(
        test::waitFor([&] { return caller.state() == QProcess::NotRunning; }, std::chrono::seconds(60)))
        << "caller phone hung";
    const QString out = QString::fromUtf8(caller.readAllStandardOutput());
    EXPECT_EQ(caller.exitCode(), 0) << out.toStdString() << caller.readAllStandardError().toStdString();
    EXPECT_EQ(out.count(u"\"step\""_s), 6) << out.toStdString();
    EXPECT_TRUE(out.contains(u"{\"step\": \"answered\", \"sdp\": \"v=0\\r\\ns=waiter\\r\\n\"}"_s))
        << out.toStdString();

    // The one socket left is the waiter's, so the caller's is gone; sync() then lets the messages
    // from that ending arrive before they are taken.
    ASSERT_TRUE(test::waitFor([&] { return openSockets() == 1; }));
    waiter.sync();
    const QStringList heard = waiter.take({u"ptt.talking"_s, u"rtc"_s, u"ptt.silent"_s});
    ASSERT_EQ(heard.size(), 4) << heard.join(u'\n').toStdString();
    EXPECT_EQ(test::messageType(heard[0]), u"ptt.talking"_s);
    EXPECT_TRUE(
        heard[1].contains(u"\"data\":{\"kind\":\"offer\",\"sdp\":\"v=0\\r\\ns=python\\r\\n\",\"seq\":1}"_s))
        << heard[1].toStdString();
    EXPECT_EQ(test::messageType(heard[2]), u"ptt.silent"_s);
    // The caller closed its socket: the link ends with its goodbye.
    EXPECT_TRUE(heard[3].contains(u"\"data\":{\"kind\":\"bye\"}"_s)) << heard[3].toStdString();
}

} // namespace
} // namespace zavod
