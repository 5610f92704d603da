/*
 * Keeps the two question functions in static storage: setters replace them and getters return
 * copies, so a caller that already took one is unaffected by a later set.
 */
#include "cafe/cafe_dialogs.h"

#include <utility>

namespace zavod {

namespace {

// A function-local static is built on first use, so the order of static initialisation does not
// matter.
AskCancelReason& cancelReasonHook()
{
    static AskCancelReason ask;
    return ask;
}

AskUnsavedCart& unsavedCartHook()
{
    static AskUnsavedCart ask;
    return ask;
}

} // namespace

AskCancelReason CafeDialogs::askCancelReason()
{
    return cancelReasonHook();
}

AskUnsavedCart CafeDialogs::unsavedCartDialog()
{
    return unsavedCartHook();
}

void CafeDialogs::setAskCancelReason(AskCancelReason ask)
{
    cancelReasonHook() = std::move(ask);
}

void CafeDialogs::setUnsavedCartDialog(AskUnsavedCart ask)
{
    unsavedCartHook() = std::move(ask);
}

} // namespace zavod
