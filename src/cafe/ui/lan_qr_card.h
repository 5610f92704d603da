#pragma once

#include <QFrame>
#include <QTimer>

#include <chrono>

namespace zavod {

// Which phone app a pairing card is for.
enum class LanQrTarget { waiter, caller };

// The card with the pairing QR code of a phone app: its title and hint, then the code, or a
// placeholder while no code can be shown. While shown it asks the phone server for fresh network
// information at once and then every `refreshEvery`; the timer stops when the card is hidden or
// goes away.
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
    // The message shown in place of the code.
    QString placeholderText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    LanQrTarget m_target;
    int m_size;
    QTimer m_refresh;
    QString m_placeholder;
};

} // namespace zavod
