#pragma once

#include <QColor>
#include <QFont>

class QLabel;

namespace zavod {

// The small texts of the expiry card and alert.

// The interface font at a size that may carry a half pixel (11.5, 12.5).
QFont expiryFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
void setLabelInk(QLabel* label, const QColor& color);

} // namespace zavod
