#pragma once

#include <QString>
#include <QStringList>

namespace zavod {

// "pcs" (the default), "kg", "g", "l", "ml", "box", "m", "pack". A product's unit is free text;
// only these codes have labels of their own.
const QStringList& productUnitCodes();

inline constexpr char16_t kDefaultUnit[] = u"pcs";

// The text shown for a unit: for one of the codes (trimmed, any letter case) its translation
// "core.unit." + code when the tables hold one; any other text unchanged.
QString unitLabel(const QString& unit);

} // namespace zavod
