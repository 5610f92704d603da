/*
 * Gives the variant tests a way to set up products and to read the outcome straight from the
 * tables. The database helpers hand a lambda to the product repository's database, wait for it and
 * return plain values, so a test body reads as a sequence of steps. The static builders fill
 * options and drafts without touching the database.
 */
#include "variants_fixture.h"

#include "core/translations.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <ostream>

namespace zavod::test {

using namespace Qt::StringLiterals;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Movement's namespace; a
// dash stands for no variant.
void PrintTo(const Movement& m, std::ostream* out)
{
    *out << m.type.toStdString() << ' ' << m.qty << " variant=" << m.variantId.value_or(u"-"_s).toStdString()
         << " \"" << m.reason.toStdString() << '"';
}

void VariantsTest::SetUp()
{
    UsersTest::SetUp();
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
}

Product VariantsTest::addProduct(const QString& name, double stock, std::optional<QString> barcode)
{
    Product product;
    product.name = name;
    product.salePrice = 250;
    product.stockQty = stock;
    product.barcode = std::move(barcode);
    // The lambda holds its own copy of the product, so the work does not depend on this function's
    // local variable.
    return await(products.db().transaction(
        [product](Connection& tx) { return ProductRepository::create(tx, product, Actor{}, nowIso()); }));
}

ValueRows VariantsTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(products.db().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

QVariant VariantsTest::scalar(const QString& sql, const SqlArgs& args)
{
    const ValueRows result = rows(sql, args);
    // An empty result gives an invalid QVariant, which converts to 0, so productStock reads 0 and
    // hasVariants reads false for an unknown product.
    if (result.isEmpty() || result.first().isEmpty()) {
        return {};
    }
    return result.first().first();
}

double VariantsTest::productStock(const QString& productId)
{
    return scalar(u"SELECT stock_qty FROM products WHERE id = ?"_s, {productId}).toDouble();
}

bool VariantsTest::hasVariants(const QString& productId)
{
    return scalar(u"SELECT has_variants FROM products WHERE id = ?"_s, {productId}).toInt() == 1;
}

QList<Movement> VariantsTest::movementsOf(const QString& productId)
{
    QList<Movement> out;
    for (const ValueRow& row :
        rows(
            u"SELECT type, qty, variant_id, reason FROM stock_movements WHERE product_id = ? ORDER BY rowid"_s,
            {productId})) {
        const QVariant variant = row.value(u"variant_id"_s);
        out.append({row.value(u"type"_s).toString(), row.value(u"qty"_s).toDouble(),
            variant.isNull() ? std::nullopt : std::optional<QString>(variant.toString()),
            row.value(u"reason"_s).toString()});
    }
    return out;
}

int VariantsTest::statementsRunBy(std::function<void(Connection&)> work)
{
    return await(products.db().run([work](Connection& c) {
        int count = 0;
        sqlite3* handle = c.raw().getHandle();
        // The callback counts through a pointer to the local count, so tracing must be switched
        // off on both ways out, or a later statement would write to a variable that is gone.
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_STMT,
            [](unsigned /*kind*/, void* context, void* /*statement*/, void* /*sql*/) {
                ++*static_cast<int*>(context);
                return 0;
            },
            &count);
        try {
            work(c);
        } catch (...) {
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
            throw;
        }
        sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        return count;
    }));
}

ProductOption VariantsTest::option(const QString& name, const QStringList& values)
{
    ProductOption o;
    o.name = name;
    o.values = values;
    return o;
}

VariantDraft VariantsTest::draft(const QStringList& values, qint64 price, std::optional<QString> barcode,
    double initialStock, std::optional<QString> id)
{
    VariantDraft d;
    d.id = std::move(id);
    d.optionValues = values;
    d.barcode = std::move(barcode);
    d.salePrice = price;
    // Integer division: a price of 100 gives a cost of 50, and -5 gives -2.
    d.costPrice = price / 2;
    d.initialStock = initialStock;
    return d;
}

} // namespace zavod::test
