/*
 * Fills an open database with a generated product catalogue and keeps the finished file for reuse
 * under a name made from everything that shapes its rows. The caching function prepares the
 * schema, runs the generator and then the caller's own additions, all on one connection. The
 * identifiers and barcodes collected on the way are stored as JSON facts beside the data and read
 * back from there, so a reused file gives the same lists as a new one. All varying values come
 * from one seeded generator, so the order of the draws is part of the data.
 */
#include "catalogue_dataset.h"

#include "core/clock.h"
#include "data/schema.h"
#include "dataset_cache.h"
#include "products/barcodes.h"
#include "products/expiry.h"

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <random>

namespace zavod::bench {

using namespace Qt::StringLiterals;

namespace {

// Seeds the generator and is also part of the kept file's name, so another seed leads to another
// file.
constexpr unsigned kSeed = 20261216;
// Part of the kept file's name: bump it whenever the generated rows change, so that no run
// measures a catalogue of the old rows.
constexpr int kGeneratorVersion = 1;

const char* const kBrands[]
    = {"Almarai", "Nadec", "Pepsi", "Coca-Cola", "Nestle", "Lipton", "Nescafe", "Galaxy", "Puck", "Kiri",
        "Tiffany", "Lays", "Pringles", "Heinz", "Barilla", "Tide", "Ariel", "Dettol", "Colgate", "Dove",
        "Nivea", "Sunsilk", "Afia", "Goody", "Americana", "Sadia", "Lurpak", "Activia", "Rani", "Vimto"};
const char* const kGoods[] = {"Milk", "Laban", "Yoghurt", "Cheese", "Butter", "Juice", "Water", "Cola", "Tea",
    "Coffee", "Chocolate", "Biscuits", "Chips", "Ketchup", "Pasta", "Rice", "Detergent", "Soap", "Toothpaste",
    "Shampoo", "Oil", "Tuna", "Chicken", "Dates", "Honey", "Bread", "Croissant", "Cake", "Noodles", "Beans"};
const char* const kSizes[] = {"200 ml", "330 ml", "500 ml", "1 l", "1.5 l", "2 l", "100 g", "250 g", "400 g",
    "1 kg", "2 kg", "5 kg", "6 pack", "12 pack", "family size"};
// Indexed by the variant's number within its product, so it needs at least as many entries as a
// product can have variants, which is four.
const char* const kSizeOptions[] = {"Small", "Medium", "Large", "XL"};

// Takes one draw from the generator. `size` must not be zero, because it is the divisor.
QString pick(std::mt19937& random, const char* const* list, size_t size)
{
    return QString::fromUtf8(list[random() % size]);
}

// Pads the serial with zeros so that prefix and serial make 12 digits, then adds the check digit:
// prefix 62 and serial 54321 give 620000054321 and then 6200000543215.
QString barcodeFor(const QString& prefix, int serial)
{
    return appendEan13CheckDigit(
        prefix + u"%1"_s.arg(serial, 12 - static_cast<int>(prefix.size()), 10, QChar(u'0')));
}

} // namespace

const QDateTime& catalogueNow()
{
    // Made on the first call, so other files may call this while their own constants are being
    // initialised. The reference stays valid until the program ends.
    static const QDateTime now(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC);
    return now;
}

// 40 categories and 100,000 products, the same for every run: brand + goods + size names, EAN-13
// barcodes on nine in ten, expiry dates on a third, every fifth product with two to four
// variants of their own barcodes.
Catalogue generateCatalogue(Connection& c)
{
    // A draw added, removed or moved below shifts the values that follow it, which calls for a new
    // kGeneratorVersion.
    std::mt19937 random(kSeed);
    Catalogue out;
    const QString stamp = dateParam(catalogueNow().addDays(-30));
    // One transaction for all rows: without it SQLite would commit each insert on its own, which
    // is far slower.
    c.execute(u"BEGIN"_s);
    for (int i = 0; i < kCatalogueCategories; ++i) {
        const QString id = u"cat-%1"_s.arg(i);
        out.categoryIds << id;
        c.insert(u"categories"_s,
            {{u"id"_s, id}, {u"name"_s, u"Category %1"_s.arg(i)}, {u"is_active"_s, 1},
                {u"created_at"_s, stamp}, {u"updated_at"_s, stamp}});
    }
    for (int i = 0; i < kCatalogueProducts; ++i) {
        // The random first half keeps ids out of insertion order, and the product number keeps
        // them unique even if two draws are equal. A draw of 255 for product 7 gives
        // 000000ff-000007.
        const QString id = u"%1-%2"_s.arg(random(), 8, 16, QChar(u'0')).arg(i, 6, 10, QChar(u'0'));
        const QString name = pick(random, kBrands, std::size(kBrands)) + u' '
            + pick(random, kGoods, std::size(kGoods)) + u' ' + pick(random, kSizes, std::size(kSizes))
            + u" #"_s + QString::number(i);
        const bool variants = i % 5 == 0;
        const bool barcode = random() % 10 != 0;
        QVariant code;
        // Products without a barcode keep a null value and add nothing to the list, so a position
        // in productBarcodes is not a product number.
        if (barcode) {
            code = barcodeFor(u"62"_s, i);
            out.productBarcodes << code.toString();
        }
        QVariant expiry;
        if (random() % 3 == 0) {
            // Runs from 60 days before catalogueNow() to 339 days after it, so some products have
            // already expired. The cast comes before the subtraction because the draw is unsigned.
            expiry = expiryDateText(catalogueNow().date().addDays(static_cast<int>(random() % 400) - 60));
        }
        const QString created
            = dateParam(catalogueNow().addSecs(-static_cast<qint64>(random() % 31'536'000)));
        // A braced list is evaluated from left to right, so the draws follow the order of the
        // columns here. Reordering the columns would change the rows.
        c.insert(u"products"_s,
            {{u"id"_s, id}, {u"barcode"_s, code}, {u"name"_s, name},
                {u"category_id"_s, out.categoryIds.at(static_cast<int>(random() % kCatalogueCategories))},
                {u"cost_price"_s, static_cast<qint64>(random() % 5000)},
                {u"sale_price"_s, static_cast<qint64>(100 + random() % 20000)},
                {u"stock_qty"_s, static_cast<double>(random() % 200)},
                {u"low_stock_threshold"_s, static_cast<double>(random() % 20)}, {u"unit"_s, u"pcs"_s},
                {u"is_active"_s, random() % 20 == 0 ? 0 : 1}, {u"created_at"_s, created},
                {u"updated_at"_s, created}, {u"expiry_date"_s, expiry},
                {u"has_variants"_s, variants ? 1 : 0}});
        if (!variants) {
            continue;
        }
        const int count = 2 + static_cast<int>(random() % 3);
        double total = 0;
        for (int v = 0; v < count; ++v) {
            const double stock = static_cast<double>(random() % 60);
            total += stock;
            // Four serials are set aside for each product number, so variants never share one:
            // product 5 uses 20 to 23 at most, and product 10 starts at 40.
            const QString variantCode = barcodeFor(u"63"_s, i * 4 + v);
            out.variantBarcodes << variantCode;
            c.insert(u"product_variants"_s,
                {{u"id"_s, id + u"-v"_s + QString::number(v)}, {u"product_id"_s, id},
                    {u"name"_s, QString::fromUtf8(kSizeOptions[v])},
                    {u"option_values_json"_s, u"[\""_s + QString::fromUtf8(kSizeOptions[v]) + u"\"]"_s},
                    {u"barcode"_s, variantCode}, {u"sale_price"_s, static_cast<qint64>(100 + v * 50)},
                    {u"cost_price"_s, 50}, {u"stock_qty"_s, stock},
                    {u"is_active"_s, random() % 8 == 0 ? 0 : 1}, {u"position"_s, v},
                    {u"created_at"_s, created}, {u"updated_at"_s, created}});
        }
        // Replaces the stock drawn for the product with the sum of its variants' stock, which is
        // known only after the loop.
        c.update(u"products"_s, {{u"stock_qty"_s, total}}, u"id = ?"_s, {id});
    }
    c.execute(u"COMMIT"_s);
    return out;
}

CachedCatalogue cachedCatalogue(CatalogueStart start, const QString& variant,
    const std::function<void(Connection&, const Catalogue&)>& finish)
{
    // The start is part of the key because the two kinds of file hold different rows. The last two
    // values go in together, so a percent sign in `variant` is not taken for a placeholder.
    const QString key = u"catalogue-g%1-p%2-c%3-seed%4-%5-%6"_s.arg(kGeneratorVersion)
                            .arg(kCatalogueProducts)
                            .arg(kCatalogueCategories)
                            .arg(kSeed)
                            .arg(start == CatalogueStart::firstRun ? u"firstrun"_s : u"empty"_s, variant);
    CachedCatalogue cached;
    // `finish` is captured by reference, so the callback has to run before this function returns.
    cached.path = cachedDataset(key, [start, &finish](Connection& c) {
        if (start == CatalogueStart::firstRun) {
            startAsFirstRun(c);
        } else {
            createSchema(c);
        }
        const auto started = std::chrono::steady_clock::now();
        const Catalogue catalogue = generateCatalogue(c);
        // An empty std::function would throw when called, so the default argument is tested first.
        if (finish) {
            finish(c, catalogue);
        }
        std::printf("generated the catalogue in %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        return QJsonObject{
            {u"categoryIds"_s, QJsonArray::fromStringList(catalogue.categoryIds)},
            {u"productBarcodes"_s, QJsonArray::fromStringList(catalogue.productBarcodes)},
            {u"variantBarcodes"_s, QJsonArray::fromStringList(catalogue.variantBarcodes)},
        };
    });
    const QJsonObject facts = datasetFacts(cached.path);
    // A name that is not among the facts gives an empty list. The names must match the keys the
    // callback above returns.
    const auto strings = [&facts](const QString& name) {
        QStringList values;
        for (const QJsonValue& value : facts.value(name).toArray()) {
            values << value.toString();
        }
        return values;
    };
    cached.catalogue.categoryIds = strings(u"categoryIds"_s);
    cached.catalogue.productBarcodes = strings(u"productBarcodes"_s);
    cached.catalogue.variantBarcodes = strings(u"variantBarcodes"_s);
    return cached;
}

} // namespace zavod::bench
