#pragma once

#include <QColor>
#include <QPen>
#include <QRectF>

class QPainter;

namespace zavod {

// The frame of boxed parts of PDF documents (statement summaries, label cells): 0.5 pt lines in
// grey #BDBDBD on all four sides.
QPen pdfGridBorder();
// `rect` framed with `pdfGridBorder` and corners of `radius` points, inside its bounds.
void drawPdfGridBox(QPainter& painter, const QRectF& rect, qreal radius);

} // namespace zavod
