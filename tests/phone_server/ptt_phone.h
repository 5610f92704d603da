#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <optional>

namespace zavod::test {

// One phone's live socket on loopback: what it sent is recorded in order as JSON texts, and a
// ping round trip tells the test when everything the server sent before has arrived.
class PttPhone {
public:
    // Connects to "/ws" with the token and waits for the upgrade (a test failure without it).
    PttPhone(quint16 port, const QString& token, const QString& label = {});
    ~PttPhone();
    PttPhone(const PttPhone&) = delete;
    PttPhone& operator=(const PttPhone&) = delete;

    const QString& label() const { return m_label; }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const nlohmann::ordered_json& message);
    void sendText(const QString& text);
    // Sends a ping of its own and waits for its pong, which is dropped: every text the server
    // queued for this socket before it handled the ping has arrived then.
    void sync();
    // The texts received so far, in order, and forgets them.
    QStringList take();
    // Those of the types given, in order, and forgets every text.
    QStringList take(const QStringList& types);
    // Waits for a text of the type and returns it; earlier texts stay.
    std::optional<nlohmann::ordered_json> waitFor(const QString& type, int timeoutMs = 5000);
    // Closes from the phone's side and waits until the socket is closed.
    void close();
    // Waits until the server closed the socket; the close code then.
    std::optional<int> waitClosed(int timeoutMs = 5000);
    QWebSocket& socket() { return m_socket; }

private:
    QString m_label;
    QWebSocket m_socket;
    QStringList m_received;
    int m_syncs = 0;
};

// The "type" of a received text, or "".
QString messageType(const QString& text);

} // namespace zavod::test
