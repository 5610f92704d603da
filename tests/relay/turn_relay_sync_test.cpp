// The relay's listeners following the addresses and port it is told, and its stop.
#include "support/log_capture.h"
#include "turn_namespace.h"
#include "turn_relay_fixture.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace test;

// Tries an exclusive bind and takes its failure as held, so the address must exist in the
// namespace. The probe closes on return and leaves the port free.
bool isHeld(const QString& address, quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress);
}

TEST(TurnRelaySyncTest, ListenersFollowTheAddressesAndTakeTheirAllocationsAlong)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    const quint16 relayPort = phone.allocate();
    // Shows that the probe sees an open relay port, without which the checks for a closed one
    // would prove nothing.
    ASSERT_TRUE(isHeld(kTillAddress, relayPort));

    const QList<TurnEndpoint> both = fixture.relay().applySync({u"192.168.1.10"_s, kTillAddress}, kTurnPort);
    // Lists compare in order: the till address comes first although it was named second.
    EXPECT_EQ(both, QList<TurnEndpoint>({{kTillAddress, kTurnPort}, {u"192.168.1.10"_s, kTurnPort}}));
    // A listener that is still wanted keeps its allocations.
    EXPECT_EQ(fixture.relay().allocationCount(), 1);

    // The till address vanished: its listener and the allocation received on it are gone.
    EXPECT_EQ(fixture.relay().applySync({u"192.168.1.10"_s}, kTurnPort),
        QList<TurnEndpoint>({{u"192.168.1.10"_s, kTurnPort}}));
    EXPECT_EQ(fixture.relay().allocationCount(), 0);
    EXPECT_FALSE(isHeld(kTillAddress, kTurnPort));
    EXPECT_FALSE(isHeld(kTillAddress, relayPort));

    // Port 0 asks for any free port: the endpoint shows the bound one.
    const QList<TurnEndpoint> any = fixture.relay().applySync({u"10.0.0.4"_s}, 0);
    ASSERT_EQ(any.size(), 1);
    EXPECT_NE(any.front().port, 0);
    EXPECT_FALSE(isHeld(u"192.168.1.10"_s, kTurnPort));
    // The sweep goes on with no allocation left, as long as the relay has not been stopped.
    EXPECT_TRUE(fixture.relay().isSweepRunning());
}

TEST(TurnRelaySyncTest, ABindFailureIsKeptLoggedOnceAndRetried)
{
    ZAVOD_IN_TURN_NAMESPACE();
    auto blocker = std::make_unique<QUdpSocket>();
    // Held exclusively before the first sync, so the relay's bind on this address must fail.
    ASSERT_TRUE(blocker->bind(QHostAddress(u"10.0.0.4"_s), 3479, QAbstractSocket::DontShareAddress));
    TurnRelayFixture fixture;
    // Set up after the fixture, so warnings from its start are not counted.
    ScopedLogCapture logs;
    for (int i = 0; i < 3; ++i) {
        // The address that fails does not keep the other from being listened on.
        EXPECT_EQ(fixture.relay().applySync({u"10.0.0.4"_s, kTillAddress}, 3479),
            QList<TurnEndpoint>({{kTillAddress, 3479}}));
    }
    const QMap<QString, QString> errors = fixture.relay().listenErrors();
    ASSERT_EQ(errors.keys(), QStringList({u"10.0.0.4"_s}));
    EXPECT_FALSE(errors.value(u"10.0.0.4"_s).isEmpty());
    const QList<QString> warnings = logs.texts(QtWarningMsg);
    // Three syncs failed in the same way, yet just the first one logged.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(
        warnings.front(), u"TURN relay could not listen on 10.0.0.4:3479: "_s + errors.value(u"10.0.0.4"_s));

    // Closing the blocker frees the port; the next sync with the same arguments tries again and
    // clears the error.
    blocker.reset();
    EXPECT_EQ(fixture.relay().applySync({u"10.0.0.4"_s, kTillAddress}, 3479),
        QList<TurnEndpoint>({{kTillAddress, 3479}, {u"10.0.0.4"_s, 3479}}));
    EXPECT_TRUE(fixture.relay().listenErrors().isEmpty());
    // An address no longer wanted drops its error too.
    fixture.relay().applySync({u"10.0.0.4"_s}, kTurnPort);
    EXPECT_TRUE(fixture.relay().listenErrors().isEmpty());
}

TEST(TurnRelaySyncTest, AStopLeavesNoSocketAndNoLaterSyncListens)
{
    ZAVOD_IN_TURN_NAMESPACE();
    TurnRelayFixture fixture;
    TurnPhone phone(fixture);
    // Gives the stop a relay socket to close besides the listener.
    const quint16 relayPort = phone.allocate();
    // Waits until the stop is complete, since the checks below look at its result.
    await(fixture.relay().stop());
    EXPECT_TRUE(fixture.relay().isStopped());
    EXPECT_FALSE(fixture.relay().isSweepRunning());
    EXPECT_EQ(fixture.relay().allocationCount(), 0);
    EXPECT_TRUE(fixture.relay().listeningEndpoints().isEmpty());
    EXPECT_FALSE(isHeld(kTillAddress, kTurnPort));
    EXPECT_FALSE(isHeld(kTillAddress, relayPort));
    // A sync after the stop still completes, with an empty list, so a caller waiting on it does
    // not hang.
    EXPECT_TRUE(await(fixture.relay().sync({kTillAddress}, kTurnPort)).isEmpty());
    EXPECT_FALSE(isHeld(kTillAddress, kTurnPort));
}

} // namespace
} // namespace zavod
