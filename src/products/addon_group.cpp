/*
 * Builds add-on groups from database rows. `Columns` resolves the positions from a row's shape,
 * and `fromRow` uses them to read rows of that same shape.
 */
#include "products/addon_group.h"

#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

AddonGroup::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , name(shape.column(u"name"))
    , minSelect(shape.column(u"min_select"))
    , maxSelect(shape.column(u"max_select"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

AddonGroup AddonGroup::fromRow(const Row& row, const Columns& c)
{
    // Handed to the checks on the id and both times, the columns that must hold a value.
    const QString table = u"addon_groups"_s;
    AddonGroup g;
    g.id = requiredText(row, c.id, table);
    g.name = row.text(c.name);
    // Limits are read as 64-bit numbers and narrowed, so stored values must fit an int.
    g.minSelect = static_cast<int>(row.int64(c.minSelect));
    g.maxSelect = static_cast<int>(row.int64(c.maxSelect));
    g.isActive = storedFlag(row, c.isActive, true);
    g.createdAt = requiredTime(row, c.createdAt, table);
    g.updatedAt = requiredTime(row, c.updatedAt, table);
    return g;
}

} // namespace zavod
