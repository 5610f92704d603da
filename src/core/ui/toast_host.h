#pragma once

#include "core/notification_sink.h"
#include "core/ui/toast_widget.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QRect>

class QTimer;
class QVariantAnimation;
class QWindow;
class QWidget;

namespace zavod {

struct ToastTiming {
    int slideMs = 250;
    double holdScale = 1.0; // tests shorten the stay
};

// The notification sink of the main window: shows one toast at a time at the bottom of the
// window, in the order the notifications were asked for. A toast slides in, stays for its
// kind's duration (or until clicked) and slides out before the next one comes. Each toast is a
// frameless window of its own that never takes the focus, so it stays above modal dialogs while
// they keep the keyboard. While a dialog would be under it at the bottom (where dialogs keep
// their action buttons), the toast shows at the top of the window instead. UI thread only.
class ToastHost : public QObject, public NotificationSink {
    Q_OBJECT
public:
    explicit ToastHost(QWidget* window, ToastTiming timing = {});
    ~ToastHost() override;

    // Creates the host for `window` and registers it as the permanent NotificationSink.
    static ToastHost& install(QWidget& window);

    void show(const Notification& notification) override;
    // Drops the waiting errors about `topic` and sends the shown one out.
    void withdrawErrors(const QString& topic) override;

    // Starts the current toast's exit now, as a click does.
    void dismissCurrent();

    // Where a toast of `height` sits in a window of `windowSize`: 16 px from the right and the
    // bottom; 420 px wide when the window is wider than 452 px, else spanning it less 16 px a side.
    static QRect restingGeometry(QSize windowSize, int height);
    // The same at the top: 16 px from the right and the top.
    static QRect restingGeometryAtTop(QSize windowSize, int height);
    // True while the current toast shows at the top, out of an open dialog's way.
    bool atTop() const { return m_atTop; }

    ToastWidget* currentToast() const { return m_toast; }
    // The current toast's rectangle in the window's coordinates (it may reach below the bottom
    // edge while sliding, where it is cut off); empty without a toast.
    QRect currentGeometry() const;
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
    // Moves the toast's window to `y` in the window's coordinates and cuts off what lies below
    // the window's bottom edge, as a child widget would be clipped.
    void moveToastTo(int y);
    void raiseOver(QWindow* focused);
    QRect restingRect() const;
    int hiddenY() const;
    // Whether a toast of `height` at the bottom would lie over the open modal dialog.
    bool dialogUnderBottom(int height) const;
    // Chooses the edge again (a dialog opened or closed); true when it changed.
    bool chooseEdge();

    QPointer<QWidget> m_window;
    ToastTiming m_timing;
    QQueue<Notification> m_queue;
    QPointer<ToastWidget> m_toast;
    QPointer<QVariantAnimation> m_animation;
    QPointer<QTimer> m_holdTimer;
    int m_holdMs = 0;
    int m_toastY = 0;
    bool m_leaving = false;
    bool m_atTop = false;
    QString m_topic;
};

} // namespace zavod
