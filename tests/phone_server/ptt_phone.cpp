/*
 * Plays a phone for the tests: a WebSocket client on loopback that collects the texts it receives.
 * The constructor connects and waits, and each incoming text is appended to m_received. A test
 * then sends, calls sync() so that earlier answers have arrived, and reads them with take() or
 * waitFor(). Problems are reported as test failures that do not stop the test.
 */
#include "ptt_phone.h"

#include "support/wait_for.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// Parsing is told not to throw, so text that is not JSON, not an object or has no text as its type
// gives an empty string.
QString messageType(const QString& text)
{
    const Json value = Json::parse(text.toStdString(), nullptr, false);
    if (!value.is_object() || !value.contains("type") || !value["type"].is_string()) {
        return {};
    }
    return QString::fromStdString(value["type"].get<std::string>());
}

PttPhone::PttPhone(quint16 port, const QString& token, const QString& label)
    : m_label(label)
{
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket,
        [this](const QString& text) { m_received.append(text); });
    QUrl url(u"ws://127.0.0.1/ws"_s);
    url.setPort(port);
    url.setQuery(u"token="_s + token);
    m_socket.open(url);
    // Waiting for either end state lets a refused connection stop the wait early instead of using
    // up the timeout.
    if (!test::waitFor([this] {
            return m_socket.state() == QAbstractSocket::ConnectedState
                || m_socket.state() == QAbstractSocket::UnconnectedState;
        })
        || !isOpen()) {
        ADD_FAILURE() << "phone " << m_label.toStdString()
                      << " did not connect: " << m_socket.errorString().toStdString();
    }
}

PttPhone::~PttPhone()
{
    m_socket.abort();
}

void PttPhone::send(const Json& message)
{
    sendText(QString::fromStdString(message.dump()));
}

void PttPhone::sendText(const QString& text)
{
    m_socket.sendTextMessage(text);
    m_socket.flush();
}

// A WebSocket delivers in order, so once the pong is here, whatever the server sent to this phone
// before it is here too. The counter gives each ping its own mark, and an older pong cannot be
// taken for this one.
void PttPhone::sync()
{
    const std::string mark = "sync-" + std::to_string(++m_syncs);
    send(Json{{"type", "ping"}, {"t", mark}});
    // The text is compared whole, so the server must write "type" before "t", as here.
    const QString pong = QString::fromStdString(Json{{"type", "pong"}, {"t", mark}}.dump());
    if (!test::waitFor([&] { return m_received.contains(pong) || !isOpen(); })
        || !m_received.contains(pong)) {
        ADD_FAILURE() << "phone " << m_label.toStdString() << " got no pong";
        return;
    }
    // Taken out so that a later take() returns just the messages under test.
    m_received.removeOne(pong);
}

QStringList PttPhone::take()
{
    return std::exchange(m_received, {});
}

// Empties the list as well: messages of other types are dropped, not kept for later.
QStringList PttPhone::take(const QStringList& types)
{
    QStringList kept;
    for (const QString& text : take()) {
        if (types.contains(messageType(text))) {
            kept.append(text);
        }
    }
    return kept;
}

// Returns the first match and leaves it in the list. A message that came before the call counts
// too, so clear older ones with take() if a new one is meant.
std::optional<Json> PttPhone::waitFor(const QString& type, int timeoutMs)
{
    std::optional<Json> found;
    const auto look = [&] {
        for (const QString& text : std::as_const(m_received)) {
            if (messageType(text) == type) {
                found = Json::parse(text.toStdString());
                return true;
            }
        }
        return false;
    };
    test::waitFor(look, std::chrono::milliseconds(timeoutMs));
    return found;
}

void PttPhone::close()
{
    m_socket.close();
    test::waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
}

// No value means the socket was still open at the timeout; otherwise the close code is returned.
std::optional<int> PttPhone::waitClosed(int timeoutMs)
{
    if (!test::waitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
            std::chrono::milliseconds(timeoutMs))) {
        return std::nullopt;
    }
    return int(m_socket.closeCode());
}

} // namespace zavod::test
