#pragma once

#include "settings/phone_server_control.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <tuple>

namespace zavod {

class LanServerService;

// Ends a caller-ID phone's pairing: the session revoked (left as it is when already revoked),
// its live sockets told "unpaired" and closed, and the audit entry "device.unpair" written for
// the signed-in user. A session that no longer exists does nothing.
QCoro::Task<> unpairCallerSession(LanServerService& service, QString sessionId);

// The phone server as the settings screen drives it. Registered beside the service for the
// program's life; calls made after the service is gone do nothing.
class LanServerControl final : public PhoneServerControl {
public:
    using ServiceInterfaces = std::tuple<PhoneServerControl>;

    explicit LanServerControl(LanServerService& service);

    QCoro::Task<> restart() override;
    QCoro::Task<QString> regeneratePairingCode() override;
    QCoro::Task<QList<PairedPhone>> pairedCallerPhones() override;
    QCoro::Task<> unpairCallerSession(QString sessionId) override;
    std::optional<int> listenerPort() const override;
    int relayPort() const override;

private:
    QPointer<LanServerService> m_service;
};

} // namespace zavod
