#pragma once

#include "cafe/call_log.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class LanApi;
class LanClient;
class LanHttpRequest;
class LanLiveChannel;
struct LanApiRequest;

// The caller-ID phones' side of the call log: reporting a call and reading the log back. Both
// routes need a caller session. UI thread.

// POST /api/v1/calls {"phone", "id"?}: {"ok": true, "callId"}.
QCoro::Task<> reportCall(LanApi& api, std::shared_ptr<LanApiRequest> request);
// GET /api/v1/calls?scope=device|all&page&limit: {"data", "page", "limit", "total", "totalPages"}.
QCoro::Task<> listCalls(LanApi& api, std::shared_ptr<LanApiRequest> request);

// The "call" message of a caller socket: {"type": "call", "phone", "id"?}; the socket gets
// {"type": "call.ack", "id", "callId"} once the call is logged. Other sockets and blank phones are
// ignored without a word; a failure is logged as "LAN call report failed: " and not answered.
void handleCallMessage(
    LanLiveChannel& channel, const std::shared_ptr<LanClient>& client, const nlohmann::ordered_json& message);

// {"id", "phone", "receivedAt", "deviceName", "status", "customer", "order"}, in that order.
nlohmann::ordered_json callJson(const CallLogEntry& entry);

// A query parameter trimmed; nothing when it is absent or empty.
std::optional<QString> callsQueryParam(const LanHttpRequest& request, const QString& name);

} // namespace zavod
