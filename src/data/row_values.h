#pragma once

#include "data/row.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace zavod {

// Conversions between record fields and the values of a result row, shared by the records'
// fromRow/toRow. `table` only words the error.

// NULL for nothing.
QVariant optionalValue(const std::optional<QString>& value);
// Throws std::invalid_argument "<table> row without <column>" for NULL.
QString requiredText(const Row& row, int column, const QString& table);
// A stored time in UTC, or std::invalid_argument when the value is NULL or not a stored time.
QDateTime requiredTime(const Row& row, int column, const QString& table);
// Nothing for NULL; std::invalid_argument for text that is not a stored time.
std::optional<QDateTime> optionalTime(const Row& row, int column, const QString& table);
// A stored flag: true for any value other than a stored 0; `whenNull` for NULL.
bool storedFlag(const Row& row, int column, bool whenNull);

} // namespace zavod
