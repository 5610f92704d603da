#include "products/category.h"

#include "core/clock.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"categories"_s;

} // namespace

Category::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , name(shape.column(u"name"))
    , parentId(shape.column(u"parent_id"))
    , description(shape.column(u"description"))
    , isActive(shape.column(u"is_active"))
    , createdAt(shape.column(u"created_at"))
    , updatedAt(shape.column(u"updated_at"))
{
}

QVariantMap Category::toRow() const
{
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"parent_id"_s, optionalValue(parentId)},
        {u"description"_s, optionalValue(description)},
        {u"is_active"_s, isActive ? 1 : 0},
        {u"created_at"_s, dateParam(createdAt)},
        {u"updated_at"_s, dateParam(updatedAt)},
    };
}

Category Category::fromRow(const Row& row, const Columns& c)
{
    Category category;
    category.id = requiredText(row, c.id, kTable);
    category.name = requiredText(row, c.name, kTable);
    category.parentId = row.optionalText(c.parentId);
    category.description = row.optionalText(c.description);
    category.isActive = storedFlag(row, c.isActive, true);
    category.createdAt = requiredTime(row, c.createdAt, kTable);
    category.updatedAt = requiredTime(row, c.updatedAt, kTable);
    return category;
}

} // namespace zavod
