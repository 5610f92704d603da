// GET /api/v1/info over 64 kept-alive loopback connections, driven by the load client in its own
// process, against a bare QTcpServer that writes the same reply bytes, in the same run. Five runs
// of a 2 s warm-up and 10 s measured; "--quick" for one short run that only checks the program.
#include "bench_harness.h"
#include "core/await_blocking.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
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

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using namespace zavod::bench;

constexpr int kConnections = 64;
const QByteArray kRequest = "GET /api/v1/info HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n";

// The least a server can do: answer every request head with the same bytes.
class BareServer : public QObject {
public:
    explicit BareServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0)) {
            throw std::runtime_error("the baseline cannot listen");
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    qsizetype end = 0;
                    while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                        buffer->remove(0, end + 4);
                        socket->write(m_reply);
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_reply;
};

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
    socket.write(kRequest);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        data += socket.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0) {
            continue;
        }
        const QRegularExpressionMatch length
            = QRegularExpression(u"content-length: (\\d+)"_s).match(QString::fromLatin1(data.left(end)));
        if (length.hasMatch() && data.size() >= end + 4 + length.captured(1).toLongLong()) {
            return data;
        }
    }
    throw std::runtime_error("no reply from the phone server");
}

Load runLoad(quint16 port, double warmupS, double measureS, const QString& requestFile)
{
    QProcess client;
    client.start(QCoreApplication::applicationDirPath() + u"/phone_server_load_client"_s,
        {QString::number(port), QString::number(kConnections), QString::number(warmupS),
            QString::number(measureS), requestFile});
    // The servers live on this thread: the event loop runs while the client works.
    while (client.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const QString out = QString::fromLatin1(client.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(
        u"rps=([\\d.]+) mean_ms=([\\d.]+) p50_ms=[\\d.]+ p99_ms=([\\d.]+) errors=(\\d+)"_s)
                                          .match(out);
    if (client.exitCode() != 0 || !m.hasMatch()) {
        throw std::runtime_error("load client failed: " + client.readAllStandardError().toStdString());
    }
    return {
        m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(1).toDouble(), m.captured(4).toLong()};
}

int run(bool quick)
{
    const TemporaryHome home;
    DatabaseService& db = DatabaseService::instance();
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());
    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.portOverride = 0;
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");

    const QByteArray reply = fetchOnce(server->listeningPort());
    require(
        reply.startsWith("HTTP/1.1 200 OK\r\n") && reply.contains("zozidozo-cafe"), "the server information");
    BareServer bare(reply);
    require(fetchOnce(bare.port()).size() == reply.size(), "the baseline sends the same bytes");

    QTemporaryFile requestFile;
    if (!requestFile.open()) {
        throw std::runtime_error("no request file");
    }
    requestFile.write(kRequest);
    requestFile.flush();

    const int runs = quick ? 1 : 5;
    const double warmup = quick ? 0.5 : 2;
    const double measured = quick ? 1 : 10;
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
    printMeasure("phone_server_info", median(ours), median(baseline));
    std::printf("BENCH phone_server_info_p99 median_ms=%.4f\n", median(p99));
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
