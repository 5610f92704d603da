#include "pos/ui/pos_cancel_order_dialog.h"

#include "core/translations.h"

#include <QApplication>
#include <QPointer>

namespace zavod {

using namespace Qt::StringLiterals;

PosCancelOrderDialog::PosCancelOrderDialog(QWidget* parent)
    : CancelReasonDialog(parent, tillTexts())
{
    setObjectName(u"posCancelOrderDialog"_s);
}

CancelReasonTexts PosCancelOrderDialog::tillTexts()
{
    CancelReasonTexts texts;
    texts.title = trKey(u"pos.cafe.cancelOrderTitle"_s);
    texts.message = trKey(u"pos.cafe.cancelOrderMessage"_s);
    texts.fieldLabel = trKey(u"pos.cafe.cancelReason"_s);
    texts.keepLabel = trKey(u"pos.cancel"_s);
    texts.confirmLabel = trKey(u"pos.cafe.cancelOrderConfirm"_s);
    texts.requiredError = trKey(u"pos.cafe.cancelReasonRequired"_s);
    texts.fieldWidth = kWidth;
    texts.warningIcon = true;
    return texts;
}

QCoro::Task<std::optional<QString>> askPosCancelReason(QWidget* parent)
{
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    const QPointer<PosCancelOrderDialog> dialog = new PosCancelOrderDialog(parent);
    const int outcome = co_await awaitDialog(dialog.get());
    std::optional<QString> reason;
    if (dialog) {
        if (outcome == QDialog::Accepted) {
            reason = dialog->reason();
        }
        dialog->deleteLater();
    }
    co_return reason;
}

} // namespace zavod
