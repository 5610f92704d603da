/*
 * Gives the dialogs the emptyToNull rule under a shared name.
 */
#include "expenses/dialog_support.h"

#include "core/text_normalize.h"

namespace zavod {

std::optional<QString> trimToNull(const QString& text)
{
    return emptyToNull(text);
}

} // namespace zavod
