#pragma once

#include <QString>

#include <optional>

namespace zavod {

// Small steps shared by the dialogs that record money paid out (expenses, supplier payments).

// The trimmed text, or nothing when that is empty: what an optional field stores.
std::optional<QString> trimToNull(const QString& text);

} // namespace zavod
