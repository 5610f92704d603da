// Push-to-talk over the live channel: 20 caller-waiter pairs pressing at once, from the press to
// "ptt.granted" at the presser and "ptt.talking" at the listener, against a bare
// QWebSocketServer that echoes the same press text in the same run; a 2 KB "rtc" offer from the
// send to its receipt; then GET /api/v1/tables over 64 kept-alive connections while the pairs go
// on talking. The phones and the HTTP load run in processes of their own. "--quick" for one
// short run that only checks the program.
#include "bench_harness.h"
#include "cafe/lan_session_repository.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/money.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "lan_bench_requests.h"
#include "phone_server/lan_server_service.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// Each pair is a caller and a waiter, so 20 pairs make 40 phones.
constexpr int kPairs = 20;
constexpr int kConnections = 64;

// The least a WebSocket server can do with a text: send it back.
class EchoServer : public QObject {
public:
    EchoServer()
        : m_server(u"echo"_s, QWebSocketServer::NonSecureMode)
    {
        // Port 0 takes any free port, and port() reports which one it was.
        if (!m_server.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("the baseline cannot listen");
        }
        // One signal may stand for more than one waiting connection, so the loop takes them until
        // none is left.
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QWebSocket::textMessageReceived, socket,
                    [socket](const QString& text) { socket->sendTextMessage(text); });
                // A socket is freed when it closes instead of staying until the server ends. It is
                // the sender of this signal, so it must not be deleted on the spot.
                connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QWebSocketServer m_server;
};

// The figures of one client run, in milliseconds. finishTalk() fills them by position, so the
// order of the fields must stay that of the captures in its expression.
struct Talk {
    double pressMedianMs = 0;
    double pressP99Ms = 0;
    double echoMedianMs = 0;
    double rtcMedianMs = 0;
    double rtcP99Ms = 0;
};

// The echo server answers from this thread's event loop. A plain blocking wait for the process
// would stop it, and the client would wait for echoes that never come, so the loop is turned until
// the process has ended.
void waitFinished(QProcess& process)
{
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// Starting and finishing are two calls so that the HTTP load can run between them. The process
// returned belongs to the caller until it is handed to finishTalk().
QProcess* startTalk(quint16 port, quint16 echoPort, const QString& pairsFile, int rounds, double minSeconds)
{
    // The client program is looked for in the directory of this one, so both must be placed
    // together.
    auto* client = new QProcess;
    client->start(QCoreApplication::applicationDirPath() + u"/phone_server_ptt_client"_s,
        {QString::number(port), QString::number(echoPort), pairsFile, QString::number(rounds),
            QString::number(minSeconds)});
    return client;
}

Talk finishTalk(QProcess* client)
{
    // From here the process is deleted on every way out, the throw below included.
    const std::unique_ptr<QProcess> owned(client);
    waitFinished(*client);
    // The output is read only after the process has ended, so the line of figures is complete.
    const QString out = QString::fromLatin1(client->readAllStandardOutput());
    const QRegularExpressionMatch m
        = QRegularExpression(u"press_median_ms=([\\d.]+) press_p99_ms=([\\d.]+) echo_median_ms=([\\d.]+) "
                             "rtc_median_ms=([\\d.]+) rtc_p99_ms=([\\d.]+)"_s)
              .match(out);
    // A client that could not start leaves no output, so it fails the match whatever its exit code
    // reads.
    if (client->exitCode() != 0 || !m.hasMatch()) {
        throw std::runtime_error("ptt client failed: " + client->readAllStandardError().toStdString());
    }
    return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
        m.captured(4).toDouble(), m.captured(5).toDouble()};
}

// The status of one request on a connection of its own.
int statusOf(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The socket may still be connecting. The request then stays in its write buffer and leaves
    // once the loop below has run.
    socket.write(request);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    // Only the first line of the reply is needed, so the wait ends at its line break, or after 10
    // seconds.
    while (clock.elapsed() < 10'000 && !data.contains("\r\n")) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        data += socket.readAll();
    }
    // From "HTTP/1.1 200 OK" the second field gives 200. With no reply the field is missing and
    // the result is 0, which the caller treats like any other status that is not 200.
    return data.split(' ').value(1).toInt();
}

int run(bool quick)
{
    const TemporaryHome home;
    const CachedCafe cafe = cachedCafeDataset();
    useAsServiceDatabase(cafe.path);
    DatabaseService& db = DatabaseService::instance();
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());
    const ValueRows waiterRows = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(u"SELECT id FROM waiters WHERE is_active = 1 ORDER BY username"_s);
    }));
    require(!waiterRows.isEmpty(), "the café has active waiters");

    // The options must be complete before the server is built from them. The cap set below comes
    // to 2 * (40 + 64) = 208 connections, twice what the phones and the load open together.
    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.portOverride = 0;
    // Every phone and load connection comes from the one loopback address: the 40 phones and
    // the 64 load connections together pass the cap of one peer.
    options.limits.maxConnectionsPerPeer = 2 * (2 * kPairs + kConnections);
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");
    const quint16 port = server->listeningPort();
    // The echo server lives in this process beside the phone server, so the presses and their
    // echoes are measured under the same conditions.
    EchoServer echo;

    const LanSessionRepository sessions;
    // The file is removed with this object, so it must outlive every client that is given its
    // name.
    QTemporaryFile pairs;
    require(pairs.open(), "a pairs file");
    QString waiterToken;
    for (int i = 0; i < kPairs; ++i) {
        const IssuedLanSession caller = awaitBlocking(sessions.create(
            u"bench-caller-"_s + QString::number(i), u"Desk %1"_s.arg(i), QString(LanSession::kCaller)));
        // With fewer than 20 active waiters the remainder starts over at the first, so one waiter
        // may hold several sessions, each with a token of its own.
        const IssuedLanSession waiter = awaitBlocking(sessions.create(u"bench-waiter-"_s + QString::number(i),
            u"Phone %1"_s.arg(i), QString(LanSession::kWaiter),
            waiterRows.at(i % waiterRows.size()).value(u"id"_s).toString()));
        // One line for each pair: the caller's token and session id, then the waiter's token and
        // session id, parted by spaces.
        pairs.write(
            (caller.token + u' ' + caller.session.id + u' ' + waiter.token + u' ' + waiter.session.id + u'\n')
                .toLatin1());
        // The token of the last waiter stays here for the tables requests further down.
        waiterToken = waiter.token;
    }
    // Without the flush the lines could still be in this process's buffer when the client opens
    // the file by name.
    pairs.flush();

    // One warm-up run, then the measured ones.
    finishTalk(startTalk(port, echo.port(), pairs.fileName(), quick ? 2 : 20, 0));
    std::vector<double> press;
    std::vector<double> pressP99;
    std::vector<double> echoes;
    std::vector<double> rtc;
    std::vector<double> rtcP99;
    // Each run gives its own median and p99, and the figure reported is the median over the runs,
    // so one disturbed run out of five does not decide it.
    for (int i = 0; i < (quick ? 1 : 5); ++i) {
        const Talk talk = finishTalk(startTalk(port, echo.port(), pairs.fileName(), quick ? 5 : 100, 0));
        std::printf("run %d: press %.3f ms (p99 %.3f), echo %.3f ms, rtc %.3f ms (p99 %.3f)\n", i + 1,
            talk.pressMedianMs, talk.pressP99Ms, talk.echoMedianMs, talk.rtcMedianMs, talk.rtcP99Ms);
        press.push_back(talk.pressMedianMs);
        pressP99.push_back(talk.pressP99Ms);
        echoes.push_back(talk.echoMedianMs);
        rtc.push_back(talk.rtcMedianMs);
        rtcP99.push_back(talk.rtcP99Ms);
    }
    std::printf("NOTE phone_server_ptt_press pairs=%d (goal: p99 at most 20 ms; a sample ends when both the "
                "presser and the listener have their message)\n",
        kPairs);
    // The echo of the same press text is the baseline, so the ratio shows what the push-to-talk
    // rules add to a bare WebSocket round trip.
    printMeasure("phone_server_ptt_press", median(press), median(echoes));
    std::printf("BENCH phone_server_ptt_press_p99 median_ms=%.4f\n", median(pressP99));
    std::printf("BENCH phone_server_rtc_relay median_ms=%.4f\n", median(rtc));
    std::printf("BENCH phone_server_rtc_relay_p99 median_ms=%.4f\n", median(rtcP99));

    // HTTP/1.1 keeps a connection open unless told otherwise, so the load client can send this
    // same text again and again on one connection.
    const QByteArray tables = "GET /api/v1/tables HTTP/1.1\r\nhost: 127.0.0.1\r\nauthorization: Bearer "
        + waiterToken.toLatin1() + "\r\n\r\n";
    // The route is tried once first. Under load any other status would count as an error and end
    // the program, while here it is only noted.
    if (const int status = statusOf(port, tables); status != 200) {
        std::printf(
            "NOTE phone_server_tables_with_ptt not measured: GET /api/v1/tables answers %d here\n", status);
    } else {
        QTemporaryFile request;
        require(request.open(), "a request file");
        request.write(tables);
        request.flush();
        LanLoadRuns runs;
        std::vector<double> pressLoaded;
        std::vector<double> rtcLoaded;
        const double warmup = quick ? 0.5 : 1;
        const double measured = quick ? 1 : 3;
        for (int i = 0; i < (quick ? 1 : 3); ++i) {
            // The talk starts first and is asked to last as long as the load's warm-up and
            // measured time together, 1 + 3 = 4 seconds or 0.5 + 1 = 1.5 in a quick run, so the
            // pairs are still talking while requests are counted.
            QProcess* talk = startTalk(port, echo.port(), pairs.fileName(), 1, warmup + measured);
            // All 64 connections get the same request file and so share one waiter session.
            const LanLoad load = runLanLoad(port, kConnections, warmup, measured, {request.fileName()});
            const Talk talked = finishTalk(talk);
            require(load.errors == 0, "every tables request answered with 200");
            std::printf(
                "run %d: tables %.0f requests/s p99 %.3f ms; press p99 %.3f ms, rtc p99 %.3f ms meanwhile\n",
                i + 1, load.rps, load.p99Ms, talked.pressP99Ms, talked.rtcP99Ms);
            runs.add(load);
            pressLoaded.push_back(talked.pressP99Ms);
            rtcLoaded.push_back(talked.rtcP99Ms);
        }
        std::printf(
            "NOTE phone_server_tables_with_ptt requests_per_s=%.0f connections=%d press_p99_ms=%.3f "
            "rtc_p99_ms=%.3f (goal: at least 5000 requests/s and every p99 at most 20 ms; median_ms is "
            "the server's time per request)\n",
            runs.rps(), kConnections, median(pressLoaded), median(rtcLoaded));
        runs.print("phone_server_tables_with_ptt");
    }

    // The server stops while its database is still open, and the database is closed last.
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
