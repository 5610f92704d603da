/*
 * Builds raw HTTP requests for the phone server, sends them one at a time or through a separate
 * load client, and sums up the load figures. Both ways of sending run this thread's event loop
 * while they wait, so a server living on that loop can answer in the meantime. For a load run,
 * requests go into files first, the client reads those files, and its printed figures are parsed
 * and gathered for medians.
 */
#include "lan_bench_requests.h"

#include "bench_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cstdio>
#include <stdexcept>

namespace zavod::bench {

using namespace Qt::StringLiterals;

qsizetype lanReplyLength(const QByteArray& data)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) {
        return 0;
    }
    const QRegularExpressionMatch length
        = QRegularExpression(u"content-length: (\\d+)"_s, QRegularExpression::CaseInsensitiveOption)
              .match(QString::fromLatin1(data.left(end)));
    // The 4 is the blank line's own bytes: a head of 40 bytes with content-length 5 makes 49, so
    // 48 received bytes still give 0. Without a content-length the reply ends at the blank line.
    const qsizetype total = end + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0);
    return data.size() >= total ? total : 0;
}

QByteArray lanRequest(
    const QByteArray& method, const QByteArray& path, const QString& token, const QByteArray& jsonBody)
{
    QByteArray out = method + " " + path + " HTTP/1.1\r\nhost: 127.0.0.1\r\nauthorization: Bearer "
        + token.toLatin1() + "\r\n";
    if (!jsonBody.isEmpty()) {
        out += "content-type: application/json\r\ncontent-length: " + QByteArray::number(jsonBody.size())
            + "\r\n";
    }
    return out + "\r\n" + jsonBody;
}

QByteArray fetchOnce(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The connection is not up yet; the socket buffers these bytes and sends them once the event
    // loop has connected it.
    socket.write(request);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        data += socket.readAll();
        if (const qsizetype length = lanReplyLength(data)) {
            return data.left(length);
        }
    }
    throw std::runtime_error("no reply from the phone server");
}

bool repliedWith(const QByteArray& reply, int status)
{
    return reply.startsWith("HTTP/1.1 " + QByteArray::number(status) + " ");
}

QString writeRequestFile(std::vector<std::unique_ptr<QTemporaryFile>>& files, const QByteArray& request)
{
    // The vector owns the file, which is deleted with its QTemporaryFile, so `files` must outlive
    // the client that reads it.
    files.push_back(std::make_unique<QTemporaryFile>());
    if (!files.back()->open()) {
        throw std::runtime_error("no request file");
    }
    files.back()->write(request);
    // Another process opens the file by name, so the bytes must leave this one's buffer first.
    files.back()->flush();
    return files.back()->fileName();
}

LanLoad runLanLoad(
    quint16 port, int connections, double warmupS, double measureS, const QStringList& requestFiles)
{
    QProcess client;
    client.start(QCoreApplication::applicationDirPath() + u"/phone_server_load_client"_s,
        QStringList{QString::number(port), QString::number(connections), QString::number(warmupS),
            QString::number(measureS)}
            + requestFiles);
    while (client.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const QString out = QString::fromLatin1(client.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(
        u"rps=([\\d.]+) mean_ms=([\\d.]+) p50_ms=[\\d.]+ p99_ms=([\\d.]+) errors=(\\d+)"_s)
                                          .match(out);
    // A client that never started prints nothing, so the missing match catches it. Counted request
    // errors don't throw; they are returned in the result.
    if (client.exitCode() != 0 || !m.hasMatch()) {
        throw std::runtime_error("load client failed: " + client.readAllStandardError().toStdString());
    }
    return {
        m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(1).toDouble(), m.captured(4).toLong()};
}

void LanLoadRuns::add(const LanLoad& load)
{
    // Time per request over all connections together, not latency: 2000 rps gives 0.5 ms, however
    // long each reply took.
    m_perRequestMs.push_back(1000.0 / load.rps);
    m_p99Ms.push_back(load.p99Ms);
    m_rps.push_back(load.rps);
}

double LanLoadRuns::perRequestMs() const
{
    return median(m_perRequestMs);
}

double LanLoadRuns::p99Ms() const
{
    return median(m_p99Ms);
}

double LanLoadRuns::rps() const
{
    return median(m_rps);
}

void LanLoadRuns::print(const std::string& name) const
{
    std::printf("BENCH %s median_ms=%.4f\n", name.c_str(), perRequestMs());
    std::printf("BENCH %s_p99 median_ms=%.4f\n", name.c_str(), p99Ms());
}

} // namespace zavod::bench
