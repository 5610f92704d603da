#include "sample_data_fixture.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"

#include <QDir>
#include <QFileInfo>

namespace zavod::test {

using namespace Qt::StringLiterals;

void SampleDataTest::SetUp()
{
    SalesTest::SetUp();
    // Language and money settings are shared by the whole process. They are reset here and again
    // in TearDown, so no test inherits Arabic or other decimals from the one before.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    setCurrentMoneySettings(MoneySettings{});
    auto sink = std::make_shared<RecordingNotificationSink>();
    // The registry knows the object by its interface; this pointer keeps the concrete type for
    // reading what was shown and owns nothing.
    m_sink = sink.get();
    services().registerPermanent<NotificationSink>(sink);
    auto dialogs = std::make_shared<ScriptedDialogService>();
    m_dialogs = dialogs.get();
    services().registerPermanent<DialogService>(dialogs);
    auto pictures = std::make_shared<ProductImageService>();
    await(pictures->init());
    m_images = &services().registerPermanent(pictures);
}

void SampleDataTest::TearDown()
{
    // The raw pointers are cleared before the base teardown, so none is left pointing at a service
    // that has gone.
    m_images = nullptr;
    m_sink = nullptr;
    m_dialogs = nullptr;
    SalesTest::TearDown();
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    setCurrentMoneySettings(MoneySettings{});
}

SampleDataImportResult SampleDataTest::importActivity(const QString& key)
{
    return await(service.importActivity(key));
}

SampleDataImportLog SampleDataTest::importLog()
{
    return await(service.readImportLog());
}

std::optional<Product> SampleDataTest::productNamed(const QString& name)
{
    return await(repo.db().run([name](Connection& c) {
        // BINARY makes the match exact in case, whatever collation the column has. With several
        // products of one name, any one of them may come back.
        return c
            .selectFrom(u"products"_s, {.where = u"name = ? COLLATE BINARY"_s, .args = {name}, .limit = 1})
            .first<Product, RecordReader<Product>>();
    }));
}

void SampleDataTest::sell(const Product& product)
{
    SaleItem item = line(product, 1, product.salePrice);
    if (product.hasVariants) {
        const QList<ProductVariant> variants = await(VariantRepository().listForProduct(product.id));
        // The line was priced from the product, so the price and then the total must be set again
        // from the variant. first() needs at least one variant in the list.
        item.variantId = variants.first().id;
        item.unitPrice = variants.first().salePrice;
        item.lineTotal = item.grossAmount();
    }
    create(paidInCash({item}));
}

QStringList SampleDataTest::stockMismatches()
{
    QStringList mismatches;
    // Products against all their journal rows, variants against theirs.
    for (const QString& sql :
        {u"SELECT p.name, p.stock_qty, (SELECT COALESCE(SUM(qty), 0) FROM stock_movements m "
         u"WHERE m.product_id = p.id) AS journal FROM products p"_s,
            u"SELECT v.name, v.stock_qty, (SELECT COALESCE(SUM(qty), 0) FROM stock_movements m "
            u"WHERE m.variant_id = v.id) AS journal FROM product_variants v"_s}) {
        for (const ValueRow& row : rows(sql)) {
            // Quantities are compared as doubles, hence the small tolerance. A row without
            // movements has a journal of 0, so it is a mismatch unless its stock is 0 too.
            if (qAbs(row.value(u"stock_qty"_s).toDouble() - row.value(u"journal"_s).toDouble()) > 1e-9) {
                mismatches.append(row.value(u"name"_s).toString());
            }
        }
    }
    return mismatches;
}

bool SampleDataTest::pictureStored(const QString& name) const
{
    return QFileInfo::exists(QDir(m_images->folderPath()).filePath(name));
}

QDate SampleDataTest::today()
{
    // The day comes from the program's clock and is taken in local time, since the UTC date can
    // differ around midnight.
    return Clock::current().now().toLocalTime().date();
}

} // namespace zavod::test
