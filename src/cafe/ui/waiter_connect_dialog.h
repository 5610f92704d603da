#pragma once

#include "cafe/ui/lan_qr_card.h"
#include "core/ui/app_dialog.h"

#include <chrono>

namespace zavod {

class AppButton;

// How to connect a waiter's phone: the waiter app's pairing card, three numbered steps and a
// close button. It changes nothing by itself.
class WaiterConnectDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kCodeSize = 220;

    explicit WaiterConnectDialog(
        QWidget* parent, std::chrono::milliseconds refreshEvery = LanQrCard::kRefreshEvery);

    LanQrCard* card() const { return m_card; }
    AppButton* closeButton() const { return m_close; }

    // Opens the dialog over `parent`'s window; it deletes itself when closed.
    static WaiterConnectDialog* open(QWidget* parent);

private:
    LanQrCard* m_card;
    AppButton* m_close;
};

} // namespace zavod
