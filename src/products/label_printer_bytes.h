#pragma once

#include "products/label_print_line.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zavod {

class EscPosGenerator;

// The printer's own symbol of a label code, centred with its digits below and 60 dots high: EAN-13
// for a valid EAN-13, else CODE128 in code set B ("{" sent twice) at the widest module width of
// 3, 2 or 1 that fits the paper. Nothing for a code shorter than two characters, one with a
// character outside 32..126, data over 255 bytes, a symbol wider than the paper at one dot per
// module, or a command the generator refuses; the label then prints the code as text.
QByteArray labelBarcodeBytes(const EscPosGenerator& generator, const QString& code);

// The ESC/POS job of the labels, always laid out on 80 mm paper (576 dots) whatever the printer's
// paper setting: for every copy the texts as one centred picture, the barcode (or the code as
// text), one line fed, and with `autoCut` five line feeds and a full cut of its own. Throws what
// the generator or the text picture throws; nothing is half-built then.
QByteArray printLabelsToPrinter(const QList<LabelPrintLine>& lines, bool autoCut, const LabelText& text);

} // namespace zavod
