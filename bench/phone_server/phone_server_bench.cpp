// GET /api/v1/info over 64 kept-alive loopback connections, driven by the load client in its own
// process, against a bare QTcpServer that writes the same reply bytes, in the same run. Three runs
// of a 1 s warm-up and 3 s measured; "--quick" for one short run that only checks the program.
// Then the same load while the probe client sends 2,000 discovery probes a second from a second
// loopback address, against the same load without them, and the probe-to-reply time of 200
// probes with the per-sender limit raised.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "phone_server/lan_discovery_responder.h"
#include "phone_server/lan_server_service.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUdpSocket>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

// Both kinds of server run inside this process and are served by its main thread, while the load
// and probe clients are child programs, so each wait for a client or a reply has to keep
// processing events. run() fetches one reply from the phone server, gives those bytes to
// BareServer, and then sends the same request file to both through runLoad(). The client's printed
// figures are parsed into a Load, collected in vectors and reported as medians. The discovery runs
// reuse the first phone server and its UDP port; the round-trip test starts a second server after
// the first is stopped, on the same database.
constexpr int kConnections = 64;
constexpr int kProbesPerSecond = 2000;
constexpr int kRttProbes = 200;
// Sent by fetchOnce() and also written to the load client's request file. It has no body, which
// BareServer relies on: it takes whatever follows the blank line as the start of the next request.
const QByteArray kRequest = "GET /api/v1/info HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n";

// The least a server can do: answer every request head with the same bytes.
class BareServer : public QObject {
public:
    // The reply is written to the socket as it stands, so it must be a complete HTTP message with
    // its status line and headers.
    explicit BareServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        // Port 0 lets the system pick a free port, which port() then reports.
        if (!m_server.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("the baseline cannot listen");
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so take them until none is
            // left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Turns off Nagle's algorithm, so that small replies are not held back and counted
                // as server time.
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                // Each connection has its own buffer, owned by the readyRead handler and freed
                // with it when the socket is deleted.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    qsizetype end = 0;
                    // A read may end inside a request head or hold several heads. Each complete
                    // one gets one reply, and a partial one stays in the buffer for the next read:
                    // two heads and a half give two writes.
                    while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                        buffer->remove(0, end + 4);
                        socket->write(m_reply);
                    }
                });
                // The sockets are children of m_server, so without this the closed ones would pile
                // up until the server itself is destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

// One run of the load client. The order of the fields matters, because runLoad() fills them by
// position.
struct Load {
    double meanMs = 0;
    double p99Ms = 0;
    double rps = 0;
    long errors = 0;
};

// One reply of the server at `port`, whole.
QByteArray fetchOnce(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The connection is not up yet; the socket keeps the bytes and sends them once it is.
    socket.write(kRequest);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    // A blocking wait on the socket would stop the server, which answers from this same thread.
    // Processing events lets both sides advance, for up to five seconds.
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        data += socket.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0) {
            continue;
        }
        // The header name is matched in lower case only. With the head ending at offset 100 and a
        // content-length of 50, the reply is whole at 100 + 4 + 50 = 154 bytes.
        const QRegularExpressionMatch length
            = QRegularExpression(u"content-length: (\\d+)"_s).match(QString::fromLatin1(data.left(end)));
        if (length.hasMatch() && data.size() >= end + 4 + length.captured(1).toLongLong()) {
            return data;
        }
    }
    throw std::runtime_error("no reply from the phone server");
}

// Runs one of the bench's client programs to its end while this thread's servers keep
// answering, and returns what it printed.
QString runClient(QProcess& client)
{
    // QProcess also learns of the client's exit through these events. The caller must have started
    // the client already, or the loop ends at once.
    while (client.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (client.exitCode() != 0) {
        throw std::runtime_error(
            client.program().toStdString() + " failed: " + client.readAllStandardError().toStdString());
    }
    return QString::fromLatin1(client.readAllStandardOutput());
}

// The client programs have to lie in the same directory as this benchmark's executable.
QString clientProgram(const QString& name)
{
    return QCoreApplication::applicationDirPath() + u"/"_s + name;
}

Load runLoad(quint16 port, double warmupS, double measureS, const QString& requestFile)
{
    QProcess client;
    client.start(clientProgram(u"phone_server_load_client"_s),
        {QString::number(port), QString::number(kConnections), QString::number(warmupS),
            QString::number(measureS), requestFile});
    // The client prints the rate first, but Load begins with the mean. "rps=5000 mean_ms=12
    // p50_ms=11 p99_ms=20 errors=0" becomes {12, 20, 5000, 0}.
    const QRegularExpressionMatch m = QRegularExpression(
        u"rps=([\\d.]+) mean_ms=([\\d.]+) p50_ms=[\\d.]+ p99_ms=([\\d.]+) errors=(\\d+)"_s)
                                          .match(runClient(client));
    if (!m.hasMatch()) {
        throw std::runtime_error("the load client printed no figures");
    }
    return {
        m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(1).toDouble(), m.captured(4).toLong()};
}

// A UDP port free on loopback right now, for the discovery responder to bind.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free UDP port");
    }
    // The port is released when the socket goes out of scope here, so another program could take
    // it before the responder binds it; startServer() checks that discovery is bound.
    return probe.localPort();
}

std::unique_ptr<LanServerService> startServer(quint16 discoveryPort, int probesPerSecond)
{
    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    // Callers ask listeningPort() for the HTTP port, whereas the discovery port is chosen
    // beforehand because the probe client needs it on its command line.
    options.portOverride = 0;
    options.discoveryPort = discoveryPort;
    options.discoveryProbesPerSecond = probesPerSecond;
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");
    require(server->isDiscoveryBound(), "discovery answers");
    return server;
}

// The load with discovery probes flooding in from a second address for its whole length.
Load runLoadUnderProbes(
    quint16 port, quint16 discoveryPort, double warmupS, double measureS, const QString& requestFile)
{
    QProcess flood;
    // The flood outlasts the load by half a second to cover the load client's own start: 1 + 3 +
    // 0.5 = 4.5 s in a full run, 2 s in a quick one.
    flood.start(clientProgram(u"phone_server_probe_client"_s),
        {u"flood"_s, QString::number(discoveryPort), QString::number(kProbesPerSecond),
            QString::number(warmupS + measureS + 0.5)});
    if (!flood.waitForStarted()) {
        throw std::runtime_error("the probe client does not start");
    }
    const Load load = runLoad(port, warmupS, measureS, requestFile);
    // Waits for the flood to end, so that no probes spill over into a quiet run that follows.
    std::printf("  %s", qPrintable(runClient(flood)));
    return load;
}

int run(bool quick)
{
    // Created before the database is opened and destroyed only after run() has closed it.
    const TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());
    const quint16 discoveryPort = freeUdpPort();
    auto server = startServer(discoveryPort, LanDiscoveryResponder::kDefaultProbesPerSecond);

    const QByteArray reply = fetchOnce(server->listeningPort());
    require(
        reply.startsWith("HTTP/1.1 200 OK\r\n") && reply.contains("zozidozo-cafe"), "the server information");
    BareServer bare(reply);
    // Only the lengths are compared.
    require(fetchOnce(bare.port()).size() == reply.size(), "the baseline sends the same bytes");

    QTemporaryFile requestFile;
    if (!requestFile.open()) {
        throw std::runtime_error("no request file");
    }
    requestFile.write(kRequest);
    // The load client opens the file by name from another process, so bytes still in this one's
    // write buffer would be missing for it. The file is deleted with requestFile, which therefore
    // outlives all the load runs.
    requestFile.flush();

    const int runs = quick ? 1 : 3;
    const double warmup = quick ? 0.5 : 1;
    const double measured = quick ? 1 : 3;
    std::vector<double> ours;
    std::vector<double> baseline;
    std::vector<double> p99;
    std::vector<double> rps;
    for (int i = 0; i < runs; ++i) {
        // Each side goes first every other run.
        Load mine;
        Load bareLoad;
        if (i % 2 == 0) {
            mine = runLoad(server->listeningPort(), warmup, measured, requestFile.fileName());
            bareLoad = runLoad(bare.port(), warmup, measured, requestFile.fileName());
        } else {
            bareLoad = runLoad(bare.port(), warmup, measured, requestFile.fileName());
            mine = runLoad(server->listeningPort(), warmup, measured, requestFile.fileName());
        }
        require(mine.errors == 0 && bareLoad.errors == 0, "every request answered with 200");
        std::printf(
            "run %d: ours %.0f requests/s mean %.3f ms p99 %.3f ms; bare %.0f requests/s mean %.3f ms\n",
            i + 1, mine.rps, mine.meanMs, mine.p99Ms, bareLoad.rps, bareLoad.meanMs);
        ours.push_back(mine.meanMs);
        baseline.push_back(bareLoad.meanMs);
        p99.push_back(mine.p99Ms);
        rps.push_back(mine.rps);
    }
    std::printf(
        "NOTE phone_server_info requests_per_s=%.0f connections=%d (goal: at least 5000 requests/s, p99 at "
        "most 20 ms)\n",
        median(rps), kConnections);
    // Each figure has its own median, so the rate, mean and p99 reported may come from different
    // runs.
    printMeasure("phone_server_info", median(ours), median(baseline));
    std::printf("BENCH phone_server_info_p99 median_ms=%.4f\n", median(p99));

    // The same load with and without the probes, each going first every other run.
    const int discoveryRuns = quick ? 1 : 3;
    std::vector<double> quiet;
    std::vector<double> probed;
    std::vector<double> probedP99;
    std::vector<double> probedRps;
    for (int i = 0; i < discoveryRuns; ++i) {
        const quint16 port = server->listeningPort();
        Load plain;
        Load underProbes;
        if (i % 2 == 0) {
            underProbes = runLoadUnderProbes(port, discoveryPort, warmup, measured, requestFile.fileName());
            plain = runLoad(port, warmup, measured, requestFile.fileName());
        } else {
            plain = runLoad(port, warmup, measured, requestFile.fileName());
            underProbes = runLoadUnderProbes(port, discoveryPort, warmup, measured, requestFile.fileName());
        }
        require(plain.errors == 0 && underProbes.errors == 0, "every request answered with 200");
        std::printf(
            "discovery run %d: probed %.0f requests/s mean %.3f ms p99 %.3f ms; quiet %.0f requests/s "
            "mean %.3f ms\n",
            i + 1, underProbes.rps, underProbes.meanMs, underProbes.p99Ms, plain.rps, plain.meanMs);
        quiet.push_back(plain.meanMs);
        probed.push_back(underProbes.meanMs);
        probedP99.push_back(underProbes.p99Ms);
        probedRps.push_back(underProbes.rps);
    }
    std::printf("NOTE phone_server_info_under_discovery requests_per_s=%.0f probes_per_s=%d (goal: at least "
                "5000 requests/s, p99 at most 20 ms)\n",
        median(probedRps), kProbesPerSecond);
    // The baseline here is the phone server itself without probes, not BareServer, so the
    // comparison shows what the probes cost.
    printMeasure("phone_server_info_under_discovery", median(probed), median(quiet));
    std::printf("BENCH phone_server_info_under_discovery_p99 median_ms=%.4f\n", median(probedP99));
    awaitBlocking(server->stop());
    server.reset();

    // One sender asking far more often than a phone would, so the limit is raised for it.
    const quint16 rttPort = freeUdpPort();
    // The probe limit is part of the options given at construction, hence a new server. The HTTP
    // side is not used in this part.
    server = startServer(rttPort, 1'000'000);
    QProcess rttClient;
    rttClient.start(clientProgram(u"phone_server_probe_client"_s),
        {u"rtt"_s, QString::number(rttPort), QString::number(kRttProbes)});
    const QRegularExpressionMatch rtt
        = QRegularExpression(u"median_ms=([\\d.]+) p99_ms=([\\d.]+) lost=(\\d+)"_s)
              .match(runClient(rttClient));
    // A single lost probe fails the benchmark, since the times would then leave out the worst
    // case.
    require(rtt.hasMatch() && rtt.captured(3) == u"0"_s, "every probe answered");
    std::printf(
        "NOTE phone_server_discovery_rtt probes=%d p99_ms=%s\n", kRttProbes, qPrintable(rtt.captured(2)));
    std::printf("BENCH phone_server_discovery_rtt median_ms=%s\n", qPrintable(rtt.captured(1)));
    awaitBlocking(server->stop());
    server.reset();
    // Closed last, after both servers that ran over it have been stopped and destroyed.
    awaitBlocking(db.close());
    return 0;
}

} // namespace
} // namespace zavod

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    // The argument count is passed as 1, so runMain() is told of the program name alone; "--quick"
    // has already been read above.
    return zavod::bench::runMain(1, argv, [quick] { return zavod::run(quick); });
}
