/*
 * Draws the frame of boxed parts with one shared pen and leaves the painter's own state as it was.
 */
#include "printing/pdf_grid_border.h"

#include <QPainter>

namespace zavod {

namespace {

constexpr qreal kLineWidth = 0.5;

} // namespace

QPen pdfGridBorder()
{
    QPen pen(QColor(0xBD, 0xBD, 0xBD));
    pen.setWidthF(kLineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void drawPdfGridBox(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setPen(pdfGridBorder());
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the line: bounds from 0 to 100
    // give a path from 0.25 to 99.75.
    const qreal half = kLineWidth / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

} // namespace zavod
