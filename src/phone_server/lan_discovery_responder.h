#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QUdpSocket;

namespace zavod {

// Answers the phones' discovery probe on UDP: the exact probe text, blanks and line ends around
// it allowed, from a peer on the local network gets one datagram back to its address and port.
// The reply is several times the probe's size and goes wherever the datagram says it came from,
// so each sender gets at most `probesPerSecond` answers a second. UI thread.
class LanDiscoveryResponder : public QObject {
public:
    static constexpr quint16 kDefaultPort = 8788;
    static constexpr int kDefaultProbesPerSecond = 10;
    static constexpr QStringView kProbe = u"ZOZIDOZO_DISCOVER_V1";

    // The UTF-8 text of the reply, built at each probe.
    using ReplyBuilder = std::function<QByteArray()>;

    LanDiscoveryResponder(
        const QHostAddress& address, quint16 port, int probesPerSecond = kDefaultProbesPerSecond);
    ~LanDiscoveryResponder() override;

    // Binds afresh and starts answering; a failure is logged and leaves discovery off.
    bool bind(ReplyBuilder reply);
    void close();
    bool isBound() const { return bool(m_socket); }
    quint16 port() const { return m_port; }

private:
    struct Window {
        qint64 startMs = 0;
        int count = 0;
    };

    void onReadyRead();
    bool admit(const QHostAddress& sender);

    QHostAddress m_address;
    quint16 m_port;
    int m_probesPerSecond;
    ReplyBuilder m_reply;
    std::unique_ptr<QUdpSocket> m_socket;
    QHash<QString, Window> m_windows;
};

} // namespace zavod
