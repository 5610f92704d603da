#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// A paired caller-ID phone as the settings screen lists it: its session, the name it gave and
// when it paired (UTC).
struct PairedPhone {
    QString sessionId;
    std::optional<QString> deviceName;
    QDateTime pairedAt;

    bool operator==(const PairedPhone&) const = default;
};

// What the settings screen does to the phone server. The phone server ranks above the settings,
// so it implements this and is found through the registry; without a registered phone server
// the screen's phone actions do nothing. UI thread only.
class PhoneServerControl {
public:
    virtual ~PhoneServerControl() = default;

    // Stop, then start when enabled.
    virtual QCoro::Task<> restart() = 0;
    // A new pairing code, stored and in use at once; phones paired before stay paired.
    virtual QCoro::Task<QString> regeneratePairingCode() = 0;
    // The active caller-ID sessions, newest first, at most 500.
    virtual QCoro::Task<QList<PairedPhone>> pairedCallerPhones() = 0;
    // Ends the session and its live sockets and writes the audit entry.
    virtual QCoro::Task<> unpairCallerSession(QString sessionId) = 0;
    // The port the listener is bound to; nothing while none runs.
    virtual std::optional<int> listenerPort() const = 0;
    // The relay's listener port as configured.
    virtual int relayPort() const = 0;
};

// The registered phone server's control, or null.
PhoneServerControl* phoneServerControlOrNull();

} // namespace zavod
