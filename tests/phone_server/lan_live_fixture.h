#pragma once

#include "cafe/lan_session_repository.h"
#include "lan_session_fixture.h"
#include "phone_server/lan_live_channel.h"
#include "phone_server/lan_server_service.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace zavod::test {

// A phone's WebSocket on the test's event loop, recording every text it receives and how it
// closed.
class WsClient : public QObject {
    Q_OBJECT
public:
    // Opens ws://127.0.0.1:`port`/ws with the token (none: no query).
    WsClient(quint16 port, const std::optional<QString>& token);
    ~WsClient() override;

    QWebSocket& socket() { return m_socket; }
    // Waits until the upgrade ended either way; true when the socket is open.
    bool waitOpen();
    // Waits until `count` texts arrived in all (false, with a failure, after 5 s).
    bool waitTexts(qsizetype count);
    // Waits until the server closed the socket (false, with a failure, after 5 s).
    bool waitClosed();
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool closed() const { return m_closed; }

    const QStringList& texts() const { return m_texts; }
    nlohmann::ordered_json message(qsizetype index) const;
    // The "type" of every text, in order.
    QStringList types() const;
    // The types that arrived after the first `from`.
    QStringList typesFrom(qsizetype from) const { return types().mid(from); }
    void clearTexts() { m_texts.clear(); }
    void send(const nlohmann::ordered_json& message);
    void sendText(const QString& text);

    int closeCode() const { return m_closeCode; }
    QString closeReason() const { return m_closeReason; }

private:
    QWebSocket m_socket;
    QStringList m_texts;
    bool m_closed = false;
    bool m_ended = false;
    int m_closeCode = 0;
    QString m_closeReason;
};

// The real phone server (live channel, pushes and all) on loopback over a fresh till database,
// its timers moved by the fixture's fake clock.
class LiveChannelTest : public LanSessionTest {
public:
    void SetUp() override;
    void TearDown() override;

    // A new server with these limits (the previous one stopped).
    void restartLive(const LanHttpLimits& limits = {});
    LanServerService& lan() { return *m_lan; }
    LanLiveChannel& channel() { return m_lan->liveChannel(); }

    // A session of its own for `waiter`, or a caller session, made in the store.
    IssuedLanSession waiterSession(const Waiter& waiter, const QString& deviceName = QStringLiteral("Pixel"));
    IssuedLanSession callerSession(const QString& deviceName = QStringLiteral("Front phone"));
    // An open socket that has received its connect messages (hello, ptt.config and tables or
    // ptt.peers).
    std::unique_ptr<WsClient> connectPhone(const QString& token);

    // Moves the fake clock on, firing the server's timers on the way, and lets the work they
    // start finish.
    void advance(qint64 ms);

    std::unique_ptr<ManualLanTimers> timers;
    LanSessionRepository sessions;
    // How often the server listed the machine's addresses.
    int addressListings = 0;
    // What the server lists as the machine's addresses (none unless a test sets them before the
    // server starts): the tests do not depend on the host's interfaces.
    QList<LanAddress> machineAddresses;

private:
    std::unique_ptr<LanServerService> m_lan;
};

// Why the phone scripts of another WebSocket implementation (python3-websockets) cannot run
// here; none when they can.
std::optional<QString> scriptPhonesMissing();

} // namespace zavod::test
