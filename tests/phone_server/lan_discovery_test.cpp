/*
 * Sends UDP probes from loopback sockets and checks who is answered, with what, how often, and
 * what happens when the port is taken. The fixture picks a free port and starts a server with a
 * fixed address list and a fake Wi-Fi tool, so the replies don't depend on the machine's network.
 * Two tests prove silence by sending a probe that must be answered after the doubtful ones and
 * counting replies once its answer is in.
 */
#include "lan_server_fixture.h"
#include "platform/fake_wifi_tool.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// A phone's discovery client on an ephemeral loopback port.
class ProbeClient {
public:
    explicit ProbeClient(quint16 serverPort, const QHostAddress& source = QHostAddress::LocalHost)
        : m_serverPort(serverPort)
    {
        // Port 0 lets the system choose, and the answer has to come back to that port. Another
        // loopback source makes this client a different sender to the server.
        m_socket.bind(source, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            while (m_socket.hasPendingDatagrams()) {
                m_replies.append(m_socket.receiveDatagram().data());
            }
        });
    }

    void send(const QByteArray& payload)
    {
        m_socket.writeDatagram(payload, QHostAddress::LocalHost, m_serverPort);
    }
    // Waits until `count` replies have come, then lets any stray one arrive too.
    const QList<QByteArray>& waitReplies(qsizetype count)
    {
        // The result of the wait isn't checked: after a timeout the list is short and the caller's
        // size assertion fails.
        test::waitFor([&] { return m_replies.size() >= count; });
        test::drainEvents();
        return replies();
    }
    // The replies taken so far, with those already delivered to the socket.
    const QList<QByteArray>& replies()
    {
        while (m_socket.hasPendingDatagrams()) {
            m_replies.append(m_socket.receiveDatagram().data());
        }
        return m_replies;
    }

private:
    quint16 m_serverPort;
    QUdpSocket m_socket;
    QList<QByteArray> m_replies;
};

// The probe socket closes on return, which leaves the number free for the server, or for a test
// that wants to hold the port itself.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free loopback UDP port");
    }
    return probe.localPort();
}

class LanDiscoveryTest : public test::LanServerTest {
protected:
    test::RecordingLanServer& serverWith(QList<LanAddress> addresses)
    {
        LanServerOptions options;
        options.discoveryPort = discoveryPort;
        // Captured by value because the server may ask for the addresses after this function has
        // returned.
        options.addressLister = [addresses] { return addresses; };
        options.wifiTool = std::make_shared<FakeWifiTool>();
        test::RecordingLanServer& lan = startServer(std::move(options));
        settle();
        return lan;
    }

    // Chosen when the test object is built, before SetUp, so a test can occupy the port before it
    // starts the server.
    quint16 discoveryPort = freeUdpPort();
};

TEST_F(LanDiscoveryTest, AProbeIsAnsweredToItsSenderWithTheServerInOrder)
{
    struct Case {
        const char* label;
        QList<LanAddress> addresses;
        Json host;
    };
    const Case cases[] = {
        {"the best address as host",
            {{u"192.168.1.10"_s, u"Ethernet"_s}, {u"10.0.0.7"_s, u"Wi-Fi"_s},
                {u"172.17.0.1"_s, u"docker0"_s}},
            "10.0.0.7"},
        {"no usable address", {{u"127.0.0.1"_s, u"lo"_s}}, nullptr},
    };
    for (const Case& c : cases) {
        test::RecordingLanServer& lan = serverWith(c.addresses);
        ASSERT_TRUE(lan.isDiscoveryBound()) << c.label;
        ProbeClient phone(discoveryPort);
        phone.send("ZOZIDOZO_DISCOVER_V1\n");
        const QList<QByteArray>& replies = phone.waitReplies(1);
        ASSERT_EQ(replies.size(), 1) << c.label;
        // ordered_json keeps insertion order, so comparing the dumped text pins the order of the
        // members as well as their values. The id, name and port are those of the running server.
        Json expected;
        expected["service"] = "zozidozo-cafe";
        expected["apiVersion"] = 1;
        expected["serverId"] = lan.serverId.value().toStdString();
        expected["name"] = lan.serverName.value().toStdString();
        expected["port"] = port;
        expected["version"] = "1.6.0";
        expected["host"] = c.host;
        EXPECT_EQ(replies.front().toStdString(), expected.dump()) << c.label;
    }
}

TEST_F(LanDiscoveryTest, WithoutAListenerTheReplyNamesTheConfiguredPort)
{
    writeSetting(u"lan_server_enabled"_s, u"0"_s);
    writeSetting(u"lan_server_port"_s, u"8790"_s);
    test::RecordingLanServer& lan = serverWith({{u"192.168.1.10"_s, u"Ethernet"_s}});
    EXPECT_FALSE(lan.hasListener());
    EXPECT_FALSE(lan.isDiscoveryBound()) << "no discovery while the phone API is off";
    // With no listener there is no bound port to report, so the reply falls back to the stored
    // setting, 8790.
    EXPECT_EQ(lan.buildDiscoveryReply()["port"], 8790);
}

TEST_F(LanDiscoveryTest, APlainSocketClientGetsTheReplyOnItsOwnPort)
{
    if (QStandardPaths::findExecutable(u"python3"_s).isEmpty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    serverWith({{u"192.168.1.10"_s, u"Ethernet"_s}});
    const QString script = uR"(import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
s.settimeout(10)
s.sendto(b"ZOZIDOZO_DISCOVER_V1\n", ("127.0.0.1", int(sys.argv[1])))
data, sender = s.recvfrom(4096)
sys.stdout.buffer.write(data)
)"_s;
    QProcess python;
    python.start(u"python3"_s, {u"-c"_s, script, QString::number(discoveryPort)});
    ASSERT_TRUE(python.waitForStarted());
    // Events keep running during the wait. Its 20 seconds outlast the script's own 10-second
    // timeout, so an unanswered probe shows up as a failed exit code with Python's error text.
    ASSERT_TRUE(test::waitFor(
        [&] { return python.state() == QProcess::NotRunning; }, std::chrono::milliseconds(20'000)));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const Json reply = Json::parse(python.readAllStandardOutput().toStdString());
    // Parsing into ordered_json keeps the order of the text, so this list checks the order in
    // which the members were sent.
    std::vector<std::string> keys;
    for (const auto& [key, value] : reply.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
        (std::vector<std::string>{"service", "apiVersion", "serverId", "name", "port", "version", "host"}));
    EXPECT_EQ(reply["host"], "192.168.1.10");
}

TEST_F(LanDiscoveryTest, OnlyTheExactProbeIsAnswered)
{
    serverWith({{u"192.168.1.10"_s, u"Ethernet"_s}});
    ProbeClient phone(discoveryPort);
    // Each payload differs in one respect: letter case, version, no content, a stray byte after or
    // before the probe, or extra words. Only surrounding blanks and line ends are forgiven, as the
    // good probe further down shows.
    const QByteArray ignored[] = {
        "zozidozo_discover_v1",
        "ZOZIDOZO_DISCOVER_V2",
        "",
        "ZOZIDOZO_DISCOVER_V1\xff",
        "\xc3ZOZIDOZO_DISCOVER_V1",
        "ZOZIDOZO_DISCOVER_V1 please",
    };
    for (const QByteArray& payload : ignored) {
        phone.send(payload);
    }
    // Datagrams on loopback keep their order: had any of the above been answered, its reply
    // would be here before the good probe's.
    phone.send(" \t ZOZIDOZO_DISCOVER_V1\r\n");
    const QList<QByteArray>& replies = phone.waitReplies(1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_TRUE(replies.front().startsWith(R"({"service":"zozidozo-cafe",)"));
}

TEST_F(LanDiscoveryTest, EachSenderGetsTenAnswersASecond)
{
    // The second is measured on this clock, so the real time spent sending and waiting doesn't
    // count towards it.
    test::ScopedFakeClock clock;
    serverWith({{u"192.168.1.10"_s, u"Ethernet"_s}});
    ProbeClient phone(discoveryPort);
    // Another address, with a count of its own. The responder reads one queue in order, so once
    // this one's probe is answered every earlier probe has been dealt with.
    ProbeClient marker(discoveryPort, QHostAddress(u"127.0.0.2"_s));
    // All eleven arrive at the same instant: ten are answered and the eleventh is dropped.
    for (int i = 0; i < 11; ++i) {
        phone.send("ZOZIDOZO_DISCOVER_V1");
    }
    marker.send("ZOZIDOZO_DISCOVER_V1");
    ASSERT_EQ(marker.waitReplies(1).size(), 1);
    EXPECT_EQ(phone.replies().size(), 10);

    // At 999 ms the phone is still refused; one more millisecond makes 1000 and its next probe
    // brings the eleventh reply. The refused probes therefore don't push the end of the wait
    // further out.
    clock->advanceMs(999);
    phone.send("ZOZIDOZO_DISCOVER_V1");
    marker.send("ZOZIDOZO_DISCOVER_V1");
    ASSERT_EQ(marker.waitReplies(2).size(), 2);
    EXPECT_EQ(phone.replies().size(), 10) << "still within the second";

    clock->advanceMs(1);
    phone.send("ZOZIDOZO_DISCOVER_V1");
    EXPECT_EQ(phone.waitReplies(11).size(), 11);
}

TEST_F(LanDiscoveryTest, AHeldPortLeavesTheApiRunningAndStopAndStartFollowTheServer)
{
    auto holder = std::make_unique<QUdpSocket>();
    // An exclusive bind, so the server's own attempt on this port must fail.
    ASSERT_TRUE(holder->bind(QHostAddress::LocalHost, discoveryPort, QAbstractSocket::DontShareAddress));
    test::ScopedLogCapture log;
    test::RecordingLanServer& lan = serverWith({{u"192.168.1.10"_s, u"Ethernet"_s}});
    EXPECT_EQ(lan.serverState.value(), LanServerState::running);
    EXPECT_FALSE(lan.isDiscoveryBound());
    const QList<QString> warnings = log.texts(QtWarningMsg);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.front().startsWith(
        u"LAN discovery could not bind UDP "_s + QString::number(discoveryPort) + u": "_s))
        << warnings.front().toStdString();
    // A failed discovery bind costs only discovery: the HTTP port still has to answer.
    test::RawClient client(port);
    client.send("GET /api/v1/info HTTP/1.1\r\nhost: till\r\n\r\n");
    const std::optional<test::RawReply> info = client.reply();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, 200);

    // The next start tries again.
    holder.reset();
    test::await(lan.stop());
    test::await(lan.start());
    ASSERT_TRUE(lan.isDiscoveryBound());
    ProbeClient phone(discoveryPort);
    phone.send("ZOZIDOZO_DISCOVER_V1");
    EXPECT_EQ(phone.waitReplies(1).size(), 1);

    test::await(lan.stop());
    EXPECT_FALSE(lan.isDiscoveryBound());
    // Nothing holds the port any more: another program may take it alone.
    QUdpSocket other;
    EXPECT_TRUE(other.bind(QHostAddress::LocalHost, discoveryPort, QAbstractSocket::DontShareAddress));
}

} // namespace
} // namespace zavod
