// The live channel's fan-out: one dine-in order change pushed to 100 waiter WebSockets, from the
// tables-push timer firing to the last socket holding its "order" and "tables", the sockets read by
// the push client in its own process; against the same two texts, built once, written to 100 plain
// loopback connections of that client, in the same run. Then GET /api/v1/tables over 64 kept-alive
// connections of the load client while 20 order writes a second are pushed to the 100 sockets.
// "--quick" for a short run that only checks the program.
#include "bench_harness.h"
#include "cafe/lan_session_repository.h"
#include "cafe/order_repository.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/clock.h"
#include "core/money.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "lan_bench_requests.h"
#include "phone_server/lan_json.h"
#include "phone_server/lan_live_channel.h"
#include "phone_server/lan_server_service.h"
#include "phone_server/lan_timer.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kSockets = 100;
constexpr int kConnections = 64;
// The write timer gets 1000 / 20 = 50 ms from this.
constexpr int kWritesPerSecond = 20;
// Both clients are given this text to look for. The baseline writes the tables text after the
// order text, so on one connection its arrival means that the order has come too.
const QString kMarker = uR"("type":"tables")"_s;

// The round times reported by the client are subtracted from these. That holds only while both
// processes read one clock with one starting point, as the steady clock is on Linux.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A timer the benchmark fires itself, so that the push it starts is timed from its first moment.
class BenchTimer final : public LanTimer {
public:
    explicit BenchTimer(bool repeating)
        : m_repeating(repeating)
    {
    }
    // The interval is dropped: the timer only notes that it runs, and nothing happens until fire()
    // is called.
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    bool repeating() const { return m_repeating; }
    void fire()
    {
        // The state changes before the signal goes out. A single-shot timer is then already idle
        // when its handler runs, and if the handler starts it again, that start is kept.
        m_active = m_repeating;
        Q_EMIT fired();
    }

private:
    bool m_repeating;
    bool m_active = false;
};

// Hands the server timers it owns and keeps a watching pointer to each, so the benchmark decides
// when they fire. The factory holds a pointer to this object, which must therefore outlive every
// use of the factory.
class BenchTimers {
public:
    LanTimerFactory factory()
    {
        return [this](bool repeating) {
            auto timer = std::make_unique<BenchTimer>(repeating);
            // The pointer is noted before ownership moves to the caller. A QPointer turns null by
            // itself when the owner deletes the timer.
            m_timers.push_back(timer.get());
            return std::unique_ptr<LanTimer>(std::move(timer));
        };
    }
    // Fires every single-shot timer that runs: after an order write, the tables push.
    void fireSingleShots()
    {
        // The loop walks a copy, because a handler may ask the factory for a new timer, and
        // growing the list would break the iteration.
        for (const QPointer<BenchTimer>& timer : std::vector<QPointer<BenchTimer>>(m_timers)) {
            // Each pointer is tested just before use, since firing an earlier timer may have
            // deleted a later one. Repeating timers are passed over and never fire in this
            // program.
            if (timer && !timer->repeating() && timer->isActive()) {
                timer->fire();
            }
        }
    }

private:
    std::vector<QPointer<BenchTimer>> m_timers;
};

// The push client's process and the rounds it reported, by number.
class PushClient {
public:
    PushClient(const QStringList& arguments)
    {
        // The client's error text goes straight to this program's error output, while its standard
        // output stays here to be parsed.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + u"/phone_server_push_client"_s, arguments);
        if (!m_process.waitForStarted(10'000)) {
            throw std::runtime_error("the push client does not start");
        }
        // The wait turns the event loop, which the servers in this process need to take the
        // client's connections. It also ends when the process does, so a client that fails early
        // is reported at once and not after the time limit.
        waitUntil([this] { return drain() || m_process.state() == QProcess::NotRunning; },
            "the push client connects");
        if (!m_ready) {
            throw std::runtime_error("the push client ended with " + std::to_string(m_process.exitCode()));
        }
    }
    ~PushClient()
    {
        // The client is not asked to finish. It is killed and waited for, so that no running
        // process is left when the QProcess is destroyed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The steady-clock time at which every socket had round `n`.
    qint64 round(long n)
    {
        // A round already read returns at once, and one that never comes ends in the time limit of
        // waitUntil(). The time is the one the client wrote down, so a delay in reading its line
        // here does not enter the figure.
        waitUntil(
            [&] {
                drain();
                return m_rounds.count(n) > 0;
            },
            "the push client reports its round");
        return m_rounds.at(n);
    }

    // Turns this thread's event loop until the condition holds, because servers, sockets and
    // timers here make progress only through it. After 60 seconds it throws with the name of what
    // was awaited.
    static void waitUntil(const std::function<bool()>& done, const char* what)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 60'000) {
                throw std::runtime_error(std::string("timed out: ") + what);
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    }

private:
    // Takes the lines the client wrote so far; true once it is ready.
    bool drain()
    {
        // A wait of 0 ms takes in what the pipe already holds without blocking.
        m_process.waitForReadyRead(0);
        m_out += m_process.readAllStandardOutput();
        qsizetype end = 0;
        // Only whole lines are taken. A line that has arrived in part stays in the buffer until a
        // later call brings its end.
        while ((end = m_out.indexOf('\n')) >= 0) {
            const QList<QByteArray> fields = m_out.left(end).split(' ');
            m_out.remove(0, end + 1);
            if (fields.value(0) == "READY") {
                m_ready = true;
            } else if (fields.value(0) == "ROUND") {
                // A line "ROUND 3 5000" stores the time 5000 under round 3.
                m_rounds[fields.value(1).toLong()] = fields.value(2).toLongLong();
            }
        }
        return m_ready;
    }

    QProcess m_process;
    QByteArray m_out;
    bool m_ready = false;
    std::map<long, qint64> m_rounds;
};

// Takes a copy because it sorts. With 101 samples the index is 101 * 99 / 100 = 99, the second
// largest value; with the 5 of a quick run it is 4, the largest. No samples give 0.
double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

int run(bool quick)
{
    const TemporaryHome home;
    CafeDatasetSize size;
    size.tables = 40;
    size.areas = 4;
    size.waiters = 10;
    size.openOrders = 60;
    size.openDineIn = 30;
    size.pastOrders = 2000;
    size.products = 100;
    const CachedCafe cafe = cachedCafeDataset(size);
    useAsServiceDatabase(cafe.path);
    DatabaseService& db = DatabaseService::instance();
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());

    // Pairs every open dine-in order with every active product and keeps the first: the order
    // opened earliest and the first product by name.
    const ValueRows picked = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(
            u"SELECT o.id AS order_id, p.id AS product_id, p.name AS name, p.sale_price AS price "
            u"FROM orders o, products p WHERE o.order_type = 'dine_in' AND o.status = 'open' "
            u"AND p.is_active = 1 ORDER BY o.opened_at, p.name LIMIT 1"_s);
    }));
    require(picked.size() == 1, "the café has an open dine-in order and a product");
    const QString orderId = picked.value(0).value(u"order_id"_s).toString();
    CartLine line;
    line.productId = picked.value(0).value(u"product_id"_s).toString();
    line.name = picked.value(0).value(u"name"_s).toString();
    line.unitPrice = picked.value(0).value(u"price"_s).toLongLong();
    const Actor actor{u"user"_s, cafe.data.userId, u"Cashier"_s, std::nullopt};

    // Declared before the server so that it is destroyed after it, as the server's timers come
    // from its factory.
    BenchTimers timers;
    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.portOverride = 0;
    options.timers = timers.factory();
    // The 100 sockets, the 64 load connections and the probe all come from the loopback address,
    // so the limit for one peer is raised to 400.
    options.limits.maxConnectionsPerPeer = 4 * kSockets;
    options.addressLister = [] { return QList<LanAddress>(); };
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");
    const quint16 port = server->listeningPort();

    // The line added to the order, through the store's own write, then its change event.
    const auto changeOrder = [&] {
        // The write goes through the repository's function on a connection of the service, and the
        // server is then told of it by hand. The tables push still waits for its timer, so a
        // caller must fire the single-shot timers afterwards.
        const QString now = nowIso();
        awaitBlocking(db.run([orderId, line, actor, now](Connection& c) {
            OrderRepository::addItems(c, orderId, {line}, actor, now);
        }));
        server->onDataChange({DataChangeEvent{DataDomain::orders, u"order.add_items"_s, orderId}});
    };

    const LanSessionRepository sessions;
    QTemporaryFile tokenFile;
    require(tokenFile.open(), "a token file");
    QStringList tokens;
    for (int i = 0; i < kSockets; ++i) {
        // The 100 sessions go round the café's waiters, so with 10 of them each waiter has 10
        // phones.
        const IssuedLanSession issued
            = awaitBlocking(sessions.create(u"bench-"_s + QString::number(i), u"Bench phone"_s,
                QString(LanSession::kWaiter), cafe.data.waiterIds.at(i % cafe.data.waiterIds.size())));
        tokens << issued.token;
        tokenFile.write(issued.token.toLatin1() + "\n");
    }
    // The client opens the file by its name, so the tokens must have left this process's buffer.
    tokenFile.flush();

    PushClient phones({u"ws"_s, QString::number(port), kMarker, tokenFile.fileName()});
    // Round 1 is the tables of every connect.
    phones.round(1);
    // The client's report and the server's own list are two views of the connections, so both are
    // awaited before anything is measured.
    PushClient::waitUntil(
        [&] { return server->liveChannel().clients().size() == kSockets; }, "every socket is listed");
    // A single-shot timer left running by the connects is fired now and does not wait for the
    // first sample.
    timers.fireSingleShots();

    // The baseline's plain connections.
    QTcpServer plainServer;
    // All 100 connections arrive nearly at once, more than Qt's default backlog of 50. The size
    // counts only if it is set before listen().
    plainServer.setListenBacklogSize(4 * kSockets);
    std::vector<QTcpSocket*> plain;
    QObject::connect(&plainServer, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = plainServer.nextPendingConnection()) {
            // Two texts are written in a row on each socket. Without this option the second could
            // be held back until the first is acknowledged, and the baseline would look slower
            // than it is.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            plain.push_back(socket);
        }
    });
    require(plainServer.listen(QHostAddress::LocalHost, 0), "the baseline listens");
    PushClient plainPhones(
        {u"plain"_s, QString::number(plainServer.serverPort()), kMarker, QString::number(kSockets)});
    // The client may report ready before this side has accepted every connection, and a socket
    // missing from the list would never get its texts.
    PushClient::waitUntil([&] { return plain.size() == kSockets; }, "the baseline's connections");
    const std::optional<Order> order = awaitBlocking(OrderRepository().getOrder(orderId, true));
    require(order.has_value(), "the order reads back");
    // A plain connection has no message frames, so a line break ends each text. Both texts are
    // built here, once, which leaves only the sending in the baseline's time.
    const QByteArray orderText
        = lanMessageText({{"type", "order"}, {"order", orderJson(*order)}}).toUtf8() + "\n";
    const QByteArray tablesText = awaitBlocking(server->liveChannel().tablesSnapshot()).toUtf8() + "\n";

    const int warmups = quick ? 2 : 5;
    const int samples = quick ? 5 : 101;
    std::vector<double> ours;
    std::vector<double> baseline;
    // The numbers follow the client's own count. The sockets have already had round 1 from their
    // connects, while the plain connections have been sent nothing yet.
    long oursRound = 1;
    long plainRound = 0;
    for (int i = 0; i < warmups + samples; ++i) {
        // The order is written before either clock starts, so the database write is not part of
        // the sample. What it left in the event queue is handled by the next line.
        changeOrder();
        QCoreApplication::processEvents();
        // The two sides take turns at going first: the server in rounds 0, 2, 4, the baseline in
        // rounds 1, 3, 5. A slow drift of the machine then falls on both alike.
        const bool oursFirst = i % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst) {
                const qint64 start = steadyNs();
                timers.fireSingleShots();
                // The client's time minus the start is in nanoseconds, so 3,500,000 becomes 3.5
                // ms. The number is raised first, since this push is the next round.
                const double ms = double(phones.round(++oursRound) - start) / 1e6;
                if (i >= warmups) {
                    ours.push_back(ms);
                }
            } else {
                const qint64 start = steadyNs();
                // The writes fill the sockets' buffers, and the event loop turned inside round()
                // sends what is left of them.
                for (QTcpSocket* socket : plain) {
                    socket->write(orderText);
                    socket->write(tablesText);
                }
                const double ms = double(plainPhones.round(++plainRound) - start) / 1e6;
                if (i >= warmups) {
                    // The first rounds, 5 or 2 in a quick run, are run in full but not kept.
                    baseline.push_back(ms);
                }
            }
        }
    }
    std::printf(
        "NOTE phone_server_push_fanout sockets=%d tables_text_bytes=%lld order_text_bytes=%lld (goal: p99 "
        "at most 20 ms)\n",
        kSockets, static_cast<long long>(tablesText.size()), static_cast<long long>(orderText.size()));
    printMeasure("phone_server_push_fanout", median(ours), median(baseline));
    std::printf("BENCH phone_server_push_fanout_p99 median_ms=%.4f\n", percentile99(ours));

    // GET /api/v1/tables under load while 20 writes a second are pushed.
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    QStringList requestFiles;
    for (int i = 0; i < kConnections; ++i) {
        // A QTemporaryFile cannot be moved, hence the pointers. Each file is removed with its
        // object, so the list must last until the load runs are over.
        files.push_back(std::make_unique<QTemporaryFile>());
        require(files.back()->open(), "a request file");
        files.back()->write("GET /api/v1/tables HTTP/1.1\r\nhost: 127.0.0.1\r\nauthorization: Bearer "
            + tokens.at(i % tokens.size()).toLatin1() + "\r\n\r\n");
        files.back()->flush();
        requestFiles << files.back()->fileName();
    }
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    probe.write("GET /api/v1/tables HTTP/1.1\r\nhost: 127.0.0.1\r\nauthorization: Bearer "
        + tokens.front().toLatin1() + "\r\n\r\n");
    // The 12 bytes awaited are just the length of "HTTP/1.1 200", enough to read the status
    // without parsing the reply.
    PushClient::waitUntil([&] { return probe.bytesAvailable() >= 12; }, "the tables route answers");
    if (!probe.peek(12).startsWith("HTTP/1.1 200")) {
        // Skipping the first 9 bytes of the 12 leaves the three digits of the status.
        std::printf(
            "NOTE phone_server_tables_with_pushes skipped: GET /api/v1/tables answers %s in this build\n",
            probe.peek(12).mid(9).constData());
    } else {
        QTimer writes;
        long writesDone = 0;
        // The timer runs on this thread, and each tick waits for its write to finish. If writes
        // take longer than 50 ms the rate drops below 20 a second, so the number of writes done is
        // counted and printed with the result.
        QObject::connect(&writes, &QTimer::timeout, [&] {
            changeOrder();
            timers.fireSingleShots();
            ++writesDone;
        });
        writes.start(1000 / kWritesPerSecond);
        LanLoadRuns runs;
        for (int i = 0; i < (quick ? 1 : 3); ++i) {
            // The time limits are a warm-up of 1 second and 5 measured ones, or 0.5 and 1 in a
            // quick run. The writes go on through the warm-ups as well, so their count covers more
            // than the measured time.
            const LanLoad load = runLanLoad(port, kConnections, quick ? 0.5 : 1, quick ? 1 : 5, requestFiles);
            require(load.errors == 0, "every GET /api/v1/tables answered with 200");
            std::printf("run %d: %.0f requests/s p99 %.3f ms\n", i + 1, load.rps, load.p99Ms);
            runs.add(load);
        }
        // No write may start after this, because the handler uses the server and the database that
        // are shut down below.
        writes.stop();
        std::printf(
            "NOTE phone_server_tables_with_pushes requests_per_s=%.0f writes=%ld sockets=%d (goal: at least "
            "5000 requests/s, p99 at most 20 ms; median_ms is the server's time per request)\n",
            runs.rps(), writesDone, kSockets);
        runs.print("phone_server_tables_with_pushes");
    }

    // The server is stopped and destroyed before the database closes. The two client processes are
    // still running here and end with their objects when the function returns.
    awaitBlocking(server->stop());
    server.reset();
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    return zavod::bench::runMain(1, argv, [quick] { return zavod::run(quick); });
}
