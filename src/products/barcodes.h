#pragma once

#include <QString>

class QRandomGenerator;

namespace zavod {

// EAN-13 codes as the till prints and scans them. A product's own barcode is free text; these only
// test and build the 13-digit form, and the in-store codes that begin with "20".

inline constexpr int kEan13Length = 13;

// True when every character is "0" to "9" (true for the empty text; other scripts' digits are not).
bool isAllDigits(const QString& text);

// The check digit (0..9) of 12 digits: even positions from the left count once, odd ones three
// times, and the digit brings the sum up to a multiple of ten. Throws std::invalid_argument for
// anything other than exactly 12 digits.
int ean13CheckDigit(const QString& digits12);

// 13 digits whose last is the check digit of the first 12; false for anything else, never throws.
bool isValidEan13(const QString& text);

// `prefix12` followed by its check digit. Throws std::invalid_argument "prefix12: must be exactly
// 12 digits" otherwise: callers always pass 12 digits, so this is a programming error.
QString appendEan13CheckDigit(const QString& prefix12);

// A new in-store code: "20", ten digits drawn uniformly from `random`, and the check digit. The
// code is not checked against stored barcodes; a clash is refused by the save that stores it.
QString generateInStoreEan13(QRandomGenerator& random);

} // namespace zavod
