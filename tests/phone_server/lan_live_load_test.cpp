/*
 * Connects 110 WebSocket clients to the phone server, writes 200 order changes and checks what
 * each waiter socket received and that memory comes back afterwards. Orders go in through the
 * order store, become pushes as the test moves the server's timers forward, and are read back as
 * the texts each client collected. Both ends of a connection live in this process, so the
 * descriptor limit is raised before the server restarts with a wider limit per peer. The clients
 * are gone before the second memory reading, which is compared with one taken before the first of
 * them connected.
 */
#include "cafe/cafe_table_repository.h"
#include "cafe/order_repository.h"
#include "data/database_service.h"
#include "lan_live_fixture.h"
#include "support/wait_for.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <sys/resource.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::await;

// Must be a multiple of 5: the sessions are shared out as kWaiterSockets / 5 for each of five
// waiters, 100 / 5 = 20, and a remainder would leave fewer sockets than the check on connected
// phones expects.
constexpr int kWaiterSockets = 100;
constexpr int kCallerSockets = 10;
constexpr int kTables = 20;
constexpr int kWrites = 200;
constexpr qint64 kMemorySlack = qint64(20) * 1024 * 1024;

// Resident pages, or under the address sanitizer (whose quarantine keeps freed memory resident)
// the bytes allocated and not yet freed.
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
    // The second field of statm is the resident size in pages, counted here as 4096 bytes each:
    // 1200 pages give 4915200 bytes.
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// Both ends of every socket, the database and some room; or why that many cannot be had.
std::optional<std::string> raiseDescriptorLimit(rlim_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return "the descriptor limit cannot be read";
    }
    if (limit.rlim_cur >= wanted) {
        return std::nullopt;
    }
    // The hard limit is left alone, since raising it needs privileges, so a lower one ends in a
    // reason to skip.
    if (limit.rlim_max < wanted) {
        return "the hard descriptor limit is below " + std::to_string(wanted);
    }
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::nullopt
                                                 : std::optional<std::string>("the limit cannot be raised");
}

Actor tillActor()
{
    return Actor{u"user"_s, std::nullopt, u"POS"_s, std::nullopt};
}

class LiveLoadTest : public test::LiveChannelTest {
protected:
    void SetUp() override
    {
        LiveChannelTest::SetUp();
        // GTEST_SKIP returns from SetUp, so the restart below does not happen and the test body
        // does not run.
        if (const std::optional<std::string> reason = raiseDescriptorLimit(1024)) {
            GTEST_SKIP() << "skipped: " << *reason;
        }
        // Every phone of this test comes from 127.0.0.1.
        LanHttpLimits limits;
        // Room for four times the 110 sockets, 440, so the limit per peer does not turn clients
        // away.
        limits.maxConnectionsPerPeer = 4 * (kWaiterSockets + kCallerSockets);
        restartLive(limits);
    }
};

TEST_F(LiveLoadTest, AHundredWaitersGetEveryChangedOrderOncePerPushAndMemoryComesBack)
{
    CartLine cola;
    cola.productId = newId();
    cola.name = u"Cola"_s;
    cola.unitPrice = 150;
    const QString now = nowIso();
    await(DatabaseService::instance().run([cola, now](Connection& c) {
        c.insert(u"products"_s,
            {{u"id"_s, cola.productId}, {u"name"_s, cola.name}, {u"sale_price"_s, cola.unitPrice},
                {u"cost_price"_s, 50}, {u"stock_qty"_s, 100000}, {u"is_active"_s, 1}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
    }));
    CafeTableRepository tableStore;
    QStringList tableIds;
    for (int i = 0; i < kTables; ++i) {
        CafeTable table;
        table.name = u"T"_s + QString::number(i + 1);
        tableIds << await(tableStore.create(table)).id;
    }
    QList<IssuedLanSession> waiterSessions;
    for (int w = 0; w < 5; ++w) {
        const Waiter waiter = addWaiter(u"waiter"_s + QString::number(w));
        for (int i = 0; i < kWaiterSockets / 5; ++i) {
            waiterSessions << waiterSession(waiter, u"Phone "_s + QString::number(i));
        }
    }
    QList<IssuedLanSession> callerSessions;
    for (int i = 0; i < kCallerSockets; ++i) {
        callerSessions << callerSession(u"Desk "_s + QString::number(i));
    }
    advance(1000);
    const qint64 before = heldBytes();

    {
        // These vectors live in an inner block: its end destroys the clients and closes their
        // sockets, which the checks after it depend on.
        std::vector<std::unique_ptr<test::WsClient>> waiters;
        std::vector<std::unique_ptr<test::WsClient>> callers;
        for (const IssuedLanSession& session : waiterSessions) {
            waiters.push_back(std::make_unique<test::WsClient>(port, session.token));
        }
        for (const IssuedLanSession& session : callerSessions) {
            callers.push_back(std::make_unique<test::WsClient>(port, session.token));
        }
        // Three texts come with every connect. They must all be in before the lists are cleared,
        // or a late one would be taken for a push.
        ASSERT_TRUE(test::waitFor(
            [&] {
                return std::all_of(waiters.cbegin(), waiters.cend(), [](const auto& c) {
                    return c->texts().size() >= 3;
                }) && std::all_of(callers.cbegin(), callers.cend(), [](const auto& c) {
                    return c->texts().size() >= 3;
                });
            },
            std::chrono::seconds(60)));
        // The callers' peer list, 300 ms after the waiters came.
        advance(1000);
        ASSERT_EQ(lan().connectedPhones.value().size(), kWaiterSockets + kCallerSockets);
        for (auto& client : waiters) {
            client->clearTexts();
        }
        for (auto& client : callers) {
            client->clearTexts();
        }

        // 200 writes over 2 s of the server's time: the tables open, then lines added in turn.
        const OrderRepository orders;
        QStringList orderIds;
        std::set<QString> written;
        // Writes 0 to 19 open one order per table and 20 to 199 add a line to them in turn, so i =
        // 25 goes to the order at 5 and each order is written ten times.
        for (int i = 0; i < kWrites; ++i) {
            if (i < kTables) {
                orderIds << await(orders.openTableOrder(tillActor(), tableIds.at(i), {cola})).id;
            } else {
                await(orders.addItems(orderIds.at(i % kTables), {cola}, tillActor()));
            }
            written.insert(orderIds.at(i % kTables));
            timers->advance(10);
        }
        advance(1000);
        advance(1000);
        // Sent after every push: when it arrives, everything before it has.
        channel().sendToWaiterSockets(u"{\"type\":\"marker\"}"_s);
        ASSERT_TRUE(test::waitFor(
            [&] {
                return std::all_of(waiters.cbegin(), waiters.cend(), [](const auto& c) {
                    return !c->texts().isEmpty() && c->texts().back() == u"{\"type\":\"marker\"}"_s;
                });
            },
            std::chrono::seconds(120)));

        // One text per message for everyone: the first socket's stream is every socket's.
        const QStringList stream = waiters.front()->texts();
        for (const auto& client : waiters) {
            ASSERT_EQ(client->texts(), stream);
        }
        int pushes = 0;
        std::set<QString> inPush;
        std::set<QString> pushedOrders;
        // Each push is some order messages closed by one tables message, which resets inPush; the
        // loop bound leaves out the marker. A, B, tables, A, tables counts as two pushes and
        // passes, while A, A, tables fails.
        for (qsizetype i = 0; i + 1 < stream.size(); ++i) {
            const Json message = waiters.front()->message(i);
            if (message["type"] == "tables") {
                ++pushes;
                inPush.clear();
                continue;
            }
            ASSERT_EQ(message["type"], "order") << i;
            const QString id = QString::fromStdString(message["order"]["id"].get<std::string>());
            EXPECT_TRUE(inPush.insert(id).second) << "order " << id.toStdString() << " twice in one push";
            pushedOrders.insert(id);
        }
        // Writes come every 10 ms, so a delay that started over with each write would run out only
        // after the last one and give a single push.
        EXPECT_GE(pushes, 2);
        EXPECT_EQ(pushedOrders, written);
        // The last tables message shows every order with all its lines.
        const Json last = waiters.front()->message(stream.size() - 2);
        ASSERT_EQ(last["type"], "tables");
        for (const Json& row : last["data"]) {
            ASSERT_FALSE(row["order"].is_null());
        }
        for (const auto& client : callers) {
            EXPECT_TRUE(client->texts().isEmpty() || !client->types().contains(u"tables"_s));
        }
    }
    // The server notices the closed sockets only after a while, so its list is waited for.
    ASSERT_TRUE(test::waitFor([&] { return channel().clients().isEmpty(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(lan().connectedPhones.value().isEmpty());
    for (int round = 0; round < 5; ++round) {
        advance(1000);
    }
    // The difference is signed: memory below the first reading passes as well.
    EXPECT_LT(heldBytes() - before, kMemorySlack);
}

} // namespace
} // namespace zavod
