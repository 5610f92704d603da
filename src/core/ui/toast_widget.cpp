#include "core/ui/toast_widget.h"

#include "core/notify.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadding = 16;
constexpr int kCornerRadius = 8;
constexpr int kIconSize = 24;
constexpr int kIconGap = 12;
constexpr int kTitlePixels = 16;
constexpr int kMessagePixels = 14;
constexpr int kTitleMessageGap = 2;

// A 24 px line icon in white: a check, a "!" or an "i" in a circle, or a
// "!" in a triangle. Drawn rather than loaded so it stays white on every theme.
class ToastIcon : public QWidget {
public:
    ToastIcon(NotificationKind kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind)
    {
        setFixedSize(kIconSize, kIconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF box(2, 2, 20, 20);
        switch (m_kind) {
        case NotificationKind::success:
            p.drawEllipse(box);
            p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 9)}));
            break;
        case NotificationKind::error:
            p.drawEllipse(box);
            p.drawLine(QPointF(12, 7), QPointF(12, 13));
            p.drawPoint(QPointF(12, 16.5));
            break;
        case NotificationKind::info:
            p.drawEllipse(box);
            p.drawLine(QPointF(12, 11), QPointF(12, 17));
            p.drawPoint(QPointF(12, 7.5));
            break;
        case NotificationKind::warning:
            p.drawPolygon(QPolygonF({QPointF(12, 2.5), QPointF(22, 20.5), QPointF(2, 20.5)}));
            p.drawLine(QPointF(12, 9), QPointF(12, 14));
            p.drawPoint(QPointF(12, 17));
            break;
        }
    }

private:
    NotificationKind m_kind;
};

QLabel* whiteLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Messages carry user data (product names, file names): never interpret them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    // A theme's style sheet would otherwise win over the palette.
    label->setStyleSheet(u"color: white; background: transparent;"_s);
    return label;
}

} // namespace

ToastWidget::ToastWidget(const Notification& notification, const NotificationStyle& style, QWidget* window)
    // A window of its own, so that a modal dialog cannot cover it; a tool tip's window stays above
    // the program's other windows and is never blocked by their modality, so a click still dismisses it.
    : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_notification(notification)
    , m_background(style.background)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // A window does not inherit its owner's text direction.
    if (window) {
        setLayoutDirection(window->layoutDirection());
    }
    setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kIconGap);
    row->addWidget(new ToastIcon(notification.kind, this), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kTitleMessageGap);
    texts->addWidget(whiteLabel(notification.title, kTitlePixels, QFont::ExtraBold, this));
    if (!notification.message.isEmpty()) {
        texts->addWidget(whiteLabel(notification.message, kMessagePixels, QFont::Light, this));
    }
    row->addLayout(texts, 1);
}

int ToastWidget::heightAt(int width) const
{
    const int height = heightForWidth(width);
    return height > 0 ? height : sizeHint().height();
}

QRegion ToastWidget::panelRegion() const
{
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    return QRegion(panel.toFillPolygon().toPolygon());
}

void ToastWidget::paintEvent(QPaintEvent*)
{
    // The window's mask rounds the corners: without a compositor a translucent window would show
    // black where the panel leaves off.
    QPainter p(this);
    p.fillRect(rect(), m_background);
}

void ToastWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace zavod
