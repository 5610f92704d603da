/*
 * Checks how product and category records cross between C++ and SQL rows. A stored product must
 * come back equal, while hand-written SELECT rows go straight to the record reader and show how it
 * treats values the table would refuse. Those rows share one template with three open slots,
 * filled per case. Reads and writes are awaited before their results are compared, and the expiry
 * cases also guard against days slipping with the time zone.
 */
#include "catalogue_fixture.h"
#include "products/category.h"
#include "products/category_repository.h"

#include <gtest/gtest.h>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using ProductRowTest = test::CatalogueTest;

// One products-shaped row from literal values, so that stored forms the table would refuse
// (NULL flags, numbers where text belongs) can be read too.
Product readLiteral(ProductRepository& repo, const QString& select)
{
    // The lambda copies the select text, so the work owns its string when it runs. The first row
    // is dereferenced unchecked, so the statement must yield one; a SELECT without FROM, as in the
    // template below, gives exactly one.
    return test::await(repo.db().run(
        [select](Connection& c) { return *c.select(select).first<Product, RecordReader<Product>>(); }));
}

// The slots take SQL source, not values: a text must bring its own quotes, so 'soon' is text while
// a bare 20260310 is an integer.
const QString kLiteral = u"SELECT 'p1' AS id, NULL AS barcode, 'Tea' AS name, NULL AS description, "
                         "NULL AS category_id, 120.9 AS cost_price, 250.7 AS sale_price, 3.5 AS stock_qty, "
                         "1 AS low_stock_threshold, NULL AS tax_rate, 'kg' AS unit, NULL AS image_path, "
                         "%1 AS is_active, '2026-01-02T03:04:05.000Z' AS created_at, "
                         "'2026-01-02T03:04:05.000Z' AS updated_at, %2 AS expiry_date, %3 AS has_variants"_s;

TEST_F(ProductRowTest, AStoredRecordReadsBackTheSame)
{
    Product product;
    product.id = newId();
    product.barcode = u"2000000000015"_s;
    product.name = u"Cola Zero"_s;
    product.description = u"330 ml can"_s;
    product.costPrice = 80;
    product.salePrice = 150;
    product.stockQty = 12.25;
    product.lowStockThreshold = 4;
    product.unit = u"box"_s;
    product.imagePath = u"a.jpg"_s;
    product.isActive = false;
    // The 6 milliseconds give the round trip a fraction of a second that it could lose.
    product.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    product.updatedAt = product.createdAt;
    product.expiryDate = QDate(2026, 3, 10);
    product.hasVariants = true;
    test::await(repo.db().run([product](Connection& c) { c.insert(u"products"_s, product.toRow()); }));

    // A column added to or dropped from toRow() changes this count, so both have to move together.
    EXPECT_EQ(product.toRow().size(), 17);
    // The optional is compared with a plain product, so a row that was not found fails here too.
    EXPECT_EQ(test::await(repo.getById(product.id)), product);
    // Looks at the raw column, since a round trip alone would also pass if writing and reading
    // were wrong in matching ways.
    EXPECT_EQ(scalar(u"SELECT expiry_date FROM products"_s).toString(), expiryDateText(QDate(2026, 3, 10)));
}

TEST_F(ProductRowTest, PricesAreCutMissingValuesReadAsTheirDefaults)
{
    // 120.9 and 250.7 must be cut to 120 and 250, not rounded up; 7 as a flag counts as true.
    const Product p = readLiteral(repo, kLiteral.arg(u"7"_s, u"NULL"_s, u"NULL"_s));
    EXPECT_EQ(p.costPrice, 120);
    EXPECT_EQ(p.salePrice, 250);
    EXPECT_EQ(p.stockQty, 3.5);
    EXPECT_EQ(p.taxRate, 0.0);
    EXPECT_TRUE(p.isActive);
    EXPECT_FALSE(p.hasVariants);
    EXPECT_EQ(p.expiryDate, std::nullopt);
    EXPECT_EQ(p.unit, u"kg"_s);

    EXPECT_FALSE(readLiteral(repo, kLiteral.arg(u"0"_s, u"NULL"_s, u"0"_s)).isActive);
    EXPECT_TRUE(readLiteral(repo, kLiteral.arg(u"1"_s, u"NULL"_s, u"2"_s)).hasVariants);
}

TEST_F(ProductRowTest, ExpiryValuesThatAreNotDatesReadAsNone)
{
    // The integer has the digits of a real date, yet only text may give one.
    for (const QString& stored : {u"20260310"_s, u"'soon'"_s, u"'   '"_s, u"x'00'"_s}) {
        EXPECT_EQ(readLiteral(repo, kLiteral.arg(u"1"_s, stored, u"0"_s)).expiryDate, std::nullopt)
            << stored.toStdString();
    }
    EXPECT_EQ(
        readLiteral(repo, kLiteral.arg(u"1"_s, u"' 2026-03-10 '"_s, u"0"_s)).expiryDate, QDate(2026, 3, 10));
}

// Runs under UTC and under New York time: a day written in this zone reads back as itself, and a
// UTC midnight read west of UTC (the evening before) is still the stored date.
TEST_F(ProductRowTest, ExpiryDaysSurviveTheRoundTripInThisZone)
{
    // New York changes its clocks on 8 March and 1 November 2026, and 31 December would slip into
    // another year.
    for (const QDate day : {QDate(2026, 3, 8), QDate(2026, 3, 10), QDate(2026, 11, 1), QDate(2026, 12, 31)}) {
        Product product = addProduct(u"Milk "_s + day.toString(Qt::ISODate));
        product.expiryDate = day;
        test::await(repo.update(product));
        EXPECT_EQ(test::await(repo.getById(product.id))->expiryDate, day)
            << day.toString(Qt::ISODate).toStdString();
    }
    // In New York this instant is 20:00 on 9 March, four hours behind UTC, yet the 10th must come
    // back.
    EXPECT_EQ(readLiteral(repo, kLiteral.arg(u"1"_s, u"'2026-03-10T00:00:00.000Z'"_s, u"0"_s)).expiryDate,
        QDate(2026, 3, 10));
}

TEST_F(ProductRowTest, CategoryRowReadsBack)
{
    Category category;
    category.name = u"Drinks"_s;
    category.description = u"Cold"_s;
    // The id is left for create() to fill in, and a new category must start with equal created and
    // updated times.
    const Category stored = test::await(CategoryRepository().create(category));
    EXPECT_FALSE(stored.id.isEmpty());
    EXPECT_EQ(stored.toRow().size(), 7);
    EXPECT_EQ(stored.name, u"Drinks"_s);
    EXPECT_EQ(stored.description, u"Cold"_s);
    EXPECT_EQ(stored.parentId, std::nullopt);
    EXPECT_TRUE(stored.isActive);
    EXPECT_EQ(stored.createdAt, stored.updatedAt);
}

} // namespace
} // namespace zavod
