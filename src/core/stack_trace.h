#pragma once

#include <QString>

namespace zavod {

// The frames of the caller, one indented line each, for a log line about a failure. A coroutine
// is resumed from the event loop, so inside one this shows which continuation ran rather than the
// throwing line; it is still the quickest pointer to the flow that failed. Costs nothing until
// called.
QString stackTrace();

} // namespace zavod
