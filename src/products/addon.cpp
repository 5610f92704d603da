/*
 * Builds add-ons from database rows, with column positions looked up by name once and then reused
 * for rows of the same shape.
 */
#include "products/addon.h"

#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

Addon::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , groupId(shape.column(u"group_id"))
    , name(shape.column(u"name"))
    , price(shape.column(u"price"))
    , isActive(shape.column(u"is_active"))
{
}

Addon Addon::fromRow(const Row& row, const Columns& c)
{
    // The final `true` is the active flag used for NULL.
    return {requiredText(row, c.id, u"addons"_s), row.text(c.groupId), row.text(c.name), row.int64(c.price),
        storedFlag(row, c.isActive, true)};
}

} // namespace zavod
