/*
 * Converts a café table between its struct, the rows read from the database and the values written
 * to it. Columns looks up the column indexes of a result, and fromRow() uses them for each row
 * without searching by name again. Optional columns that a result lacks are replaced by defaults,
 * while required ones must hold a value.
 */
#include "cafe/cafe_table.h"

#include "core/clock.h"
#include "data/optional_column.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"cafe_tables"_s;

// Equals the initial value of CafeTable::seats, so a row without seats reads like a newly made
// struct; change the two together.
constexpr int kDefaultSeats = 4;

} // namespace

// No new area means "keep", so removing it needs the separate flag, which wins over a given area:
// with area "Terrace" and no new one the copy keeps "Terrace", and with clearArea it has none. The
// name is not validated here.
CafeTable CafeTable::copyWith(const QString& newName, const std::optional<QString>& newArea,
    std::optional<int> newSeats, std::optional<int> newPosition, bool clearArea) const
{
    CafeTable copy = *this;
    copy.name = newName;
    if (clearArea) {
        copy.area.reset();
    } else if (newArea) {
        copy.area = newArea;
    }
    if (newSeats) {
        copy.seats = *newSeats;
    }
    if (newPosition) {
        copy.position = *newPosition;
    }
    return copy;
}

CafeTable::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , name(shape.column(u"name"))
    , area(optionalColumn(shape, u"area"))
    , seats(optionalColumn(shape, u"seats"))
    , position(optionalColumn(shape, u"position"))
    , isActive(optionalColumn(shape, u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

CafeTable::Columns CafeTable::Columns::aliased(const Row& shape)
{
    // The private default constructor leaves the indexes uninitialised, so every field has to be
    // assigned here; a new column must be added in both places.
    Columns c;
    c.id = shape.column(u"t_id");
    c.name = shape.column(u"t_name");
    c.area = optionalColumn(shape, u"t_area");
    c.seats = optionalColumn(shape, u"t_seats");
    c.position = optionalColumn(shape, u"t_position");
    c.isActive = optionalColumn(shape, u"t_active");
    c.createdAt = shape.column(u"t_created");
    c.updatedAt = shape.column(u"t_updated");
    return c;
}

QVariantMap CafeTable::toRow() const
{
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"area"_s, optionalValue(area)},
        {u"seats"_s, seats},
        {u"position"_s, position},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

CafeTable CafeTable::fromRow(const Row& row, const Columns& c)
{
    CafeTable table;
    table.id = requiredText(row, c.id, kTable);
    table.name = requiredText(row, c.name, kTable);
    if (c.area >= 0) {
        table.area = row.optionalText(c.area);
    }
    // A missing column and a stored NULL both read as 4 seats, while a stored 0 stays 0.
    table.seats = c.seats >= 0 && !row.isNull(c.seats) ? static_cast<int>(row.int64(c.seats)) : kDefaultSeats;
    table.position = c.position >= 0 ? static_cast<int>(row.int64(c.position)) : 0;
    table.isActive = c.isActive >= 0 ? storedFlag(row, c.isActive, true) : true;
    table.createdAt = requiredTime(row, c.createdAt, kTable);
    table.updatedAt = requiredTime(row, c.updatedAt, kTable);
    return table;
}

} // namespace zavod
