#include "lan_server_fixture.h"
#include "phone_server/lan_api.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#endif
#endif
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

constexpr int kFloodConnections = 1000;
constexpr int kFloodAddresses = 16; // 127.0.0.2 .. 127.0.0.17
constexpr int kPastThePeerCap = 100;
constexpr int kPerPeerCap = 64;

// Secrets that the flood sends and that no log line may carry.
const QByteArray kToken = "tok-7f3a9c2e51d84b06";
const QByteArray kPassword = "pw-Correct-Horse-991";
const QByteArray kPin = "483920";
const QByteArray kPairingCode = "615273";

// What the process holds: its resident pages, or under the address sanitizer (whose quarantine
// keeps freed memory resident for a while) the bytes allocated and not yet freed.
qint64 heldBytes()
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#endif
#endif
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// Enough descriptors for both ends of every connection, or the reason there are not.
std::optional<std::string> raiseDescriptorLimit(rlim_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return "the descriptor limit cannot be read";
    }
    if (limit.rlim_cur >= wanted) {
        return std::nullopt;
    }
    if (limit.rlim_max < wanted) {
        return "the hard descriptor limit " + std::to_string(limit.rlim_max) + " is below the "
            + std::to_string(wanted) + " this test needs";
    }
    limit.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return "the descriptor limit cannot be raised";
    }
    return std::nullopt;
}

// A handler that reads the body of a sign-in and then fails, so that failures are logged.
QCoro::Task<> failsAfterReading(std::shared_ptr<LanApiRequest> request)
{
    co_await LanApi::readJsonBody(request);
    throw std::runtime_error("sign-in store unavailable");
}

class LanHttpFloodTest : public test::LanServerTest {
protected:
    struct Round {
        std::vector<qint64> latenciesUs;
        int answered = 0;
        int refusedPastCap = 0;
    };

    // Holds the flood open while the probe on 127.0.0.1 asks for the server information.
    Round flood()
    {
        Round round;
        std::vector<std::unique_ptr<test::RawClient>> held;
        held.reserve(kFloodConnections);
        // 127.0.0.2 holds its 64; the rest spread over 127.0.0.3 .. 127.0.0.17.
        for (int i = 0; i < kFloodConnections; ++i) {
            const int host = i < kPerPeerCap ? 2 : 3 + (i - kPerPeerCap) % (kFloodAddresses - 1);
            const QString source = u"127.0.0."_s + QString::number(host);
            held.push_back(std::make_unique<test::RawClient>(port, QHostAddress(source)));
        }
        EXPECT_TRUE(test::waitFor(
            [&] { return server().openConnections() == kFloodConnections; }, std::chrono::seconds(30)));
        // Past the cap of 127.0.0.2: closed at accept.
        std::vector<std::unique_ptr<test::RawClient>> extra;
        for (int i = 0; i < kPastThePeerCap; ++i) {
            extra.push_back(std::make_unique<test::RawClient>(port, QHostAddress(u"127.0.0.2"_s)));
        }
        // Half of the flood sends something the log could leak: tokens, passwords, PINs, codes.
        for (int i = 0; i < kFloodConnections; i += 2) {
            const QByteArray body = R"({"username":"w","password":")" + kPassword + R"(","pin":")" + kPin
                + R"(","code":")" + kPairingCode + R"("})";
            held[static_cast<std::size_t>(i)]->send(
                (i % 4 == 0 ? "GET /ws?token=" + kToken + " HTTP/1.1\r\n"
                            : "POST /api/v1/auth/waiter/login?token=" + kToken + " HTTP/1.1\r\n")
                + "authorization: Bearer " + kToken + "\r\ncontent-length: " + QByteArray::number(body.size())
                + "\r\n\r\n" + body);
        }
        test::RawClient probe(port);
        QElapsedTimer timer;
        for (int i = 0; i < 200; ++i) {
            timer.start();
            probe.send("GET /api/v1/info HTTP/1.1\r\nhost: till\r\n\r\n");
            const std::optional<test::RawReply> reply = probe.reply();
            round.latenciesUs.push_back(timer.nsecsElapsed() / 1000);
            if (reply && reply->status == 200) {
                ++round.answered;
            }
        }
        for (const auto& client : extra) {
            if (client->waitClosed(2000)) {
                ++round.refusedPastCap;
            }
        }
        for (const auto& client : held) {
            client->socket().abort();
        }
        held.clear();
        extra.clear();
        EXPECT_TRUE(test::waitFor([&] { return server().openConnections() <= 1; }, std::chrono::seconds(30)));
        return round;
    }
};

TEST_F(LanHttpFloodTest, AFloodOfConnectionsLeavesTheServerAnsweringAndNothingBehind)
{
    if (const std::optional<std::string> reason
        = raiseDescriptorLimit(4 * (kFloodConnections + kPastThePeerCap))) {
        GTEST_SKIP() << "skipped: " << *reason;
    }
    startServer();
    server().api().setRouteHandler(2, failsAfterReading);
    test::ScopedLogCapture log;

    const qint64 before = heldBytes();
    const Round round = flood();
    const qint64 after = heldBytes();

    EXPECT_EQ(round.answered, 200);
    EXPECT_EQ(round.refusedPastCap, kPastThePeerCap);
    std::vector<qint64> sorted = round.latenciesUs;
    std::sort(sorted.begin(), sorted.end());
    // Reported, not asserted: the probe shares this process with the flood's own clients, and the
    // benchmark measures the latency of a release build.
    std::printf("flood probe p99 %.2f ms\n", static_cast<double>(sorted[sorted.size() * 99 / 100]) / 1000.0);
    EXPECT_LT(after - before, 20 * 1024 * 1024) << "memory grew from " << before << " to " << after;
    EXPECT_LE(server().openConnections(), 1);

    bool sawFailure = false;
    for (const test::LogLine& line : log.lines()) {
        const QByteArray text = line.text.toUtf8();
        sawFailure = sawFailure || text.startsWith("LAN API POST /api/v1/auth/waiter/login failed: ");
        for (const QByteArray& secret : {kToken, kPassword, kPin, kPairingCode}) {
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        }
    }
    EXPECT_TRUE(sawFailure);
}

} // namespace
} // namespace zavod
