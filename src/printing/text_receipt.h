#pragma once

#include "printing/escpos_capability_profile.h"
#include "printing/receipt.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <optional>

namespace zavod {

class EscPosGenerator;
struct PrinterConfig;

// The text unchanged when every code unit is Latin-1, else with each code unit from 256 up
// replaced by "?" (a character outside the BMP becomes "??").
QString latin1Safe(const QString& text);

// One run of Code 128 values in one code set, 'B' or 'C'.
struct Code128Segment {
    QChar set;
    QList<int> values;

    bool operator==(const Code128Segment&) const = default;
};

// The trimmed text in sets B and C: runs of four digits or more go in set C (an odd run's first
// digit stays in set B). Nothing for an empty text or one with a character outside 32..126.
std::optional<QList<Code128Segment>> encodeCode128Segments(const QString& text);
// Start, values, one set change between segments, check character and stop, in modules.
std::optional<int> code128ModuleCount(const QString& text);
// The GS k data: "{B"/"{C" before each segment, then its values; "{" doubled in set B.
std::optional<QByteArray> code128EscPosData(const QString& text);

// The printer's module width for a symbol of `modules` on `printableDots`: 3, 2 or 1, or 0 when
// the symbol does not fit.
int escPosBarcodeModuleWidth(int modules, int printableDots);

// A line feed and the printer's own CODE128 symbol of `text` for the generator's paper, or
// nothing when the text cannot be encoded, needs more than 255 data bytes or does not fit.
QByteArray receiptBarcodeBytes(const EscPosGenerator& generator, const QString& text);

// The receipt in the printer's own fonts with the fixed English labels; `logoBytes` (possibly
// empty) go right after the reset.
QByteArray buildTextReceipt(const Receipt& receipt, const PrinterConfig& config,
    const EscPosCapabilityProfile& profile, const QByteArray& logoBytes);

} // namespace zavod
