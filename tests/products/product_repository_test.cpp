/*
 * Checks how product queries become SQL, what the pages read with them contain, and what the
 * repository's writes store, refuse, audit and announce. The expected condition text is spelled
 * out once and compared with `findPageSql`; the other query tests fill a catalogue through the
 * fixture and compare names, order and totals. One test runs the same query in two ways and
 * demands equal pages. The write tests read back the row, the audit log and the recorded events,
 * since a refused write must leave all of them as they were.
 */
#include "catalogue_fixture.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/database_service.h"
#include "products/category_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;

using ProductQueryTest = test::CatalogueTest;

// A product without variants is judged by its own stock, one with variants by whether at least one
// active variant is at or below the product's threshold. The text is compared character by
// character with the repository's, so the two have to change together.
const QString kLowStock = u"((has_variants = 0 AND stock_qty <= low_stock_threshold) OR "
                          "(has_variants = 1 AND EXISTS (SELECT 1 FROM product_variants v "
                          "WHERE v.product_id = products.id AND v.is_active = 1 "
                          "AND v.stock_qty <= products.low_stock_threshold)))"_s;
// Takes three values in this order: the escaped prefix pattern, then the plain text twice, for the
// product's barcode and for those of active variants. The doubled backslash is a single one in the
// SQL.
const QString kSearch = u"(name LIKE ? ESCAPE '\\' OR barcode = ? OR id IN "
                        "(SELECT product_id FROM product_variants WHERE barcode = ? AND is_active = 1))"_s;

// Keeps the order of the page, so comparing the result also checks the sorting.
QStringList names(const PagedResult<Product>& page)
{
    QStringList out;
    for (const Product& p : page.items) {
        out << p.name;
    }
    return out;
}

TEST(ProductQuerySql, ConditionsComeInTheirOrderWithTheirValues)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    // Built with the same function and instant as the query, so the expected bounds hold in
    // whatever time zone the test runs.
    const QString today = dayStartIso(now);
    struct Case {
        const char* what;
        ProductQuery query;
        QString where;
        SqlArgs args;
        QString orderBy;
    };
    ProductQuery everything;
    everything.categoryId = u"c1"_s;
    everything.lowStockOnly = true;
    everything.search = u"  50%_\\ "_s;
    everything.expiryFilter = ExpiryFilter::expired;
    everything.sortKey = u"expiry_date"_s;
    everything.ascending = false;
    ProductQuery inactive;
    inactive.includeInactive = true;
    ProductQuery unknownSort;
    // A sort key that is not known never reaches the SQL: the order falls back to the name and
    // keeps the requested direction.
    unknownSort.sortKey = u"name; DROP TABLE products"_s;
    unknownSort.ascending = false;
    unknownSort.search = u"   "_s;
    ProductQuery soon;
    soon.expiryFilter = ExpiryFilter::expiringSoon;
    // A negative window is treated as 0 days, which leaves the range from the start of today up to
    // the start of tomorrow.
    soon.windowDays = -4;
    soon.includeInactive = true;
    soon.sortKey = u"created_at"_s;
    // The unary plus in the "every filter" case does not change the value of `is_active`, but it
    // keeps SQLite from choosing an index for that term. Where no other filter is set, the plain
    // column is expected.
    const Case cases[] = {
        {"defaults", ProductQuery{}, u"is_active = 1"_s, {}, u"name ASC"_s},
        {"inactive included: no WHERE", inactive, QString(), {}, u"name ASC"_s},
        {"every filter", everything,
            u"+is_active = 1 AND category_id = ? AND "_s + kLowStock + u" AND "_s + kSearch
                + u" AND expiry_date IS NOT NULL AND expiry_date < ?"_s,
            {u"c1"_s, u"50\\%\\_\\\\%"_s, u"50%_\\"_s, u"50%_\\"_s, today},
            u"expiry_date IS NULL, expiry_date DESC, name ASC"_s},
        {"unknown sort, blank search", unknownSort, u"is_active = 1"_s, {}, u"name DESC"_s},
        {"negative window counts as 0", soon, u"expiry_date >= ? AND expiry_date < ?"_s,
            {today, dayStartIso(now, 1)}, u"created_at ASC"_s},
    };
    for (const Case& c : cases) {
        const ProductQuerySql sql = ProductRepository::findPageSql(c.query, now);
        EXPECT_EQ(sql.where, c.where) << c.what;
        EXPECT_EQ(sql.args, c.args) << c.what;
        EXPECT_EQ(sql.orderBy, c.orderBy) << c.what;
    }
}

TEST_F(ProductQueryTest, SortsByTheKeyAndByNameForAnUnknownOne)
{
    const Product b = addProduct(u"Bread"_s, 5);
    // Lower case on purpose: a byte-wise order would put "apples" after "Carrots", while the name
    // order has to ignore case.
    const Product a = addProduct(u"apples"_s, 9);
    const Product c = addProduct(u"Carrots"_s, 1);
    // The prices give Bread, Carrots, apples, an order that neither the names nor the stock
    // figures produce, so a sort by the wrong column shows.
    setColumns(a.id, {{u"sale_price"_s, 900}});
    setColumns(b.id, {{u"sale_price"_s, 100}});
    setColumns(c.id, {{u"sale_price"_s, 500}});
    auto sorted = [this](const QString& key, bool ascending) {
        ProductQuery query;
        query.sortKey = key;
        query.ascending = ascending;
        return names(test::await(repo.findPage(50, 1, query)));
    };
    EXPECT_EQ(sorted(u"name"_s, true), (QStringList{u"apples"_s, u"Bread"_s, u"Carrots"_s}));
    EXPECT_EQ(sorted(u"bogus"_s, false), (QStringList{u"Carrots"_s, u"Bread"_s, u"apples"_s}));
    EXPECT_EQ(sorted(u"sale_price"_s, true), (QStringList{u"Bread"_s, u"Carrots"_s, u"apples"_s}));
    EXPECT_EQ(sorted(u"stock_qty"_s, false), (QStringList{u"apples"_s, u"Bread"_s, u"Carrots"_s}));
}

TEST_F(ProductQueryTest, ByExpiryProductsWithoutADateComeLastAndTiesFollowByName)
{
    const QDate day(2027, 5, 1);
    // Zucchini is added before Apricots and Salt before Arak, so order of insertion cannot pass
    // for the tie-break by name.
    for (const auto& [name, date] : {std::pair{u"Zucchini"_s, std::optional(day)},
             std::pair{u"Apricots"_s, std::optional(day)}, std::pair{u"Salt"_s, std::optional<QDate>()},
             std::pair{u"Beans"_s, std::optional(day.addDays(3))},
             std::pair{u"Arak"_s, std::optional<QDate>()}}) {
        Product p = addProduct(name);
        p.expiryDate = date;
        test::await(repo.update(p));
    }
    ProductQuery query;
    query.sortKey = u"expiry_date"_s;
    EXPECT_EQ(names(test::await(repo.findPage(50, 1, query))),
        (QStringList{u"Apricots"_s, u"Zucchini"_s, u"Beans"_s, u"Arak"_s, u"Salt"_s}));
    // Only the date turns round. Undated products stay last, since whether the date is null is
    // sorted first and in a fixed direction, and equal dates still follow by ascending name.
    query.ascending = false;
    EXPECT_EQ(names(test::await(repo.findPage(50, 1, query))),
        (QStringList{u"Beans"_s, u"Apricots"_s, u"Zucchini"_s, u"Arak"_s, u"Salt"_s}));
}

TEST_F(ProductQueryTest, SearchMatchesNamePrefixesLiterallyAndExactBarcodes)
{
    addProduct(u"Cola Zero"_s, 0, u"5449000000996"_s);
    // Contains "cola" but does not begin with it, so a search for that word must leave it out.
    addProduct(u"Diet Cola"_s);
    addProduct(u"50% off bundle"_s);
    // Would be found by "50%" if the percent sign acted as a wildcard, just as "axb" would be
    // found by "a_".
    addProduct(u"500 g rice"_s);
    addProduct(u"a_b"_s);
    addProduct(u"axb"_s);
    const Product shirt = addProduct(u"Shirt"_s);
    addVariant(shirt.id, u"Large"_s, 2, 100, 0, true, u"111"_s);
    // A barcode on an inactive variant does not lead to its product.
    addVariant(shirt.id, u"Small"_s, 2, 100, 1, false, u"222"_s);

    // 544900000099 is the stored barcode without its last digit and finds nothing, because
    // barcodes match only as a whole. A search of spaces alone is no filter and lists everything
    // by name.
    const std::pair<QString, QStringList> cases[] = {
        {u"cola"_s, {u"Cola Zero"_s}},
        {u"  COLA z"_s, {u"Cola Zero"_s}},
        {u"50%"_s, {u"50% off bundle"_s}},
        {u"a_"_s, {u"a_b"_s}},
        {u"5449000000996"_s, {u"Cola Zero"_s}},
        {u"544900000099"_s, {}},
        {u"111"_s, {u"Shirt"_s}},
        {u"222"_s, {}},
        {u"   "_s,
            {u"50% off bundle"_s, u"500 g rice"_s, u"a_b"_s, u"axb"_s, u"Cola Zero"_s, u"Diet Cola"_s,
                u"Shirt"_s}},
    };
    for (const auto& [text, expected] : cases) {
        ProductQuery query;
        query.search = text;
        const PagedResult<Product> page = test::await(repo.findPage(50, 1, query));
        EXPECT_EQ(names(page), expected) << text.toStdString();
        // All matches fit on a page of 50, so the total has to equal the number of names listed.
        EXPECT_EQ(page.total, expected.size()) << text.toStdString();
    }
}

// The page read through the search's index arms against the one WHERE of `findPageSql` run as
// it stands: the same products, in the same order, on every page, with the same total.
TEST_F(ProductQueryTest, TheIndexedSearchAnswersAsTheSingleConditionDoes)
{
    const Category drinks = test::await(CategoryRepository().create(Category{.name = u"Drinks"_s}));
    // The names probe the edges of a prefix search. SQLite's LIKE folds case for ASCII letters
    // only by default, so the two forms of "çola" are different there. In ASCII, @ comes just
    // before A and [ just after Z, where a range over folded letters is easily off by one. Others
    // contain the wildcards and the escape character themselves.
    const QString catalogue[] = {u"Cola Zero"_s, u"cola light"_s, u"COLA max"_s, u"Cola old"_s, u"Çola"_s,
        u"çola"_s, u"50% off"_s, u"500 g rice"_s, u"a_b"_s, u"axb"_s, u"a\\b"_s, u"a\\\\b"_s, u"a%b"_s,
        u"حليب طازج"_s, u"حليب"_s, u"ماء"_s, u"Milk"_s, u"MILK"_s, u"milk"_s, u"Milk"_s,
        u"6281000000013 twin pack"_s, u"Shirt"_s, u"Cup"_s, u"111"_s, u"A@b"_s, u"A[b"_s, u"Zz"_s};
    QList<Product> stored;
    int price = 100;
    for (const QString& name : catalogue) {
        // The remainder spreads the stock on both sides of the threshold of 3: the first products
        // get 2, 5, 1 and 4.
        Product p = addProduct(name, price % 7);
        setColumns(p.id, {{u"sale_price"_s, price}, {u"low_stock_threshold"_s, 3}});
        if (stored.size() % 3 == 0) {
            p.categoryId = drinks.id;
            test::await(repo.update(p));
        }
        // Names equal under the order keep the name index's order in both forms; under the
        // expiry order they would also tie on the date, and rows equal in every key of an order
        // come as the plan yields them, so these get dates of their own.
        if (name.compare(u"milk"_s, Qt::CaseInsensitive) == 0) {
            // The price grows by 10 for each product, so the four milk names, at 260 to 290, get
            // dates ten days apart.
            setColumns(p.id, {{u"expiry_date"_s, expiryDateText(QDate(2027, 1, 1).addDays(price))}});
        }
        price += 10;
        stored << p;
    }
    // Compares with case and returns the first hit, so "Milk" means the earlier of the two. The
    // name has to be in the catalogue, as the iterator is dereferenced unchecked. The copy dates
    // from before later column changes; only its id is used.
    auto byName = [&stored](const QString& name) {
        return *std::find_if(
            stored.cbegin(), stored.cend(), [&name](const Product& p) { return p.name == name; });
    };
    setColumns(byName(u"Cola Zero"_s).id, {{u"barcode"_s, u"5449000000996"_s}});
    // A barcode that is also the start of another product's name, and one that is a name prefix
    // of its own product.
    setColumns(byName(u"Milk"_s).id, {{u"barcode"_s, u"6281000000013"_s}});
    setColumns(byName(u"Cup"_s).id, {{u"barcode"_s, u"cu"_s}});
    // From here on this product may appear only in the shapes that include inactive ones.
    test::await(repo.deactivate(byName(u"Cola old"_s).id));
    const Product shirt = byName(u"Shirt"_s);
    // 111 is also the whole name of another product, so this one search has to return two
    // products, one by name and one by a variant's barcode.
    addVariant(shirt.id, u"Large"_s, 2, 100, 0, true, u"111"_s);
    addVariant(shirt.id, u"Small"_s, 2, 100, 1, false, u"222"_s);
    // "sh" matches Shirt both by its name and by this variant's barcode; the product must still be
    // listed and counted once.
    addVariant(shirt.id, u"Medium"_s, 2, 100, 2, true, u"sh"_s);
    // An active variant of an inactive product.
    const Product old = byName(u"Cola old"_s);
    addVariant(old.id, u"Can"_s, 1, 100, 0, true, u"333"_s);

    // Covers blank text, wildcards and escapes on their own, letters in either case, full and
    // shortened barcodes, and a text longer than any stored name.
    const QString searches[] = {QString(), u"   "_s, u"cola"_s, u"COLA"_s, u" CoLa Z "_s, u"ç"_s, u"Ç"_s,
        u"حليب"_s, u"حل"_s, u"%"_s, u"50%"_s, u"_"_s, u"a_"_s, u"a\\"_s, u"\\"_s, u"a\\b"_s, u"a%"_s, u"%%"_s,
        u"5449000000996"_s, u"544900000099"_s, u"6281000000013"_s, u"111"_s, u"222"_s, u"333"_s, u"sh"_s,
        u"cu"_s, u"milk"_s, u"MIL"_s, u"A@"_s, u"a@"_s, u"A["_s, u"z"_s, u"nothing"_s, QString(250, u'c')};
    struct Shape {
        const char* what;
        ProductQuery query;
    };
    ProductQuery inactive;
    inactive.includeInactive = true;
    ProductQuery descending;
    descending.ascending = false;
    ProductQuery byPrice;
    byPrice.sortKey = u"sale_price"_s;
    byPrice.ascending = false;
    ProductQuery inDrinks;
    inDrinks.categoryId = drinks.id;
    ProductQuery low;
    low.lowStockOnly = true;
    low.includeInactive = true;
    ProductQuery byExpiry;
    byExpiry.sortKey = u"expiry_date"_s;
    const Shape shapes[] = {{"the grid", ProductQuery{}}, {"inactive too", inactive},
        {"name descending", descending}, {"price descending", byPrice}, {"one category", inDrinks},
        {"low stock", low}, {"by expiry", byExpiry}};
    const QDateTime now = Clock::current().now();
    // Small enough that most matches fall on different pages, so a row repeated or lost at a page
    // boundary is noticed.
    constexpr int kPageSize = 2;
    // Several products are called "Milk"; the id in the label tells two swapped ones apart.
    auto labels = [](const QList<Product>& products) {
        QStringList out;
        for (const Product& p : products) {
            out << p.name + u" / "_s + p.id;
        }
        return out;
    };
    for (const Shape& shape : shapes) {
        for (const QString& search : searches) {
            SCOPED_TRACE(std::string(shape.what) + " / \"" + search.toStdString() + '"');
            ProductQuery query = shape.query;
            query.search = search;
            const ProductQuerySql single = ProductRepository::findPageSql(query, now);
            // Without any condition the word WHERE has to go too, or the statement would not
            // parse.
            const QString where = single.where.isEmpty() ? QString() : u" WHERE "_s + single.where;
            const auto [expected, expectedTotal] = test::await(repo.db().run([=](Connection& c) {
                SqlArgs args = single.args;
                // In SQLite a limit of -1 means no limit. Both values are appended last because
                // placeholders are filled by position and LIMIT and OFFSET stand after the
                // conditions.
                args << -1 << 0;
                const QList<Product> all = c.select(u"SELECT * FROM products"_s + where + u" ORDER BY "_s
                                                    + single.orderBy + u" LIMIT ? OFFSET ?"_s,
                                                args)
                                               .all<Product, RecordReader<Product>>();
                return std::pair{all, BaseRepository::count(c, u"products"_s, single.where, single.args)};
            }));
            // Stops the test here if listing and counting disagree, since the number of pages read
            // below rests on this total.
            ASSERT_EQ(expected.size(), expectedTotal);
            // Goes at least one page past the end. Five matches give 5 / 2 + 2 = 4 pages: two, two
            // and one product, then an empty page that must still report a total of 5.
            for (int page = 1; page <= expectedTotal / kPageSize + 2; ++page) {
                const PagedResult<Product> read = test::await(repo.db().run([=](Connection& c) {
                    return ProductRepository::findPage(c, kPageSize, page, query, now);
                }));
                const QList<Product> wanted = expected.mid((page - 1) * kPageSize, kPageSize);
                // The labels come first because they are readable when they differ; the next check
                // compares the complete records.
                EXPECT_EQ(labels(read.items), labels(wanted)) << "page " << page;
                EXPECT_EQ(read.items, wanted) << "page " << page;
                EXPECT_EQ(read.total, expectedTotal) << "page " << page;
            }
        }
    }
}

TEST_F(ProductQueryTest, LowStockCountsActiveVariantsAgainstTheProductsThreshold)
{
    // With a threshold of 5 a stock of exactly 5 is low and 5.5 is not.
    const Product plainLow = addProduct(u"Plain low"_s, 5);
    const Product plainOk = addProduct(u"Plain ok"_s, 5.5);
    const Product mixed = addProduct(u"Variants 7 and 5"_s);
    const Product onlyInactive = addProduct(u"Only inactive at 3"_s);
    const Product high = addProduct(u"Variants high"_s);
    for (const Product& p : {plainLow, plainOk, mixed, onlyInactive, high}) {
        setColumns(p.id, {{u"low_stock_threshold"_s, 5}});
    }
    // One low variant is enough: A with 7 is fine, B with 5 brings the product into the list.
    addVariant(mixed.id, u"A"_s, 7);
    addVariant(mixed.id, u"B"_s, 5, 100, 1);
    // Below the threshold but inactive, so it does not count; the active variant with 9 keeps the
    // product out.
    addVariant(onlyInactive.id, u"A"_s, 3, 100, 0, false);
    addVariant(onlyInactive.id, u"B"_s, 9, 100, 1);
    addVariant(high.id, u"A"_s, 6);

    ProductQuery query;
    query.lowStockOnly = true;
    EXPECT_EQ(names(test::await(repo.findPage(50, 1, query))),
        (QStringList{u"Plain low"_s, u"Variants 7 and 5"_s}));
}

TEST_F(ProductQueryTest, CategoryAndInactiveFiltersAndPaging)
{
    const Category drinks = test::await(CategoryRepository().create(Category{.name = u"Drinks"_s}));
    for (int i = 0; i < 7; ++i) {
        Product p = addProduct(u"Item %1"_s.arg(i));
        // Items 0, 2, 4 and 6 go into the category and item 6 is then deactivated, which makes
        // three matches by default and four with inactive ones included.
        if (i % 2 == 0) {
            p.categoryId = drinks.id;
            test::await(repo.update(p));
        }
        if (i == 6) {
            test::await(repo.deactivate(p.id));
        }
    }
    ProductQuery query;
    query.categoryId = drinks.id;
    EXPECT_EQ(names(test::await(repo.findPage(50, 1, query))),
        (QStringList{u"Item 0"_s, u"Item 2"_s, u"Item 4"_s}));
    query.includeInactive = true;
    EXPECT_EQ(test::await(repo.findPage(50, 1, query)).total, 4);

    // Six active items in pages of four leave two for the second page, while the total still
    // covers all six.
    const PagedResult<Product> second = test::await(repo.findPage(4, 2, {}));
    EXPECT_EQ(names(second), (QStringList{u"Item 4"_s, u"Item 5"_s}));
    EXPECT_EQ(second.total, 6);
    // Values out of range are corrected, not refused: page 0 becomes 1 and a size of 500 becomes
    // 200.
    const PagedResult<Product> clamped = test::await(repo.findPage(500, 0, {}));
    EXPECT_EQ(clamped.page, 1);
    EXPECT_EQ(clamped.pageSize, 200);
}

// Runs under UTC and New York time; the clock stands early in the local morning there.
TEST_F(ProductQueryTest, ExpiryFiltersAndCountsAroundToday)
{
    // The instant is 05:30 on the same day in New York, so both zones agree on what today is. The
    // products have to be added after this, as their dates are counted from the fake clock.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));
    const QDate today = dateOnly(clock->now());
    // One product stands on each side of both limits: yesterday is expired and today is not, and a
    // window of 30 days takes in day 30 but not day 31. Undated and inactive products count in
    // neither group.
    const std::pair<QString, std::optional<QDate>> stock[] = {
        {u"Yesterday"_s, today.addDays(-1)},
        {u"Today"_s, today},
        {u"In 30 days"_s, today.addDays(30)},
        {u"In 31 days"_s, today.addDays(31)},
        {u"Undated"_s, std::nullopt},
        {u"Inactive today"_s, today},
    };
    for (const auto& [name, day] : stock) {
        Product p = addProduct(name);
        p.expiryDate = day;
        test::await(repo.update(p));
        if (name.startsWith(u"Inactive"_s)) {
            test::await(repo.deactivate(p.id));
        }
    }
    EXPECT_EQ(test::await(repo.countExpired()), 1);
    EXPECT_EQ(test::await(repo.countExpiringSoon(0)), 1);
    // A negative window again means today only.
    EXPECT_EQ(test::await(repo.countExpiringSoon(-3)), 1);
    EXPECT_EQ(test::await(repo.countExpiringSoon(30)), 2);

    ProductQuery query;
    query.expiryFilter = ExpiryFilter::expired;
    EXPECT_EQ(names(test::await(repo.findPage(50, 1, query))), QStringList{u"Yesterday"_s});
    query.expiryFilter = ExpiryFilter::expiringSoon;
    query.windowDays = 0;
    EXPECT_EQ(names(test::await(repo.findPage(50, 1, query))), QStringList{u"Today"_s});
    // The soonest date comes first. This shorter list has a page size of 5, where the queries
    // above ask for 50.
    EXPECT_EQ(names(test::await(repo.expiringSoon(30))), (QStringList{u"Today"_s, u"In 30 days"_s}));
    EXPECT_EQ(test::await(repo.expiringSoon(30)).pageSize, 5);
}

// The dashboard's expired list: the five that expired longest ago, with the total of all.
TEST_F(ProductQueryTest, ListExpiredGivesTheFiveLongestExpiredWithTheFullTotal)
{
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));
    const QDate today = dateOnly(clock->now());
    // B is added before A with the same date, so only the tie-break by name can put A first. The
    // inactive product would lead the list if it were counted.
    const std::pair<QString, std::optional<QDate>> stock[] = {
        {u"B 2 days ago"_s, today.addDays(-2)},
        {u"Today"_s, today},
        {u"60 days ago"_s, today.addDays(-60)},
        {u"Yesterday"_s, today.addDays(-1)},
        {u"A 2 days ago"_s, today.addDays(-2)},
        {u"Undated"_s, std::nullopt},
        {u"10 days ago"_s, today.addDays(-10)},
        {u"400 days ago"_s, today.addDays(-400)},
        {u"Inactive 500 days ago"_s, today.addDays(-500)},
    };
    for (const auto& [name, day] : stock) {
        Product p = addProduct(name);
        p.expiryDate = day;
        test::await(repo.update(p));
        if (name.startsWith(u"Inactive"_s)) {
            test::await(repo.deactivate(p.id));
        }
    }
    const PagedResult<Product> expired = test::await(repo.listExpired());
    EXPECT_EQ(names(expired),
        (QStringList{
            u"400 days ago"_s, u"60 days ago"_s, u"10 days ago"_s, u"A 2 days ago"_s, u"B 2 days ago"_s}));
    // Six active products have expired; Yesterday is the most recent, so it drops off the list of
    // five but stays in the total.
    EXPECT_EQ(expired.total, 6);
    EXPECT_EQ(expired.pageSize, 5);
    EXPECT_EQ(expired.page, 1);
}

using ProductWriteTest = test::CatalogueTest;

TEST_F(ProductWriteTest, CreateStoresTaxZeroAndItsOwnTimesThenAuditsAndAnnounces)
{
    // The clock stands still, so the stored times can be compared exactly.
    test::ScopedFakeClock clock(QDateTime(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC));
    Product draft;
    draft.id = u"p-1"_s;
    draft.name = u"Cola"_s;
    // Any tax rate passed in is stored as 0; the draft's 12 is there to show that it is dropped.
    draft.taxRate = 12;
    draft.stockQty = 7;
    draft.hasVariants = false;
    // An empty barcode has to be stored as null. A unique column in SQLite accepts many nulls but
    // only one empty string, so the second product below would otherwise be refused.
    draft.barcode = u""_s;
    // The caller's creation time is ignored in favour of the clock.
    draft.createdAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    const Product stored = test::await(repo.create(draft));
    EXPECT_EQ(stored.taxRate, 0.0);
    EXPECT_EQ(stored.stockQty, 7.0);
    EXPECT_EQ(stored.barcode, std::nullopt);
    EXPECT_EQ(stored.createdAt, clock->now());
    EXPECT_EQ(stored.updatedAt, clock->now());
    EXPECT_EQ(scalar(u"SELECT tax_rate FROM products WHERE id = 'p-1'"_s).toDouble(), 0.0);
    // A second product without a barcode does not collide with the first.
    draft.id = u"p-2"_s;
    test::await(repo.create(draft));

    // Ordered by rowid, the entries come in the order they were written, so the first belongs to
    // p-1.
    const ValueRows audit
        = rows(u"SELECT * FROM audit_logs WHERE action = 'product.create' ORDER BY rowid"_s);
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(audit.first().value(u"details"_s).toString(), u"Product \"Cola\" created"_s);
    EXPECT_EQ(audit.first().value(u"entity"_s).toString(), u"product"_s);
    EXPECT_EQ(audit.first().value(u"entity_id"_s).toString(), u"p-1"_s);
    EXPECT_EQ(eventsOf(DataDomain::products).first(),
        (DataChangeEvent{DataDomain::products, u"product.create"_s, u"p-1"_s}));
}

TEST_F(ProductWriteTest, UpdateNeverWritesStockActiveOrHasVariants)
{
    const Product stored = addProduct(u"Cola"_s, 7);
    // Sets the stored flags to the opposite of what the edit below carries, so a value written by
    // mistake would be visible.
    setColumns(stored.id, {{u"has_variants"_s, 1}, {u"is_active"_s, 0}});
    Product edit = stored;
    edit.name = u"Cola Light"_s;
    // Stock, the active flag and the variants flag are all changed in the edit and all have to be
    // ignored; the name and unit next to them have to get through.
    edit.stockQty = 99;
    edit.isActive = true;
    edit.hasVariants = false;
    edit.taxRate = 5;
    edit.unit = u"l"_s;
    edit.createdAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    test::await(repo.update(edit));

    const Product after = *test::await(repo.getById(stored.id));
    EXPECT_EQ(after.name, u"Cola Light"_s);
    EXPECT_EQ(after.unit, u"l"_s);
    EXPECT_EQ(after.stockQty, 7.0);
    EXPECT_FALSE(after.isActive);
    EXPECT_TRUE(after.hasVariants);
    EXPECT_EQ(after.taxRate, 0.0);
    // The edit's creation date in 2000 is dropped as well, so the original time survives an
    // update.
    EXPECT_EQ(after.createdAt, stored.createdAt);
    EXPECT_EQ(
        rows(u"SELECT details FROM audit_logs WHERE action = 'product.update'"_s).first().value(u"details"_s),
        u"Product \"Cola Light\" updated"_s);

    Product missing = edit;
    // Updating an id that does not exist throws instead of quietly changing no rows.
    missing.id = u"gone"_s;
    EXPECT_THROW(test::await(repo.update(missing)), NotFoundException);
}

TEST_F(ProductWriteTest, DeactivateAndReactivateKeepEverythingElse)
{
    const Product stored = addProduct(u"Cola"_s, 7);
    test::await(repo.deactivate(stored.id));
    // Deactivating hides a product from the default page but not from a lookup by id, which the
    // way back depends on.
    EXPECT_FALSE(test::await(repo.getById(stored.id))->isActive);
    EXPECT_EQ(test::await(repo.findPage(50, 1, {})).total, 0);
    test::await(repo.reactivate(stored.id));
    const Product back = *test::await(repo.getById(stored.id));
    EXPECT_TRUE(back.isActive);
    EXPECT_EQ(back.stockQty, 7.0);

    QStringList details;
    for (const ValueRow& row :
        rows(u"SELECT details FROM audit_logs WHERE entity = 'product' ORDER BY rowid"_s)) {
        details << row.value(u"details"_s).toString();
    }
    // Exactly two entries are expected: the fixture adds its product without an audit entry, and
    // without an event on the list checked below.
    EXPECT_EQ(details, (QStringList{u"Product deactivated"_s, u"Product reactivated"_s}));
    QStringList actions;
    for (const DataChangeEvent& e : eventsOf(DataDomain::products)) {
        actions << e.action;
    }
    EXPECT_EQ(actions, (QStringList{u"product.deactivate"_s, u"product.reactivate"_s}));
    EXPECT_THROW(test::await(repo.deactivate(u"gone"_s)), NotFoundException);
}

TEST_F(ProductWriteTest, BarcodesHeldElsewhereAreRefusedAndNothingIsWritten)
{
    // Error messages are translated, so the language is fixed before their text is compared.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    const Product cola = addProduct(u"Cola"_s, 0, u"123"_s);
    const Product shirt = addProduct(u"Shirt"_s);
    // A search ignores this inactive variant, but its barcode is still reserved. Otherwise the
    // code would be held twice once the variant became active again.
    addVariant(shirt.id, u"Old"_s, 0, 100, 0, false, u"999"_s);

    Product draft;
    draft.name = u"Other"_s;
    // The wording depends on the holder: 123 belongs to a product, 999 to a variant.
    const std::pair<QString, QString> clashes[] = {
        {u"123"_s, u"Barcode \"123\" is already assigned"_s},
        {u"999"_s, u"Barcode \"999\" is already used by another product or variant."_s},
    };
    for (const auto& [code, message] : clashes) {
        draft.barcode = code;
        try {
            test::await(repo.create(draft));
            // Reached only if nothing was thrown; the failure is recorded and the remaining cases
            // still run.
            ADD_FAILURE() << "created with " << code.toStdString();
        } catch (const ConflictException& e) {
            EXPECT_EQ(e.message(), message);
        }
        // For 999 the holder is one of Shirt's own variants, and that is refused too: a product
        // may not share a barcode with its variant.
        Product edit = shirt;
        edit.barcode = code;
        EXPECT_THROW(test::await(repo.update(edit)), ConflictException);
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 2);
    EXPECT_EQ(test::await(repo.getById(shirt.id))->barcode, std::nullopt);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM audit_logs WHERE entity = 'product'"_s).toInt(), 0);

    // Its own barcode is no clash.
    Product same = cola;
    same.name = u"Cola Classic"_s;
    test::await(repo.update(same));
    // An empty and an absent barcode both mean there is nothing to check, so any number of
    // products may go without one.
    EXPECT_NO_THROW(test::await(repo.ensureBarcodeFree(u""_s, std::nullopt)));
    EXPECT_NO_THROW(test::await(repo.ensureBarcodeFree(std::nullopt, std::nullopt)));
}

// Limits of what a product row holds, checked by the repository whoever calls it (the form, an
// import, a phone).
TEST_F(ProductWriteTest, FiguresAndTextsBeyondTheirLimitsAreRefusedOnCreateAndUpdateWithNothingWritten)
{
    const Product cola = addProduct(u"Cola"_s);
    // The texts for name and unit are a single character over, 201 for 200 and 41 for 40. A sale
    // price equal to `kMoneyLimit` is already refused, so the limit itself lies outside the range.
    // The lowest 64-bit value has no positive counterpart, so a check through its absolute value
    // would overflow. Infinity passes for a number unless it is tested for.
    const struct {
        const char* name;
        std::function<void(Product&)> change;
        QString message;
    } cases[] = {
        {"sale price", [](Product& p) { p.salePrice = kMoneyLimit; },
            u"The sale price is outside the supported range of amounts"_s},
        {"cost price", [](Product& p) { p.costPrice = std::numeric_limits<qint64>::min(); },
            u"The cost price is outside the supported range of amounts"_s},
        {"name", [](Product& p) { p.name = QString(201, u'n'); }, u"Must be at most 200 characters"_s},
        {"unit", [](Product& p) { p.unit = QString(41, u'u'); }, u"Must be at most 40 characters"_s},
        {"description", [](Product& p) { p.description = QString(1 << 20, u'd'); },
            u"Must be at most 4000 characters"_s},
        {"low-stock threshold",
            [](Product& p) { p.lowStockThreshold = std::numeric_limits<double>::infinity(); },
            u"The low-stock threshold must be a number between -1,000,000,000 and 1,000,000,000"_s},
    };
    // Taken beforehand and compared at the end, so the check does not depend on what the fixture
    // has logged.
    const int audits = scalar(u"SELECT COUNT(*) FROM audit_logs"_s).toInt();
    for (const auto& c : cases) {
        Product draft;
        draft.name = u"Other"_s;
        c.change(draft);
        // A copy of a valid stored product with one field changed, so that field alone can be the
        // reason for the refusal.
        Product edit = cola;
        c.change(edit);
        // Both ways of writing run through the same check and have to give the same message for
        // the same fault.
        for (const auto& write : {std::function<void()>([&] { test::await(repo.create(draft)); }),
                 std::function<void()>([&] { test::await(repo.update(edit)); })}) {
            try {
                write();
                ADD_FAILURE() << c.name;
            } catch (const ValidationException& e) {
                EXPECT_EQ(e.message(), c.message) << c.name;
            }
        }
    }
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM products"_s).toInt(), 1);
    // Compares the complete product, so a partly applied update would show in whichever field it
    // touched.
    EXPECT_EQ(*test::await(repo.getById(cola.id)), cola);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM audit_logs"_s).toInt(), audits);
}

} // namespace
} // namespace zavod
