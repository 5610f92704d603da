/*
 * Builds the dialog that ends a stock count, and offers it and the question before cancelling a
 * count as coroutines to await. The two finishing buttons go through choose(), which stores the
 * answer and accepts, while the cancel button rejects and stores nothing.
 * showCompleteCountDialog() waits for the dialog to close, reads the answer after an accept and
 * then disposes of the dialog.
 */
#include "inventory/ui/complete_count_dialog.h"

#include "core/translations.h"
#include "core/ui/app_button.h"
#include "core/ui/confirm_dialog.h"
#include "core/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zavod {

using namespace Qt::StringLiterals;

CompleteCountDialog::CompleteCountDialog(QWidget* parent)
    : AppDialog(parent)
{
    const AppTheme& theme = activeTheme();
    const QString titleText = trKey(u"inventory.audit.completeDialogTitle"_s);
    setWindowTitle(titleText);
    auto* title = new QLabel(titleText);
    title->setFont(theme.font(theme.surfaces.dialogTitleSize, QFont::DemiBold));
    title->setWordWrap(true);
    // A wrapped label's height depends on its width, so a fixed width settles how many lines the
    // text needs.
    title->setFixedWidth(kMessageWidth);
    auto* message = new QLabel(trKey(u"inventory.audit.completeDialogMessage"_s));
    message->setFont(theme.font(theme.surfaces.dialogContentSize));
    message->setWordWrap(true);
    message->setFixedWidth(kMessageWidth);
    content()->addWidget(title);
    content()->addSpacing(16);
    content()->addWidget(message);

    m_cancel = new AppButton(trKey(u"inventory.audit.completeCancel"_s), AppButtonVariant::text);
    m_cancel->setOnPressed([this] { reject(); });
    m_countsOnly = new AppButton(trKey(u"inventory.audit.countsOnly"_s), AppButtonVariant::secondary);
    m_countsOnly->setOnPressed([this] { choose(false); });
    m_reconcileStock = new AppButton(trKey(u"inventory.audit.reconcileStock"_s), AppButtonVariant::primary);
    m_reconcileStock->setOnPressed([this] { choose(true); });
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_countsOnly);
    row->addWidget(m_reconcileStock);
    content()->addSpacing(24);
    content()->addLayout(row);
}

// The answer is stored before accept(), because closing the dialog lets the waiting coroutine go
// on and read it.
void CompleteCountDialog::choose(bool reconcile)
{
    m_reconcile = reconcile;
    accept();
}

QCoro::Task<std::optional<bool>> showCompleteCountDialog(QWidget* parent)
{
    // The QPointer turns null if the dialog is destroyed during the wait, for instance together
    // with its parent; the answer is then none.
    QPointer<CompleteCountDialog> dialog = new CompleteCountDialog(parent);
    const int result = co_await awaitDialog(QPointer<QDialog>(dialog.data()));
    std::optional<bool> choice;
    if (dialog) {
        if (result == QDialog::Accepted) {
            // Counts only gives a present `false`, which differs from none, so callers must test
            // for a value before they read it.
            choice = dialog->reconcile();
        }
        // Deletion is left to the event loop, as the coroutine may be resumed from within the
        // dialog's own closing.
        dialog->deleteLater();
    }
    co_return choice;
}

// The request lives in this coroutine's frame and so lasts until the confirmation has been
// answered.
QCoro::Task<bool> confirmCancelCount(QWidget* parent)
{
    ConfirmRequest request;
    request.title = trKey(u"inventory.audit.cancelDialogTitle"_s);
    request.message = trKey(u"inventory.audit.cancelDialogMessage"_s);
    request.confirmLabel = trKey(u"inventory.audit.cancelConfirm"_s);
    request.cancelLabel = trKey(u"inventory.audit.cancelKeep"_s);
    request.danger = true;
    co_return co_await showConfirmDialog(parent, request);
}

} // namespace zavod
