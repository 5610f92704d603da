// The signed-in phone API: GET /api/v1/me over 64 kept-alive loopback connections, each with a
// waiter session of its own, driven by the load client in its own process; against the lookups
// every such request needs (the token's digest, the session by digest, the waiter by id) on the
// SQLite C API in the same run. The server serves its connections one request at a time, so its
// time per request is one second over its rate: that is the figure set against the baseline. Then
// one password sign-in (bcrypt included), and GET /api/v1/info under load while 20 sign-ins run.
// "--quick" for one short run that only checks the program.
#include "bench_harness.h"
#include "cafe/lan_session_repository.h"
#include "cafe_dataset.h"
#include "core/await_blocking.h"
#include "core/money.h"
#include "core/password_hasher.h"
#include "data/database_service.h"
#include "dataset_cache.h"
#include "lan_bench_requests.h"
#include "phone_server/lan_server_service.h"
#include "sqlite_baseline.h"
#include "temporary_home.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <sqlite3.h>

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
constexpr int kSignInsInFlight = 20;
const QString kBenchPassword = u"bench-pass1"_s;

QByteArray meRequest(const QString& token)
{
    return "GET /api/v1/me HTTP/1.1\r\nhost: 127.0.0.1\r\nauthorization: Bearer " + token.toLatin1()
        + "\r\n\r\n";
}

QByteArray loginRequest(const QString& username, const QString& deviceId)
{
    const QByteArray body = R"({"username":")" + username.toUtf8() + R"(","password":")"
        + kBenchPassword.toUtf8() + R"(","deviceId":")" + deviceId.toUtf8() + R"("})";
    return "POST /api/v1/auth/waiter/login HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: application/json\r\n"
           "content-length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The length of the first whole reply in `data`, or 0 while it is incomplete.
qsizetype replyLength(const QByteArray& data)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) {
        return 0;
    }
    const QRegularExpressionMatch length
        = QRegularExpression(u"content-length: (\\d+)"_s, QRegularExpression::CaseInsensitiveOption)
              .match(QString::fromLatin1(data.left(end)));
    const qsizetype total = end + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0);
    return data.size() >= total ? total : 0;
}

// Keeps `count` sign-ins running, each from an address of its own (so the per-address limit
// stays out of the way), until stopped; counts the answers.
class SignInLoad : public QObject {
public:
    SignInLoad(quint16 port, const QStringList& usernames, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(u"127.0.1.%1"_s.arg(i + 1)), 0);
            QTcpSocket* raw = socket.get();
            const QByteArray request
                = loginRequest(usernames.at(i % usernames.size()), u"load-"_s + QString::number(i));
            auto buffer = std::make_shared<QByteArray>();
            connect(raw, &QTcpSocket::connected, this, [this, raw, request] {
                ++m_sent;
                raw->write(request);
            });
            connect(raw, &QTcpSocket::readyRead, this, [this, raw, buffer, request] {
                *buffer += raw->readAll();
                while (const qsizetype length = replyLength(*buffer)) {
                    m_failed += buffer->startsWith("HTTP/1.1 200") ? 0 : 1;
                    ++m_answered;
                    buffer->remove(0, length);
                    if (m_running) {
                        ++m_sent;
                        raw->write(request);
                    }
                }
            });
            raw->connectToHost(QHostAddress::LocalHost, port);
            m_sockets.push_back(std::move(socket));
        }
    }
    // Sends no more and lets those in flight finish, so none is cut off when the server stops.
    void stop()
    {
        m_running = false;
        QElapsedTimer clock;
        clock.start();
        while (m_answered < m_sent && clock.elapsed() < 30'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    long answered() const { return m_answered; }
    long failed() const { return m_failed; }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    bool m_running = true;
    long m_sent = 0;
    long m_answered = 0;
    long m_failed = 0;
};

int run(bool quick)
{
    const TemporaryHome home;
    const CachedCafe cafe = cachedCafeDataset();
    useAsServiceDatabase(cafe.path);
    DatabaseService& db = DatabaseService::instance();
    awaitBlocking(db.database());
    awaitBlocking(loadMoneySettings());

    // The active waiters; one of them gets a password the bench knows.
    const ValueRows waiterRows = awaitBlocking(db.run([](Connection& c) {
        return c.rawQuery(u"SELECT id, username FROM waiters WHERE is_active = 1 ORDER BY username"_s);
    }));
    require(waiterRows.size() >= 2, "the café has active waiters");
    QStringList waiterIds;
    QStringList usernames;
    for (const ValueRow& row : waiterRows) {
        waiterIds << row.value(u"id"_s).toString();
        usernames << row.value(u"username"_s).toString();
    }
    const QString passwordHash = hashSecret(kBenchPassword);
    awaitBlocking(db.run([passwordHash](Connection& c) {
        c.execute(u"UPDATE waiters SET password_hash = ? WHERE is_active = 1"_s, {passwordHash});
    }));

    LanServerOptions options;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.portOverride = 0;
    auto server = std::make_unique<LanServerService>(options);
    awaitBlocking(server->init());
    require(server->serverState.value() == LanServerState::running, "the phone server runs");
    const quint16 port = server->listeningPort();

    // One session per connection, spread over the waiters.
    const LanSessionRepository sessions;
    std::vector<std::unique_ptr<QTemporaryFile>> files;
    QStringList requestFiles;
    QStringList tokens;
    for (int i = 0; i < kConnections; ++i) {
        const IssuedLanSession issued = awaitBlocking(sessions.create(u"bench-"_s + QString::number(i),
            u"Bench phone"_s, QString(LanSession::kWaiter), waiterIds.at(i % waiterIds.size())));
        tokens << issued.token;
        requestFiles << writeRequestFile(files, meRequest(issued.token));
    }
    // Each session used once before the load, as phones in use are: their first use of the run
    // writes last_seen_at, later ones only read for a minute.
    for (const QString& token : tokens) {
        const QByteArray me = fetchOnce(port, meRequest(token));
        require(me.startsWith("HTTP/1.1 200") && me.contains("\"kind\":\"waiter\""), "the session signs in");
    }

    // The baseline: per request, the digest, the session by digest and the waiter by id.
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(qPrintable(db.databasePath()), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("cannot open the baseline connection");
    }
    double baselineMs = 0;
    {
        Statements statements(handle);
        const auto lookups = [&](const QString& token) {
            const QString digest = QString::fromLatin1(
                QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
            sqlite3_stmt* session = statements.get(
                u"SELECT * FROM lan_sessions WHERE token_hash = ? AND revoked_at IS NULL LIMIT 1"_s);
            bindText(session, 1, digest);
            require(sqlite3_step(session) == SQLITE_ROW, "the baseline finds the session");
            // waiter_id, the fourth column.
            const QString waiterId = textAt(session, 3);
            sqlite3_reset(session);
            sqlite3_stmt* waiter = statements.get(u"SELECT * FROM waiters WHERE id = ? LIMIT 1"_s);
            bindText(waiter, 1, waiterId);
            require(sqlite3_step(waiter) == SQLITE_ROW, "the baseline finds the waiter");
            sqlite3_reset(waiter);
        };
        const int rounds = 20'000;
        std::vector<double> samples;
        for (int s = 0; s < (quick ? 3 : 11); ++s) {
            samples.push_back(elapsedMs([&] {
                for (int i = 0; i < rounds; ++i) {
                    lookups(tokens.at(i % tokens.size()));
                }
            }) / rounds);
        }
        baselineMs = median(samples);
    }
    sqlite3_close(handle);

    const int runs = quick ? 1 : 3;
    const double warmup = quick ? 0.5 : 1;
    const double measured = quick ? 1 : 3;
    LanLoadRuns loads;
    std::vector<double> mean;
    for (int i = 0; i < runs; ++i) {
        const LanLoad load = runLanLoad(port, kConnections, warmup, measured, requestFiles);
        require(load.errors == 0, "every /me answered with 200");
        std::printf(
            "run %d: %.0f requests/s mean %.3f ms p99 %.3f ms\n", i + 1, load.rps, load.meanMs, load.p99Ms);
        loads.add(load);
        mean.push_back(load.meanMs);
    }
    std::printf(
        "NOTE phone_server_me requests_per_s=%.0f mean_latency_ms=%.3f connections=%d (goal: at least "
        "5000 requests/s, p99 at most 20 ms; median_ms is the server's time per request)\n",
        loads.rps(), median(mean), kConnections);
    printMeasure("phone_server_me", loads.perRequestMs(), baselineMs);
    std::printf("BENCH phone_server_me_p99 median_ms=%.4f\n", loads.p99Ms());

    // One password sign-in at a time, bcrypt included. A success clears the address, so one
    // address serves every sample; the device id keeps one session alive.
    const QByteArray login = loginRequest(usernames.front(), u"bench-login"_s);
    MeasureOptions once;
    once.samples = quick ? 3 : 21;
    measureOurs(
        "phone_server_login",
        [&] { require(fetchOnce(port, login).startsWith("HTTP/1.1 200"), "the sign-in succeeds"); }, once);

    // GET /api/v1/info under the load client while 20 sign-ins keep running.
    std::vector<std::unique_ptr<QTemporaryFile>> infoFiles;
    const QString infoFile
        = writeRequestFile(infoFiles, "GET /api/v1/info HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n");
    std::vector<double> infoP99;
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        SignInLoad signIns(port, usernames, kSignInsInFlight);
        const LanLoad load = runLanLoad(port, kConnections, 1, quick ? 2 : 5, {infoFile});
        signIns.stop();
        require(load.errors == 0 && signIns.answered() > 0 && signIns.failed() == 0,
            "info and the sign-ins all answered with 200");
        std::printf("run %d: info %.0f requests/s p99 %.3f ms while %ld sign-ins were answered\n", i + 1,
            load.rps, load.p99Ms, signIns.answered());
        infoP99.push_back(load.p99Ms);
    }
    std::printf("BENCH phone_server_info_during_login_p99 median_ms=%.4f\n", median(infoP99));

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
