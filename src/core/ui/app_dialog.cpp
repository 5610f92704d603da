/*
 * Shows themed modal dialogs over a dimmed window and lets coroutines wait for their result.
 * Showing a dialog puts a dimming child on the parent's window, fits the dialog to its layout and
 * centres it; hiding or destroying the dialog deletes that child. Waiting records the focused
 * widget, opens the dialog and suspends until `finished` or `destroyed` arrives, then hands the
 * focus back to the window behind. Content goes into one vertical layout in call order, so a
 * heading has to be added first and the buttons last.
 */
#include "core/ui/app_dialog.h"

#include "core/ui/app_button.h"
#include "core/ui/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace zavod {

namespace {

constexpr qreal kScrimOpacity = 0.32;
constexpr int kPadding = 24;

// Dims the window behind a dialog and swallows the pointer: the barrier is not dismissible.
class ModalScrim : public QWidget {
public:
    // Sits in no layout, so it takes the window's size here and watches the window's events to
    // follow later resizes.
    explicit ModalScrim(QWidget* window)
        : QWidget(window)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(activeTheme().scheme.scrim, kScrimOpacity));
    }

    bool event(QEvent* event) override
    {
        // Accepted mouse and wheel events do not propagate to the parent widget, so nothing in the
        // window reacts to them.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        // The filter only observes: returning false lets the window go on to handle its own
        // resize.
        return false;
    }
};

} // namespace

AppDialog::AppDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_content->setSpacing(0);
    // Holds the dialog at its layout's size hint, so it grows and shrinks with its content and
    // cannot be resized by hand.
    m_content->setSizeConstraint(QLayout::SetFixedSize);
}

AppDialog::~AppDialog()
{
    // The scrim is a child of the parent's window, not of the dialog, so it would outlive the
    // dialog without this. If the window has already deleted it, the QPointer is null and the
    // delete does nothing.
    delete m_scrim;
}

QWidget* AppDialog::scrim() const
{
    return m_scrim;
}

void AppDialog::addHeading(const QString& text, int spaceBelow)
{
    if (text.isEmpty()) {
        return;
    }
    auto* heading = new QLabel(text);
    heading->setFont(activeTheme().font(13, QFont::Medium));
    setStyleRole(heading, QStringLiteral("muted"));
    m_content->addWidget(heading);
    m_content->addSpacing(spaceBelow);
}

AppDialog::Buttons AppDialog::addButtons(
    const QString& cancelLabel, const QString& confirmLabel, AppButtonVariant confirmVariant, int spaceAbove)
{
    // Both buttons start without a parent; adding the row to the dialog's layout below makes the
    // dialog their owner.
    Buttons buttons{
        new AppButton(cancelLabel, AppButtonVariant::text), new AppButton(confirmLabel, confirmVariant)};
    buttons.cancel->setOnPressed([this] { reject(); });
    buttons.confirm->setOnPressed([this] { accept(); });
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The stretch takes the spare width and pushes both buttons to the trailing edge.
    row->addStretch(1);
    row->addWidget(buttons.cancel);
    row->addWidget(buttons.confirm);
    m_content->addSpacing(spaceAbove);
    m_content->addLayout(row);
    return buttons;
}

void AppDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const qreal radius = activeTheme().surfaces.dialogRadius;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void AppDialog::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = activeTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = theme.surfaces.dialogRadius;
    // Under a dark scrim a dark surface would melt into the page: a light edge sets it off.
    if (theme.isDark()) {
        painter.setPen(QPen(theme.scheme.outlineVariant, 1.0));
        painter.setBrush(theme.scheme.surface);
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the edge inside the
        // widget: at a width of 400 the path runs from 0.5 to 399.5 and the line covers 0 to 400.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.scheme.surface);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

void AppDialog::showEvent(QShowEvent* event)
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // A repeated show event must not stack a second layer, which would dim the window twice. After
    // hideEvent deletes the scrim the QPointer reads null again, so the next opening builds a new
    // one.
    if (window && !m_scrim) {
        m_scrim = new ModalScrim(window);
        m_scrim->show();
        m_scrim->raise();
    }
    // The size has to be settled before centring, because centerOverWindow reads size().
    adjustSize();
    centerOverWindow();
    QDialog::showEvent(event);
}

void AppDialog::centerOverWindow()
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (window) {
        // A dialog is positioned in global coordinates, so the window's area is mapped to them.
        // For a window at (100, 50) of 800 × 600, a 400 × 200 dialog lands at (300, 250).
        area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // With neither a window nor a screen the area stays invalid and the dialog keeps its position.
    if (area.isValid()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

void AppDialog::hideEvent(QHideEvent* event)
{
    delete m_scrim;
    QDialog::hideEvent(event);
}

namespace detail {

// Connects both ways the wait can end. Either handler drops both connections before resuming,
// because one suspension may be resumed only once.
void DialogResultAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    QDialog* dialog = m_dialog.data();
    m_finished = QObject::connect(dialog, &QDialog::finished, dialog, [this, handle](int result) {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
        // Has to be stored before resume(): the coroutine runs on inside that call, reads the
        // result through await_resume and may destroy this awaiter before the call returns.
        m_result = result;
        handle.resume();
    });
    m_destroyed = QObject::connect(dialog, &QObject::destroyed, dialog, [this, handle] {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
        m_result = QDialog::Rejected;
        // `destroyed` comes from inside the destructor, while pointers to the dialog are not yet
        // cleared: the caller resumes once the dialog is fully gone.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [handle] { handle.resume(); }, Qt::QueuedConnection);
        } else {
            handle.resume();
        }
    });
}

} // namespace detail

namespace {

constexpr const char* kFocusHomeProperty = "zavodFocusHome";

// Asked after the dialog has ended, when a widget recorded earlier may be gone (null), hidden,
// disabled or moved to another window.
bool canTakeFocus(const QWidget* widget, const QWidget* window)
{
    return widget && widget->window() == window && widget->isVisible() && widget->isEnabled();
}

void handBackFocus(QWidget* window, QWidget* before)
{
    if (!window || !window->isVisible()) {
        return;
    }
    // Without a window manager (or with one that leaves it be) the window behind would stay
    // inactive, and its keys would go nowhere.
    window->activateWindow();
    // With several marked widgets the first one found that is visible and enabled wins, so a home
    // on a hidden page is passed over.
    for (QWidget* home : window->findChildren<QWidget*>()) {
        if (home->property(kFocusHomeProperty).toBool() && canTakeFocus(home, window)) {
            home->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (canTakeFocus(before, window)) {
        before->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

void markFocusHome(QWidget* widget)
{
    widget->setProperty(kFocusHomeProperty, true);
}

QCoro::Task<int> awaitDialog(QPointer<QDialog> dialog)
{
    if (dialog.isNull()) {
        co_return QDialog::Rejected;
    }
    // Both are read before the dialog opens and held as QPointers, since the window or its widgets
    // may be deleted while the coroutine is suspended.
    QPointer<QWidget> behind = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QPointer<QWidget> before = behind ? behind->focusWidget() : nullptr;
    dialog->open();
    // If the dialog was deleted during open(), the awaiter gets null, does not suspend and yields
    // Rejected.
    const int result = co_await detail::DialogResultAwaiter(dialog.data());
    handBackFocus(behind, before);
    co_return result;
}

} // namespace zavod
