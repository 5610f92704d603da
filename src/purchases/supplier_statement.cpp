/*
 * Reads one supplier's entries for a period and the store's details, has a document built from
 * them and hands the bytes to the print dialog. The print coroutine drives the rest: it copies the
 * period from the dialog's state, awaits the settings and then the entries, builds, closes the
 * dialog and prints. A standard exception from those steps becomes an error notification, and the
 * busy flag is cleared after it.
 */
#include "purchases/supplier_statement.h"

#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/formatting.h"
#include "core/notify.h"
#include "core/service_registry.h"
#include "core/translations.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

const QString kEntries = u"supplier_transactions"_s;

bool unfitForFileName(QChar c)
{
    static const QString kReserved = u"/\\:*?\"<>|"_s;
    return kReserved.contains(c) || c.category() == QChar::Other_Control;
}

} // namespace

QList<SupplierTransaction> loadSupplierStatementEntries(
    Connection& c, const QString& supplierId, const QDateTime& from, const QDateTime& to)
{
    QueryOptions options;
    options.where = u"supplier_id = ? AND created_at >= ? AND created_at <= ?"_s;
    options.args = {supplierId, dateParam(from), dateParam(to)};
    // A supplier payment writes several entries in one millisecond; the last written carries the
    // balance the supplier ends with.
    options.orderBy = u"created_at DESC, rowid DESC"_s;
    return c.selectFrom(kEntries, options).all<SupplierTransaction, RecordReader<SupplierTransaction>>();
}

QCoro::Task<QList<SupplierTransaction>> loadSupplierStatementEntries(
    QString supplierId, QDateTime from, QDateTime to, DatabaseService& db)
{
    co_return co_await db.run([supplierId, from, to](Connection& c) {
        return loadSupplierStatementEntries(c, supplierId, from, to);
    });
}

StatementStoreInfo statementStoreInfo(const QHash<QString, QString>& settings)
{
    // An absent key reads as an empty string, so a store name that is missing and one saved empty
    // both become "POS"; a missing address or phone stays empty.
    const QString name = settings.value(u"store_name"_s);
    return StatementStoreInfo{name.isEmpty() ? u"POS"_s : name, settings.value(u"store_address"_s),
        settings.value(u"store_phone"_s)};
}

QCoro::Task<StatementStoreInfo> loadStatementStoreInfo(const SettingsRepository& settings)
{
    co_return statementStoreInfo(co_await settings.getAll());
}

QString supplierStatementFileName(const QString& supplierName, const QDateTime& from, const QDateTime& to)
{
    // Replaces character for character in a copy: "A/B" for March 2025 gives
    // "statement_A_B_20250301_20250331.pdf".
    QString name = supplierName;
    for (QChar& c : name) {
        if (unfitForFileName(c)) {
            c = u'_';
        }
    }
    return u"statement_"_s + name + u'_' + formatDateCompact(from) + u'_' + formatDateCompact(to) + u".pdf"_s;
}

QCoro::Task<> printSupplierStatement(std::shared_ptr<SupplierStatementDialogState> state,
    SettingsRepository settings, Supplier supplier, std::function<void()> closeDialog,
    SupplierStatementBuilder build)
{
    state->setBusy(true);
    try {
        // Copied before the first co_await, so the query, the document and the file name share one
        // period even if the state changes meanwhile.
        const QDateTime from = state->from();
        const QDateTime to = state->to();
        const StatementStoreInfo store = co_await loadStatementStoreInfo(settings);
        const QList<SupplierTransaction> entries = co_await loadSupplierStatementEntries(
            supplier.id, startOfDay(from), endOfDay(to), settings.db());
        const QByteArray pdf = build(from, entries, store, supplier, to);
        // Comes after the build, so a failed read or build leaves the dialog open under the error.
        if (closeDialog) {
            closeDialog();
        }
        DialogService* dialogs = services().find<DialogService>();
        if (!dialogs) {
            throw std::logic_error("no dialog service to print the statement with");
        }
        // The page layout passed in is ignored: the bytes are already finished, and the callback
        // owns its copy of them.
        co_await dialogs->printPdf(
            supplierStatementFileName(supplier.name, from, to), [pdf](const QPageLayout&) { return pdf; });
    } catch (const std::exception& error) {
        notifyError(trKey(u"suppliers.statementErrorTitle"_s),
            trKey(u"suppliers.statementGenerateFailed"_s, {{u"error"_s, QString::fromUtf8(error.what())}}));
    }
    state->setBusy(false);
}

} // namespace zavod
