#pragma once

#include "pos/pos_controller.h"

#include <QString>

namespace zavod {

class PosSessionState;

// The route binding of "/pos": opens the till's controller, made with fresh repositories and the
// program's dialogs, registered under the route's registry scope (whose removal closes
// it, storing the sale). The session state it hands over is registered once and kept while the
// program runs. UI thread only.
class PosBinding {
public:
    static PosController& bind(const QString& scope);
    // The registered session state; registered on first use.
    static PosSessionState& sessionState();
    // What controllers opened from now on show the options dialog with; the interface sets it.
    static void setProductOptionsOpener(ShowProductOptions opener);
    // The same for the payment dialog and the open-shift prompt.
    static void setPaymentDialogOpener(ShowPaymentDialog opener);
    static void setOpenShiftPrompt(AskOpenShift prompt);
    // The same for the café's table chooser.
    static void setTableChooserOpener(PosController::ShowTableChooser opener);
    // The question that asks why the till's saved order is cancelled.
    static void setCancelOrderAsker(AskCancelReason ask);
};

} // namespace zavod
