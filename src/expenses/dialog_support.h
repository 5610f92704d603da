#pragma once

#include "pos/scanner_pause.h"

#include <QString>

#include <optional>

namespace zavod {

// Small steps shared by the dialogs that record money paid out (expenses, supplier payments).
// Their dialogs pause the scanner while open (`pauseScanner`, pos/scanner_pause.h).

// The trimmed text, or nothing when that is empty: what an optional field stores.
std::optional<QString> trimToNull(const QString& text);

} // namespace zavod
