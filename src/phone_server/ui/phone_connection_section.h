#pragma once

#include "cafe/lan_server_status.h"
#include "settings/phone_server_control.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QPropertyNotifier>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace zavod {

class AppButton;
class FlowLayout;
class GlyphView;
class LanQrCardPair;
class LanServerService;
class SettingsController;
enum class LanServerState;

// One filled row of the paired or connected list: its two lines as shown.
struct PhoneRowTexts {
    QString title;
    QString detail;
};

// The dot colour of a server state: neutral while stopped, orange while starting, green while
// running, the theme's error colour after a failed start.
QColor lanStatusDotColor(LanServerState state);

// The card under the café settings that connects the phones: the server's status with a restart,
// the two pairing codes, the till's addresses, the firewall button, the relay, the pairing code
// with a renewal, the paired caller-ID phones with an unpair each, and the phones connected now.
// It holds no state of its own: it follows the phone server's values and the controller's paired
// list, and its buttons run the controller's actions.
class PhoneConnectionSection : public QFrame {
    Q_OBJECT
public:
    PhoneConnectionSection(
        SettingsController& controller, LanServerService& service, QWidget* parent = nullptr);

    // The section for the settings screen, or null without a registered phone server.
    static QWidget* create(SettingsController& controller);

    QString statusText() const;
    QColor statusDotColor() const;
    // The address chips as they read, in order; empty when the no-addresses text is shown.
    QStringList addressChips() const;
    // The relay line, or nothing while the server does not run.
    std::optional<QString> relayText() const;
    std::optional<QColor> relayIconColor() const;
    QString pairingCodeText() const;
    QList<PhoneRowTexts> pairedRows() const;
    QList<PhoneRowTexts> connectedRows() const;
    QString connectedTitle() const;
    // The messages of the two empty lists, or empty while their lists have rows.
    QString pairedEmptyText() const;
    QString connectedEmptyText() const;
    QString noAddressesText() const;

    AppButton* restartButton() const { return m_restart; }
    AppButton* firewallButton() const { return m_firewall; }
    AppButton* newCodeButton() const { return m_newCode; }
    // The unpair button of each paired row, in order.
    QList<AppButton*> unpairButtons() const { return m_unpairButtons; }
    LanQrCardPair* cards() const { return m_cards; }

    // The values shown now instead of after the queued rebuild.
    void rebuildNow();

private:
    void scheduleRebuild();
    void rebuildStatus();
    void rebuildAddresses();
    void rebuildRelay();
    void rebuildPaired();
    void rebuildConnected();

    QPointer<SettingsController> m_controller;
    QPointer<LanServerService> m_service;
    QWidget* m_dot = nullptr;
    QColor m_dotColor;
    QLabel* m_status = nullptr;
    AppButton* m_restart = nullptr;
    LanQrCardPair* m_cards = nullptr;
    QWidget* m_chips = nullptr;
    FlowLayout* m_chipFlow = nullptr;
    QLabel* m_noAddresses = nullptr;
    AppButton* m_firewall = nullptr;
    QWidget* m_relay = nullptr;
    GlyphView* m_relayIcon = nullptr;
    QColor m_relayColor;
    QLabel* m_relayText = nullptr;
    QLabel* m_code = nullptr;
    AppButton* m_newCode = nullptr;
    QVBoxLayout* m_pairedList = nullptr;
    QLabel* m_pairedEmpty = nullptr;
    QList<AppButton*> m_unpairButtons;
    QList<PhoneRowTexts> m_pairedRows;
    QLabel* m_connectedTitle = nullptr;
    QVBoxLayout* m_connectedList = nullptr;
    QLabel* m_connectedEmpty = nullptr;
    QList<PhoneRowTexts> m_connectedRows;
    // What the chips and the lists show, so that a change elsewhere leaves them as they are.
    std::optional<QStringList> m_chipsShown;
    std::optional<QList<PairedPhone>> m_pairedShown;
    std::optional<QList<ConnectedPhone>> m_connectedShown;
    bool m_rebuildQueued = false;
    std::vector<QPropertyNotifier> m_notifiers;
};

} // namespace zavod
