#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// A Code 128 symbol as modules from left to right, true for black, with the text it carries.
struct RasterBarcode {
    QString text; // trimmed
    QList<bool> modules;
};

// The symbol of the trimmed text in code sets B and C; nothing for an empty text, one with a
// character outside 32..126, or when the encoder refuses it.
std::optional<RasterBarcode> rasterBarcode(const QString& text);

// The EAN-13 symbol (guard bars included) of exactly 13 digits whose last is their check digit;
// nothing for anything else.
std::optional<RasterBarcode> ean13Barcode(const QString& digits);

// Dots per module on a picture `width` dots wide: 3, 2 or 1, or 0 when the symbol does not fit.
int barcodeModuleWidth(const RasterBarcode& barcode, int width);

} // namespace zavod
