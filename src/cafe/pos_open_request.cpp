/*
 * Holds the one pending hand-off in a function-local static property, which setting overwrites and
 * taking empties, so a request is taken once.
 */
#include "cafe/pos_open_request.h"

#include <utility>

namespace zavod {

QProperty<std::optional<PosOpenRequest>>& pendingPosOpenRequest()
{
    static QProperty<std::optional<PosOpenRequest>> pending;
    return pending;
}

void setPendingPosOpenRequest(PosOpenRequest request)
{
    pendingPosOpenRequest() = std::optional<PosOpenRequest>(std::move(request));
}

std::optional<PosOpenRequest> takePendingPosOpenRequest()
{
    // Copied out before the property is cleared, as clearing destroys the stored request.
    std::optional<PosOpenRequest> request = pendingPosOpenRequest().value();
    if (request) {
        pendingPosOpenRequest() = std::optional<PosOpenRequest>();
    }
    return request;
}

} // namespace zavod
