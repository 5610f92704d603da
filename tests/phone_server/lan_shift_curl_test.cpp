/*
 * Plays one waiter's shift over HTTP with curl as the client, from sign-in through ordering, the
 * bill and a change of table to sign-out. Each request goes through one helper that runs curl,
 * splits its output into status and JSON, and sends the bearer token once the sign-in has stored
 * one. The steps depend on their order, because ids read from earlier replies go into later paths
 * and bodies. Near the end the floor sent to the phone is compared with the one built directly
 * from the table service.
 */
#include "lan_api_fixture.h"
#include "phone_server/lan_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::await;

// One exchange as curl saw it.
struct CurlReply {
    int status = 0;
    Json body;
};

// A waiter's shift played by curl, a client of its own, against the server on loopback.
class LanShiftCurlTest : public test::LanApiTest {
protected:
    CurlReply curl(const QString& method, const QString& path, const std::optional<Json>& body = std::nullopt)
    {
        // The write-out makes curl print a newline and the status after the body, so {"ok":true}
        // with status 200 ends in a line holding 200.
        QStringList arguments{u"--request"_s, method, u"--write-out"_s, u"\n%{http_code}"_s, u"--header"_s,
            u"accept-language: en"_s};
        // Empty until the sign-in has answered, so the login request goes out without the header.
        if (!token.isEmpty()) {
            arguments << u"--header"_s << u"authorization: Bearer "_s + token;
        }
        if (body) {
            arguments << u"--header"_s << u"content-type: application/json"_s << u"--data-binary"_s
                      << QString::fromStdString(body->dump());
        }
        arguments << u"http://127.0.0.1:"_s + QString::number(port) + path;
        const test::CurlResult result = test::runCurl(arguments);
        // Without --fail curl exits with 0 for an HTTP error too, so the 401 expected at the end
        // passes here; a nonzero code means the exchange itself failed.
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The last newline is curl's own, even if the body holds others. With none at all the
        // index is -1, and the clamp to 0 below leaves an empty body, which parses to a discarded
        // value without throwing.
        const qsizetype split = result.out.lastIndexOf('\n');
        CurlReply reply;
        reply.status = result.out.mid(split + 1).toInt();
        reply.body
            = Json::parse(result.out.left(std::max<qsizetype>(split, 0)).toStdString(), nullptr, false);
        return reply;
    }

    static QString idOf(const Json& object) { return QString::fromStdString(object.value("id", "")); }

    // The order of a reply, its keys and those of its lines checked.
    static Json orderOf(const CurlReply& reply, int status, const std::string& label)
    {
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(reply.status, status) << label << " " << reply.body.dump();
        EXPECT_EQ(test::keysOf(reply.body), std::vector<std::string>({"order"})) << label;
        const Json& order = reply.body["order"];
        EXPECT_EQ(test::keysOf(order), test::orderKeys()) << label;
        for (const Json& item : order["items"]) {
            EXPECT_EQ(test::keysOf(item), test::orderItemKeys()) << label;
        }
        return order;
    }

    QString token;
};

TEST_F(LanShiftCurlTest, AWaitersShiftFromSignInToACancelledMistake)
{
    Waiter sara;
    sara.username = u"sara"_s;
    sara.fullName = u"Sara"_s;
    sara.permissions = allPermissions();
    sara = await(waiters.create(sara, u"secret1"_s, std::nullopt));
    const QString drinks = addCategory(u"Drinks"_s);
    const QString latte = addProduct({.name = u"Latte"_s, .price = 1200, .categoryId = drinks});
    addOption(latte, u"Size"_s, {u"Large"_s});
    // This price takes the place of the product's 1200, as the line total further down shows.
    addVariant(latte, u"Large"_s, 1500);
    addAddonGroup(latte, u"Milk"_s, {{u"Oat"_s, 150}, {u"Soy"_s, 100}});
    addProduct(u"Cola"_s, 150);
    addProduct(u"Tea"_s, 90);
    addTable(u"T1"_s, 1);
    addTable(u"T2"_s, 2);
    addTable(u"T3"_s, 3);

    const CurlReply signedIn = curl(u"POST"_s, u"/api/v1/auth/waiter/login"_s,
        Json({{"username", "sara"}, {"password", "secret1"}, {"deviceName", "Sara's phone"}}));
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.dump();
    EXPECT_EQ(test::keysOf(signedIn.body), std::vector<std::string>({"token", "waiter", "server"}));
    token = QString::fromStdString(signedIn.body["token"]);

    // The menu as the phone finds its choices.
    const CurlReply categories = curl(u"GET"_s, u"/api/v1/menu/categories"_s);
    ASSERT_EQ(categories.status, 200);
    EXPECT_EQ(categories.body["data"].front()["name"], "Drinks");
    const CurlReply products = curl(u"GET"_s, u"/api/v1/menu/products?search=+&limit=10"_s);
    ASSERT_EQ(products.status, 200);
    ASSERT_EQ(products.body["total"], 3);
    // Looking up a missing name in this map adds an empty id instead of failing, hence the fatal
    // check of the total before it.
    std::map<std::string, QString> productIds;
    for (const Json& product : products.body["data"]) {
        EXPECT_EQ(test::keysOf(product), test::productKeys());
        productIds[product["name"]] = idOf(product);
    }
    const CurlReply options
        = curl(u"GET"_s, u"/api/v1/menu/products/"_s + productIds["Latte"] + u"/options"_s);
    ASSERT_EQ(options.status, 200);
    EXPECT_EQ(test::keysOf(options.body),
        std::vector<std::string>({"product", "options", "variants", "addonGroups"}));
    const std::string variant = options.body["variants"][0]["id"];
    // Two plain strings in braces become a JSON array; nlohmann makes an object only when every
    // element is itself a pair that starts with a string.
    const Json addons = {
        options.body["addonGroups"][0]["addons"][0]["id"], options.body["addonGroups"][0]["addons"][1]["id"]};

    const CurlReply floor = curl(u"GET"_s, u"/api/v1/tables"_s);
    ASSERT_EQ(floor.status, 200);
    EXPECT_EQ(test::keysOf(floor.body), std::vector<std::string>({"data", "serverTime"}));
    ASSERT_EQ(floor.body["data"].size(), 3u);
    for (const Json& table : floor.body["data"]) {
        EXPECT_EQ(test::keysOf(table), test::tableKeys());
        EXPECT_EQ(table["status"], "available");
    }
    const QString t1 = idOf(floor.body["data"][0]);
    const QString t2 = idOf(floor.body["data"][1]);
    const QString t3 = idOf(floor.body["data"][2]);

    const Json opened = orderOf(
        curl(u"POST"_s, u"/api/v1/tables/"_s + t1 + u"/open"_s, Json({{"guests", 2}})), 201, "open");
    const QString order = u"/api/v1/orders/"_s + idOf(opened);
    EXPECT_EQ(opened["guests"], 2);
    EXPECT_EQ(opened["waiterName"], "Sara");

    Json current = orderOf(curl(u"POST"_s, order + u"/items"_s,
                               Json({{"productId", productIds["Latte"].toStdString()}, {"variantId", variant},
                                   {"qty", 2}, {"addonIds", addons}, {"notes", "extra hot"}})),
        200, "latte");
    ASSERT_EQ(current["items"].size(), 1u);
    EXPECT_EQ(current["items"][0]["variantName"], "Large");
    // Both add-ons for one latte, 150 + 100; the quantity of 2 is not in this amount.
    EXPECT_EQ(current["items"][0]["addonsAmount"], 250);
    // (1500 + 250) * 2: the add-ons are charged for each latte, and the base price of 1200 plays
    // no part.
    EXPECT_EQ(current["items"][0]["lineTotal"], 3500);
    current = orderOf(
        curl(u"POST"_s, order + u"/items"_s, Json({{"productId", productIds["Cola"].toStdString()}})), 200,
        "cola");
    current = orderOf(
        curl(u"POST"_s, order + u"/items"_s, Json({{"productId", productIds["Tea"].toStdString()}})), 200,
        "tea");
    ASSERT_EQ(current["items"].size(), 3u);
    // Lines come back in the order they were added: the latte at 0, Cola at 1, Tea at 2.
    const QString cola = idOf(current["items"][1]);
    const QString tea = idOf(current["items"][2]);
    current = orderOf(curl(u"PATCH"_s, order + u"/items/"_s + cola, Json({{"qty", 3}})), 200, "change");
    EXPECT_EQ(current["items"][1]["qty"], 3.0);
    current = orderOf(curl(u"DELETE"_s, order + u"/items/"_s + tea), 200, "remove");
    // Lines are counted, not pieces: two lattes and three colas give 2.
    EXPECT_EQ(current["itemCount"], 2);
    // The latte line and three colas at 150; Tea's 90 went with its line.
    EXPECT_EQ(current["total"], 3500 + 450);
    current = orderOf(curl(u"POST"_s, order + u"/request-bill"_s), 200, "bill");
    EXPECT_EQ(current["status"], "bill_requested");
    // An order whose bill is requested can still be moved. Its status goes with it to T2, where
    // the floor check below looks for it.
    current = orderOf(
        curl(u"POST"_s, order + u"/transfer"_s, Json({{"tableId", t2.toStdString()}})), 200, "move");
    EXPECT_EQ(current["tableName"], "T2");

    const Json mistake = orderOf(curl(u"POST"_s, u"/api/v1/tables/"_s + t3 + u"/open"_s), 201, "mistake");
    const CurlReply cancelled = curl(u"POST"_s, u"/api/v1/orders/"_s + idOf(mistake) + u"/cancel"_s);
    EXPECT_EQ(cancelled.status, 200);
    EXPECT_EQ(cancelled.body, Json({{"ok", true}}));

    // The phone's floor is the till's.
    const CurlReply after = curl(u"GET"_s, u"/api/v1/tables"_s);
    ASSERT_EQ(after.status, 200);
    // Built from the service's own rows with tableJson. The order of keys counts when two
    // ordered_json objects are compared, so the reply must match in that too.
    Json till = Json::array();
    for (const TableWithOrder& row : await(tables.listTablesWithOrders())) {
        till.push_back(tableJson(row));
    }
    EXPECT_EQ(after.body["data"], till);
    // T1 is free because its order moved away, T3 because its order was cancelled.
    EXPECT_EQ(after.body["data"][0]["status"], "available");
    EXPECT_EQ(after.body["data"][1]["status"], "bill_requested");
    EXPECT_EQ(after.body["data"][1]["order"]["itemCount"], 2);
    EXPECT_EQ(after.body["data"][2]["status"], "available");
    for (const Json& table : after.body["data"]) {
        if (!table["order"].is_null()) {
            EXPECT_EQ(test::keysOf(table["order"]), test::tableOrderKeys());
        }
    }

    const CurlReply out = curl(u"POST"_s, u"/api/v1/auth/logout"_s);
    EXPECT_EQ(out.status, 200);
    // The token member still holds its old value, so this request carries the token that the
    // logout has ended.
    EXPECT_EQ(curl(u"GET"_s, u"/api/v1/tables"_s).status, 401);
}

} // namespace
} // namespace zavod
