/*
 * Reads product_options rows into ProductOption values. Columns looks up the column positions once
 * from a row's shape, and fromRow uses those positions, so the two must come from the same select.
 */
#include "products/product_option.h"

#include "core/string_list_json.h"
#include "data/row_values.h"

namespace zavod {

using namespace Qt::StringLiterals;

ProductOption::Columns::Columns(const Row& shape)
    : id(shape.column(u"id"))
    , productId(shape.column(u"product_id"))
    , name(shape.column(u"name"))
    , valuesJson(shape.column(u"values_json"))
    , position(shape.column(u"position"))
{
}

ProductOption ProductOption::fromRow(const Row& row, const Columns& c)
{
    const QString table = u"product_options"_s;
    return {requiredText(row, c.id, table), row.text(c.productId), row.text(c.name),
        decodeStringList(row.value(c.valuesJson)), static_cast<int>(row.int64(c.position))};
}

} // namespace zavod
