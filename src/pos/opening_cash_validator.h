#pragma once

#include <QString>

#include <optional>

namespace zavod {

// The check of the open-shift prompt's cash field: "pos.enterCashFloat" for blank text,
// "pos.invalidAmount" for text that is not a plain decimal number, else none. Gives the
// message key.
std::optional<QString> openingCashValidator(const std::optional<QString>& text);

} // namespace zavod
