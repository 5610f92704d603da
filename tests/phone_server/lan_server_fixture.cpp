/*
 * Runs a real server on a loopback port under a clock and timers that the test moves by hand, and
 * talks to it from outside. SetUp stores the port and business mode before startServer brings the
 * server up, since it reads its settings from the database. RecordingLanServer notes when its
 * steps happen, and ManualLanTimers fires the timers in order of their due times. RawClient and
 * runCurl send real requests while the event loop keeps turning.
 */
#include "lan_server_fixture.h"

#include "data/database_service.h"
#include "data/settings_repository.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include <stdexcept>

namespace zavod::test {

using namespace Qt::StringLiterals;

void RecordingLanServer::record(const QString& step)
{
    // Both lists grow together, so an index in one names the same step in the other.
    steps.append(step);
    stepTimes.append(Clock::current().monotonicMs());
}

QCoro::Task<QHash<QString, QString>> RecordingLanServer::readSettingsTable()
{
    record(u"readStart"_s);
    // Counts down the reads that are to fail: with 2, the first two throw and the third reaches
    // the database. The end is recorded before the throw, so a failed read still has both marks.
    if (failingReads > 0) {
        --failingReads;
        record(u"readEnd"_s);
        throw std::runtime_error("disk unplugged");
    }
    QHash<QString, QString> values = co_await LanServerService::readSettingsTable();
    record(u"readEnd"_s);
    co_return values;
}

// A timer that does nothing by itself: it holds a due time on the fake clock, and advance()
// decides when to fire it.
class ManualLanTimers::Timer final : public LanTimer {
public:
    Timer(FakeClock& clock, bool repeating)
        : m_clock(clock)
        , m_repeating(repeating)
    {
    }

    void start(std::chrono::milliseconds delay) override
    {
        m_period = delay.count();
        m_due = m_clock.monotonicMs() + m_period;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    qint64 due() const { return m_due; }
    void fire()
    {
        // The state is settled before the signal, so a handler may start or stop the timer again
        // and have the last word. A repeating timer counts from its due time, not from now, and so
        // does not drift.
        if (m_repeating) {
            m_due += m_period;
        } else {
            m_active = false;
        }
        Q_EMIT fired();
    }

private:
    FakeClock& m_clock;
    bool m_repeating;
    bool m_active = false;
    qint64 m_period = 0;
    qint64 m_due = 0;
};

LanTimerFactory ManualLanTimers::factory()
{
    return [this](bool repeating) {
        auto timer = std::make_unique<Timer>(m_clock, repeating);
        // Ownership goes to the caller. The list keeps a guarded pointer, which turns null when
        // the timer is deleted and is then skipped by advance().
        m_timers.append(timer.get());
        return std::unique_ptr<LanTimer>(std::move(timer));
    };
}

// Steps the clock from one due time to the next instead of jumping. From 0, with a one-shot due at
// 300 and a repeating timer of 1'000, advance(2'000) fires at 300, 1'000 and 2'000. A repeating
// timer needs a period above zero, or the loop would not end.
void ManualLanTimers::advance(qint64 ms)
{
    const qint64 target = m_clock.monotonicMs() + ms;
    for (;;) {
        Timer* next = nullptr;
        for (const QPointer<Timer>& timer : m_timers) {
            // A timer due exactly at the target still fires. On a tie the strict comparison keeps
            // the one created first.
            if (timer && timer->isActive() && timer->due() <= target
                && (!next || timer->due() < next->due())) {
                next = timer;
            }
        }
        if (!next) {
            break;
        }
        m_clock.advanceMs(next->due() - m_clock.monotonicMs());
        next->fire();
        // Queued work runs while the clock still shows the due time. The search then starts
        // afresh, as handlers may have started, stopped or deleted timers.
        drainEvents();
    }
    m_clock.advanceMs(target - m_clock.monotonicMs());
}

void LanServerTest::SetUp()
{
    UsersTest::SetUp();
    port = freePort();
    writeSetting(u"lan_server_port"_s, QString::number(port));
    writeSetting(u"business_mode"_s, u"cafe"_s);
}

void LanServerTest::TearDown()
{
    // The server goes first, while the database it uses is still there.
    stopServer();
    UsersTest::TearDown();
}

quint16 LanServerTest::freePort()
{
    // The kernel hands out ephemeral ports in turn, so the one just freed is not given again soon.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free loopback port");
    }
    return probe.serverPort();
}

void LanServerTest::writeSetting(const QString& key, const std::optional<QString>& value)
{
    await(DatabaseService::instance().run([key, value](Connection& c) {
        // No value removes the row, which lets a test start from a setting that was never stored.
        if (value) {
            SettingsRepository::set(
                c, key, *value, Actor{u"user"_s, std::nullopt, u"POS"_s, std::nullopt}, nowIso());
        } else {
            c.execute(u"DELETE FROM app_settings WHERE key = ?"_s, {key});
        }
    }));
}

void LanServerTest::saveSetting(const QString& key, const QString& value)
{
    await(SettingsRepository().set(key, value));
}

std::optional<QString> LanServerTest::storedSetting(const QString& key)
{
    return await(SettingsRepository().get(key));
}

RecordingLanServer& LanServerTest::startServer(LanServerOptions options)
{
    // The old server has to let go of the port before the new one can listen on it. The returned
    // reference is valid until the next start or stop.
    stopServer();
    options.bindAddress = QHostAddress::LocalHost;
    m_server = std::make_unique<RecordingLanServer>(std::move(options));
    await(m_server->init());
    return *m_server;
}

void LanServerTest::stopServer()
{
    // Does nothing without a server, so it can be called twice. Work already under way is given
    // time to finish before the server is destroyed.
    if (m_server) {
        m_server->close();
        settle();
        await(m_server->stop());
        m_server.reset();
        drainEvents();
    }
}

void LanServerTest::settle()
{
    // Work may hop between the event loop and the database, so both are turned in alternation. Six
    // rounds is a fixed allowance; nothing checks that all work is done.
    for (int round = 0; round < 6; ++round) {
        drainEvents();
        await(DatabaseService::instance().run([](Connection&) {}));
        drainEvents();
    }
}

std::optional<QByteArray> RawReply::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

RawClient::RawClient(quint16 port, const QHostAddress& source)
{
    if (!source.isNull()) {
        m_socket.bind(source, 0);
    }
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // Also ends when the connection is refused; the constructor does not report which of the two
    // happened.
    waitFor([this] {
        return m_socket.state() == QAbstractSocket::ConnectedState
            || m_socket.state() == QAbstractSocket::UnconnectedState;
    });
}

void RawClient::send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

std::optional<RawReply> RawClient::reply(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Bytes beyond one reply stay in m_received for the next call, so several replies on one
        // connection come out one by one.
        m_received += m_socket.readAll();
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end >= 0) {
            RawReply reply;
            reply.head = m_received.left(end);
            const QList<QByteArray> lines = reply.head.split('\n');
            const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
            reply.status = statusLine.value(1).toInt();
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) {
                    reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
                }
            }
            if (const auto value = reply.header("content-length")) {
                length = value->toLongLong();
            }
            // The blank line takes 4 bytes: with a head of 40 and a length of 5, 49 bytes must be
            // there. Without a Content-Length the body is taken as empty.
            if (m_received.size() >= end + 4 + length) {
                reply.body = m_received.mid(end + 4, length);
                m_received.remove(0, end + 4 + length);
                // An interim 100 Continue is dropped and the search goes on for the final reply,
                // which may already be in the buffer.
                if (reply.status == 100) {
                    continue;
                }
                return reply;
            }
        }
        // A closed socket can still hold unread bytes, so the wait is given up only when those are
        // gone too.
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0) {
            return std::nullopt;
        }
        if (clock.elapsed() > timeoutMs) {
            return std::nullopt;
        }
        spinEventLoop(1);
    }
}

bool RawClient::waitClosed(int timeoutMs)
{
    return waitFor(
        [this] {
            // What arrives before the close is kept, so reply() can still read it afterwards.
            m_received += m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        std::chrono::milliseconds(timeoutMs));
}

CurlResult runCurl(const QStringList& arguments, int timeoutMs)
{
    QProcess curl;
    curl.start(u"curl"_s, QStringList{u"--silent"_s, u"--show-error"_s, u"--noproxy"_s, u"*"_s} + arguments);
    CurlResult result;
    // The wait keeps the event loop running, so a server in this process can answer curl; a
    // blocking wait would hold it up.
    if (!waitFor(
            [&] { return curl.state() == QProcess::NotRunning; }, std::chrono::milliseconds(timeoutMs))) {
        curl.kill();
        curl.waitForFinished(1000);
        return result;
    }
    // A curl that crashed has no exit code of its own and is reported as -1.
    result.exitCode = curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1;
    result.out = curl.readAllStandardOutput();
    result.err = curl.readAllStandardError();
    return result;
}

} // namespace zavod::test
