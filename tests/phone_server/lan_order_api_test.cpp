/*
 * Sends the phones' order requests over HTTP to the fixture's server and checks status, error
 * code, message and key order, then reads the database to see what was really stored. The fixture
 * signs in waiters with differing permissions and adds products and tables; orders are opened
 * either by a phone or at the till, and `as` sends each request under a chosen waiter. Refusals
 * are bracketed by two `snapshot` calls, which must be equal for the request to have written
 * nothing. The last tests count SQL statements to show when the table list is read again and when
 * it is shared.
 */
#include "core/change_event_bus.h"
#include "core/service_registry.h"
#include "lan_api_fixture.h"
#include "phone_server/lan_json.h"
#include "phone_server/lan_tables_cache.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::ApiReply;
using test::await;
using test::Phone;

// Messages are compared as whole texts, so rewording one in the server means changing it here too.
const std::string kForbidden = "You are not allowed to do this.";
const std::string kNotFound = "Not found — it may have been closed or removed.";

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// `rest` is appended as it stands and has to bring its own leading slash; left out, the path is
// that of the order itself.
QByteArray orderPath(const QString& id, const QByteArray& rest = {})
{
    return "/api/v1/orders/" + utf8(id) + rest;
}

// The waiters differ so that each kind of refusal can be met. Sara may do everything, Omar
// everything except view all tables, which exposes him to the rule about another waiter's table,
// and Lina may only add items, which makes her fail the permission checks.
class LanOrderApiTest : public test::LanApiTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the sign-ins and records below are made in what it sets
        // up.
        LanApiTest::SetUp();
        sara = signIn(u"sara"_s, u"Sara"_s, allPermissions());
        omar = signIn(u"omar"_s, u"Omar"_s, allBut({WaiterPermission::viewAllTables}));
        lina = signIn(u"lina"_s, u"Lina"_s, {WaiterPermission::addItems});
        cola = addProduct(u"Cola"_s, 150);
        latte = addProduct(u"Latte"_s, 1200);
        // The variant's own price of 1500 replaces the latte's 1200, it is not added to it; the
        // line amounts checked further down rest on that.
        large = addVariant(latte, u"Large"_s, 1500);
        milks = addAddonGroup(latte, u"Milk"_s, {{u"Oat"_s, 150}, {u"Soy"_s, 100}});
        t1 = addTable(u"T1"_s, 1, u"Hall"_s);
        t2 = addTable(u"T2"_s, 2, u"Hall"_s);
        // No area is given for this table on purpose: the table list has to show it as null.
        t3 = addTable(u"T3"_s, 3);
    }

    // Opened by `phone` over HTTP: the order's id.
    QString openBy(const Phone& phone, const CafeTable& table)
    {
        // Sent without a body, so notes and guests are both optional when a table is opened.
        const ApiReply reply = as(phone, "POST", "/api/v1/tables/" + utf8(table.id) + "/open");
        // ASSERT cannot be used here, because it returns without a value and this helper returns
        // the id.
        EXPECT_EQ(reply.status, 201) << reply.raw.body.toStdString();
        return QString::fromStdString(reply.body["order"].value("id", ""));
    }

    // Looks in the database and not in a reply, and gives an empty id when the order is missing or
    // has no lines.
    QString firstItemId(const QString& orderId)
    {
        const std::optional<Order> order = storedOrder(orderId);
        return order && !order->items.isEmpty() ? order->items.first().id : QString();
    }

    Phone sara;
    Phone omar;
    Phone lina;
    QString cola;
    QString latte;
    QString large;
    // The ids follow the order in which the add-ons were given: 0 is Oat, 1 is Soy.
    QStringList milks;
    CafeTable t1;
    CafeTable t2;
    CafeTable t3;
};

// The steps are one script and not independent cases: each works on what the earlier ones left, so
// moving or adding one can change the amounts and the audit list checked after the loop.
TEST_F(LanOrderApiTest, EveryRouteAnswersWithItsStatusAndItsKeysInOrder)
{
    struct Step {
        QByteArray method;
        QByteArray path;
        Json body;
        int status;
        // Left empty, the reply's keys are not compared.
        std::vector<std::string> keys;
    };
    const std::vector<std::string> orderReply{"order"};
    // Opened at the till and so without a waiter, for the assign-me step to take over. It also
    // leaves T3 as the free table for the transfer.
    const Order mine = openAtTill(t2, {cola});
    const QString opened = u"opened"_s;
    // Paths with "@" stand for the order opened in the second step.
    const Step steps[] = {
        {"GET", "/api/v1/info", {}, 200, {}},
        {"GET", "/api/v1/me", {}, 200, {"kind", "waiter"}},
        {"POST", "/api/v1/tables/" + utf8(t1.id) + "/open", {{"notes", "by the window"}, {"guests", 2}}, 201,
            orderReply},
        {"GET", "/api/v1/tables", {}, 200, {"data", "serverTime"}},
        {"GET", "/api/v1/orders/@", {}, 200, orderReply},
        {"PATCH", "/api/v1/orders/@", {{"guests", 3}}, 200, orderReply},
        {"POST", "/api/v1/orders/@/items",
            {{"productId", latte.toStdString()}, {"variantId", large.toStdString()}, {"qty", 2},
                {"addonIds", {milks.at(0).toStdString()}}, {"notes", "hot"}},
            200, orderReply},
        {"POST", "/api/v1/orders/@/items", {{"productId", cola.toStdString()}}, 200, orderReply},
        {"PATCH", "/api/v1/orders/@/items/last", {{"qty", 3}}, 200, orderReply},
        {"DELETE", "/api/v1/orders/@/items/last", {}, 200, orderReply},
        {"POST", "/api/v1/orders/@/request-bill", {}, 200, orderReply},
        {"POST", "/api/v1/orders/@/transfer", {{"tableId", t3.id.toStdString()}}, 200, orderReply},
        {"POST", "/api/v1/orders/" + utf8(mine.id) + "/assign-me", {}, 200, orderReply},
        {"POST", "/api/v1/auth/logout", {}, 200, {"ok"}},
    };
    // Empty until the first reply that carries an order, which is the one to the open step.
    QString orderId;
    for (const Step& step : steps) {
        QByteArray path = step.path;
        path.replace("@", utf8(orderId));
        // "last" is swapped for the id of the order's newest line. Chopping four characters leaves
        // the slash in place. By then the cola was added after the latte, so both the change and
        // the removal hit the cola, and the latte remains for the byte checks below.
        if (path.endsWith("/last")) {
            path.chop(4);
            path += utf8(storedOrder(orderId)->items.last().id);
        }
        const std::string label = (step.method + " " + step.path).toStdString();
        const ApiReply reply = as(sara, step.method, path, step.body);
        // Stops the test at once, since later steps would go on with an order that is not in the
        // state they expect.
        ASSERT_EQ(reply.status, step.status) << label << " " << reply.raw.body.toStdString();
        EXPECT_EQ(reply.raw.header("content-type"), QByteArray("application/json; charset=utf-8")) << label;
        if (!step.keys.empty()) {
            EXPECT_EQ(test::keysOf(reply.body), step.keys) << label;
        }
        if (reply.body.contains("order")) {
            const Json& order = reply.body["order"];
            EXPECT_EQ(test::keysOf(order), test::orderKeys()) << label;
            // Counts lines and not units: a single line of two lattes is one item.
            EXPECT_EQ(order["itemCount"], order["items"].size()) << label;
            for (const Json& item : order["items"]) {
                EXPECT_EQ(test::keysOf(item), test::orderItemKeys()) << label;
            }
            // Set once and then kept, so the assign-me reply, which carries the till's order, does
            // not redirect what follows.
            if (orderId.isEmpty()) {
                orderId = QString::fromStdString(order["id"].get<std::string>());
            }
            // The reply is the order as stored now.
            EXPECT_EQ(
                reply.body, Json({{"order", orderJson(*storedOrder(QString::fromStdString(order["id"])))}}))
                << label;
        }
        if (reply.body.contains("data")) {
            ASSERT_EQ(reply.body["data"].size(), 3u);
            for (const Json& table : reply.body["data"]) {
                EXPECT_EQ(test::keysOf(table), test::tableKeys()) << label;
                // A free table has a null order; at this step that is T3, as T1 and T2 are both
                // taken.
                if (!table["order"].is_null()) {
                    EXPECT_EQ(test::keysOf(table["order"]), test::tableOrderKeys()) << label;
                }
            }
        }
    }
    // The raw bytes of a line carry the quantity as a real and the add-on as stored.
    const ApiReply order = as(omar, "GET", orderPath(orderId));
    // Checked on raw bytes because parsed JSON holds 2 and 2.0 to be equal, which would hide a
    // quantity written as an integer. The order is Sara's and Omar reads it, which needs no
    // permission to view all tables.
    EXPECT_TRUE(order.raw.body.contains(R"("qty":2.0,"unitPrice":1500,"addons":[{"id":")"))
        << order.raw.body.toStdString();
    // The sum for this line: 1500 for the variant plus 150 for Oat gives 1650 a unit, and two
    // units give 3300.
    EXPECT_TRUE(order.raw.body.contains(R"(","group":"Milk","name":"Oat","price":150}],"addonsAmount":150,)"
                                        R"("effectiveUnitPrice":1650,"discountAmount":0,"lineTotal":3300,)"
                                        R"("notes":"hot","addedByName":"Sara",)"))
        << order.raw.body.toStdString();
    // The order was opened on T1; T3 shows that the transfer was stored.
    EXPECT_TRUE(order.raw.body.contains(R"("tableName":"T3","waiterId":")")) << order.raw.body.toStdString();
    // Every write of the phone is audited under its waiter.
    const ValueRows audits = rows(u"SELECT username, action FROM audit_logs WHERE entity = 'order' AND "
                                  u"entity_id = ? ORDER BY created_at, rowid"_s,
        {orderId});
    // Writes can share one `created_at`, so the query falls back on `rowid` to keep them in the
    // order they were made.
    QStringList actions;
    for (const ValueRow& row : audits) {
        EXPECT_EQ(row.value(u"username"_s).toString(), u"waiter:sara"_s);
        actions << row.value(u"action"_s).toString();
    }
    // One entry for each write to this order. The reads leave none, and the assign-me is missing
    // because it went to the till's order, which the query does not select.
    EXPECT_EQ(actions,
        QStringList({u"order.create"_s, u"order.update"_s, u"order.item_add"_s, u"order.item_add"_s,
            u"order.item_update"_s, u"order.item_remove"_s, u"order.bill_request"_s, u"order.transfer"_s}));

    // The sign-in routes, with their keys in order too.
    Waiter withPin;
    // This waiter gets a password and a PIN, so both ways of signing in can be tried on one
    // record.
    withPin.username = u"pina"_s;
    withPin.fullName = u"Pina"_s;
    await(waiters.create(withPin, u"secret1"_s, u"2468"_s));
    const std::vector<std::string> signedIn{"token", "waiter", "server"};
    EXPECT_EQ(test::keysOf(login(u"pina"_s, u"secret1"_s).body), signedIn);
    EXPECT_EQ(test::keysOf(loginPin(u"2468"_s).body), signedIn);
    // A paired phone is answered with a device where a signed-in one gets a waiter.
    EXPECT_EQ(test::keysOf(pair(server().pairingCode()).body),
        std::vector<std::string>({"token", "device", "server"}));
}

// Two refusals are told apart. A request without a token is 401, which asks the phone to sign in,
// while a caller phone has a valid token but no waiter's rights and gets 403.
TEST_F(LanOrderApiTest, TheSignedOutAndCallerPhonesAreRefusedOnEveryRoute)
{
    const QString caller = pairCaller();
    const Order open = openAtTill(t1, {cola});
    const QByteArray id = utf8(open.id);
    const QByteArray item = utf8(open.items.first().id);
    // The ids are real and T2 is free, so no route can be refused merely because its record is
    // missing or its table is taken.
    const std::pair<QByteArray, QByteArray> routes[] = {
        {"GET", "/api/v1/menu/categories"},
        {"GET", "/api/v1/menu/products"},
        {"GET", "/api/v1/menu/products/" + utf8(cola) + "/options"},
        {"GET", "/api/v1/menu/products/" + utf8(cola) + "/image"},
        {"GET", "/api/v1/tables"},
        {"POST", "/api/v1/tables/" + utf8(t2.id) + "/open"},
        {"GET", "/api/v1/orders/" + id},
        {"PATCH", "/api/v1/orders/" + id},
        {"POST", "/api/v1/orders/" + id + "/items"},
        {"PATCH", "/api/v1/orders/" + id + "/items/" + item},
        {"DELETE", "/api/v1/orders/" + id + "/items/" + item},
        {"POST", "/api/v1/orders/" + id + "/request-bill"},
        {"POST", "/api/v1/orders/" + id + "/transfer"},
        {"POST", "/api/v1/orders/" + id + "/assign-me"},
        {"POST", "/api/v1/orders/" + id + "/cancel"},
    };
    // Taken once around the whole loop: if any of the routes wrote something, the comparison at
    // the end fails.
    const auto before = snapshot();
    for (const auto& [method, path] : routes) {
        const std::string label = (method + " " + path).toStdString();
        // One body serves all routes. It names the free T3, so a transfer let through by mistake
        // would succeed and show in the snapshot.
        const ApiReply anonymous = call(method, path, {{"tableId", t3.id.toStdString()}});
        EXPECT_EQ(anonymous.status, 401) << label;
        EXPECT_EQ(anonymous.code(), "UNAUTHORIZED") << label;
        EXPECT_EQ(anonymous.message(), "Please sign in again.") << label;
        const ApiReply callerReply = call(method, path, {{"tableId", t3.id.toStdString()}}, caller);
        EXPECT_EQ(callerReply.status, 403) << label;
        EXPECT_EQ(callerReply.code(), "FORBIDDEN") << label;
        EXPECT_EQ(callerReply.message(), kForbidden) << label;
    }
    EXPECT_EQ(snapshot(), before);
}

// Fixes the order of the checks as well as their answers: permission first, then whether the order
// exists, then whose table it is. Lina is therefore told 403 for an order that does not exist,
// where Omar, who has the permission, gets 404.
TEST_F(LanOrderApiTest, PermissionsAndTheOtherWaiterRuleGateTheOrders)
{
    const QString saras = openBy(sara, t1);
    // An order from the till has no waiter, so the rule about another waiter's table does not
    // apply to it.
    const Order nobodys = openAtTill(t2, {cola});
    const Order takeaway = takeawayAtTill();
    const Phone nameless = signIn(u"noname"_s, u"Nameless"_s, allPermissions());
    const QString namelessOrder = openBy(nameless, t3);
    // Blanked only after the order was opened under this waiter. Two spaces count as no name, so
    // the message falls back on a dash.
    exec(u"UPDATE waiters SET full_name = '  ' WHERE id = '"_s + nameless.waiter.id + u"'"_s);
    const Json addCola = {{"productId", cola.toStdString()}};
    struct Case {
        const char* label;
        const Phone* phone;
        QByteArray method;
        QByteArray path;
        Json body;
        int status;
        std::string code;
        std::string message;
    };
    // Cases run on the same records and none may change them, since later rows count on T2 being
    // occupied and on the orders keeping their waiters.
    const Case cases[] = {
        {"lacking the permission comes before the record", &lina, "PATCH", orderPath(u"missing"_s), {}, 403,
            "FORBIDDEN", kForbidden},
        {"with it, a missing order", &omar, "PATCH", orderPath(u"missing"_s), {}, 404, "NOT_FOUND",
            kNotFound},
        {"a takeaway order does not exist for phones", &sara, "GET", orderPath(takeaway.id), {}, 404,
            "NOT_FOUND", kNotFound},
        {"nor can it be changed", &sara, "POST", orderPath(takeaway.id, "/items"), addCola, 404, "NOT_FOUND",
            kNotFound},
        {"another waiter's table", &omar, "POST", orderPath(saras, "/items"), addCola, 403, "FORBIDDEN",
            "This table is handled by Sara."},
        {"another waiter without a name", &omar, "PATCH", orderPath(namelessOrder), {{"guests", 1}}, 403,
            "FORBIDDEN", "This table is handled by —."},
        {"the rule also holds for the cancel", &omar, "POST", orderPath(saras, "/cancel"), {}, 403,
            "FORBIDDEN", "This table is handled by Sara."},
        {"taking over needs view_all_tables even for nobody's table", &omar, "POST",
            orderPath(nobodys.id, "/assign-me"), {}, 403, "FORBIDDEN", kForbidden},
        {"lacking request_bill", &lina, "POST", orderPath(nobodys.id, "/request-bill"), {}, 403, "FORBIDDEN",
            kForbidden},
        {"opening needs open_table", &lina, "POST", "/api/v1/tables/" + utf8(t2.id) + "/open", {}, 403,
            "FORBIDDEN", kForbidden},
        {"an occupied table", &sara, "POST", "/api/v1/tables/" + utf8(t2.id) + "/open", {}, 409,
            "TABLE_OCCUPIED", "This table already has an open order."},
        {"a transfer needs its table", &sara, "POST", orderPath(saras, "/transfer"), {}, 400, "BAD_REQUEST",
            "Invalid value for \"tableId\"."},
        {"onto an occupied table", &sara, "POST", orderPath(saras, "/transfer"),
            {{"tableId", t2.id.toStdString()}}, 409, "TABLE_OCCUPIED",
            "This table already has an open order."},
        {"a line that is not on the order", &sara, "DELETE", orderPath(saras, "/items/nope"), {}, 404,
            "NOT_FOUND", "This item is no longer on the order."},
        {"a product that is gone", &sara, "POST", orderPath(saras, "/items"), {{"productId", "nope"}}, 404,
            "NOT_FOUND", "This product is not available any more."},
    };
    for (const Case& c : cases) {
        // Taken afresh for each case, so a write is pinned to the request that made it.
        const auto before = snapshot();
        const ApiReply reply = as(*c.phone, c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.label << " " << reply.raw.body.toStdString();
        EXPECT_EQ(reply.code(), c.code) << c.label;
        EXPECT_EQ(reply.message(), c.message) << c.label;
        EXPECT_EQ(snapshot(), before) << c.label;
    }

    // What the rule lets through: nobody's table for any waiter with the permission, another
    // waiter's for one who may view all tables, and reading for everyone.
    EXPECT_EQ(as(lina, "POST", orderPath(nobodys.id, "/items"), addCola).status, 200);
    // Sara did not open this order; her permission to view all tables is what lets her change it.
    EXPECT_EQ(as(sara, "POST", orderPath(namelessOrder, "/items"), addCola).status, 200);
    EXPECT_EQ(as(omar, "GET", orderPath(saras)).status, 200);
    EXPECT_EQ(as(lina, "GET", orderPath(saras)).status, 200);
    // Has to come after Lina's addition above: once the order belongs to Sara, Lina, who may not
    // view all tables, would be refused like Omar below.
    const ApiReply taken = as(sara, "POST", orderPath(nobodys.id, "/assign-me"));
    ASSERT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body["order"]["waiterId"], sara.waiter.id.toStdString());
    EXPECT_EQ(taken.body["order"]["waiterName"], "Sara");
    // Taken over, it is Sara's: Omar now meets the rule there too.
    EXPECT_EQ(as(omar, "POST", orderPath(nobodys.id, "/items"), addCola).message(),
        "This table is handled by Sara.");
}

// Separates a value of the wrong kind, answered with 400 and the field's name, from one of the
// right kind that breaks a rule, answered with 422.
TEST_F(LanOrderApiTest, BodyFieldsAreReadByTheirKinds)
{
    const QString id = openBy(omar, t1);
    // Both fields get a value first, so that the cases can show which of them a request leaves
    // alone.
    ASSERT_EQ(as(omar, "PATCH", orderPath(id), {{"notes", "birthday"}, {"guests", 2}}).status, 200);
    // `notes` and `guests` are what must be stored after the request, not what it sends. The cases
    // build on each other: after a refusal the values of the row before still stand.
    struct Case {
        Json body;
        int status;
        std::string message;
        Json notes;
        int guests;
    };
    // Builds the message for a field of the wrong kind, for example: Invalid value for "qty".
    const auto bad = [](const char* field) { return "Invalid value for \"" + std::string(field) + "\"."; };
    // Notes have three states: absent keeps them, text replaces them after trimming, and null or
    // blank text clears them. For guests null changes nothing, so 4 stays 4. A real number passes
    // when it is whole, 4.0 but not 2.5. 4294967296 is 2 to the 32nd and would become 0 if it were
    // cut to 32 bits, so it has to be refused before any narrowing.
    const Case details[] = {
        {{{"guests", 3}}, 200, "", "birthday", 3},
        {{{"notes", "  window  "}}, 200, "", "window", 3},
        {{{"notes", nullptr}}, 200, "", nullptr, 3},
        {{{"notes", "again"}}, 200, "", "again", 3},
        {{{"notes", "   "}}, 200, "", nullptr, 3},
        {{{"notes", "again"}}, 200, "", "again", 3},
        {{{"notes", ""}}, 200, "", nullptr, 3},
        {{{"guests", 4.0}}, 200, "", nullptr, 4},
        {{{"guests", nullptr}}, 200, "", nullptr, 4},
        {{{"guests", 2.5}}, 400, bad("guests"), nullptr, 4},
        {{{"guests", 1e12}}, 400, bad("guests"), nullptr, 4},
        {{{"guests", 4294967296LL}}, 400, bad("guests"), nullptr, 4},
        {{{"guests", "4"}}, 400, bad("guests"), nullptr, 4},
        {{{"guests", true}}, 400, bad("guests"), nullptr, 4},
        {{{"notes", 5}}, 400, bad("notes"), nullptr, 4},
    };
    for (const Case& c : details) {
        const ApiReply reply = as(omar, "PATCH", orderPath(id), c.body);
        EXPECT_EQ(reply.status, c.status) << c.body.dump();
        EXPECT_EQ(reply.message(), c.message) << c.body.dump();
        // Read back with a request of its own, so a refused change is checked against the stored
        // order too.
        const Json stored = as(omar, "GET", orderPath(id)).body["order"];
        EXPECT_EQ(stored["notes"], c.notes) << c.body.dump();
        EXPECT_EQ(stored["guests"], c.guests) << c.body.dump();
    }

    // Lines: one unit unless told; each refusal leaves the order as it was.
    const ApiReply added = as(omar, "POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}});
    ASSERT_EQ(added.status, 200);
    EXPECT_EQ(added.body["order"]["items"][0]["qty"], 1.0);
    // The parsed value above would also equal an integer 1; only the bytes show that a real was
    // written.
    EXPECT_TRUE(added.raw.body.contains(R"("qty":1.0,)"));
    const QString item = firstItemId(id);
    struct LineCase {
        QByteArray method;
        QByteArray path;
        Json body;
        int status;
        std::string code;
        std::string message;
    };
    const QByteArray itemPath = orderPath(id, "/items/" + utf8(item));
    // The same text answers quantities that are too large, such as 10000 and 1e300.
    const std::string qtyRule = "The quantity must be greater than zero.";
    // One element of the wrong kind refuses the whole `addonIds` list, and a lone string is not
    // taken as a list of one. The quantity "2" is refused as text and not converted.
    const LineCase lines[] = {
        {"POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}, {"qty", "2"}}, 400,
            "BAD_REQUEST", bad("qty")},
        {"POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}, {"addonIds", {"a", 1}}}, 400,
            "BAD_REQUEST", bad("addonIds")},
        {"POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}, {"addonIds", "a"}}, 400,
            "BAD_REQUEST", bad("addonIds")},
        {"POST", orderPath(id, "/items"), {{"qty", 1}}, 400, "BAD_REQUEST", bad("productId")},
        {"POST", orderPath(id, "/items"), {{"productId", 7}}, 400, "BAD_REQUEST", bad("productId")},
        {"POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}, {"qty", 0}}, 422, "VALIDATION",
            qtyRule},
        {"POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}, {"qty", 10000}}, 422,
            "VALIDATION", qtyRule},
        {"PATCH", itemPath, {{"qty", 10000}}, 422, "VALIDATION", qtyRule},
        {"PATCH", itemPath, {{"qty", 1e300}}, 422, "VALIDATION", qtyRule},
        {"PATCH", itemPath, {{"qty", -1}}, 422, "VALIDATION", qtyRule},
        {"PATCH", itemPath, {{"qty", "3"}}, 400, "BAD_REQUEST", bad("qty")},
        {"PATCH", itemPath, "[1]", 400, "BAD_REQUEST", "The request body must be a JSON object"},
    };
    for (const LineCase& c : lines) {
        const std::string label = (c.method + " ").toStdString() + c.body.dump();
        // Taken for each row, which also guarantees that the line at `itemPath` is still as it was
        // when the next row runs.
        const auto before = snapshot();
        const ApiReply reply = as(omar, c.method, c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << label << " " << reply.raw.body.toStdString();
        EXPECT_EQ(reply.code(), c.code) << label;
        EXPECT_EQ(reply.message(), c.message) << label;
        EXPECT_EQ(snapshot(), before) << label;
    }
    // An item's notes have the same three states as the order's.
    ASSERT_EQ(as(omar, "PATCH", itemPath, {{"notes", " no ice "}, {"qty", 2.5}}).status, 200);
    EXPECT_EQ(storedOrder(id)->items.first().notes, u"no ice"_s);
    EXPECT_EQ(storedOrder(id)->items.first().qty, 2.5);
    // Only the quantity is sent, so the notes from the request before must survive.
    ASSERT_EQ(as(omar, "PATCH", itemPath, {{"qty", 3}}).status, 200);
    EXPECT_EQ(storedOrder(id)->items.first().notes, u"no ice"_s);
    // The reverse: null clears the notes and the quantity of 3 stays.
    ASSERT_EQ(as(omar, "PATCH", itemPath, {{"notes", nullptr}}).status, 200);
    EXPECT_EQ(storedOrder(id)->items.first().notes, std::nullopt);
    EXPECT_EQ(storedOrder(id)->items.first().qty, 3.0);
}

// One order goes through the states in turn: empty it cannot be billed, with a line it cannot be
// cancelled, and emptied again it can. The rest covers the stored reason in the phone's language
// and an order closed while phones still hold it.
TEST_F(LanOrderApiTest, BillsAndCancelsRefuseTheWrongOrdersWithTheirOwnCodes)
{
    const QString id = openBy(omar, t1);
    const ApiReply emptyBill = as(omar, "POST", orderPath(id, "/request-bill"));
    EXPECT_EQ(emptyBill.status, 422);
    EXPECT_EQ(emptyBill.code(), "ORDER_EMPTY");
    EXPECT_EQ(emptyBill.message(), "The order has no items yet.");

    ASSERT_EQ(as(omar, "POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}}).status, 200);
    const auto before = snapshot();
    const ApiReply withLines = as(omar, "POST", orderPath(id, "/cancel"));
    EXPECT_EQ(withLines.status, 422);
    EXPECT_EQ(withLines.code(), "ORDER_NOT_EMPTY");
    // Only the presence of a text is required here; the code above is what identifies the refusal.
    EXPECT_FALSE(withLines.message().empty());
    EXPECT_EQ(snapshot(), before);

    // Removes the only line, which is what makes the cancel below acceptable.
    ASSERT_EQ(as(omar, "DELETE", orderPath(id, "/items/" + utf8(firstItemId(id)))).status, 200);
    const ApiReply cancelled = as(omar, "POST", orderPath(id, "/cancel"));
    EXPECT_EQ(cancelled.status, 200);
    // A cancel answers without an order, unlike the other changes to one.
    EXPECT_EQ(cancelled.raw.body, QByteArray(R"({"ok":true})"));
    // The row is kept and marked as cancelled, with a reason the server supplies, since the phone
    // sent none.
    EXPECT_EQ(rows(u"SELECT status, cancel_reason FROM orders WHERE id = ?"_s, {id}).value(0),
        ValueRow({{u"status"_s, u"cancelled"_s}, {u"cancel_reason"_s, u"Opened by mistake (Waiter App)"_s}}));
    // Gone for phones: a cancelled order is no longer open.
    EXPECT_EQ(as(omar, "POST", orderPath(id, "/items"), {{"productId", cola.toStdString()}}).code(),
        "ORDER_CLOSED");

    // In the phone's language.
    const QString arabic = openBy(omar, t2);
    // The extra header goes into the request as raw text and so carries its own line ending. A
    // regional tag such as ar-IQ is enough to select Arabic.
    ASSERT_EQ(as(omar, "POST", orderPath(arabic, "/cancel"), {}, "accept-language: ar-IQ\r\n").status, 200);
    EXPECT_EQ(
        rows(u"SELECT cancel_reason FROM orders WHERE id = ?"_s, {arabic}).value(0).value(u"cancel_reason"_s),
        u"فُتحت بالخطأ (تطبيق الكابتن)"_s);

    // Paid at the till meanwhile: every change is refused as closed, and nothing is written.
    const Order paid = openAtTill(t3, {cola});
    // Closed directly in the table, with its line left in place, so the item routes below still
    // point at a line that exists.
    exec(u"UPDATE orders SET status = 'closed', closed_at = updated_at WHERE id = '"_s + paid.id + u"'"_s);
    const QByteArray item = utf8(paid.items.first().id);
    const std::pair<QByteArray, QByteArray> writes[] = {
        {"PATCH", orderPath(paid.id)},
        {"POST", orderPath(paid.id, "/items")},
        {"PATCH", orderPath(paid.id, "/items/" + item)},
        {"DELETE", orderPath(paid.id, "/items/" + item)},
        {"POST", orderPath(paid.id, "/request-bill")},
        {"POST", orderPath(paid.id, "/transfer")},
        {"POST", orderPath(paid.id, "/assign-me")},
    };
    const auto paidBefore = snapshot();
    for (const auto& [method, path] : writes) {
        // The body holds the fields of all these routes together, each with a usable value, so the
        // closed order is the only ground for refusal. Sara sends it because she has every
        // permission.
        const ApiReply reply = as(sara, method, path,
            {{"productId", cola.toStdString()}, {"tableId", t1.id.toStdString()}, {"qty", 2}});
        EXPECT_EQ(reply.status, 409) << method.toStdString() << " " << path.toStdString();
        EXPECT_EQ(reply.code(), "ORDER_CLOSED") << method.toStdString() << " " << path.toStdString();
        // The message names the order by its number and not by its id.
        EXPECT_EQ(reply.message(), "Order " + paid.orderNo.toStdString() + " was already paid or cancelled.");
    }
    EXPECT_EQ(snapshot(), paidBefore);
}

// Read by Lina, who may only add items, so the list does not depend on the permission to view all
// tables.
TEST_F(LanOrderApiTest, TheTableListShowsEveryActiveTableWithItsOrdersStoredCounts)
{
    const QString tea = addProduct(u"Tea"_s, 90);
    const Order busy = openAtTill(t2, {cola, tea, cola});
    await(orders.requestBill(busy.id, currentActor()));
    const ApiReply reply = as(lina, "GET", "/api/v1/tables");
    ASSERT_EQ(reply.status, 200);
    // Exact equality holds only if the clock gives the same text for the request and for this
    // check, so it must not advance in between.
    EXPECT_EQ(reply.body["serverTime"], nowIso().toStdString());
    const Json& data = reply.body["data"];
    ASSERT_EQ(data.size(), 3u);
    // The positions are relied on throughout: T1, T2 and T3 come at 0, 1 and 2.
    EXPECT_EQ(data[0]["name"], "T1");
    EXPECT_EQ(data[0]["area"], "Hall");
    EXPECT_EQ(data[0]["status"], "available");
    EXPECT_TRUE(data[0]["order"].is_null());
    EXPECT_EQ(data[1]["status"], "bill_requested");
    const Order stored = *storedOrder(busy.id);
    // Compared with the stored order and not with fixed numbers, so the test does not depend on
    // whether the two colas share a line.
    EXPECT_EQ(data[1]["order"]["itemCount"], stored.itemCount);
    EXPECT_EQ(data[1]["order"]["unitCount"], stored.unitCount);
    EXPECT_EQ(data[1]["order"]["revision"], stored.revision);
    EXPECT_EQ(data[1]["order"]["total"], stored.total);
    EXPECT_TRUE(data[2]["area"].is_null());
}

// How many times the floor was read from the database while `log` ran.
int floorReads(const std::vector<std::string>& statements)
{
    int reads = 0;
    for (const std::string& sql : statements) {
        // Recognises the query by a piece of its column list and counts a statement at most once.
        // Rewording that query without changing this text makes the count 0.
        reads += sql.find("AS waiter_name, t.name AS table_name") != std::string::npos ? 1 : 0;
    }
    return reads;
}

// Covers both halves of the cache: two waiters asking in a row cost one read, and a change from
// the till or from a phone is visible in the very next reply.
TEST_F(LanOrderApiTest, TheTableListIsReadOncePerChangeOfTheFloorAndNeverShownStale)
{
    test::StatementLog log;
    log.start();
    EXPECT_TRUE(as(sara, "GET", "/api/v1/tables").body["data"][0]["order"].is_null());
    EXPECT_EQ(as(omar, "GET", "/api/v1/tables").status, 200);
    // The first request reads the floor and the second, from another waiter, is served from the
    // same result.
    EXPECT_EQ(floorReads(log.stop()), 1);

    // A change made at the till shows on the next read, and so does one made by a phone.
    const Order atTill = openAtTill(t1, {cola});
    EXPECT_EQ(as(sara, "GET", "/api/v1/tables").body["data"][0]["order"]["id"], atTill.id.toStdString());
    const QString byPhone = openBy(omar, t2);
    EXPECT_EQ(as(sara, "GET", "/api/v1/tables").body["data"][1]["order"]["id"], byPhone.toStdString());
    // A transfer touches two tables, so both are checked: T1 has to be free again and T3 has to
    // carry the order.
    await(orders.transferOrder(atTill.id, t3.id, currentActor()));
    const ApiReply moved = as(lina, "GET", "/api/v1/tables");
    EXPECT_TRUE(moved.body["data"][0]["order"].is_null());
    EXPECT_EQ(moved.body["data"][2]["order"]["id"], atTill.id.toStdString());
}

TEST_F(LanOrderApiTest, PhonesAskingTogetherShareOneReadAndAReadOvertakenByAChangeIsNotKept)
{
    DatabaseService& db = DatabaseService::instance();
    // Occupies the database with a task that waits for the gate, so that reads asked for meanwhile
    // queue behind it. The future is shared to make the lambda copyable. A promise hands out its
    // future only once, so each hold needs a new gate.
    const auto holdDatabase = [&db](std::promise<void>& gate) {
        return db.run([future = gate.get_future().share()](Connection&) { future.wait(); });
    };
    test::StatementLog log;
    log.start();
    {
        // Held while four phones ask: each signs its request in, then finds the first one's read
        // of the floor already under way.
        std::promise<void> gate;
        QCoro::Task<> held = holdDatabase(gate);
        // The clients are kept until their replies are read; dropping one earlier would close its
        // connection.
        std::vector<std::unique_ptr<test::RawClient>> phones;
        // Sara asks twice, so two requests with the same token are among those that share the
        // read.
        for (const Phone* phone : {&sara, &omar, &lina, &sara}) {
            phones.push_back(std::make_unique<test::RawClient>(port));
            phones.back()->send("GET /api/v1/tables HTTP/1.1\r\nhost: till\r\nauthorization: Bearer "
                + utf8(phone->token) + "\r\n\r\n");
        }
        // Lets the server take in the four requests while the database is still held; the gate
        // must not open before that.
        test::spinEventLoop(100);
        // Opened before the wait below: the held task ends only once the gate is set, so the other
        // order would never return.
        gate.set_value();
        await(std::move(held));
        for (const auto& client : phones) {
            const std::optional<test::RawReply> reply = client->reply();
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 200);
        }
    }
    EXPECT_EQ(floorReads(log.stop()), 1);

    // The floor changes while it is being read: that read answers the phone that asked before
    // the change, but the next phone reads again.
    LanTablesCache floor;
    // A cache of the test's own, apart from the server's, so the change can be placed exactly
    // between the start and the end of a read. It must follow the bus to hear of that change.
    floor.follow(*services().find<ChangeEventBus>());
    {
        std::promise<void> gate;
        QCoro::Task<> held = holdDatabase(gate);
        // Started but not awaited: its read waits behind the held task and is still unfinished
        // when the change is announced.
        QCoro::Task<QByteArray> before = floor.data();
        services().find<ChangeEventBus>()->emitChange(DataDomain::orders, u"updated"_s, std::nullopt);
        gate.set_value();
        await(std::move(held));
        // The overtaken read still has to answer its caller, with all three tables.
        EXPECT_EQ(Json::parse(await(std::move(before)).toStdString()).size(), 3u);
    }
    log.start();
    await(floor.data());
    await(floor.data());
    // Two calls and one read. A count of 0 would mean that the overtaken result had been kept, and
    // 2 that the fresh one had not.
    EXPECT_EQ(floorReads(log.stop()), 1);
}

} // namespace
} // namespace zavod
