/*
 * Builds the name from the current values on each call.
 */
#include "products/variant_draft.h"

#include "products/variant.h"

namespace zavod {

QString VariantDraft::name() const
{
    return joinOptionValues(optionValues);
}

} // namespace zavod
