/*
 * Sends bytes over TCP to printers simulated on the loopback address and checks both what arrives
 * and the message shown on failure. A helper awaits the send and turns its exception into text, so
 * success and failure are compared the same way. The simulated printers read properly, accept but
 * never read, or leave the connect unanswered.
 */
#include "printing/lan_printer.h"
#include "printing/printer_exception.h"
#include "support/loopback_printer.h"
#include "support/test_environment.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so lost
        // or shifted blocks change the result.
        bytes[i] = static_cast<char>((i * 7) % 256);
    }
    return bytes;
}

// The message of the `PrinterException` the send ends with, or "<sent>".
QString sendFailure(QString host, quint16 port, QByteArray bytes, LanPrinterTimeouts timeouts = {})
{
    // Only a `PrinterException` becomes text; another exception leaves the helper and fails the
    // test.
    try {
        test::await(sendToLanPrinter(std::move(host), port, std::move(bytes), timeouts));
    } catch (const PrinterException& e) {
        return e.message();
    }
    return u"<sent>"_s;
}

TEST(LanPrinter, TheListenerReceivesExactlyTheBytes)
{
    test::LoopbackPrinter printer;
    const QByteArray bytes = pattern(300'000);
    EXPECT_EQ(sendFailure(u"127.0.0.1"_s, printer.port(), bytes), u"<sent>"_s);
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.received().size(), bytes.size());
    EXPECT_EQ(printer.received(), bytes);
}

TEST(LanPrinter, TwoJobsStartedTogetherEachGetTheirOwnConnection)
{
    test::LoopbackPrinter printer;
    // Both sends start before either is awaited. The jobs may arrive in any order, so the bytes
    // are counted rather than compared in sequence.
    auto first = sendToLanPrinter(u"127.0.0.1"_s, printer.port(), QByteArray(1000, 'a'));
    auto second = sendToLanPrinter(u"127.0.0.1"_s, printer.port(), QByteArray(1000, 'b'));
    test::await(std::move(first));
    test::await(std::move(second));
    ASSERT_TRUE(printer.waitForJobs(2));
    EXPECT_EQ(printer.received().count('a'), 1000);
    EXPECT_EQ(printer.received().count('b'), 1000);
}

TEST(LanPrinter, AnEmptyAddressFailsBeforeConnecting)
{
    EXPECT_EQ(sendFailure(QString(), 9100, "x"),
        u"No LAN printer configured. Set the printer IP address in Settings > Printing."_s);
}

TEST(LanPrinter, AClosedPortIsUnreachable)
{
    const quint16 port = test::closedPort();
    EXPECT_EQ(sendFailure(u"127.0.0.1"_s, port, "x"),
        u"Could not reach the printer at 127.0.0.1:"_s + QString::number(port)
            + u" \u2014 Connection refused. Is it powered on and on the network?"_s);
}

TEST(LanPrinter, APrinterThatNeverReadsTimesOutWithoutBlockingTheEventLoop)
{
    test::StalledPrinter printer;
    // Far more than the system buffers of both ends hold.
    const QByteArray bytes(qsizetype{64} * 1024 * 1024, 'x');
    // The timer can tick only while the event loop runs. A blocking send would leave the count at
    // 0; a 5 s wait allows about 100 ticks.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
    ticker.start(50);
    EXPECT_EQ(sendFailure(u"127.0.0.1"_s, printer.port(), bytes),
        u"Connection to the printer at 127.0.0.1:"_s + QString::number(printer.port())
            + u" timed out (5 s)."_s);
    EXPECT_GT(ticks, 0);
}

TEST(LanPrinter, APrinterThatNeverAnswersTheConnectIsUnreachable)
{
    test::StalledPrinter printer(0);
    printer.fillBacklog();
    LanPrinterTimeouts timeouts;
    // Shortens the wait for a connect that the full backlog leaves unanswered.
    timeouts.connect = 1s;
    EXPECT_EQ(sendFailure(u"127.0.0.1"_s, printer.port(), "x", timeouts),
        u"Could not reach the printer at 127.0.0.1:"_s + QString::number(printer.port())
            + u" \u2014 Connection timed out. Is it powered on and on the network?"_s);
}

} // namespace
} // namespace zavod
