#pragma once

#include "data/connection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace zavod {

// Conversions between record fields and the values of a result row, shared by the records'
// fromRow/toRow.

// NULL for nothing.
QVariant optionalValue(const std::optional<QString>& value);
// Nothing for a NULL or missing column.
std::optional<QString> optionalText(const Row& row, const QString& column);
// Throws std::invalid_argument "<table> row without <column>" for a NULL or missing column.
QString requiredText(const Row& row, const QString& column, const QString& table);
// A stored time in UTC, or std::invalid_argument when the column is missing or not a stored time.
QDateTime requiredTime(const Row& row, const QString& column, const QString& table);
// Nothing for NULL; std::invalid_argument for text that is not a stored time.
std::optional<QDateTime> optionalTime(const Row& row, const QString& column, const QString& table);

} // namespace zavod
