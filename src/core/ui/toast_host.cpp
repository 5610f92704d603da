/*
 * Shows notifications over a window one at a time, in the order they arrive. A new one joins a
 * queue; when no toast is up, the next is taken out, slides in, rests for its hold time, slides
 * out, and its end starts the following one. One animation serves both directions, and the leaving
 * flag tells its finished handler whether to start the hold timer or remove the toast. The toast
 * is positioned in global coordinates, so an event filter on the window makes it follow moves,
 * resizes and hiding.
 */
#include "core/ui/toast_host.h"

#include "core/notify.h"
#include "core/service_registry.h"

#include <QApplication>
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
    // The shared pointer given to the registry keeps the host alive after this function returns.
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

void ToastHost::withdrawErrors(const QString& topic)
{
    // m_topic is empty while a toast without a topic or of another kind shows, so an empty topic
    // would dismiss it by mistake.
    if (topic.isEmpty()) {
        return;
    }
    m_queue.removeIf([&topic](const Notification& waiting) {
        return waiting.kind == NotificationKind::error && waiting.topic == topic;
    });
    if (m_toast && m_topic == topic) {
        dismissCurrent();
    }
}

QRect ToastHost::restingGeometry(QSize windowSize, int height)
{
    // In a window 1000 px wide, left is 1000 - 420 - 16 = 564 and the width 420. At 400 px, left
    // is 16 and the width 368. At exactly 452 px both ways give 16 and 420, so the toast does not
    // jump.
    const int left
        = windowSize.width() > kWideWindowAbove ? windowSize.width() - kWideToastWidth - kMargin : kMargin;
    const int width = qMax(0, windowSize.width() - left - kMargin);
    return QRect(left, windowSize.height() - kMargin - height, width, height);
}

QRect ToastHost::restingGeometryAtTop(QSize windowSize, int height)
{
    QRect rect = restingGeometry(windowSize, height);
    rect.moveTop(kMargin);
    return rect;
}

bool ToastHost::dialogUnderBottom(int height) const
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (!m_window || !dialog || !dialog->isVisible() || dialog->window() == m_window->window()) {
        return false;
    }
    // Brought into the window's coordinates, which restingGeometry() uses.
    const QRect card(
        m_window->mapFromGlobal(dialog->frameGeometry().topLeft()), dialog->frameGeometry().size());
    return restingGeometry(m_window->size(), height).intersects(card);
}

bool ToastHost::chooseEdge()
{
    const bool top
        = m_toast && dialogUnderBottom(m_toast->heightAt(restingGeometry(m_window->size(), 0).width()));
    if (top == m_atTop) {
        return false;
    }
    m_atTop = top;
    return true;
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
    m_topic = notification.kind == NotificationKind::error ? notification.topic : QString();
    m_atTop = false;
    connect(toast, &ToastWidget::clicked, this, &ToastHost::dismissCurrent);

    // The timer and the animation are children of the toast and are destroyed with it.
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

    // Sized first, because hiddenY() needs the toast's height at the top edge. The resting place
    // is read after chooseEdge(), which decides the edge.
    toast->resize(restingRect().size());
    chooseEdge();
    const QRect rest = restingRect();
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
    // Starts from the present position, so a toast dismissed while sliding in turns back from
    // where it is.
    slide(m_toastY, hiddenY());
}

void ToastHost::slide(int fromY, int toY)
{
    // Stopping midway emits no finished(), so an interrupted slide-in does not start the hold
    // timer.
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
    // The part inside the window: a toast sliding in at either edge is cut off there.
    const int cutAbove = qBound(0, -y, m_toast->height());
    // With a 700 px window and a 60 px toast, y = 680 shows rows 0 to 20; at the top edge, y = -40
    // shows rows 40 to 60. At hiddenY() nothing is left on either edge.
    const int shownTo = qBound(0, m_window->height() - y, m_toast->height());
    if (shownTo <= cutAbove || !m_window->isVisible()) {
        // An empty mask would mean no mask at all: hide the window instead.
        m_toast->hide();
        return;
    }
    m_toast->move(m_window->mapToGlobal(QPoint(rest.x(), y)));
    m_toast->setMask(m_toast->panelRegion() & QRegion(0, cutAbove, m_toast->width(), shownTo - cutAbove));
    if (!m_toast->isVisible()) {
        m_toast->show();
        m_toast->raise();
    }
}

void ToastHost::raiseOver(QWindow* focused)
{
    if (m_toast && focused && focused != m_toast->windowHandle()) {
        // A dialog that opened or closed under the toast moves it to the other edge.
        if (!m_leaving && chooseEdge()) {
            if (m_animation) {
                m_animation->stop();
            }
            moveToastTo(restingRect().y());
            // The stopped slide-in never reached its finished handler, so the hold has to start
            // here or the toast would stay.
            if (m_holdTimer && !m_holdTimer->isActive()) {
                m_holdTimer->start();
            }
        }
        if (m_toast->isVisible()) {
            m_toast->raise();
        }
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
        // Deferred, because this runs inside a signal of the animation, which is the toast's
        // child.
        gone->deleteLater();
    }
    m_toast = nullptr;
    m_holdMs = 0;
    m_topic.clear();
    m_atTop = false;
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
    // A running slide keeps its course and only gets a new end; a resting toast moves at once.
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
    const int height = m_toast ? m_toast->heightAt(width) : 0;
    return m_atTop ? restingGeometryAtTop(windowSize, height) : restingGeometry(windowSize, height);
}

int ToastHost::hiddenY() const
{
    if (!m_window) {
        return 0;
    }
    return m_atTop ? -(m_toast ? m_toast->height() : 0) - 1 : m_window->height();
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
    // The event is passed on, so the window still handles it.
    return QObject::eventFilter(watched, event);
}

} // namespace zavod
