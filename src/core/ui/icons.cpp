#include "core/ui/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zavod {

namespace {

constexpr qreal kGrid = 24.0;
constexpr qreal kStroke = 2.0;

struct GlyphShape {
    QPainterPath stroked;
    QPainterPath filled;
};

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) {
        path.lineTo(*it);
    }
    return path;
}

QPainterPath dot(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

// A circular arrow turning clockwise, its head at the top right.
QPainterPath clockwiseArrow()
{
    QPainterPath path;
    const QRectF ring(4.5, 4.5, 15.0, 15.0);
    path.arcMoveTo(ring, 60.0);
    path.arcTo(ring, 60.0, 300.0);
    path.addPath(polyline({ { 18.5, 3.5 }, { 17.3, 7.9 }, { 12.9, 6.8 } }));
    return path;
}

GlyphShape shapeOf(IconGlyph glyph)
{
    GlyphShape s;
    QPainterPath& p = s.stroked;
    switch (glyph) {
    case IconGlyph::search:
        p.addEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.addPath(polyline({ { 15.4, 15.4 }, { 20.0, 20.0 } }));
        break;
    case IconGlyph::close:
        p.addPath(polyline({ { 6.5, 6.5 }, { 17.5, 17.5 } }));
        p.addPath(polyline({ { 17.5, 6.5 }, { 6.5, 17.5 } }));
        break;
    case IconGlyph::chevronLeft:
        p = polyline({ { 14.5, 5.5 }, { 8.0, 12.0 }, { 14.5, 18.5 } });
        break;
    case IconGlyph::chevronRight:
        p = polyline({ { 9.5, 5.5 }, { 16.0, 12.0 }, { 9.5, 18.5 } });
        break;
    case IconGlyph::chevronDown:
        p = polyline({ { 5.5, 9.0 }, { 12.0, 15.5 }, { 18.5, 9.0 } });
        break;
    case IconGlyph::chevronUp:
        p = polyline({ { 5.5, 15.0 }, { 12.0, 8.5 }, { 18.5, 15.0 } });
        break;
    case IconGlyph::firstPage:
        p = polyline({ { 16.5, 5.5 }, { 10.0, 12.0 }, { 16.5, 18.5 } });
        p.addPath(polyline({ { 6.5, 5.5 }, { 6.5, 18.5 } }));
        break;
    case IconGlyph::lastPage:
        p = polyline({ { 7.5, 5.5 }, { 14.0, 12.0 }, { 7.5, 18.5 } });
        p.addPath(polyline({ { 17.5, 5.5 }, { 17.5, 18.5 } }));
        break;
    case IconGlyph::inbox:
        p = polyline(
            { { 3.0, 13.0 }, { 5.5, 5.0 }, { 18.5, 5.0 }, { 21.0, 13.0 }, { 21.0, 19.0 }, { 3.0, 19.0 } });
        p.closeSubpath();
        p.addPath(polyline(
            { { 3.0, 13.0 }, { 8.0, 13.0 }, { 9.5, 15.5 }, { 14.5, 15.5 }, { 16.0, 13.0 }, { 21.0, 13.0 } }));
        break;
    case IconGlyph::warning:
        p = polyline({ { 12.0, 3.5 }, { 21.5, 20.0 }, { 2.5, 20.0 } });
        p.closeSubpath();
        p.addPath(polyline({ { 12.0, 9.5 }, { 12.0, 13.8 } }));
        s.filled = dot({ 12.0, 17.0 }, 1.25);
        break;
    case IconGlyph::help:
        p.addEllipse(QPointF(12.0, 12.0), 9.0, 9.0);
        p.moveTo(9.3, 9.4);
        p.cubicTo(9.6, 7.8, 10.7, 7.0, 12.1, 7.0);
        p.cubicTo(13.7, 7.0, 14.9, 8.1, 14.9, 9.5);
        p.cubicTo(14.9, 11.4, 12.0, 11.7, 12.0, 13.6);
        s.filled = dot({ 12.0, 16.9 }, 1.2);
        break;
    case IconGlyph::info:
        p.addEllipse(QPointF(12.0, 12.0), 9.0, 9.0);
        p.addPath(polyline({ { 12.0, 11.0 }, { 12.0, 16.5 } }));
        s.filled = dot({ 12.0, 7.7 }, 1.2);
        break;
    case IconGlyph::calendar:
        p.addRoundedRect(QRectF(3.5, 5.0, 17.0, 15.5), 2.0, 2.0);
        p.addPath(polyline({ { 3.5, 10.0 }, { 20.5, 10.0 } }));
        p.addPath(polyline({ { 8.0, 3.0 }, { 8.0, 7.0 } }));
        p.addPath(polyline({ { 16.0, 3.0 }, { 16.0, 7.0 } }));
        break;
    case IconGlyph::image:
        p.addRoundedRect(QRectF(3.5, 4.5, 17.0, 15.0), 2.0, 2.0);
        p.addPath(polyline({ { 4.0, 18.0 }, { 9.5, 12.5 }, { 13.5, 16.5 }, { 16.0, 14.0 }, { 20.0, 18.0 } }));
        s.filled = dot({ 9.0, 9.3 }, 1.6);
        break;
    case IconGlyph::check:
        p = polyline({ { 5.0, 12.5 }, { 10.0, 17.5 }, { 19.0, 7.0 } });
        break;
    case IconGlyph::add:
        p.addPath(polyline({ { 12.0, 5.0 }, { 12.0, 19.0 } }));
        p.addPath(polyline({ { 5.0, 12.0 }, { 19.0, 12.0 } }));
        break;
    case IconGlyph::person:
        p.addEllipse(QPointF(12.0, 8.0), 3.8, 3.8);
        p.moveTo(4.5, 20.0);
        p.cubicTo(4.5, 15.8, 8.0, 14.0, 12.0, 14.0);
        p.cubicTo(16.0, 14.0, 19.5, 15.8, 19.5, 20.0);
        break;
    case IconGlyph::moreVertical:
        s.filled = dot({ 12.0, 5.5 }, 1.7);
        s.filled.addPath(dot({ 12.0, 12.0 }, 1.7));
        s.filled.addPath(dot({ 12.0, 18.5 }, 1.7));
        break;
    case IconGlyph::edit:
        p = polyline({ { 4.5, 19.5 }, { 5.0, 15.5 }, { 15.5, 5.0 }, { 19.0, 8.5 }, { 8.5, 19.0 } });
        p.closeSubpath();
        p.addPath(polyline({ { 13.0, 7.5 }, { 16.5, 11.0 } }));
        break;
    case IconGlyph::key:
        p.addEllipse(QPointF(8.0, 16.0), 4.0, 4.0);
        p.addPath(polyline({ { 10.9, 13.1 }, { 20.0, 4.0 } }));
        p.addPath(polyline({ { 17.0, 7.0 }, { 19.5, 9.5 } }));
        p.addPath(polyline({ { 14.5, 9.5 }, { 16.5, 11.5 } }));
        break;
    case IconGlyph::dialpad:
        for (qreal y : { 4.5, 9.5, 14.5 }) {
            for (qreal x : { 6.5, 12.0, 17.5 }) {
                s.filled.addPath(dot({ x, y }, 1.6));
            }
        }
        s.filled.addPath(dot({ 12.0, 19.5 }, 1.6));
        break;
    case IconGlyph::block:
        p.addEllipse(QPointF(12.0, 12.0), 8.5, 8.5);
        p.addPath(polyline({ { 6.0, 6.0 }, { 18.0, 18.0 } }));
        break;
    case IconGlyph::restore:
        // The refresh arrow turned the other way: it goes back.
        p = QTransform(-1, 0, 0, 1, kGrid, 0).map(clockwiseArrow());
        break;
    case IconGlyph::refresh:
        p = clockwiseArrow();
        break;
    case IconGlyph::copy:
        p.addRoundedRect(QRectF(8.5, 8.5, 11.5, 11.5), 2.0, 2.0);
        p.addPath(polyline({ { 15.5, 5.5 }, { 15.5, 4.0 }, { 4.0, 4.0 }, { 4.0, 15.5 }, { 5.5, 15.5 } }));
        break;
    case IconGlyph::history:
        p.addEllipse(QPointF(12.0, 12.0), 8.5, 8.5);
        p.addPath(polyline({ { 12.0, 7.0 }, { 12.0, 12.0 }, { 15.5, 14.5 } }));
        break;
    case IconGlyph::lock:
        p.addRoundedRect(QRectF(5.0, 10.5, 14.0, 10.0), 2.0, 2.0);
        p.moveTo(8.0, 10.5);
        p.lineTo(8.0, 8.0);
        p.arcTo(QRectF(8.0, 4.0, 8.0, 8.0), 180.0, -180.0);
        p.lineTo(16.0, 10.5);
        s.filled = dot({ 12.0, 15.5 }, 1.3);
        break;
    case IconGlyph::filterOff:
        p = polyline(
            { { 4.0, 5.0 }, { 20.0, 5.0 }, { 14.0, 12.0 }, { 14.0, 18.5 }, { 10.0, 20.0 }, { 10.0, 12.0 } });
        p.closeSubpath();
        p.addPath(polyline({ { 3.5, 3.5 }, { 20.5, 20.5 } }));
        break;
    }
    return s;
}

class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(IconGlyph glyph, QColor color, bool mirrored)
        : m_glyph(glyph)
        , m_color(color)
        , m_mirrored(mirrored)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled) {
            color.setAlphaF(color.alphaF() * 0.38f);
        }
        paintGlyph(*painter, rect, m_glyph, color, m_mirrored);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        pixmap.setDevicePixelRatio(scale);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, m_color, m_mirrored); }

private:
    IconGlyph m_glyph;
    QColor m_color;
    bool m_mirrored;
};

} // namespace

void paintGlyph(QPainter& painter, const QRectF& rect, IconGlyph glyph, const QColor& color, bool mirrored)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    const GlyphShape shape = shapeOf(glyph);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    painter.scale(side / kGrid * (mirrored ? -1.0 : 1.0), side / kGrid);
    painter.translate(-kGrid / 2, -kGrid / 2);
    QPen pen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.stroked);
    if (!shape.filled.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(shape.filled);
    }
    painter.restore();
}

QIcon glyphIcon(IconGlyph glyph, const QColor& color, bool mirrored)
{
    return QIcon(new GlyphIconEngine(glyph, color, mirrored));
}

} // namespace zavod
