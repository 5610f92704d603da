/*
 * Turns nullable columns of a result row into record fields, and an optional field back into a
 * bindable value. Required readers check for NULL before reading and report through fail, which
 * never returns, so no placeholder value reaches a record. optionalTime lets only NULL through as
 * nothing and leaves the rest to requiredTime.
 */
#include "data/row_values.h"

#include "core/clock.h"

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString& table, const QString& what, const Row& row, int column)
{
    throw std::invalid_argument((table + u" row "_s + what + u' ' + row.columnName(column)).toStdString());
}

} // namespace

QVariant optionalValue(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QString requiredText(const Row& row, int column, const QString& table)
{
    if (row.isNull(column)) {
        fail(table, u"without"_s, row, column);
    }
    return row.text(column);
}

QDateTime requiredTime(const Row& row, int column, const QString& table)
{
    if (row.isNull(column)) {
        fail(table, u"without"_s, row, column);
    }
    // Records read several times a row: the form the program writes is read from SQLite's own
    // bytes, and only other texts are made into a QString for Qt's reader.
    if (std::optional<QDateTime> stored = parseStoredTime(row.utf8(column))) {
        return *stored;
    }
    const QDateTime time = parseIso(row.text(column));
    if (!time.isValid()) {
        fail(table, u"with an unreadable time in"_s, row, column);
    }
    // The slower reader may give a time with its own offset: 12:00 at +02:00 comes back as 10:00
    // UTC.
    return time.toUTC();
}

std::optional<QDateTime> optionalTime(const Row& row, int column, const QString& table)
{
    if (row.isNull(column)) {
        return std::nullopt;
    }
    return requiredTime(row, column, table);
}

bool storedFlag(const Row& row, int column, bool whenNull)
{
    // Text and blobs are not parsed, so the text '0' gives true, as does the real 0.5.
    switch (row.type(column)) {
    case ColumnType::null:
        return whenNull;
    case ColumnType::integer:
        return row.int64(column) != 0;
    case ColumnType::real:
        return row.real(column) != 0.0;
    default:
        return true;
    }
}

} // namespace zavod
