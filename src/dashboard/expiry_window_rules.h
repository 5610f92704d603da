#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zavod {

// The warning windows the dashboard offers in its menu, in days.
inline const QList<int> kExpiryWindowChoices{7, 14, 30, 60, 90, 180};
// The menu entry that asks for a number of days instead.
inline constexpr int kCustomExpiryWindow = -1;

// The custom window as typed: the trimmed text must be a whole number of days from 1 to 365;
// otherwise "expiry.dashboard.customInvalid" with the bounds.
std::optional<QString> validateExpiryDays(const QString& text);
// The days of a text `validateExpiryDays` accepts; none otherwise.
std::optional<int> parseExpiryDays(const QString& text);

} // namespace zavod
