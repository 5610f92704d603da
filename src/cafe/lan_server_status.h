#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QProperty>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod {

// One phone connected to the till right now.
struct ConnectedPhone {
    QString kind; // "waiter" or "caller"
    QString name;
    QString address;
    QDateTime connectedAt;
    std::optional<QString> waiterId; // for waiter sessions
    std::optional<QString> deviceName;

    bool operator==(const ConnectedPhone&) const = default;
};

// What the screens show of the phone server: the phones connected now, the addresses it can be
// reached at and the port it listens on (the configured one while it is not running). The phone
// server keeps these current and is registered under this type; screens follow the properties
// and cope with no registered server. UI thread only.
class LanServerStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 8787;

    using QObject::QObject;

    QProperty<QList<ConnectedPhone>> connectedPhones;
    // IPv4 address texts, best first.
    QProperty<QStringList> lanAddresses;
    QProperty<int> port{kDefaultPort};

    // Asks for fresh addresses and Wi-Fi name; the server decides whether one is due.
    virtual void refreshNetworkInfo() { }
};

// The registered phone server's status, or null.
LanServerStatus* lanServerStatusOrNull();
// A refresh of the phone server's network information; nothing without a registered server.
void refreshLanConnectionInfo();
// How many of `phones` are signed in as the waiter `waiterId`.
int phonesOfWaiter(const QList<ConnectedPhone>& phones, const QString& waiterId);
// "address:port" per address, in the list's order.
QStringList serverAddressTexts(const QStringList& addresses, int port);

} // namespace zavod
