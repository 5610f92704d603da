#pragma once

#include "cafe/cafe_dialogs.h"
#include "cafe/pos_open_request.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace zavod {

// The open till's cart as the café screens see it before they hand the till an order. The till's
// controller registers as this while "/pos" is open, so the café needs none of the till's types.
class LivePosCart {
public:
    virtual ~LivePosCart() = default;
    // The lines the till would lose if it took another order now.
    virtual int unsavedCartLineCount() const = 0;
};

// The cart lines the selling screen would lose if it took another order now: those of the
// open till's controller, else those it kept when it was last closed; 0 while that cart belongs
// to a saved café order, whatever its lines. UI thread only.
int pendingPosCartLineCount();

// What becomes of the selling screen's cart of `lineCount` unsaved lines: keep at once when there
// are none, else the user's answer to `ask` (save or discard); nothing when the user cancelled,
// which ends the hand-off.
QCoro::Task<std::optional<DraftAction>> askUnsavedCartAction(int lineCount, AskUnsavedCart ask);

// Leaves `request` for the selling screen, in place of any request still waiting, and opens
// "/pos" the way the side navigation does unless it is the current route already.
void openInPos(PosOpenRequest request);

} // namespace zavod
