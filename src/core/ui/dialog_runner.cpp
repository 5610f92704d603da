/*
 * Runs dialogs as coroutines, pausing the scanner around the wait when asked and resuming it
 * afterwards.
 */
#include "core/ui/dialog_runner.h"

#include "core/async.h"
#include "core/scanner_input_service.h"
#include "core/scanner_pause.h"

namespace zavod {

namespace detail {

QCoro::Task<int> awaitDialogWith(QPointer<QDialog> dialog, ScannerWhileOpen scanner)
{
    const QPointer<ScannerInputService> paused
        = scanner == ScannerWhileOpen::paused ? pauseScanner() : QPointer<ScannerInputService>();
    const int code = co_await awaitDialog(dialog);
    resumeScanner(paused);
    co_return code;
}

} // namespace detail

QCoro::Task<int> runDialog(QPointer<QDialog> dialog)
{
    return runDialog(std::move(dialog), [](QDialog&, int code) { return code; });
}

void runDialogDetached(const QString& what, QDialog* dialog)
{
    // The dialog is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, whereas captures would go with the temporary lambda.
    runDetached(
        what, [](QPointer<QDialog> shown) -> QCoro::Task<> { co_await runDialog(std::move(shown)); }(dialog));
}

} // namespace zavod
