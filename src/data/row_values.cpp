#include "data/row_values.h"

#include "core/clock.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString& table, const QString& what, const QString& column)
{
    throw std::invalid_argument((table + u" row "_s + what + u' ' + column).toStdString());
}

} // namespace

QVariant optionalValue(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

std::optional<QString> optionalText(const Row& row, const QString& column)
{
    const QVariant value = row.value(column);
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

QString requiredText(const Row& row, const QString& column, const QString& table)
{
    const QVariant value = row.value(column);
    if (value.isNull()) {
        fail(table, u"without"_s, column);
    }
    return value.toString();
}

QDateTime requiredTime(const Row& row, const QString& column, const QString& table)
{
    const QDateTime time = parseIso(requiredText(row, column, table));
    if (!time.isValid()) {
        fail(table, u"with an unreadable time in"_s, column);
    }
    return time.toUTC();
}

std::optional<QDateTime> optionalTime(const Row& row, const QString& column, const QString& table)
{
    if (row.value(column).isNull()) {
        return std::nullopt;
    }
    return requiredTime(row, column, table);
}

} // namespace zavod
