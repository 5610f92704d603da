#pragma once

#include "phone_server/lan_server_service.h"
#include "phone_server/lan_timer.h"
#include "support/test_environment.h"
#include "support/users_fixture.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace zavod::test {

// The phone server with its extension steps recorded instead of done, and settings reads that
// can be made to fail.
class RecordingLanServer : public LanServerService {
public:
    using LanServerService::LanServerService;

    // "menu", "tables", "calls", "hello", "waiter", "readStart", "readEnd", in order, with the
    // monotonic time of each.
    QStringList steps;
    QList<qint64> stepTimes;
    bool callerConnected = false;
    // (session id, reason) of every call to close a session's sockets.
    QList<std::pair<QString, QString>> revokedSockets;
    // Settings reads that still fail.
    int failingReads = 0;

    QSet<QString> waitingOrders() { return {pendingOrderIds().cbegin(), pendingOrderIds().cend()}; }

    void record(const QString& step);
    void revokeClientSockets(const QString& sessionId, const QString& reason) override
    {
        revokedSockets.append({sessionId, reason});
    }

protected:
    void pushMenuChanged() override { record(QStringLiteral("menu")); }
    QCoro::Task<> pushOrderChanges() override
    {
        record(QStringLiteral("tables"));
        co_return;
    }
    void pushCallsChanged() override { record(QStringLiteral("calls")); }
    void pushWaiterChange(const DataChangeEvent&) override { record(QStringLiteral("waiter")); }
    void sendHelloToAll() override { record(QStringLiteral("hello")); }
    bool hasCallerSocket() const override { return callerConnected; }
    QCoro::Task<QHash<QString, QString>> readSettingsTable() override;
};

// Timers that fire only when the test moves a fake clock on.
class ManualLanTimers {
public:
    explicit ManualLanTimers(FakeClock& clock)
        : m_clock(clock)
    {
    }

    LanTimerFactory factory();
    // Moves the clock on by `ms`, firing every timer that falls due on the way, at its time.
    void advance(qint64 ms);

private:
    class Timer;
    FakeClock& m_clock;
    QList<QPointer<Timer>> m_timers;
};

// A fresh till database with the bus, the session and the audit service, and a phone server on
// loopback at a free port.
class LanServerTest : public UsersTest {
public:
    void SetUp() override;
    void TearDown() override;

    // A port nothing listens on right now.
    static quint16 freePort();
    // Written without an event (none for a null value: the row is deleted).
    void writeSetting(const QString& key, const std::optional<QString>& value);
    // Written through the store, with its settings event.
    void saveSetting(const QString& key, const QString& value);
    std::optional<QString> storedSetting(const QString& key);
    // Events of the settings domain so far.
    qsizetype settingsEvents() const { return eventsOf(DataDomain::settings).size(); }

    // A new server (the previous one stopped), initialised.
    RecordingLanServer& startServer(LanServerOptions options = {});
    RecordingLanServer& server() { return *m_server; }
    void stopServer();
    // Lets queued reloads and their database steps finish.
    void settle();

    quint16 port = 0;

private:
    std::unique_ptr<RecordingLanServer> m_server;
};

// One reply as a raw client reads it.
struct RawReply {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray head;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& name) const;
};

// A TCP client on the test's event loop: sends bytes as given and reads replies.
class RawClient {
public:
    // Connects to 127.0.0.1:`port`, from `source` when given.
    explicit RawClient(quint16 port, const QHostAddress& source = QHostAddress());

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes);
    // The next reply (head and a body of its content-length), or nothing when the connection
    // closes or `timeoutMs` passes first.
    std::optional<RawReply> reply(int timeoutMs = 5000);
    // True once the server has closed the connection.
    bool waitClosed(int timeoutMs = 5000);
    QTcpSocket& socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

struct CurlResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs curl with `arguments` while the event loop serves it.
CurlResult runCurl(const QStringList& arguments, int timeoutMs = 15000);

} // namespace zavod::test
