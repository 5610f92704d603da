#pragma once

#include <QColor>
#include <QFont>

class QLayout;
class QWidget;

namespace zavod {

// The selling page's own colours and type, shared by its panels so the cart and the grid read as
// one screen.
namespace till {

// Amber: discounts and the missing-shift warning.
inline const QColor kAmberInk{0x9A, 0x5B, 0x00};
inline const QColor kAmberFill{0xFF, 0xF3, 0xE0};
inline const QColor kAmberEdge{0xF5, 0xC2, 0x42};
// The stock badge of a tile.
inline const QColor kLowStockInk{0xC6, 0x28, 0x28};
inline const QColor kLowStockFill{0xFF, 0xEB, 0xEE};
inline const QColor kInStockInk{0x2E, 0x7D, 0x32};
inline const QColor kInStockFill{0xE8, 0xF5, 0xE9};

// The interface font at a size given in logical pixels; sizes between whole pixels are drawn at
// the nearest whole pixel.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// A 1 px line in the divider colour, horizontal unless `vertical`.
QWidget* divider(bool vertical = false, QWidget* parent = nullptr);
// Takes every item out of `layout`; their widgets are hidden and deleted once control returns to
// the event loop (one of them may be the sender of what is being handled).
void clearLayout(QLayout& layout);
// The muted text colour of the active theme.
QColor mutedInk();

} // namespace till
} // namespace zavod
