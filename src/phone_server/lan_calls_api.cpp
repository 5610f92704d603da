/*
 * Takes incoming-call reports from caller-ID phones, over the live socket or over HTTP, and lists
 * logged calls back to them. Both report paths end in the same `reportIncomingCall`, but they
 * answer differently: the socket path checks the message synchronously, then stores it in a
 * detached coroutine that sends a `call.ack`, while the HTTP path awaits the result and replies
 * with it. The listing turns query parameters into a bounded page request and writes each entry
 * through `callJson`. Both HTTP handlers require a caller session before they read any input.
 */
#include "phone_server/lan_calls_api.h"

#include "cafe/call_log_repository.h"
#include "cafe/incoming_call_service.h"
#include "cafe/order.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/text_normalize.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_http_exception.h"
#include "phone_server/lan_http_request.h"
#include "phone_server/lan_live_channel.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kDefaultLimit = 30;
constexpr int kMaxLimit = 100;

Json textOrNull(const std::optional<QString>& text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json timeOrNull(const QDateTime& time)
{
    return time.isValid() ? Json(dateParam(time).toStdString()) : Json(nullptr);
}

// The parameter as a whole number; `fallback` when it is absent or not one.
int intParam(const LanHttpRequest& request, const QString& name, int fallback)
{
    // `ok` stays false when the parameter is absent, so absence, "12abc" and a number too large
    // for an int all end in `fallback`. The range is left to the caller.
    const std::optional<QString> text = callsQueryParam(request, name);
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? value : fallback;
}

// Everything is taken by value because the coroutine outlives the message handler that started it.
// The channel and client are held weakly, so a pending report doesn't keep a closed connection
// alive.
QCoro::Task<> reportSocketCall(QPointer<LanLiveChannel> channel, std::weak_ptr<LanClient> weakClient,
    Json sentId, std::optional<QString> clientCallId, std::optional<QString> deviceName, QString phone)
{
    QString failure;
    QString callId;
    try {
        callId = co_await reportIncomingCall(clientCallId, deviceName, phone);
    } catch (const std::exception& e) {
        // The error text is only kept here; the log line and the early return follow below. A
        // failed report sends no ack, so the phone gets no `callId` for it.
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        qWarning().noquote() << u"LAN call report failed: "_s + failure;
        co_return;
    }
    // Either side may have gone away during the await. The call is already reported by then, so
    // only the ack is dropped.
    const std::shared_ptr<LanClient> client = weakClient.lock();
    if (!channel || !client) {
        co_return;
    }
    Json ack;
    ack["type"] = "call.ack";
    ack["id"] = std::move(sentId);
    ack["callId"] = callId.toStdString();
    channel->sendToLanClient(client, lanMessageText(ack));
}

} // namespace

// Bad input gets no reply: a session that isn't a caller, or a phone that is missing, not a text
// or blank, is ignored silently, and an id of the wrong type is logged.
void handleCallMessage(LanLiveChannel& channel, const std::shared_ptr<LanClient>& client, const Json& message)
{
    if (!client->isCaller()) {
        return;
    }
    const auto phone = message.find("phone");
    if (phone == message.end() || !phone->is_string()) {
        return;
    }
    const QString phoneText = QString::fromStdString(phone->get<std::string>()).trimmed();
    if (phoneText.isEmpty()) {
        return;
    }
    // Stays null when the message has no id, and the ack then carries a null id.
    Json sentId = nullptr;
    std::optional<QString> clientCallId;
    if (const auto id = message.find("id"); id != message.end() && !id->is_null()) {
        if (!id->is_string()) {
            qWarning().noquote() << u"LAN call report failed: the call id is not a text"_s;
            return;
        }
        // The ack echoes the id exactly as sent so the phone can match it, while the report uses
        // the trimmed form: " 7 " is acknowledged as " 7 " but reported as "7".
        sentId = *id;
        clientCallId = emptyToNull(QString::fromStdString(id->get<std::string>()).trimmed());
    }
    runDetached(u"LanLiveChannel.reportCall"_s,
        reportSocketCall(
            &channel, client, std::move(sentId), clientCallId, client->session.deviceName, phoneText));
}

// A blank value counts as absent, so `?scope=` takes the default just as a missing scope does.
// Other values come back trimmed.
std::optional<QString> callsQueryParam(const LanHttpRequest& request, const QString& name)
{
    const std::optional<QString> value = request.queryValue(name);
    if (!value || value->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return value->trimmed();
}

QCoro::Task<> reportCall(LanApi& api, std::shared_ptr<LanApiRequest> request)
{
    const LanPrincipal principal = co_await api.requireCaller(request);
    const Json body = co_await LanApi::readJsonBody(request);
    // Dereferencing is sound because the field is required: a missing or blank phone has already
    // thrown a 400.
    const QString phone = *LanApi::readField(body, u"phone"_s, true, true, request->language);
    const std::optional<QString> clientCallId
        = LanApi::readField(body, u"id"_s, false, true, request->language);
    const QString callId = co_await reportIncomingCall(clientCallId, principal.session.deviceName, phone);
    sendLanJson(*request->http, 200, {{"ok", true}, {"callId", callId.toStdString()}});
}

QCoro::Task<> listCalls(LanApi& api, std::shared_ptr<LanApiRequest> request)
{
    const LanPrincipal principal = co_await api.requireCaller(request);
    const LanHttpRequest& http = *request->http;
    // Lower-cased before the check, so "ALL" is accepted; anything but "device" or "all" is a 400.
    const QString scope = callsQueryParam(http, u"scope"_s).value_or(u"device"_s).toLower();
    if (scope != u"device"_s && scope != u"all"_s) {
        throw LanHttpException::badField(u"scope"_s, request->language);
    }
    // Out-of-range numbers are corrected, not refused: page 0 or -3 becomes 1, limit 500 becomes
    // 100 and limit 0 becomes 1.
    const int page = std::max(1, intParam(http, u"page"_s, 1));
    const int limit = std::clamp(intParam(http, u"limit"_s, kDefaultLimit), 1, kMaxLimit);
    const PagedResult<CallLogEntry> result = co_await CallLogRepository().pageForDevice(
        principal.session.deviceName, scope == u"device"_s, limit, page);
    Json data = Json::array();
    for (const CallLogEntry& entry : result.items) {
        data.push_back(callJson(entry));
    }
    // Rounds up so a partly filled last page counts: 61 calls at 30 a page give (61 + 29) / 30 =
    // 3. An empty log has 0 pages, though `page` is still at least 1 in the request.
    const int totalPages = result.total == 0 ? 0 : (result.total + result.pageSize - 1) / result.pageSize;
    sendLanJson(*request->http, 200,
        {{"data", data}, {"page", result.page}, {"limit", result.pageSize}, {"total", result.total},
            {"totalPages", totalPages}});
}

// The keys are the same for each call; what is unknown is written as null, not left out.
Json callJson(const CallLogEntry& entry)
{
    const CallLog& call = entry.call;
    Json json;
    json["id"] = call.id.toStdString();
    json["phone"] = call.phone.toStdString();
    json["receivedAt"] = timeOrNull(call.createdAt);
    json["deviceName"] = textOrNull(call.deviceName);
    json["status"] = call.status.toStdString();
    // Needs both the id and the name; with just one of them the customer is null.
    if (call.customerId && call.customerName) {
        json["customer"]
            = {{"id", call.customerId->toStdString()}, {"name", call.customerName->toStdString()}};
    } else {
        json["customer"] = nullptr;
    }
    if (const std::optional<CallLinkedOrder>& order = entry.order) {
        json["order"] = {{"id", order->id.toStdString()}, {"orderNo", order->orderNo.toStdString()},
            {"shortNo", shortOrderNumber(order->orderNo).toStdString()},
            {"type", order->orderType.toStdString()}, {"status", order->status.toStdString()},
            {"total", order->total}, {"openedAt", timeOrNull(order->openedAt)}};
    } else {
        json["order"] = nullptr;
    }
    return json;
}

} // namespace zavod
