#pragma once

#include "phone_server/pairing_link.h"
#include "printing/qr_matrix.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPropertyNotifier>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

class QBoxLayout;
class QVBoxLayout;

namespace zavod {

class LanServerService;

// The box shown in place of a code: at least as tall as the code, an icon and the message.
class LanQrPlaceholder : public QFrame {
    Q_OBJECT
public:
    LanQrPlaceholder(const QString& message, int size, QWidget* parent = nullptr);

    QString message() const { return m_message; }

private:
    QString m_message;
};

// The QR code of one link, built once, on a white box with rounded corners. The code is drawn
// with every module at least 3 pixels and a quiet zone of 4 modules; a narrower space shrinks it.
// A link that cannot be encoded shows the placeholder's icon instead.
class LanQrImage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 6;

    LanQrImage(const QString& link, int size, const QString& accessibleLabel, QWidget* parent = nullptr);

    QString link() const { return m_link; }
    bool hasCode() const { return m_painter.has_value(); }
    // The side the code is drawn at when there is room: the larger of the requested size and
    // (modules + 8) × 3.
    int codeSide() const { return m_side; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_link;
    std::optional<QrMatrixPainter> m_painter;
    int m_side;
};

// One payload as a card shows it: the message of its problem, or the code with the server's
// name, the Wi-Fi name, the addresses and the pairing code under it.
class PairingQrView : public QWidget {
    Q_OBJECT
public:
    PairingQrView(PairingQrPayload payload, int size, QWidget* parent = nullptr);

    const PairingQrPayload& payload() const { return m_payload; }
    // Null while the payload has a link.
    LanQrPlaceholder* placeholder() const { return m_placeholder; }
    // Null while the payload has a problem.
    LanQrImage* image() const { return m_image; }

private:
    PairingQrPayload m_payload;
    LanQrPlaceholder* m_placeholder = nullptr;
    LanQrImage* m_image = nullptr;
};

// The message a problem shows.
QString lanQrProblemText(LanQrProblem problem, const std::optional<QString>& error);

// The card with the pairing QR code of a phone app: its title and hint, then the code of the
// registered phone server, rebuilt when any value it reads changes, or a placeholder without a
// phone server. While shown it asks the phone server for fresh network information at once and
// then every `refreshEvery`; the timer stops when the card is hidden or goes away.
class LanQrCard : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRefreshEvery{20000};

    LanQrCard(LanQrTarget target, int size, QWidget* parent = nullptr,
        std::chrono::milliseconds refreshEvery = kRefreshEvery);

    LanQrTarget target() const { return m_target; }
    int codeSize() const { return m_size; }
    bool isRefreshing() const { return m_refresh.isActive(); }
    std::chrono::milliseconds refreshInterval() const { return m_refresh.intervalAsDuration(); }
    // The message shown in place of the code; empty while a code is shown.
    QString placeholderText() const;
    // Null without a phone server.
    PairingQrView* view() const { return m_view; }
    // The link of the code shown, or nothing.
    std::optional<QString> link() const;
    // Builds the view from the service's values now instead of after the queued rebuild.
    void rebuildNow();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRebuild();

    LanQrTarget m_target;
    int m_size;
    QTimer m_refresh;
    QPointer<LanServerService> m_service;
    QVBoxLayout* m_column = nullptr;
    LanQrPlaceholder* m_unavailable = nullptr;
    PairingQrView* m_view = nullptr;
    bool m_rebuildQueued = false;
    std::vector<QPropertyNotifier> m_notifiers;
};

// The waiter card and the caller card: side by side with equal widths from 560 px, otherwise
// the waiter card above the caller card.
class LanQrCardPair : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 560;
    static constexpr int kCardSize = 200;
    static constexpr int kGap = 14;

    explicit LanQrCardPair(QWidget* parent = nullptr);

    LanQrCard* waiterCard() const { return m_waiter; }
    LanQrCard* callerCard() const { return m_caller; }
    bool isSideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* m_row;
    LanQrCard* m_waiter;
    LanQrCard* m_caller;
};

} // namespace zavod
