/*
 * Fills itself with a child widget and covers it with a translucent layer while loading. The layer
 * is a sibling of the child and stays out of the layout, so setLoading() and resizeEvent() set its
 * geometry by hand and then centre the ring in it.
 */
#include "core/ui/loading_overlay.h"

#include "core/ui/progress_ring.h"
#include "core/ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zavod {

namespace {
constexpr qreal kScrimOpacity = 0.18;
constexpr int kCardPadding = 20;
constexpr int kRingSize = 28;
constexpr qreal kRingStroke = 3.0;
} // namespace

// The layer itself: paints the scrim and the card, and swallows the pointer.
class LoadingVeil : public QWidget {
public:
    explicit LoadingVeil(QWidget* parent)
        : QWidget(parent)
        , m_ring(new ProgressRing(kRingSize, kRingStroke, this))
    {
        // Qt then skips filling the background, so the child stays visible through the scrim.
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The ring has no layout, so this must follow each change of the layer's size. At a width of
    // 200 the ring starts at (200 - 28) / 2 = 86.
    void layoutRing() { m_ring->move((width() - kRingSize) / 2, (height() - kRingSize) / 2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = activeTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), withOpacity(theme.scheme.scrim, kScrimOpacity));
        // The card is 28 + 2 * 20 = 68 px square and shares its centre with the ring.
        const int side = kRingSize + 2 * kCardPadding;
        const QRectF card((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        const qreal radius = theme.surfaces.cardRadius;
        // A soft shadow under the card stands for its elevation.
        for (int i = 3; i >= 1; --i) {
            // The largest shape comes first and the faint layers add up, so the shadow is darkest
            // near the card. For i = 3 the top edge moves up by 1 px and the bottom edge down by
            // 5.
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(theme.scheme.shadow, 0.05));
            painter.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
        }
        painter.setBrush(theme.scheme.surface);
        painter.drawRoundedRect(card, radius, radius);
    }

    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            // Returning true with the event accepted keeps Qt from passing it on to the parent
            // widget.
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }

private:
    ProgressRing* m_ring;
};

LoadingOverlay::LoadingOverlay(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_veil = new LoadingVeil(this);
    m_veil->hide();
}

QWidget* LoadingOverlay::veil() const
{
    return m_veil;
}

void LoadingOverlay::setLoading(bool loading)
{
    // Calls are not counted: one setLoading(false) ends loading however many true calls came
    // before.
    if (m_loading == loading) {
        return;
    }
    m_loading = loading;
    if (loading) {
        m_veil->setGeometry(rect());
        m_veil->layoutRing();
        m_veil->raise();
        m_veil->show();
    } else {
        m_veil->hide();
    }
}

void LoadingOverlay::resizeEvent(QResizeEvent* event)
{
    m_veil->setGeometry(rect());
    m_veil->layoutRing();
    QWidget::resizeEvent(event);
}

} // namespace zavod
