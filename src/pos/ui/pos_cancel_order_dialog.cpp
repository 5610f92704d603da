/*
 * Supplies the till's wording and width to the shared cancel reason dialog and runs it as a
 * coroutine that yields the reason, if one was given.
 */
#include "pos/ui/pos_cancel_order_dialog.h"

#include "core/translations.h"

#include <QApplication>

namespace zavod {

using namespace Qt::StringLiterals;

// tillTexts() is static, so it can be called here before the base class is constructed.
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
    // activeWindow() is itself null when no window of the application is active.
    if (!parent) {
        parent = QApplication::activeWindow();
    }
    co_return co_await runCancelReasonDialog(new PosCancelOrderDialog(parent));
}

} // namespace zavod
