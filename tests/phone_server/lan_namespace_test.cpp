// The machine's real adapters and a real broadcast, inside a network namespace of the test's own:
// the test program runs itself again under `unshare`, with adapters made for the case, so that
// nothing outside the namespace is seen or reached.
#include "phone_server/lan_discovery_responder.h"
#include "phone_server/lan_network_info.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

constexpr char kInsideVariable[] = "ZAVOD_IN_NETWORK_NAMESPACE";
constexpr int kSetupRefused = 77;

// A wired adapter on 10.77.0.1/24 and a host-only one on 192.168.56.1/24. Both are veth pairs
// when the kernel has no dummy adapters; their peers stay without addresses.
const QString kSetup = uR"(
ip link set lo up || exit 77
ip link add eth0 type veth peer name eth0peer || exit 77
ip link add dummy0 type dummy 2>/dev/null || ip link add dummy0 type veth peer name dummy0peer || exit 77
ip addr add 10.77.0.1/24 brd + dev eth0 || exit 77
ip addr add 192.168.56.1/24 brd + dev dummy0 || exit 77
for link in eth0 eth0peer dummy0 dummy0peer; do
    ip link set "$link" up 2>/dev/null
done
exec env ZAVOD_IN_NETWORK_NAMESPACE=1 "$0" --gtest_filter="$1"
)"_s;

bool insideNamespace()
{
    return qEnvironmentVariableIsSet(kInsideVariable);
}

// Runs this test again inside a fresh namespace; skips the test where namespaces or the
// adapters it needs cannot be made here.
void runInsideNamespace()
{
    if (QStandardPaths::findExecutable(u"unshare"_s).isEmpty()
        || QStandardPaths::findExecutable(u"ip"_s).isEmpty()) {
        GTEST_SKIP() << "unshare or ip is not installed";
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter
        = QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    QProcess inside;
    inside.start(u"unshare"_s,
        {u"--map-root-user"_s, u"--net"_s, u"sh"_s, u"-c"_s, kSetup, QCoreApplication::applicationFilePath(),
            filter});
    ASSERT_TRUE(inside.waitForFinished(60'000)) << "the namespaced run did not end";
    const QString output
        = QString::fromLocal8Bit(inside.readAllStandardOutput() + inside.readAllStandardError());
    if (inside.exitCode() == kSetupRefused || (inside.exitCode() != 0 && !output.contains(u"[ RUN"_s))) {
        GTEST_SKIP() << "no network namespace with its own adapters here: " << output.trimmed().toStdString();
    }
    EXPECT_EQ(inside.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

TEST(LanNamespaceTest, TheRealAdaptersRankTheWiredAddressFirstAndTheHostOnlyOneLast)
{
    if (!insideNamespace()) {
        runInsideNamespace();
        return;
    }
    const QStringList ranked = rankLanAddresses(listLanAddresses());
    EXPECT_EQ(ranked, QStringList({u"10.77.0.1"_s, u"192.168.56.1"_s}));
}

TEST(LanNamespaceTest, AProbeToTheBroadcastAddressIsAnswered)
{
    if (!insideNamespace()) {
        runInsideNamespace();
        return;
    }
    // The namespace is the test's alone, so the program's own port is free in it.
    LanDiscoveryResponder responder(QHostAddress(QHostAddress::AnyIPv4), LanDiscoveryResponder::kDefaultPort);
    ASSERT_TRUE(responder.bind([] { return QByteArray(R"({"service":"zozidozo-cafe"})"); }));
    QUdpSocket phone;
    ASSERT_TRUE(phone.bind(QHostAddress(u"10.77.0.1"_s), 0));
    QList<QByteArray> replies;
    QObject::connect(&phone, &QUdpSocket::readyRead, [&] {
        while (phone.hasPendingDatagrams()) {
            replies.append(phone.receiveDatagram().data());
        }
    });
    ASSERT_GT(phone.writeDatagram("ZOZIDOZO_DISCOVER_V1\n", QHostAddress(u"10.77.0.255"_s),
                  LanDiscoveryResponder::kDefaultPort),
        0)
        << phone.errorString().toStdString();
    ASSERT_TRUE(test::waitFor([&] { return !replies.isEmpty(); }));
    EXPECT_EQ(replies.front(), QByteArray(R"({"service":"zozidozo-cafe"})"));
}

} // namespace
} // namespace zavod
