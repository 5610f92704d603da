/*
 * Checks how the LAN server frames requests and limits connections, using raw sockets that send
 * exact bytes. Each test starts a server, with shortened timeouts or lowered caps where it needs
 * them, then judges it by the reply's status and body, by whether the connection closes, and by
 * the count of open connections. Route 2 gets a handler that reads its body, because a fault in a
 * chunked body shows only when something reads it.
 */
#include "lan_server_fixture.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_http_request.h"
#include "support/wait_for.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Carries no connection header, so under HTTP/1.1 the connection stays open and the same client
// can send it again.
QByteArray infoRequest()
{
    return "GET /api/v1/info HTTP/1.1\r\nhost: till\r\n\r\n";
}

// Route 2 reading its body, as the sign-in handlers do.
QCoro::Task<> readsBody(std::shared_ptr<LanApiRequest> request)
{
    // The reply waits for the whole body, so a body that fails to parse or to arrive never gets
    // the 200 below.
    const Json body = co_await LanApi::readJsonBody(request);
    sendLanJson(*request->http, 200, {{"keys", body.size()}});
}

class LanHttpFramingTest : public test::LanServerTest {
protected:
    // The limits must be in the options before the server starts, while the handler is set on the
    // API of the started server. Without an argument the server runs with the default limits.
    void start(LanHttpLimits limits = {})
    {
        LanServerOptions options;
        options.limits = limits;
        startServer(std::move(options));
        server().api().setRouteHandler(2, readsBody);
    }

    // Sends `request` on a new connection; the reply, after which the server must have closed.
    std::optional<test::RawReply> refusedWith(const QByteArray& request)
    {
        test::RawClient client(port);
        client.send(request);
        // The reply is collected before the wait for the close, and it is empty if none came, so
        // callers check it before reading the status.
        std::optional<test::RawReply> reply = client.reply();
        EXPECT_TRUE(client.waitClosed()) << request.left(60).toStdString();
        return reply;
    }
};

TEST_F(LanHttpFramingTest, HeadsBeyondTheLimitsAnswer431)
{
    start();
    struct Case {
        const char* label;
        QByteArray request;
        int status;
    };
    // The host line and x-field-1 to x-field-99 make exactly 100 fields.
    QByteArray hundredFields = "GET /api/v1/info HTTP/1.1\r\nhost: till\r\n";
    for (int i = 1; i < 100; ++i) {
        hundredFields += "x-field-" + QByteArray::number(i) + ": v\r\n";
    }
    // Copied before the blank line is added below, so that one more field can still follow the
    // hundred.
    const QByteArray hundredAndOne = hundredFields + "x-one-more: v\r\n\r\n";
    hundredFields += "\r\n";
    // These fields come to about 3 KiB, far below the size limit, so only their number can cause
    // the 431.
    QByteArray twoHundred = "GET /api/v1/info HTTP/1.1\r\nhost: till\r\n";
    for (int i = 0; i < 200; ++i) {
        twoHundred += "x-field-" + QByteArray::number(i) + ": v\r\n";
    }
    twoHundred += "\r\n";
    const QByteArray huge
        = "GET /api/v1/info HTTP/1.1\r\nhost: till\r\nx-big: " + QByteArray(17 * 1024, 'a') + "\r\n\r\n";
    // With no blank line at the end, the server has to refuse on size alone instead of waiting for
    // the head to finish.
    const QByteArray unfinished = "GET /api/v1/info HTTP/1.1\r\nx-big: " + QByteArray(17 * 1024, 'a');
    // The filler is 16284 bytes and the rest of the head 50, which makes 16334, or 50 bytes below
    // 16 KiB.
    const QByteArray justUnder = "GET /api/v1/info HTTP/1.1\r\nhost: till\r\nx-big: "
        + QByteArray(16 * 1024 - 100, 'a') + "\r\n\r\n";
    const Case cases[] = {
        {"100 fields", hundredFields, 200},
        {"a head just under 16 KiB", justUnder, 200},
        {"101 fields", hundredAndOne, 431},
        {"200 fields", twoHundred, 431},
        {"a 17 KiB head", huge, 431},
        {"a 17 KiB head without its end", unfinished, 431},
    };
    for (const Case& c : cases) {
        test::RawClient client(port);
        client.send(c.request);
        const std::optional<test::RawReply> reply = client.reply();
        ASSERT_TRUE(reply) << c.label;
        EXPECT_EQ(reply->status, c.status) << c.label;
        // Only a refusal closes the connection; after a 200 it may stay open, so no close is
        // awaited there.
        if (c.status == 431) {
            EXPECT_EQ(Json::parse(reply->body.toStdString()),
                Json::parse(R"({"error":{"code":"BAD_REQUEST","message":"Request header too large"}})"))
                << c.label;
            EXPECT_EQ(reply->header("content-type"), QByteArray("application/json; charset=utf-8"))
                << c.label;
            EXPECT_TRUE(client.waitClosed()) << c.label;
        }
    }
}

TEST_F(LanHttpFramingTest, MalformedRequestsAnswer400AndClose)
{
    start();
    // The cases cover the request line, the header lines and the body framing. Content-length with
    // transfer-encoding is tried in both orders, so the outcome cannot depend on which comes
    // first. The case with a NUL passes its length, as a conversion from a plain literal would
    // stop at that byte.
    const QByteArray cases[] = {
        "GARBAGE\r\n\r\n",
        "GET\r\n\r\n",
        "GET /api/v1/info HTTP/1.1 extra\r\n\r\n",
        "GET /api/v1/info HTTX/1.1\r\n\r\n",
        "GET api/v1/info HTTP/1.1\r\nhost: till\r\n\r\n",
        "GET /api/v1/info HTTP/1.1\r\nno colon here\r\n\r\n",
        QByteArray("GET /api/v1/info HTTP/1.1\r\nx-nul: a\0b\r\n\r\n", 42),
        "GET /api/v1/info HTTP/1.1\r\nbad name: v\r\n\r\n",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\ncontent-length: 2\r\ntransfer-encoding: "
        "chunked\r\n\r\n{}",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\ntransfer-encoding: chunked\r\ncontent-length: "
        "2\r\n\r\n{}",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\ntransfer-encoding: gzip\r\n\r\n{}",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\ntransfer-encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\ncontent-length: 2\r\ncontent-length: 3\r\n\r\n{}",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\ncontent-length: -2\r\n\r\n{}",
        "POST /api/v1/auth/waiter/login HTTP/1.1\r\ncontent-length: 2x\r\n\r\n{}",
    };
    for (const QByteArray& request : cases) {
        const std::optional<test::RawReply> reply = refusedWith(request);
        ASSERT_TRUE(reply) << request.toStdString();
        EXPECT_EQ(reply->status, 400) << request.toStdString();
        EXPECT_EQ(Json::parse(reply->body.toStdString()),
            Json::parse(R"({"error":{"code":"BAD_REQUEST","message":"Malformed request"}})"))
            << request.toStdString();
    }
}

TEST_F(LanHttpFramingTest, ABrokenChunkedBodyIsRefusedWhenRead)
{
    start();
    // In turn: a size that is not hexadecimal, two stray bytes where the CRLF after a chunk
    // belongs, and a size too large for 64 bits. The heads are valid, so the refusal comes from
    // reading the body.
    const QByteArray cases[] = {
        "zz\r\n{}\r\n0\r\n\r\n",
        "2\r\n{}XX0\r\n\r\n",
        "ffffffffffffffffffff\r\n{}\r\n0\r\n\r\n",
    };
    for (const QByteArray& body : cases) {
        const std::optional<test::RawReply> reply = refusedWith(
            "POST /api/v1/auth/waiter/login HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n" + body);
        ASSERT_TRUE(reply) << body.toStdString();
        // Either status will do, since an enormous chunk size can be called malformed or too
        // large.
        EXPECT_TRUE(reply->status == 400 || reply->status == 413)
            << body.toStdString() << " " << reply->status;
    }
}

TEST_F(LanHttpFramingTest, SlowHeadsAndBodiesAreClosedAtTheirDeadlines)
{
    LanHttpLimits limits;
    // The deadlines cover a whole head or body, not the gap between bytes. A byte every 40 ms
    // would keep a gap timer of 300 ms alive for the full trickle, which takes over three seconds.
    limits.headTimeout = std::chrono::milliseconds(300);
    limits.bodyTimeout = std::chrono::milliseconds(300);
    start(limits);
    struct Case {
        const char* label;
        QByteArray before; // sent at once
        QByteArray trickle; // then a byte every 40 ms
    };
    const Case cases[] = {
        {"a head a byte at a time", "G",
            "ET /api/v1/info HTTP/1.1\r\nhost: till\r\nx-slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n"},
        {"a body a byte at a time", "POST /api/v1/auth/waiter/login HTTP/1.1\r\ncontent-length: 100\r\n\r\n{",
            QByteArray(99, ' ')},
    };
    for (const Case& c : cases) {
        test::RawClient client(port);
        QElapsedTimer elapsed;
        elapsed.start();
        client.send(c.before);
        qsizetype sent = 0;
        while (client.connected() && sent < c.trickle.size() && elapsed.elapsed() < 5000) {
            test::spinEventLoop(40);
            // The close may have arrived while the event loop ran, so the connection is checked
            // again before sending.
            if (client.connected()) {
                client.send(c.trickle.mid(sent++, 1));
            }
        }
        ASSERT_TRUE(client.waitClosed()) << c.label;
        // Bytes left over prove that the server closed before the request was complete.
        EXPECT_LT(sent, c.trickle.size()) << c.label;
        // Slightly under the 300 ms deadline, to leave room for timer inaccuracy and for a server
        // timer that began before this clock.
        EXPECT_GE(elapsed.elapsed(), 250) << c.label;
        EXPECT_FALSE(client.reply(100)) << c.label;
    }
}

TEST_F(LanHttpFramingTest, KeptAliveConnectionsCloseWhenIdle)
{
    LanHttpLimits limits;
    limits.idleTimeout = std::chrono::milliseconds(1000);
    start(limits);
    test::RawClient busy(port);
    // Requests closer together than the idle time keep the connection, however long it lives.
    // Each gap leaves the reply most of the idle time, so a slow moment of the machine doesn't
    // pass for idleness.
    for (int i = 0; i < 6; ++i) {
        // Five gaps of 300 ms add up to 1500 ms, longer than the idle time, so the connection
        // survives only if each request restarts the timer.
        if (i > 0) {
            test::spinEventLoop(300);
        }
        busy.send(infoRequest());
        ASSERT_TRUE(busy.reply()) << i;
    }
    EXPECT_TRUE(busy.connected());
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(busy.waitClosed());
    EXPECT_GE(quiet.elapsed(), 800);

    // A connection that never sends is idle too.
    test::RawClient silent(port);
    EXPECT_TRUE(silent.waitClosed());
}

TEST_F(LanHttpFramingTest, APeerThatTakesNoneOfItsRepliesIsDropped)
{
    LanHttpLimits limits;
    limits.writeStallTimeout = std::chrono::milliseconds(400);
    start(limits);
    // A reply larger than every buffer on the way (the kernel's take at most 4 MiB here), so that most of it
    // waits in the server.
    server().api().setRouteHandler(11, [](std::shared_ptr<LanApiRequest> request) -> QCoro::Task<> {
        // The padding alone is 8 MiB, twice what the kernel's buffers take.
        sendLanJson(*request->http, 200, {{"pad", std::string(std::size_t(8) << 20, 'x')}});
        co_return;
    });
    test::RawClient client(port);
    // The client stops reading: its buffers fill, then the server's, and then nothing moves.
    client.socket().setReadBufferSize(1024);
    client.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    client.send("GET /api/v1/tables HTTP/1.1\r\nhost: till\r\n\r\n");
    // Making and writing megabytes takes a while under the sanitizers on a busy machine.
    EXPECT_TRUE(test::waitFor([&] { return server().openConnections() == 0; }, std::chrono::seconds(30)));

    // A reader, however slow, is not dropped while it takes something.
    test::RawClient reader(port);
    reader.send(infoRequest());
    EXPECT_TRUE(reader.reply());
    // The one connection left is the reader's, kept open after its reply.
    EXPECT_EQ(server().openConnections(), 1);
}

TEST_F(LanHttpFramingTest, ConnectionsPastTheCapsAreClosedAtAccept)
{
    LanHttpLimits limits;
    limits.maxConnections = 5;
    limits.maxConnectionsPerPeer = 3;
    start(limits);
    std::vector<std::unique_ptr<test::RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<test::RawClient>(port));
    }
    // The three must be counted before the next client connects, or it might not be the fourth.
    ASSERT_TRUE(test::waitFor([&] { return server().openConnections() == 3; }));
    // Only three of the five places are taken, so it is the cap per peer that refuses this one.
    test::RawClient fourthFromOne(port);
    EXPECT_TRUE(fourthFromOne.waitClosed());

    held.push_back(std::make_unique<test::RawClient>(port, QHostAddress(u"127.0.0.2"_s)));
    held.push_back(std::make_unique<test::RawClient>(port, QHostAddress(u"127.0.0.3"_s)));
    ASSERT_TRUE(test::waitFor([&] { return server().openConnections() == 5; }));
    // This address holds no connection yet, so only the total cap of five can refuse it.
    test::RawClient sixth(port, QHostAddress(u"127.0.0.4"_s));
    EXPECT_TRUE(sixth.waitClosed());

    // The held ones are served, and a freed place is taken again.
    for (const auto& client : held) {
        client->send(infoRequest());
        const std::optional<test::RawReply> reply = client->reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
    // Leaves four connections in all and two from the first address, so a new client from there
    // fits under both caps.
    held.front()->socket().abort();
    ASSERT_TRUE(test::waitFor([&] { return server().openConnections() == 4; }));
    test::RawClient again(port);
    again.send(infoRequest());
    EXPECT_TRUE(again.reply());
}

} // namespace
} // namespace zavod
