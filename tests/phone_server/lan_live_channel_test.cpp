/*
 * Drives the phone server's live channel over real loopback sockets and checks what a phone sees
 * from its upgrade request to its close. WsClient plays the well-behaved phone, raw and silent
 * sockets play refused requests and peers that stop cooperating, and an external script plays
 * another WebSocket implementation. The fixtures start a real server through
 * LiveChannelTest::SetUp and then add a waiter, a table or an open phone. Server time is fake but
 * socket traffic is real, so the tests move the clock and then wait for texts or for the list of
 * connected phones. Tests that count texts clear them or note the count before they act.
 */
#include "cafe/cafe_table_repository.h"
#include "lan_live_fixture.h"
#include "phone_server/lan_ptt_peers.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::await;

// The target goes into the request line as given, so callers must percent-encode it themselves.
// With `upgrade` false the four WebSocket headers are left out and a plain GET remains. The key
// can be a constant because SilentPeer does not check the accept value the server derives from it.
QByteArray upgradeRequest(const QByteArray& target, bool upgrade = true)
{
    QByteArray request = "GET " + target + " HTTP/1.1\r\nhost: till\r\n";
    if (upgrade) {
        request += "upgrade: websocket\r\nconnection: Upgrade\r\nsec-websocket-key: "
                   "dGhlIHNhbXBsZSBub25jZQ==\r\nsec-websocket-version: 13\r\n";
    }
    return request + "\r\n";
}

// A WebSocket peer written by hand: it upgrades, then reads only when told and never answers a
// ping, as a phone that froze or lost the network would.
class SilentPeer {
public:
    // The connect can block, since the kernel completes a loopback connection without the server's
    // event loop. The reply cannot: the wait for it has to keep events running so that the server
    // can answer.
    SilentPeer(quint16 port, const QString& token, int receiveBuffer = 0)
    {
        if (receiveBuffer > 0) {
            m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
        }
        // Zero means no limit in Qt. With a limit, Qt stops taking bytes from the kernel once its
        // own buffer is full, so unread data backs up towards the server.
        m_socket.setReadBufferSize(receiveBuffer > 0 ? receiveBuffer : 0);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(5000);
        m_socket.write(upgradeRequest("/ws?token=" + token.toUtf8()));
        // The head may arrive in pieces, so this waits for the blank line that ends it, and peeks
        // so that nothing is consumed yet.
        test::waitFor(
            [this] { return m_socket.bytesAvailable() > 0 && m_socket.peek(4096).contains("\r\n\r\n"); });
        const QByteArray head = m_socket.peek(4096);
        // "HTTP/1.1 " is nine characters, so "HTTP/1.1 101 ..." gives 101. Without a reply the
        // head is empty and the status stays 0, which fails the tests' check for 101.
        m_status = head.mid(9, 3).toInt();
        // Takes off the head and its four closing bytes and no more. Frames that came in with the
        // head stay in the socket for frameOpcodes().
        m_socket.read(head.indexOf("\r\n\r\n") + 4);
    }

    int status() const { return m_status; }
    // This class never closes the socket itself, so after a status of 101 an unconnected state
    // means that the other end went away. A connection that never came up looks the same, hence
    // the tests check status() first.
    bool closedByServer() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    QTcpSocket& socket() { return m_socket; }
    // The opcodes of the frames that arrived so far (reads them off).
    QList<int> frameOpcodes()
    {
        // Bytes of an unfinished frame stay in m_buffer between calls, so a frame split over
        // several reads is counted once, when its last byte is in.
        m_buffer += m_socket.readAll();
        QList<int> opcodes;
        while (m_buffer.size() >= 2) {
            // The low four bits hold the opcode and the top bit marks a final fragment: a ping
            // starts with 0x89 and gives 0x9.
            const int opcode = static_cast<unsigned char>(m_buffer[0]) & 0x0F;
            // Frames from a server carry no mask, so the payload follows the length directly. Up
            // to 125 the length is in these seven bits; 126 and 127 announce a longer field.
            qint64 length = static_cast<unsigned char>(m_buffer[1]) & 0x7F;
            qsizetype header = 2;
            if (length == 126) {
                if (m_buffer.size() < 4) {
                    break;
                }
                // A payload of 300 bytes arrives as 126, 0x01, 0x2C: the length is 0x012C and the
                // header takes 4 bytes.
                length = qFromBigEndian<quint16>(m_buffer.constData() + 2);
                header = 4;
            } else if (length == 127) {
                if (m_buffer.size() < 10) {
                    break;
                }
                // The 64-bit form adds eight length bytes to the first two, which makes a header
                // of 10.
                length = static_cast<qint64>(qFromBigEndian<quint64>(m_buffer.constData() + 2));
                header = 10;
            }
            // The whole frame must be here before it is removed. Cutting it early would make later
            // payload bytes look like a frame header.
            if (m_buffer.size() < header + length) {
                break;
            }
            opcodes.append(opcode);
            m_buffer.remove(0, header + length);
        }
        return opcodes;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    int m_status = 0;
};

// Sara gets a full name of her own and one table exists before a phone connects, so the peers and
// tables messages have known contents to compare with.
class LiveChannelConnectTest : public test::LiveChannelTest {
protected:
    void SetUp() override
    {
        LiveChannelTest::SetUp();
        sara = addWaiter(u"sara"_s);
        sara.fullName = u"Sara Haddad"_s;
        await(waiters.update(sara));
        CafeTable table;
        table.name = u"T1"_s;
        await(CafeTableRepository().create(table));
    }

    Waiter sara;
};

TEST_F(LiveChannelConnectTest, UpgradesOnlyWithAnUpgradeRequestAndAValidToken)
{
    // Capturing starts before the first token is made, so the check at the end covers the refused
    // requests as well as the accepted one.
    test::ScopedLogCapture log;
    const QString good = waiterSession(sara).token;
    const IssuedLanSession revoked = waiterSession(sara, u"Old phone"_s);
    await(sessions.revoke(revoked.session.id));
    // The same body is expected for a missing, empty, unknown, revoked or padded token, so the
    // reply does not tell a phone which of these it was.
    const Json unauthorized = {{"error", {{"code", "UNAUTHORIZED"}, {"message", "Please sign in again."}}}};
    struct Case {
        const char* label;
        QByteArray request;
        int status;
        Json body;
    };
    // The last two cases carry the good token, so their 400 and 404 come from the missing upgrade
    // and the path alone. The %20 case decodes to a blank before the good token and shows that
    // tokens are not trimmed.
    const Case cases[] = {
        {"no token", upgradeRequest("/ws"), 401, unauthorized},
        {"an empty token", upgradeRequest("/ws?token="), 401, unauthorized},
        {"an unknown token", upgradeRequest("/ws?token=not-a-token"), 401, unauthorized},
        {"a revoked token", upgradeRequest("/ws?token=" + revoked.token.toUtf8()), 401, unauthorized},
        {"a token with blanks around it", upgradeRequest("/ws?token=%20" + good.toUtf8()), 401, unauthorized},
        {"a plain GET", upgradeRequest("/ws?token=" + good.toUtf8(), false), 400,
            {{"error", {{"code", "BAD_REQUEST"}, {"message", "WebSocket upgrade expected"}}}}},
        {"another path", upgradeRequest("/ws/?token=" + good.toUtf8()), 404,
            {{"error",
                {{"code", "NOT_FOUND"}, {"message", "Not found — it may have been closed or removed."}}}}},
    };
    for (const Case& c : cases) {
        test::RawClient client(port);
        client.send(c.request);
        const std::optional<test::RawReply> reply = client.reply();
        ASSERT_TRUE(reply) << c.label;
        EXPECT_EQ(reply->status, c.status) << c.label;
        // Parsing without exceptions turns a broken body into a discarded value, which fails the
        // comparison under its label instead of aborting the test. The ordered type also compares
        // the order of the keys.
        EXPECT_EQ(Json::parse(reply->body.toStdString(), nullptr, false), c.body) << c.label;
        EXPECT_FALSE(reply->header("sec-websocket-accept")) << c.label;
    }
    EXPECT_TRUE(lan().connectedPhones.value().isEmpty());

    // The head the listener peeked reaches the WebSocket handshake whole.
    SilentPeer peer(port, good);
    EXPECT_EQ(peer.status(), 101);
    // The peer may see the 101 before the server has listed the phone, so the count is waited for.
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 1; }));
    // The token travels in the query, which no log line carries.
    for (const test::LogLine& line : log.lines()) {
        EXPECT_FALSE(line.text.contains(good) || line.text.contains(revoked.token))
            << line.text.toStdString();
    }
}

TEST_F(LiveChannelConnectTest, AWaiterGetsHelloConfigAndTablesAndTheCallersHearOfHim)
{
    const IssuedLanSession callerSession = this->callerSession();
    std::unique_ptr<test::WsClient> caller = connectPhone(callerSession.token);
    // The third message depends on the kind: a caller gets the peers it can talk to, a waiter gets
    // the tables. The peers are empty here because no waiter is connected yet.
    EXPECT_EQ(caller->types(), QStringList({u"hello"_s, u"ptt.config"_s, u"ptt.peers"_s}));
    EXPECT_EQ(caller->message(2), Json::parse(R"({"type":"ptt.peers","peers":[]})"));
    EXPECT_EQ(caller->message(0)["kind"], "caller");

    const IssuedLanSession saraSession = waiterSession(sara);
    std::unique_ptr<test::WsClient> waiter = connectPhone(saraSession.token);
    EXPECT_EQ(waiter->types(), QStringList({u"hello"_s, u"ptt.config"_s, u"tables"_s}));
    // The keys of the hello in their order, on the text as sent.
    EXPECT_TRUE(waiter->texts().at(0).startsWith(u"{\"type\":\"hello\",\"kind\":\"waiter\",\"apiVersion\":1,"
                                                 u"\"serverTime\":\"2026-03-14T09:30:00"_s))
        << waiter->texts().at(0).toStdString();
    const Json hello = waiter->message(0);
    EXPECT_EQ(hello["server"]["serverId"], lan().serverId.value().toStdString());
    EXPECT_EQ(hello["server"]["name"], lan().serverName.value().toStdString());
    EXPECT_EQ(
        waiter->message(1), Json::parse(R"({"type":"ptt.config","iceServers":[],"maxTalkSeconds":60})"));
    const Json tables = waiter->message(2);
    ASSERT_EQ(tables["data"].size(), 1u);
    EXPECT_EQ(tables["data"][0]["name"], "T1");
    EXPECT_TRUE(tables["serverTime"].is_string());

    // The callers' list follows 300 ms after the waiter came, once.
    advance(299);
    // One millisecond before the delay ends the caller still has its three connect messages. The
    // next one completes the 300 ms and brings the fourth.
    EXPECT_EQ(caller->texts().size(), 3);
    advance(1);
    ASSERT_TRUE(caller->waitTexts(4));
    const Json expected = {{"type", "ptt.peers"},
        {"peers",
            {{{"peerId", saraSession.session.id.toStdString()}, {"kind", "waiter"}, {"name", "Sara Haddad"},
                {"deviceName", "Pixel"}}}}};
    EXPECT_EQ(caller->message(3), expected);

    // Waiters coming and going within 300 ms give one list; an unchanged list is not sent again.
    const Waiter omar = addWaiter(u"omar"_s);
    std::unique_ptr<test::WsClient> second = connectPhone(waiterSession(omar, u"Nokia"_s).token);
    std::unique_ptr<test::WsClient> third = connectPhone(waiterSession(omar, u"Moto"_s).token);
    third.reset();
    // The three are the caller, Sara and the Nokia. The server must have noticed that the Moto
    // left before the delay runs out, or the list could still name it.
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 3; }));
    advance(300);
    ASSERT_TRUE(caller->waitTexts(5));
    const Json peers = caller->message(4)["peers"];
    ASSERT_EQ(peers.size(), 2u);
    // Omar stands before Sara although she connected first and "S" has a lower character code than
    // "o", so the order is neither that of arrival nor of raw codes.
    EXPECT_EQ(peers[0]["name"], "omar Full");
    EXPECT_EQ(peers[1]["name"], "Sara Haddad");
    // Asks for a list although nobody came or went. Waiting 1000 ms, well past the 300 ms delay,
    // shows that the caller still has five texts.
    lan().liveChannel().pttPeers().sendPttPeers();
    advance(1000);
    EXPECT_EQ(caller->texts().size(), 5);
}

TEST_F(LiveChannelConnectTest, TheConnectedPhonesListFollowsTheSockets)
{
    std::unique_ptr<test::WsClient> waiter = connectPhone(waiterSession(sara).token);
    std::unique_ptr<test::WsClient> caller = connectPhone(callerSession(u"Front desk"_s).token);
    // A session without a device name, to show what the list displays then.
    const IssuedLanSession unnamed = await(sessions.create(std::nullopt, std::nullopt, u"caller"_s));
    std::unique_ptr<test::WsClient> anonymous = connectPhone(unnamed.token);
    const QList<ConnectedPhone> phones = lan().connectedPhones.value();
    ASSERT_EQ(phones.size(), 3);
    // The fake clock has not moved since the phones connected, so their connect times can be
    // compared exactly.
    const QDateTime now = clock.now().toLocalTime();
    EXPECT_EQ(
        phones[0], (ConnectedPhone{u"waiter"_s, u"Sara Haddad"_s, u"127.0.0.1"_s, now, sara.id, u"Pixel"_s}));
    // The shown name of a caller is its device name, and without one its address, as in the third
    // entry. A waiter shows the full name instead.
    EXPECT_EQ(
        phones[1], (ConnectedPhone{u"caller"_s, u"Front desk"_s, u"127.0.0.1"_s, now, {}, u"Front desk"_s}));
    EXPECT_EQ(phones[2], (ConnectedPhone{u"caller"_s, u"127.0.0.1"_s, u"127.0.0.1"_s, now, {}, {}}));
    EXPECT_EQ(phonesOfWaiter(phones, sara.id), 1);

    // A close with the handshake here and an abort without a close frame below: both must take the
    // phone off the list.
    waiter->socket().close();
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 2; }));
    EXPECT_EQ(lan().connectedPhones.value()[0].kind, u"caller"_s);
    anonymous->socket().abort();
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 1; }));
}

// Runs the phone script of another WebSocket implementation; its output lines.
QStringList runScriptPhone(const QString& url, int messages)
{
    QProcess phone;
    phone.start(
        u"/usr/bin/python3"_s, {QStringLiteral(ZAVOD_WS_PHONE_SCRIPT), url, QString::number(messages)});
    // A blocking wait would stop the event loop on which the server has to answer the script, and
    // both would hang. A script still running after 30 s is killed and gives no lines, which fails
    // the caller's comparison.
    if (!test::waitFor([&] { return phone.state() == QProcess::NotRunning; }, std::chrono::seconds(30))) {
        phone.kill();
        phone.waitForFinished(1000);
        return {};
    }
    EXPECT_EQ(phone.exitCode(), 0) << phone.readAllStandardError().toStdString();
    return QString::fromUtf8(phone.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(LiveChannelConnectTest, APhoneOfAnotherWebSocketMakeConnectsAndPings)
{
    if (const std::optional<QString> missing = test::scriptPhonesMissing()) {
        GTEST_SKIP() << missing->toStdString();
    }
    const QString base = u"ws://127.0.0.1:%1/ws"_s.arg(port);
    const QStringList lines = runScriptPhone(base + u"?token="_s + callerSession().token, 3);
    // Three connect messages were asked for, and the pong of the script's own ping is the fourth
    // line.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    QStringList types;
    for (const QString& line : lines) {
        types << QString::fromStdString(Json::parse(line.toStdString()).value("type", ""));
    }
    EXPECT_EQ(types, QStringList({u"hello"_s, u"ptt.config"_s, u"ptt.peers"_s, u"pong"_s}));
    EXPECT_EQ(lines.last(), uR"({"type":"pong","t":7})"_s);
    EXPECT_EQ(runScriptPhone(base, 3), QStringList({u"refused 401"_s}));
    EXPECT_EQ(runScriptPhone(base + u"?token=nope"_s, 3), QStringList({u"refused 401"_s}));
}

TEST_F(LiveChannelConnectTest, ConnectsWithoutARelayRefreshTheAddressesAtMostOnceInFiveSeconds)
{
    // Starting the server may already have listed the addresses, so the test counts from here.
    const int before = addressListings;
    std::unique_ptr<test::WsClient> a = connectPhone(callerSession().token);
    std::unique_ptr<test::WsClient> b = connectPhone(waiterSession(sara).token);
    EXPECT_EQ(addressListings, before + 1);
    // The fake time stands still for the first two connects, so they share one listing. One
    // millisecond short of the quiet time a third still adds none; at exactly the quiet time the
    // next one does.
    clock.advanceMs(LanPttPeers::kAddressRefreshQuietMs - 1);
    std::unique_ptr<test::WsClient> c = connectPhone(callerSession().token);
    EXPECT_EQ(addressListings, before + 1);
    clock.advanceMs(1);
    std::unique_ptr<test::WsClient> d = connectPhone(callerSession().token);
    EXPECT_EQ(addressListings, before + 2);
}

class LiveChannelMessagesTest : public test::LiveChannelTest {
protected:
    void SetUp() override
    {
        LiveChannelTest::SetUp();
        phone = connectPhone(waiterSession(addWaiter(u"sara"_s)).token);
        // Drops the connect messages, so in these tests index 0 is the first text that a test
        // itself brought about.
        phone->clearTexts();
    }

    // Sends a ping and returns every message received until its pong, the pong included.
    QStringList untilPong(const Json& t)
    {
        // Remembers where the new texts begin. Texts on one socket keep their order, so anything
        // the server sent before the pong is in the returned part.
        const qsizetype before = phone->texts().size();
        phone->send({{"type", "ping"}, {"t", t}});
        EXPECT_TRUE(test::waitFor([&] { return phone->types().mid(before).contains(u"pong"_s); }));
        return phone->texts().mid(before);
    }

    std::unique_ptr<test::WsClient> phone;
};

TEST_F(LiveChannelMessagesTest, PingsAreAnsweredWithTheirOwnT)
{
    struct Case {
        const char* label;
        QString sent;
        QString answer;
    };
    // The whole text is compared, so the key order inside `t` counts: "b" must stay before "a".
    // That case also puts `t` before the type, and a missing `t` comes back as null.
    const Case cases[] = {
        {"a number", uR"({"type":"ping","t":5})"_s, uR"({"type":"pong","t":5})"_s},
        {"no t", uR"({"type":"ping"})"_s, uR"({"type":"pong","t":null})"_s},
        {"an object", uR"({"t":{"b":[1,"x"],"a":null},"type":"ping"})"_s,
            uR"({"type":"pong","t":{"b":[1,"x"],"a":null}})"_s},
        {"a text", uR"({"type":"ping","t":"é"})"_s, uR"({"type":"pong","t":"é"})"_s},
    };
    for (const Case& c : cases) {
        const qsizetype before = phone->texts().size();
        phone->sendText(c.sent);
        ASSERT_TRUE(phone->waitTexts(before + 1)) << c.label;
        EXPECT_EQ(phone->texts().at(before), c.answer) << c.label;
    }
}

TEST_F(LiveChannelMessagesTest, WhatIsNotAMessageIsIgnoredAndTheSocketStaysOpen)
{
    const QString head = uR"({"type":"ping","t":")"_s;
    // The head has 20 characters and the tail 2, so 65,514 fill characters bring the text to
    // 65,536.
    const QString atLimit = head + QString(65536 - head.size() - 2, u'x') + uR"("})"_s;
    ASSERT_EQ(atLimit.size(), 65536);
    // A well-formed ping of 70,022 characters, so its length alone can be why no pong comes. It is
    // still far below the size that closes the socket in the next test.
    const QString tooLong = uR"({"type":"ping","t":")"_s + QString(70000, u'x') + uR"("})"_s;
    const QStringList ignored
        = {u"not json"_s, u"[1,2]"_s, u"\"ping\""_s, u"{\"type\":5}"_s, u"{}"_s, u"{\"type\":\"PING\"}"_s,
            u"{\"type\":\"nothing.here\"}"_s, u"{\"type\":\"call\",\"phone\":\"0100\"}"_s, tooLong};
    for (const QString& text : ignored) {
        phone->sendText(text);
    }
    // The content would be a valid ping as text; as a binary message it must bring no pong.
    phone->socket().sendBinaryMessage(QByteArray(R"({"type":"ping","t":1})"));
    // Nothing came back for any of them: the next answer is the pong of the next ping.
    EXPECT_EQ(untilPong(2), QStringList({uR"({"type":"pong","t":2})"_s}));
    // A text of exactly 65,536 characters is still read.
    phone->sendText(atLimit);
    ASSERT_TRUE(phone->waitTexts(2));
    EXPECT_EQ(
        phone->message(1)["t"].get<std::string>().size(), static_cast<std::size_t>(65536 - head.size() - 2));
    EXPECT_TRUE(phone->isOpen());
}

TEST_F(LiveChannelMessagesTest, AMessageAboveTheSocketCapClosesOnlyThatSocket)
{
    std::unique_ptr<test::WsClient> other = connectPhone(callerSession().token);
    phone->socket().sendTextMessage(QString(2 * 1024 * 1024, u'x'));
    ASSERT_TRUE(phone->waitClosed());
    // 1009 is the WebSocket close code for a message that is too big.
    EXPECT_EQ(phone->closeCode(), 1009);
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 1; }));
    other->clearTexts();
    other->send({{"type", "ping"}, {"t", 1}});
    ASSERT_TRUE(other->waitTexts(1));
    EXPECT_EQ(other->types(), QStringList({u"pong"_s}));
}

TEST_F(LiveChannelMessagesTest, OtherFeaturesPlugInTheirMessageTypes)
{
    QList<Json> seen;
    // The same "call" message is ignored in an earlier test, where no handler is set for it. The
    // handler records the message before it acknowledges, so once the ack is here `seen` is
    // filled.
    channel().setMessageHandler(u"call"_s, [&](const LanClientPtr& client, const Json& message) {
        seen.append(message);
        channel().sendToLanClient(client, u"{\"type\":\"call.ack\"}"_s);
    });
    phone->send({{"type", "call"}, {"phone", "0100"}});
    ASSERT_TRUE(phone->waitTexts(1));
    EXPECT_EQ(phone->types(), QStringList({u"call.ack"_s}));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0]["phone"], "0100");
}

TEST_F(LiveChannelMessagesTest, APingWithAnOldConfigurationBringsANewOne)
{
    EXPECT_EQ(untilPong(1).size(), 1);
    clock.advanceMs(LanPttPeers::kConfigRefreshMs - 1);
    EXPECT_EQ(untilPong(2).size(), 1);
    clock.advanceMs(1);
    // untilPong() would return at the pong, perhaps before the configuration that follows it has
    // arrived, so this step waits for two texts.
    phone->clearTexts();
    phone->send({{"type", "ping"}, {"t", 3}});
    ASSERT_TRUE(phone->waitTexts(2));
    EXPECT_EQ(phone->types(), QStringList({u"pong"_s, u"ptt.config"_s}));
}

TEST_F(LiveChannelMessagesTest, APeerThatAnswersNoPingIsDroppedAndOneThatAnswersStays)
{
    SilentPeer silent(port, callerSession().token);
    ASSERT_EQ(silent.status(), 101);
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 2; }));
    for (int round = 1; round <= 3; ++round) {
        advance(LanLiveChannel::kPingInterval.count());
        // The answering phone's protocol pong reaches the server before the pong of this ping.
        untilPong(round);
        untilPong(round);
        // The ping frame is looked for in the first round, while the silent peer is surely still
        // connected. Reading it off the socket does not answer it, so the peer stays silent for
        // the server.
        if (round == 1) {
            ASSERT_TRUE(test::waitFor([&] { return silent.frameOpcodes().contains(0x9); }));
        }
    }
    // 40 s without an answer: gone, and gone from the list.
    EXPECT_TRUE(test::waitFor([&] { return silent.closedByServer(); }));
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 1; }));
    EXPECT_EQ(lan().connectedPhones.value()[0].kind, u"waiter"_s);
    EXPECT_TRUE(phone->isOpen());
}

TEST_F(LiveChannelMessagesTest, APeerThatStopsReadingIsDroppedAtTheOutputCap)
{
    SilentPeer stuck(port, callerSession().token, 4096);
    ASSERT_EQ(stuck.status(), 101);
    // A second caller that does read gets the same pushes and shows that the cap is counted for
    // each socket.
    std::unique_ptr<test::WsClient> reader = connectPhone(callerSession().token);
    reader->clearTexts();
    const QString chunk = uR"({"type":"calls.changed","pad":")"_s + QString(256 * 1024, u'x') + uR"("})"_s;
    int sent = 0;
    // Bounded: 64 MiB in all, far past the cap and whatever the kernel buffers.
    while (sent < 256 && channel().hasCallerSocket() && channel().clients().size() == 3) {
        channel().sendToCallerSockets(chunk);
        ++sent;
        // Lets the server write and the reader read between pushes, so that the reader's output
        // does not pile up like that of the stuck peer.
        test::drainEvents();
    }
    ASSERT_EQ(channel().clients().size(), 2) << "sent " << sent;
    // The reader must have every push, including the one at which the stuck peer was dropped.
    EXPECT_TRUE(test::waitFor([&] { return reader->texts().size() == sent; }, std::chrono::seconds(30)));
    EXPECT_TRUE(reader->isOpen());
    EXPECT_EQ(lan().connectedPhones.value().size(), 2);
}

class LiveChannelCloseTest : public test::LiveChannelTest {
protected:
    void SetUp() override
    {
        LiveChannelTest::SetUp();
        sara = addWaiter(u"sara"_s);
    }

    Waiter sara;
};

TEST_F(LiveChannelCloseTest, RevokedSessionsAreToldWhyAndClosedWith4001)
{
    const IssuedLanSession first = waiterSession(sara, u"A"_s);
    std::unique_ptr<test::WsClient> a1 = connectPhone(first.token);
    // Two sockets on one session: a logout must close both. The "B" phone below belongs to the
    // same waiter but has its own session and must stay open and hear nothing.
    std::unique_ptr<test::WsClient> a2 = connectPhone(first.token);
    const IssuedLanSession caller = callerSession();
    std::unique_ptr<test::WsClient> c = connectPhone(caller.token);
    std::unique_ptr<test::WsClient> other = connectPhone(waiterSession(sara, u"B"_s).token);
    for (test::WsClient* phone : {a1.get(), a2.get(), c.get(), other.get()}) {
        phone->clearTexts();
    }

    // Logout from the phone, over the API.
    const test::ApiReply reply = call("POST", "/api/v1/auth/logout", {}, first.token);
    EXPECT_EQ(reply.status, 200);
    for (test::WsClient* phone : {a1.get(), a2.get()}) {
        ASSERT_TRUE(phone->waitClosed());
        // The reason arrives as a text before the close, and the close frame repeats it.
        EXPECT_EQ(phone->texts(), QStringList({uR"({"type":"session.revoked","reason":"logged_out"})"_s}));
        EXPECT_EQ(phone->closeCode(), 4001);
        EXPECT_EQ(phone->closeReason(), u"logged_out"_s);
    }
    // Unpairing a caller phone at the till.
    lan().revokeClientSockets(caller.session.id, u"unpaired"_s);
    ASSERT_TRUE(c->waitClosed());
    EXPECT_EQ(c->types(), QStringList({u"session.revoked"_s}));
    EXPECT_EQ(c->message(0)["reason"], "unpaired");
    EXPECT_EQ(c->closeCode(), 4001);

    EXPECT_TRUE(other->isOpen());
    EXPECT_TRUE(other->texts().isEmpty());
    ASSERT_TRUE(test::waitFor([&] { return lan().connectedPhones.value().size() == 1; }));
}

TEST_F(LiveChannelCloseTest, StopClosesEverySocketWith1001BeforeTheListenerCloses)
{
    std::unique_ptr<test::WsClient> waiter = connectPhone(waiterSession(sara).token);
    std::unique_ptr<test::WsClient> caller = connectPhone(callerSession().token);
    await(lan().stop());
    for (test::WsClient* phone : {waiter.get(), caller.get()}) {
        ASSERT_TRUE(phone->waitClosed());
        // A listener closed first would have cut the sockets without a close frame (1006).
        EXPECT_EQ(phone->closeCode(), 1001);
        EXPECT_EQ(phone->closeReason(), u"server stopping"_s);
    }
    // No wait here: once the stop has finished, the lists must already be empty.
    EXPECT_TRUE(lan().connectedPhones.value().isEmpty());
    EXPECT_TRUE(channel().clients().isEmpty());
    EXPECT_FALSE(lan().hasListener());
}

TEST_F(LiveChannelCloseTest, AStopDoesNotWaitForAPhoneThatIgnoresTheClose)
{
    SilentPeer silent(port, waiterSession(sara).token);
    ASSERT_EQ(silent.status(), 101);
    // The stop must find the peer registered, or there would be no unanswered close to test.
    ASSERT_TRUE(test::waitFor([&] { return channel().clients().size() == 1; }));
    // The peer never answers the close; the stop gives up on it after a second.
    await(lan().stop());
    EXPECT_TRUE(channel().clients().isEmpty());
    EXPECT_EQ(lan().serverState.value(), LanServerState::stopped);
}

TEST_F(LiveChannelCloseTest, ANewHelloGoesToEverySocketWhenTheStoreNameChanges)
{
    std::unique_ptr<test::WsClient> waiter = connectPhone(waiterSession(sara).token);
    std::unique_ptr<test::WsClient> caller = connectPhone(callerSession().token);
    waiter->clearTexts();
    caller->clearTexts();
    saveSetting(u"store_name"_s, u"Café Nour"_s);
    for (test::WsClient* phone : {waiter.get(), caller.get()}) {
        ASSERT_TRUE(phone->waitTexts(1));
        EXPECT_EQ(phone->types(), QStringList({u"hello"_s}));
        EXPECT_EQ(phone->message(0)["server"]["name"], "Café Nour");
    }
    // The new hello keeps the kind of the phone it goes to, so it is not one text shared by all
    // sockets.
    EXPECT_EQ(waiter->message(0)["kind"], "waiter");
    EXPECT_EQ(caller->message(0)["kind"], "caller");
}

} // namespace
} // namespace zavod
