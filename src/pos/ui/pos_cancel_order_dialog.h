#pragma once

#include "cafe/ui/cancel_reason_dialog.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zavod {

// The till's question before its saved order is cancelled: a cancel icon in the error colour,
// "pos.cafe.cancelOrderTitle", what cancelling does, and the reason (a blank one is refused with
// "pos.cafe.cancelReasonRequired"). Gives the trimmed reason; a click outside does nothing.
class PosCancelOrderDialog : public CancelReasonDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    explicit PosCancelOrderDialog(QWidget* parent);

    static CancelReasonTexts tillTexts();
};

// Shows the dialog over `parent` (the active window without one). The scanner is left alone: a
// reason typed here goes into the focused field, not the cart.
QCoro::Task<std::optional<QString>> askPosCancelReason(QWidget* parent = nullptr);

} // namespace zavod
