/*
 * Closes the topmost dialog through the registered dialog service, if there is one.
 */
#include "core/dialog_service.h"

#include "core/service_registry.h"

namespace zavod {

void closeDialog()
{
    if (DialogService* dialogs = services().find<DialogService>()) {
        dialogs->closeTopDialog();
    }
}

} // namespace zavod
