/*
 * Answers requests for a confirmation, a date, a file or a print job by opening the matching
 * dialog and returning the user's choice as a coroutine result. Each method asks for the parent
 * window when it is called, so the dialog follows the window in use at that moment. The three file
 * pickers share runFileDialog() and differ only in their mode. closeTopDialog() stands apart: it
 * acts at once on whatever is open.
 */
#include "core/ui/qt_dialog_service.h"

#include "core/router.h"
#include "core/service_registry.h"
#include "core/ui/app_dialog.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/date_picker_dialog.h"
#include "core/ui/date_range_picker_dialog.h"
#include "core/ui/pdf_printing.h"
#include "platform/known_folders.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>

namespace zavod {

using namespace Qt::StringLiterals;

namespace {

enum class FileMode { open, save, folder };

// Returns the chosen path, or nothing when the user cancels or the dialog is destroyed while it is
// awaited. The request is taken by value so that it lives in the coroutine's own frame across the
// suspension.
QCoro::Task<std::optional<QString>> runFileDialog(QWidget* parent, FileRequest request, FileMode mode)
{
    const QString start
        = request.directory.isEmpty() ? knownFolder(KnownFolder::documents) : request.directory;
    auto* picker = new QFileDialog(parent, request.title, start, request.filter);
    // The dialog can be deleted together with its parent window during the wait. This guarded
    // pointer then turns null, while picker would dangle; after the co_await, picker may be used
    // only under the check of dialog.
    QPointer<QDialog> dialog = picker;
    switch (mode) {
    case FileMode::open:
        picker->setFileMode(QFileDialog::ExistingFile);
        picker->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileMode::save:
        picker->setFileMode(QFileDialog::AnyFile);
        picker->setAcceptMode(QFileDialog::AcceptSave);
        if (!request.suggestedName.isEmpty()) {
            picker->selectFile(request.suggestedName);
        }
        break;
    case FileMode::folder:
        picker->setFileMode(QFileDialog::Directory);
        picker->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    const int result = co_await awaitDialog(dialog);
    std::optional<QString> chosen;
    if (dialog) {
        const QStringList files = picker->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty()) {
            chosen = files.first();
        }
        dialog->deleteLater();
    }
    co_return chosen;
}

} // namespace

// m_printer is built from m_parent, not from the parent argument, which has been moved from by
// then. This relies on m_parent being declared before m_printer in the class.
QtDialogService::QtDialogService(std::function<QWidget*()> parent, std::shared_ptr<PrinterSink> printer)
    : m_parent(
        parent ? std::move(parent) : std::function<QWidget*()>([] { return QApplication::activeWindow(); }))
    , m_printer(printer ? std::move(printer) : std::make_shared<QtPrinterSink>(m_parent))
{
}

QCoro::Task<bool> QtDialogService::confirm(ConfirmRequest request)
{
    co_return co_await showConfirmDialog(m_parent(), std::move(request));
}

QCoro::Task<std::optional<QDate>> QtDialogService::pickDate(DateRequest request)
{
    // The free function works with date-times, so each day goes in as its first moment and only
    // the date part of the answer is kept. The zavod:: prefix is required, as the plain name would
    // find this method.
    const std::optional<QDateTime> picked = co_await zavod::pickDate(m_parent(), request.first.startOfDay(),
        request.initial.startOfDay(), request.last.startOfDay(), request.helpText);
    co_return picked ? std::optional<QDate>(picked->date()) : std::nullopt;
}

QCoro::Task<std::optional<DateRange>> QtDialogService::pickDateRange(DateRangeRequest request)
{
    co_return co_await zavod::pickDateRange(m_parent(), std::move(request));
}

QCoro::Task<std::optional<QString>> QtDialogService::pickOpenFile(FileRequest request)
{
    co_return co_await runFileDialog(m_parent(), std::move(request), FileMode::open);
}

QCoro::Task<std::optional<QString>> QtDialogService::pickSaveFile(FileRequest request)
{
    co_return co_await runFileDialog(m_parent(), std::move(request), FileMode::save);
}

QCoro::Task<std::optional<QString>> QtDialogService::pickFolder(FileRequest request)
{
    co_return co_await runFileDialog(m_parent(), std::move(request), FileMode::folder);
}

QCoro::Task<bool> QtDialogService::printPdf(QString jobName, PdfBuilder builder)
{
    // The printer sink is passed as a shared pointer, so the print job keeps its own hold on it
    // while it waits.
    co_return co_await printPdfDocument(std::move(jobName), std::move(builder), m_printer);
}

void QtDialogService::closeTopDialog()
{
    // The cast gives null both when no modal widget is open and when it is not a QDialog. In
    // either case the call goes one step back in the router instead, or does nothing if none is
    // registered.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
        return;
    }
    if (Router* router = services().find<Router>()) {
        router->back();
    }
}

} // namespace zavod
