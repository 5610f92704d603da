// The catalogue's spreadsheet: its export to a file the user picks and its import from one.
#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/guard.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"
#include "products/catalogue_controller.h"
#include "products/categories_controller.h"
#include "products/product_excel_codec.h"
#include "products/product_excel_transfer.h"
#include "products/products_screen_checks.h"

#include <QFile>
#include <QPointer>

#include <stdexcept>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kSpreadsheetFilter = u"Excel (*.xlsx)"_s;
// A workbook file is read whole before it is unpacked; anything larger than this is no
// catalogue of this program's size and is taken as unreadable.
constexpr qint64 kMaxImportFileBytes = qint64(256) * 1024 * 1024;

} // namespace

QCoro::Task<> CatalogueController::exportExcel()
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    co_await guard(
        this, [this] { return runExport(); }, trKey(u"products.exportExcel"_s), &exporting);
}

QCoro::Task<> CatalogueController::runExport()
{
    QHash<QString, QString> categoryNames;
    for (const Category& category : m_categoryList.categories.value()) {
        categoryNames.insert(category.id, category.name);
    }
    const QDateTime now = Clock::current().now();
    const ExportCatalogue catalogue
        = co_await m_products.db().run([now](Connection& c) { return readExportCatalogue(c, now); });
    const QByteArray bytes = ProductExcelCodec::encode(catalogue.products, categoryNames, catalogue.variants);
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    const std::optional<QString> path
        = co_await dialogs->pickSaveFile(FileRequest{trKey(u"products.exportExcel"_s),
            productExportFileName(now.toLocalTime().date()), kSpreadsheetFilter, QString()});
    if (!path || path->trimmed().isEmpty()) {
        co_return;
    }
    writeFileAtomically(*path, bytes);
    notifySuccess(trKey(u"products.notifyTitle"_s), trKey(u"products.exportSaved"_s, {{u"path"_s, *path}}));
}

QCoro::Task<> CatalogueController::importExcel()
{
    if (!ensureCanManageProducts()) {
        co_return;
    }
    co_await guard(
        this, [this] { return runImport(); }, trKey(u"products.importExcel"_s), &importing);
}

QCoro::Task<> CatalogueController::runImport()
{
    QPointer<CatalogueController> self(this);
    DialogService* dialogs = services().find<DialogService>();
    if (!dialogs) {
        co_return;
    }
    const std::optional<QString> path = co_await dialogs->pickOpenFile(
        FileRequest{trKey(u"products.importExcel"_s), QString(), kSpreadsheetFilter, QString()});
    if (!self || !path || path->trimmed().isEmpty()) {
        co_return;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            ("cannot read " + path->toStdString() + ": " + file.errorString().toStdString()));
    }
    const QList<ProductImportRow> rows = file.size() > kMaxImportFileBytes
        ? QList<ProductImportRow>{}
        : ProductExcelCodec::decode(file.readAll());
    QList<ProductImportRow> valid;
    QList<ProductImportRow> invalid;
    for (const ProductImportRow& row : rows) {
        (row.isValid() ? valid : invalid).append(row);
    }
    const ProductImportResult result = co_await m_products.importRows(valid);
    if (self) {
        Q_EMIT importFinished(result, invalid);
    }
}

} // namespace zavod
