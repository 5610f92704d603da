/*
 * Carries out the import and removal of demo data around the database work: checks the request,
 * gathers what the plan needs, stores or deletes picture files, and leaves the rows to
 * SampleDataRepository. The public methods only start the coroutines above them. Those share no
 * state but the import log, read afresh from the settings each time. Picture files cannot be
 * rolled back with the rows, so an import stores them before its transaction and a removal deletes
 * them after its own.
 */
#include "settings/sample_data_service.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/money.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "products/product_image_service.h"

#include <QDate>
#include <QFile>

#include <exception>
#include <optional>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

using Repositories = SampleDataService::Repositories;

// The repositories are taken by value here and in the other coroutines, so each keeps its own copy
// across suspension and does not refer back to the service. A missing settings row counts as an
// empty log.
QCoro::Task<SampleDataImportLog> readLog(Repositories r)
{
    const std::optional<QString> text = co_await r.settings.get(QString::fromUtf16(kSampleDataImportKey));
    co_return text ? sampleImportLogFromJson(*text) : SampleDataImportLog{};
}

QCoro::Task<> writeLog(Repositories r, SampleDataImportLog log)
{
    co_await r.sampleData.writeImportLog(std::move(log));
}

// The language the application is running in comes first, then the stored locale, then "en".
QCoro::Task<QString> languageOf(Repositories r)
{
    const QString current = AppTranslations::instance().currentLanguage();
    if (!current.isEmpty()) {
        co_return current;
    }
    co_return co_await r.settings.getOr(u"locale"_s, u"en"_s);
}

QCoro::Task<int> decimalsOf(Repositories r)
{
    const std::optional<QString> stored = co_await r.settings.get(u"currency_decimal_places"_s);
    bool ok = false;
    const int decimals = stored ? stored->trimmed().toInt(&ok) : 0;
    // ok stays false for a missing or non-numeric setting. "3" gives 3, while "7" or "abc" falls
    // back to the current money settings.
    co_return ok&& decimals >= 0 && decimals <= 4 ? decimals : currentMoneySettings().decimals;
}

// The stored picture name, or none: a missing asset or a failed store only costs the picture.
QCoro::Task<std::optional<QString>> storePicture(std::optional<int> number)
{
    ProductImageService* images = services().find<ProductImageService>();
    if (!number || !images) {
        co_return std::nullopt;
    }
    QFile asset(samplePictureResource(*number));
    if (!asset.open(QIODevice::ReadOnly)) {
        co_return std::nullopt;
    }
    const QByteArray bytes = asset.readAll();
    try {
        // Awaited inside the try, so that a failure while the image is being stored is caught here
        // as well.
        co_return co_await images->importImage(bytes);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

void deletePictures(const QStringList& names)
{
    if (const ProductImageService* images = services().find<ProductImageService>()) {
        for (const QString& name : names) {
            images->deleteImage(name);
        }
    }
}

QCoro::Task<SampleDataImportResult> importFlow(Repositories r, QString key)
{
    // The pointer is used again after several awaits, so the activity it points to has to stay
    // alive for the whole flow.
    const SampleActivity* activity = findSampleActivity(key);
    if (!activity) {
        throw ValidationException(u"Unknown demo activity \""_s + key + u"\""_s);
    }
    const QString alreadyImported
        = trKey(u"demoData.alreadyImported"_s, {{u"activity"_s, trKey(u"demoData.activity."_s + key)}});
    // Refuses a repeat before any picture is stored. The plan carries the same message for the
    // check made inside the transaction, where an import that finished in between is noticed.
    if ((co_await readLog(r)).contains(key)) {
        throw ValidationException(alreadyImported);
    }
    SampleImportPlan plan;
    plan.key = key;
    plan.alreadyImportedMessage = alreadyImported;
    plan.arabic = co_await languageOf(r) == u"ar"_s;
    plan.decimals = co_await decimalsOf(r);
    plan.stockNote = plan.arabic ? u"رصيد افتتاحي (بيانات تجريبية)"_s : u"Opening stock (demo data)"_s;
    plan.today = Clock::current().now().toLocalTime().date();

    // The pictures are files, outside the transaction: stored first, and let go again when the
    // rows that would name them are not written.
    QStringList pictures;
    // Holds the exception while the pictures are deleted, so the caller then gets the original
    // error unchanged.
    std::exception_ptr failure;
    try {
        for (const SampleProduct& sample : activity->products) {
            // An entry is added even when there is no picture, because the plan matches pictures
            // to products by index: with none for the second of three products the list is a,
            // none, c.
            plan.pictures.append(co_await storePicture(sample.picture));
            if (plan.pictures.last()) {
                pictures.append(*plan.pictures.last());
            }
        }
        const SampleImportOutcome outcome = co_await r.sampleData.importActivity(plan);
        co_return SampleDataImportResult{int(outcome.record.products.size())};
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a failed import gets here, as success returns from inside the try. The list names just
    // the pictures stored so far, so a failure halfway is covered too.
    deletePictures(pictures);
    std::rethrow_exception(failure);
}

QCoro::Task<SampleDataRemoveResult> removeFlow(Repositories r)
{
    const SampleDataImportLog log = co_await readLog(r);
    // With nothing imported the flow ends here, without a transaction, an audit entry or events.
    if (log.isEmpty()) {
        co_return SampleDataRemoveResult{};
    }
    const SampleDataRemoveResult result = co_await r.sampleData.removeImported(log.values());
    // Runs only after the removal has succeeded; if it throws, the rows and their pictures both
    // stay.
    deletePictures(result.images);
    co_return result;
}

QCoro::Task<QSet<QString>> importedFlow(Repositories r)
{
    const SampleDataImportLog log = co_await readLog(r);
    co_return QSet<QString>(log.keyBegin(), log.keyEnd());
}

QCoro::Task<int> activeCountFlow(Repositories r)
{
    const SampleDataImportLog log = co_await readLog(r);
    QStringList ids;
    // Iterating over a QMap gives its values, here the records of all activities.
    for (const SampleDataImportRecord& record : log) {
        ids.append(record.products);
    }
    co_return ids.isEmpty() ? 0 : co_await r.sampleData.countActiveProducts(ids);
}

} // namespace

// The braces fill the repositories by position, so their order has to match the members of
// Repositories.
SampleDataService::SampleDataService(DatabaseService& db)
    : m_repos{ProductRepository(db), VariantRepository(db), AddonRepository(db), CategoryRepository(db),
        SettingsRepository(db), SampleDataRepository(db)}
{
}

QCoro::Task<SampleDataImportResult> SampleDataService::importActivity(QString key) const
{
    return importFlow(m_repos, std::move(key));
}

// Takes no key: it removes the demo data of every activity in the log at once.
QCoro::Task<SampleDataRemoveResult> SampleDataService::removeActivity() const
{
    return removeFlow(m_repos);
}

QCoro::Task<QSet<QString>> SampleDataService::importedActivities() const
{
    return importedFlow(m_repos);
}

QCoro::Task<int> SampleDataService::activeImportedProducts() const
{
    return activeCountFlow(m_repos);
}

QCoro::Task<SampleDataImportLog> SampleDataService::readImportLog() const
{
    return readLog(m_repos);
}

QCoro::Task<> SampleDataService::writeImportLog(SampleDataImportLog log) const
{
    return writeLog(m_repos, std::move(log));
}

QCoro::Task<QString> SampleDataService::language() const
{
    return languageOf(m_repos);
}

QCoro::Task<int> SampleDataService::currencyDecimals() const
{
    return decimalsOf(m_repos);
}

} // namespace zavod
