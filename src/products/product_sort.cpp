/*
 * Maps sort choices to column names and builds the ORDER BY text, passing the requested key
 * through a fixed list first, so an unknown key such as "price" with descending order gives "name
 * DESC".
 */
#include "products/product_sort.h"

#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;

QString productSortColumn(ProductSort sort)
{
    switch (sort) {
    case ProductSort::name:
        return u"name"_s;
    case ProductSort::salePrice:
        return u"sale_price"_s;
    case ProductSort::stockQty:
        return u"stock_qty"_s;
    case ProductSort::expiryDate:
        return u"expiry_date"_s;
    }
    return u"name"_s;
}

QString productSortKey(const QString& requested)
{
    static const QStringList kAccepted{
        u"name"_s, u"sale_price"_s, u"stock_qty"_s, u"created_at"_s, u"expiry_date"_s};
    return kAccepted.contains(requested) ? requested : u"name"_s;
}

QString productOrderBy(const QString& requestedKey, bool ascending)
{
    const QString key = productSortKey(requestedKey);
    const QString direction = ascending ? u"ASC"_s : u"DESC"_s;
    if (key == u"expiry_date"_s) {
        // The null test is 0 for dated rows and 1 for the others, and it stays ascending; the
        // direction applies to the date alone.
        return u"expiry_date IS NULL, expiry_date "_s + direction + u", name ASC"_s;
    }
    return key + u' ' + direction;
}

} // namespace zavod
