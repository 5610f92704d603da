#pragma once

#include "core/ui/app_dialog.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

namespace zavod {

// What the barcode scanner does while a dialog runs: paused, so that a reader's keystrokes reach
// the dialog's fields, or left reading for a dialog whose screen takes scans on its own.
enum class ScannerWhileOpen { paused, left };

namespace detail {

// `awaitDialog`, with the barcode scanner paused until the dialog has ended when asked.
QCoro::Task<int> awaitDialogWith(QPointer<QDialog> dialog, ScannerWhileOpen scanner);

} // namespace detail

// Runs `dialog` window-modal, as `awaitDialog` does, with the barcode scanner paused while it is
// open unless told otherwise: a reader's keystrokes then reach the dialog's fields instead of
// starting a scan on the screen behind. When it has ended, `read` takes what the caller needs from the dialog
// and its result code while the dialog still exists, and the dialog is deleted later. Gives `read`'s answer,
// or a default one when the dialog was destroyed before it ended.
template <typename Dialog, typename Read>
auto runDialog(QPointer<Dialog> dialog, Read read, ScannerWhileOpen scanner = ScannerWhileOpen::paused)
    -> QCoro::Task<std::remove_cvref_t<std::invoke_result_t<Read&, Dialog&, int>>>
{
    using Answer = std::remove_cvref_t<std::invoke_result_t<Read&, Dialog&, int>>;
    const int code = co_await detail::awaitDialogWith(QPointer<QDialog>(dialog.data()), scanner);
    if constexpr (std::is_void_v<Answer>) {
        if (dialog) {
            read(*dialog, code);
            dialog->deleteLater();
        }
    } else {
        Answer answer{};
        if (dialog) {
            answer = read(*dialog, code);
            dialog->deleteLater();
        }
        co_return answer;
    }
}

// The same for a dialog whose result code is all the caller needs: QDialog::Rejected when it
// was destroyed before it ended.
QCoro::Task<int> runDialog(QPointer<QDialog> dialog);

// Runs `dialog` as `runDialog` does without waiting for it, for a caller that reads nothing from
// it; `what` names the dialog in the log should its run fail.
void runDialogDetached(const QString& what, QDialog* dialog);

} // namespace zavod
