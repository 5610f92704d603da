/*
 * Pins how a sort choice becomes SQL text: an enum value gives a column, a free-text key is
 * narrowed to a known column, and the ORDER BY clause is built from key and direction. The
 * functions need no database or fixture.
 */
#include "products/product_sort.h"
#include "support/table_cases.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

TEST(ProductSort, EachKeySortsByItsColumn)
{
    const std::pair<ProductSort, QString> cases[] = {
        {ProductSort::name, u"name"_s},
        {ProductSort::salePrice, u"sale_price"_s},
        {ProductSort::stockQty, u"stock_qty"_s},
        {ProductSort::expiryDate, u"expiry_date"_s},
    };
    for (const auto& [sort, column] : cases) {
        EXPECT_EQ(productSortColumn(sort), column);
        // A column the enum yields must pass the key check unchanged.
        EXPECT_EQ(productSortKey(column), column);
    }
}

TEST(ProductSort, AnUnknownKeySortsByName)
{
    // Matching is exact: another letter case or a leading space is enough to fall back to name.
    const std::pair<QString, QString> cases[] = {
        {u"created_at"_s, u"created_at"_s},
        {u"price"_s, u"name"_s},
        {u"NAME"_s, u"name"_s},
        {u" sale_price"_s, u"name"_s},
        {u""_s, u"name"_s},
        {u"name; DROP TABLE products"_s, u"name"_s},
    };
    test::expectEach([](const QString& key) { return productSortKey(key); }, cases);
}

TEST(ProductSort, OrderByPutsProductsWithoutExpiryLastBothWays)
{
    // In SQL, expiry_date IS NULL is 0 for dated rows and 1 for undated ones, so leading with it
    // keeps undated products last in both directions. An unknown key loses its column but keeps
    // its direction, hence name DESC.
    const struct {
        QString key;
        bool ascending;
        QString expected;
    } cases[] = {
        {u"expiry_date"_s, true, u"expiry_date IS NULL, expiry_date ASC, name ASC"_s},
        {u"expiry_date"_s, false, u"expiry_date IS NULL, expiry_date DESC, name ASC"_s},
        {u"sale_price"_s, false, u"sale_price DESC"_s},
        {u"stock_qty"_s, true, u"stock_qty ASC"_s},
        {u"created_at"_s, false, u"created_at DESC"_s},
        {u"name"_s, true, u"name ASC"_s},
        {u"unknown"_s, false, u"name DESC"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(productOrderBy(c.key, c.ascending), c.expected) << c.key.toStdString();
    }
}

} // namespace
} // namespace zavod
