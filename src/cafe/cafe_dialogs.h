#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// The answer of the unsaved-cart question; no answer means the user cancelled.
enum class UnsavedSaleChoice { save, discard };

// Why an order is cancelled: the trimmed reason, or nothing when the user kept the order.
using AskCancelReason = std::function<QCoro::Task<std::optional<QString>>()>;
// Save or discard the cart's `lineCount` unsaved lines, or nothing when the user cancelled.
using AskUnsavedCart = std::function<QCoro::Task<std::optional<UnsavedSaleChoice>>(int lineCount)>;

// The café's two questions as the interface shows them: the interface sets them once at start,
// and the café controllers take them when they are made, so that their tests can hand in fakes
// instead. Unset (no interface), they are empty. UI thread only.
class CafeDialogs {
public:
    static AskCancelReason askCancelReason();
    static AskUnsavedCart unsavedCartDialog();
    static void setAskCancelReason(AskCancelReason ask);
    static void setUnsavedCartDialog(AskUnsavedCart ask);
};

} // namespace zavod
