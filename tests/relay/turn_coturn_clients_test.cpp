// The relay against another implementation's clients: coturn's turnutils_uclient relays through
// it to turnutils_peer, and turnutils_stunclient reads its reflexive address. Skipped where those
// tools are not installed (the coturn package; its server is never started).
#include "support/wait_for.h"
#include "turn_namespace.h"
#include "turn_relay_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test;

// Runs the tool to its end while the relay serves it on this event loop; its whole output.
QString runTool(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(10'000)) << program.toStdString();
    EXPECT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; }, 60s))
        << program.toStdString();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    *exitCode = process.exitCode();
    return QString::fromLocal8Bit(process.readAll());
}

bool haveTools()
{
    return !QStandardPaths::findExecutable(u"turnutils_uclient"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"turnutils_peer"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"turnutils_stunclient"_s).isEmpty();
}

TEST(TurnCoturnClientsTest, UclientRelaysEveryMessageToThePeerAndBack)
{
    if (!haveTools()) {
        GTEST_SKIP() << "coturn's client tools are not installed";
    }
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    const TurnCredentials credentials = fixture.signer().issue(u"uclient"_s);
    QProcess peer;
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(u"turnutils_peer"_s, {u"-L"_s, kPeerAddress, u"-p"_s, u"3480"_s});
    ASSERT_TRUE(peer.waitForStarted(10'000));
    const QList<QStringList> modes
        = {{u"-c"_s}, {u"-c"_s, u"-s"_s}, {u"-m"_s, u"2"_s, u"-c"_s}, {u"-y"_s, u"-c"_s}};
    for (const QStringList& mode : modes) {
        QStringList arguments = mode;
        arguments << u"-u"_s << credentials.username << u"-w"_s << credentials.credential << u"-L"_s
                  << kPhoneAddress << u"-e"_s << kPeerAddress << u"-r"_s << u"3480"_s << u"-n"_s << u"20"_s
                  << u"-l"_s << u"1200"_s << u"-p"_s << QString::number(kTurnPort) << kTillAddress;
        // Each client of a run asks at random (one in two) for an even port, which the relay
        // refuses with 420 as unknown, and the run ends there. A run without it must relay every
        // message; of 32 runs of two clients, one is all but certain to be such a run.
        bool relayed = false;
        for (int attempt = 0; attempt < 32 && !relayed; ++attempt) {
            int exitCode = -1;
            const QString output = runTool(u"turnutils_uclient"_s, arguments, &exitCode);
            const std::string shown = mode.join(u' ').toStdString() + "\n" + output.toStdString();
            if (exitCode != 0 && output.contains(u"error 420"_s)) {
                continue;
            }
            EXPECT_EQ(exitCode, 0) << shown;
            const QRegularExpressionMatch lost
                = QRegularExpression(u"Total lost packets (\\d+)"_s).match(output);
            ASSERT_TRUE(lost.hasMatch()) << shown;
            EXPECT_EQ(lost.captured(1), u"0"_s) << shown;
            relayed = true;
        }
        EXPECT_TRUE(relayed) << mode.join(u' ').toStdString() << ": every run asked for an even port";
    }
    peer.kill();
    peer.waitForFinished(5000);

    int exitCode = -1;
    const QString stun
        = runTool(u"turnutils_stunclient"_s, {u"-L"_s, kPhoneAddress, kTillAddress}, &exitCode);
    EXPECT_TRUE(stun.contains(u"10.203.0.3"_s)) << stun.toStdString();

    // Once the session has ended, the same credentials are refused.
    fixture.revoked.insert(u"uclient"_s);
    fixture.sweep();
    const QString refused = runTool(u"turnutils_uclient"_s,
        {u"-c"_s, u"-u"_s, credentials.username, u"-w"_s, credentials.credential, u"-L"_s, kPhoneAddress,
            u"-e"_s, kPeerAddress, u"-n"_s, u"2"_s, kTillAddress},
        &exitCode);
    EXPECT_NE(exitCode, 0) << refused.toStdString();
    EXPECT_TRUE(refused.contains(u"Cannot complete Allocation"_s)) << refused.toStdString();
    EXPECT_EQ(fixture.relay().allocationCount(), 0);
}

} // namespace
} // namespace zavod
