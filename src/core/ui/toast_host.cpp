#include "core/ui/toast_host.h"

#include "core/notify.h"
#include "core/service_registry.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace zavod {

namespace {

constexpr int kMargin = 16;
constexpr int kWideToastWidth = 420;
// Wider than this, a window gets a 420 px toast at its right; narrower, one across its width.
constexpr int kWideWindowAbove = kWideToastWidth + 2 * kMargin;

// A circular ease-out: fast at first, settling gently.
QEasingCurve slideCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.075, 0.82), QPointF(0.165, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

ToastHost::ToastHost(QWidget* window, ToastTiming timing)
    : m_window(window)
    , m_timing(timing)
{
    if (window) {
        window->installEventFilter(this);
    }
    // A dialog that opens while a toast shows would otherwise be stacked over it.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ToastHost::raiseOver);
}

ToastHost::~ToastHost()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    delete m_toast.data();
}

ToastHost& ToastHost::install(QWidget& window)
{
    auto host = std::make_shared<ToastHost>(&window);
    services().registerPermanent<NotificationSink>(host);
    return *host;
}

void ToastHost::show(const Notification& notification)
{
    if (!m_window) {
        logNotification(notification);
        return;
    }
    m_queue.enqueue(notification);
    if (!m_toast) {
        showNext();
    }
}

QRect ToastHost::restingGeometry(QSize windowSize, int height)
{
    const int left
        = windowSize.width() > kWideWindowAbove ? windowSize.width() - kWideToastWidth - kMargin : kMargin;
    const int width = qMax(0, windowSize.width() - left - kMargin);
    return QRect(left, windowSize.height() - kMargin - height, width, height);
}

void ToastHost::showNext()
{
    if (!m_window || m_queue.isEmpty()) {
        return;
    }
    const Notification notification = m_queue.dequeue();
    const NotificationStyle style = notificationStyle(notification.kind);
    m_holdMs = qRound(style.durationMs * m_timing.holdScale);
    m_leaving = false;

    auto* toast = new ToastWidget(notification, style, m_window);
    m_toast = toast;
    connect(toast, &ToastWidget::clicked, this, &ToastHost::dismissCurrent);

    m_holdTimer = new QTimer(toast);
    m_holdTimer->setSingleShot(true);
    m_holdTimer->setInterval(m_holdMs);
    connect(m_holdTimer, &QTimer::timeout, this, &ToastHost::dismissCurrent);

    m_animation = new QVariantAnimation(toast);
    m_animation->setDuration(m_timing.slideMs);
    m_animation->setEasingCurve(slideCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { moveToastTo(value.toInt()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_leaving) {
            finishLeaving();
        } else if (m_holdTimer) {
            m_holdTimer->start();
        }
    });

    const QRect rest = restingRect();
    toast->resize(rest.size());
    moveToastTo(hiddenY());
    slide(hiddenY(), rest.y());
}

void ToastHost::dismissCurrent()
{
    if (!m_toast || m_leaving) {
        return;
    }
    m_leaving = true;
    if (m_holdTimer) {
        m_holdTimer->stop();
    }
    slide(m_toastY, hiddenY());
}

void ToastHost::slide(int fromY, int toY)
{
    m_animation->stop();
    m_animation->setStartValue(fromY);
    m_animation->setEndValue(toY);
    m_animation->start();
}

void ToastHost::moveToastTo(int y)
{
    if (!m_toast || !m_window) {
        return;
    }
    m_toastY = y;
    const QRect rest = restingRect();
    const int shown = qBound(0, m_window->height() - y, m_toast->height());
    if (shown == 0 || !m_window->isVisible()) {
        // An empty mask would mean no mask at all: hide the window instead.
        m_toast->hide();
        return;
    }
    m_toast->move(m_window->mapToGlobal(QPoint(rest.x(), y)));
    m_toast->setMask(m_toast->panelRegion() & QRegion(0, 0, m_toast->width(), shown));
    if (!m_toast->isVisible()) {
        m_toast->show();
        m_toast->raise();
    }
}

void ToastHost::raiseOver(QWindow* focused)
{
    if (m_toast && m_toast->isVisible() && focused && focused != m_toast->windowHandle()) {
        m_toast->raise();
    }
}

QRect ToastHost::currentGeometry() const
{
    if (!m_toast || !m_window) {
        return {};
    }
    return QRect(restingRect().x(), m_toastY, m_toast->width(), m_toast->height());
}

void ToastHost::finishLeaving()
{
    if (ToastWidget* gone = m_toast.data()) {
        gone->hide();
        gone->deleteLater();
    }
    m_toast = nullptr;
    m_holdMs = 0;
    showNext();
}

void ToastHost::placeCurrent()
{
    if (!m_toast || !m_window) {
        return;
    }
    const QRect rest = restingRect();
    m_toast->resize(rest.size());
    const int target = m_leaving ? hiddenY() : rest.y();
    if (m_animation && m_animation->state() == QAbstractAnimation::Running) {
        m_animation->setEndValue(target);
        moveToastTo(m_toastY);
    } else if (!m_leaving) {
        moveToastTo(target);
    }
}

QRect ToastHost::restingRect() const
{
    const QSize windowSize = m_window->size();
    const int width = restingGeometry(windowSize, 0).width();
    return restingGeometry(windowSize, m_toast ? m_toast->heightAt(width) : 0);
}

int ToastHost::hiddenY() const
{
    return m_window ? m_window->height() : 0;
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            placeCurrent();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zavod
