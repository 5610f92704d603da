#pragma once

#include "data/connection.h"
#include "data/database_service.h"
#include "data/settings_repository.h"
#include "purchases/supplier.h"
#include "purchases/supplier_statement_dialog_state.h"
#include "purchases/supplier_statement_pdf.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zavod {

// The supplier statement: its period read in one job, built as a PDF and handed to the system
// print dialog, where the user prints it or saves it as a file.

// The supplier's entries created from `from` to `to`, both included, newest first and, among those
// written in one millisecond, the last written first. One indexed range read
// (idx_supplier_tx_supplier), however long the supplier's history. Database thread.
QList<SupplierTransaction> loadSupplierStatementEntries(
    Connection& c, const QString& supplierId, const QDateTime& from, const QDateTime& to);
// The same as one job.
QCoro::Task<QList<SupplierTransaction>> loadSupplierStatementEntries(
    QString supplierId, QDateTime from, QDateTime to, DatabaseService& db = DatabaseService::instance());

// The store's "store_name", "store_address" and "store_phone" among `settings`.
StatementStoreInfo statementStoreInfo(const QHash<QString, QString>& settings);
// The same read from the settings table.
QCoro::Task<StatementStoreInfo> loadStatementStoreInfo(const SettingsRepository& settings);

// "statement_<name>_<first day>_<last day>.pdf", the days as yyyyMMdd (`formatDateCompact`). The
// name stays as stored, Arabic letters too, but for the characters a file name cannot hold
// (/ \ : * ? " < > | and control characters), each of which becomes "_".
QString supplierStatementFileName(const QString& supplierName, const QDateTime& from, const QDateTime& to);

using SupplierStatementBuilder
    = std::function<QByteArray(const QDateTime& from, const QList<SupplierTransaction>& entries,
        const StatementStoreInfo& store, const Supplier& supplier, const QDateTime& to)>;

// The print button of the statement dialog: with the busy flag on, reads the store and the
// entries from the local midnight that starts the period's first day to the end of its last day,
// builds the document, closes the dialog (`closeDialog`) and hands the bytes to the registered
// `DialogService` under `supplierStatementFileName`. Any failure on the way ends in the error
// notification "suppliers.statementErrorTitle" / "suppliers.statementGenerateFailed" with the
// error's text; the busy flag is cleared on every path. The state outlives the dialog.
QCoro::Task<> printSupplierStatement(std::shared_ptr<SupplierStatementDialogState> state,
    SettingsRepository settings, Supplier supplier, std::function<void()> closeDialog,
    SupplierStatementBuilder build = &buildSupplierStatementPdf);

} // namespace zavod
