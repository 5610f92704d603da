#pragma once

#include "cafe/waiter_repository.h"
#include "lan_server_fixture.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace zavod::test {

// One API reply as a phone reads it.
struct ApiReply {
    int status = 0;
    nlohmann::ordered_json body;
    RawReply raw;

    // The error's code and message; "" for a reply that is no error.
    std::string code() const { return errorField("code"); }
    std::string message() const { return errorField("message"); }

private:
    std::string errorField(const char* name) const
    {
        return body.is_object() && body.contains("error") ? body.at("error").value(name, "") : std::string();
    }
};

// The phone server on loopback with the real API, waiters made through their store, and a fake
// clock installed for the limiters and the session touches.
class LanSessionTest : public LanServerTest {
public:
    void SetUp() override;
    void TearDown() override;

    // A waiter through the repository (one bcrypt hash of `password`).
    Waiter addWaiter(const QString& username, const QString& password = QStringLiteral("secret1"),
        const std::optional<QString>& pin = std::nullopt, const WaiterPermissions& permissions = {});

    // One request on a connection of its own from `source` (127.0.0.1 when null); the body is
    // sent as given when it is a text, else as JSON.
    ApiReply call(const QByteArray& method, const QByteArray& path, const nlohmann::ordered_json& body = {},
        const std::optional<QString>& token = std::nullopt, const QHostAddress& source = QHostAddress(),
        const QByteArray& extraHeaders = {});
    ApiReply login(const QString& username, const QString& password, const nlohmann::ordered_json& extra = {},
        const QHostAddress& source = QHostAddress());
    ApiReply loginPin(const QString& pin, const nlohmann::ordered_json& extra = {},
        const QHostAddress& source = QHostAddress());
    ApiReply pair(const QString& code, const nlohmann::ordered_json& extra = {},
        const QHostAddress& source = QHostAddress());
    ApiReply me(const QString& token) { return call("GET", "/api/v1/me", {}, token); }

    // 127.0.0.`n`
    static QHostAddress loopback(int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n)); }
    // Every lan_sessions row as stored, oldest first.
    ValueRows sessionRows();

    FakeClock clock;
    WaiterRepository waiters;
};

// Builds a raw request head with a content-length body.
QByteArray rawRequest(const QByteArray& method, const QByteArray& path, const QByteArray& body,
    const QByteArray& extraHeaders = {});

} // namespace zavod::test
