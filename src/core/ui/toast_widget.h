#pragma once

#include "core/notification_sink.h"

#include <QWidget>

class QLabel;

namespace zavod {

struct NotificationStyle;

// One floating notification: a rounded panel in the colour of its kind with a white icon,
// title and message, in a frameless window of its own that never takes the focus. It follows
// the window's text direction. Owned by the window it floats over; `ToastHost` places,
// animates, clips and removes it.
class ToastWidget : public QWidget {
    Q_OBJECT
public:
    ToastWidget(const Notification& notification, const NotificationStyle& style, QWidget* window);

    const Notification& notification() const { return m_notification; }
    QColor background() const { return m_background; }
    // The height the panel needs at `width`, with the message wrapped.
    int heightAt(int width) const;
    // The rounded panel's shape at the current size, in the widget's coordinates.
    QRegion panelRegion() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Notification m_notification;
    QColor m_background;
};

} // namespace zavod
