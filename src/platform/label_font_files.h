#pragma once

#include <QStringList>

namespace zavod {

// The font files barcode label sheets may draw Arabic and other non-Latin-1 text in, best first:
// the system's own UI fonts on Windows, the Noto Sans Arabic, Noto Sans and DejaVu Sans files of
// the distribution elsewhere. Files may be missing; the caller takes the first that loads.
QStringList labelFontFiles();

} // namespace zavod
