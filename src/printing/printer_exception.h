#pragma once

#include "core/errors.h"

namespace zavod {

// A print that did not reach the printer: no printer configured, an unreachable or stalled
// network printer, a spooler step that failed. The message says which and is shown as it is.
class PrinterException : public AppException {
public:
    using AppException::AppException;
};

} // namespace zavod
