#pragma once

#include "core/notification_sink.h"
#include "core/ui/toast_widget.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QRect>

class QPropertyAnimation;
class QTimer;
class QWidget;

namespace zavod {

struct ToastTiming {
    int slideMs = 250;
    double holdScale = 1.0; // tests shorten the stay
};

// The notification sink of the main window: shows one toast at a time at the bottom of the
// window, in the order the notifications were asked for. A toast slides in, stays for its
// kind's duration (or until clicked) and slides out before the next one comes. UI thread only.
class ToastHost : public QObject, public NotificationSink {
    Q_OBJECT
public:
    explicit ToastHost(QWidget* window, ToastTiming timing = {});
    ~ToastHost() override;

    // Creates the host for `window` and registers it as the permanent NotificationSink.
    static ToastHost& install(QWidget& window);

    void show(const Notification& notification) override;

    // Starts the current toast's exit now, as a click does.
    void dismissCurrent();

    // Where a toast of `height` sits in a window of `windowSize`: 16 px from the right and the
    // bottom; 420 px wide when the window is wider than 452 px, else spanning it less 16 px a side.
    static QRect restingGeometry(QSize windowSize, int height);

    ToastWidget* currentToast() const { return m_toast; }
    qsizetype pendingCount() const { return m_queue.size(); }
    // How long the current toast stays once in, in milliseconds.
    int currentHoldMs() const { return m_holdMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNext();
    void slide(int fromY, int toY);
    void finishLeaving();
    void placeCurrent();
    QRect restingRect() const;
    int hiddenY() const;

    QPointer<QWidget> m_window;
    ToastTiming m_timing;
    QQueue<Notification> m_queue;
    QPointer<ToastWidget> m_toast;
    QPointer<QPropertyAnimation> m_animation;
    QPointer<QTimer> m_holdTimer;
    int m_holdMs = 0;
    bool m_leaving = false;
};

} // namespace zavod
