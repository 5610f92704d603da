/*
 * Lets tests drive a real phone server and its WebSocket phones step by step. WsClient turns
 * socket signals into stored state, which its wait methods poll while events run. LiveChannelTest
 * replaces the inherited server with a LanServerService on fake timers, makes sessions in the
 * store and opens phones with their tokens. A server must be stopped and destroyed before its
 * timers are replaced.
 */
#include "lan_live_fixture.h"

#include "support/wait_for.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

WsClient::WsClient(quint16 port, const std::optional<QString>& token)
{
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
        [this](const QString& text) { m_texts.append(text); });
    // Set on success and on failure, so waitOpen() also returns when the upgrade is refused;
    // isOpen() then tells the two apart.
    connect(&m_socket, &QWebSocket::connected, this, [this] { m_ended = true; });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        m_ended = true;
        m_closed = true;
        m_closeCode = m_socket.closeCode();
        m_closeReason = m_socket.closeReason();
    });
    QUrl url(u"ws://127.0.0.1:%1/ws"_s.arg(port));
    if (token) {
        // Encoded so that characters such as "&" or "+" in a token do not change the query.
        url.setQuery(u"token="_s + QString::fromUtf8(QUrl::toPercentEncoding(*token)));
    }
    m_socket.open(url);
}

WsClient::~WsClient()
{
    // abort() can emit disconnected, and its handler must not run on an object that is being
    // destroyed.
    disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
}

bool WsClient::waitOpen()
{
    waitFor([this] { return m_ended; });
    return isOpen();
}

bool WsClient::waitTexts(qsizetype count)
{
    return waitFor([this, count] { return m_texts.size() >= count; });
}

bool WsClient::waitClosed()
{
    return waitFor([this] { return m_closed; });
}

Json WsClient::message(qsizetype index) const
{
    // A wrong index is recorded as a test failure and gives a null value, so the test goes on
    // instead of reading out of range.
    if (index < 0 || index >= m_texts.size()) {
        ADD_FAILURE() << "no message " << index << " of " << m_texts.size();
        return Json();
    }
    return Json::parse(m_texts[index].toStdString(), nullptr, false);
}

QStringList WsClient::types() const
{
    QStringList types;
    for (const QString& text : m_texts) {
        const Json message = Json::parse(text.toStdString(), nullptr, false);
        // A text without a type becomes "?", so positions here match those of message().
        types.append(message.is_object() && message.contains("type")
                ? QString::fromStdString(message["type"].get<std::string>())
                : u"?"_s);
    }
    return types;
}

void WsClient::send(const Json& message)
{
    sendText(QString::fromStdString(message.dump()));
}

void WsClient::sendText(const QString& text)
{
    m_socket.sendTextMessage(text);
    m_socket.flush();
}

void LiveChannelTest::SetUp()
{
    LanSessionTest::SetUp();
    // The recording server of the neighbouring suites gives way to the real one.
    stopServer();
    restartLive();
}

void LiveChannelTest::TearDown()
{
    if (m_lan) {
        m_lan->close();
        await(m_lan->stop());
        m_lan.reset();
        drainEvents();
    }
    LanSessionTest::TearDown();
}

void LiveChannelTest::restartLive(const LanHttpLimits& limits)
{
    if (m_lan) {
        await(m_lan->stop());
        m_lan.reset();
        drainEvents();
    }
    // The old server took its timers from the previous object, so this comes after it is
    // destroyed.
    timers = std::make_unique<ManualLanTimers>(clock);
    LanServerOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    options.timers = timers->factory();
    options.limits = limits;
    // Runs at each listing, so `machineAddresses` is read anew and the calls can be counted.
    options.addressLister = [this] {
        ++addressListings;
        return machineAddresses;
    };
    m_lan = std::make_unique<LanServerService>(std::move(options));
    await(m_lan->init());
    ASSERT_TRUE(m_lan->hasListener());
}

IssuedLanSession LiveChannelTest::waiterSession(const Waiter& waiter, const QString& deviceName)
{
    return await(sessions.create(std::nullopt, deviceName, u"waiter"_s, waiter.id));
}

IssuedLanSession LiveChannelTest::callerSession(const QString& deviceName)
{
    return await(sessions.create(std::nullopt, deviceName, u"caller"_s));
}

std::unique_ptr<WsClient> LiveChannelTest::connectPhone(const QString& token)
{
    auto client = std::make_unique<WsClient>(port, token);
    EXPECT_TRUE(client->waitOpen());
    // Waits for all three connect messages, so that none can arrive after a test has called
    // clearTexts().
    EXPECT_TRUE(client->waitTexts(3));
    return client;
}

void LiveChannelTest::advance(qint64 ms)
{
    timers->advance(ms);
    settle();
}

std::optional<QString> scriptPhonesMissing()
{
    // The file check comes first, so Python is started only where it exists; a failed import gives
    // a non-zero exit code.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))
        || QProcess::execute(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral("import websockets")})
            != 0) {
        return QStringLiteral("python3-websockets is not installed (scripts/install-deps.sh installs it)");
    }
    return std::nullopt;
}

} // namespace zavod::test
