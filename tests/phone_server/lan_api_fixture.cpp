/*
 * Sets up the data for tests of the phone API and reads back what a call has changed. Products,
 * categories, variants and add-ons are inserted straight into their tables, while waiters, cafe
 * tables and orders are created through the fixture's own objects. Each helper awaits its database
 * work, so the data is stored when the helper returns. signIn and pairCaller get their tokens
 * through API calls, and as() sends later calls with the token of a phone.
 */
#include "lan_api_fixture.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/translations.h"
#include "data/database_service.h"

#include <gtest/gtest.h>

namespace zavod::test {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// An empty optional becomes an invalid QVariant, which stays distinct from an empty string.
QVariant orNull(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

void LanApiTest::SetUp()
{
    LanSessionTest::SetUp();
    // The language and the money settings are shared by the whole process, so each test sets them
    // to known values whatever ran before it.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    setCurrentMoneySettings(MoneySettings());
}

void LanApiTest::TearDown()
{
    // A test may have switched the shared language, so it is put back for tests that do not use
    // this fixture.
    AppTranslations::instance().setCurrentLanguage(u"en"_s);
    LanSessionTest::TearDown();
}

WaiterPermissions LanApiTest::allPermissions()
{
    const QList<WaiterPermission>& all = allWaiterPermissions();
    return WaiterPermissions(all.cbegin(), all.cend());
}

WaiterPermissions LanApiTest::allBut(const WaiterPermissions& left)
{
    // A set difference: `left` names the permissions that are taken away, and the result is what
    // remains of the full set.
    return allPermissions() - left;
}

// Creates the waiter and then logs in with the same password, so the token comes from the login
// call itself. A refused login is recorded as a failure without ending the test, and a reply that
// lacks the token field leaves phone.token empty.
Phone LanApiTest::signIn(
    const QString& username, const QString& fullName, const WaiterPermissions& permissions)
{
    Waiter waiter;
    waiter.username = username;
    waiter.fullName = fullName;
    waiter.permissions = permissions;
    Phone phone{await(waiters.create(waiter, u"secret1"_s, std::nullopt)), {}};
    const ApiReply reply = login(username, u"secret1"_s);
    EXPECT_EQ(reply.status, 200) << username.toStdString();
    phone.token = QString::fromStdString(reply.body.value("token", ""));
    return phone;
}

// Reads the pairing code from the server at the time of the call, so the caller needs no knowledge
// of it.
QString LanApiTest::pairCaller()
{
    const ApiReply reply = pair(server().pairingCode());
    EXPECT_EQ(reply.status, 200);
    return QString::fromStdString(reply.body.value("token", ""));
}

QString LanApiTest::addCategory(const QString& name, bool active)
{
    const QString id = newId();
    const QString now = nowIso();
    await(DatabaseService::instance().run([id, name, active, now](Connection& c) {
        c.insert(u"categories"_s,
            {{u"id"_s, id}, {u"name"_s, name}, {u"is_active"_s, active ? 1 : 0}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
    }));
    return id;
}

QString LanApiTest::addProduct(const ProductSpec& spec)
{
    // A test that has to know the id beforehand can give one in the spec; otherwise a new one is
    // made and returned.
    const QString id = spec.id.value_or(newId());
    const QString now = nowIso();
    await(DatabaseService::instance().run([id, spec, now](Connection& c) {
        // The cost is derived from the price, so 500 gives 250, and the stock is fixed at 10. A
        // missing category, image or barcode goes in through orNull and not as an empty text.
        c.insert(u"products"_s,
            {{u"id"_s, id}, {u"name"_s, spec.name}, {u"sale_price"_s, spec.price},
                {u"cost_price"_s, spec.price / 2}, {u"stock_qty"_s, 10},
                {u"is_active"_s, spec.active ? 1 : 0}, {u"category_id"_s, orNull(spec.categoryId)},
                {u"image_path"_s, orNull(spec.imagePath)}, {u"barcode"_s, orNull(spec.barcode)},
                {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }));
    return id;
}

void LanApiTest::addOption(const QString& productId, const QString& name, const QStringList& values)
{
    // The values are stored as the text of one JSON array, in the order in which they were given.
    Json list = Json::array();
    for (const QString& value : values) {
        list.push_back(value.toStdString());
    }
    const QString json = QString::fromStdString(list.dump());
    const QString now = nowIso();
    await(DatabaseService::instance().run([productId, name, json, now](Connection& c) {
        // The number of options that the product already has is the next free position: 0 for the
        // first, 1 for the second. This holds as long as no option is removed in between.
        const qint64 position
            = c.rawQuery(u"SELECT COUNT(*) AS n FROM product_options WHERE product_id = ?"_s, {productId})
                  .value(0)
                  .value(u"n"_s)
                  .toLongLong();
        c.insert(u"product_options"_s,
            {{u"id"_s, newId()}, {u"product_id"_s, productId}, {u"name"_s, name}, {u"values_json"_s, json},
                {u"position"_s, position}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
    }));
}

QString LanApiTest::addVariant(const QString& productId, const QString& name, qint64 price, bool active)
{
    const QString id = newId();
    const QString now = nowIso();
    await(DatabaseService::instance().run([id, productId, name, price, active, now](Connection& c) {
        const qint64 position
            = c.rawQuery(u"SELECT COUNT(*) AS n FROM product_variants WHERE product_id = ?"_s, {productId})
                  .value(0)
                  .value(u"n"_s)
                  .toLongLong();
        // The variant's name is also its single option value, so "Large" is stored as ["Large"].
        // The cost is a whole-number third of the price: 1000 gives 333. The stock of 2.5 is a
        // fraction, unlike the product's 10.
        c.insert(u"product_variants"_s,
            {{u"id"_s, id}, {u"product_id"_s, productId}, {u"name"_s, name},
                {u"option_values_json"_s, QString::fromStdString(Json::array({name.toStdString()}).dump())},
                {u"sale_price"_s, price}, {u"cost_price"_s, price / 3}, {u"stock_qty"_s, 2.5},
                {u"is_active"_s, active ? 1 : 0}, {u"position"_s, position}, {u"created_at"_s, now},
                {u"updated_at"_s, now}});
        // Marks the product in the same run() call, so a caller can't end up with a variant on a
        // product that says it has none.
        c.execute(u"UPDATE products SET has_variants = 1 WHERE id = ?"_s, {productId});
    }));
    return id;
}

QStringList LanApiTest::addAddonGroup(const QString& productId, const QString& name,
    const QList<std::pair<QString, qint64>>& addons, bool active)
{
    const QString groupId = newId();
    QStringList ids;
    // The ids are made before the database call, so that the lambda can capture them and the
    // caller gets them in the order of `addons`.
    for (qsizetype i = 0; i < addons.size(); ++i) {
        ids << newId();
    }
    const QString now = nowIso();
    await(
        DatabaseService::instance().run([groupId, ids, productId, name, addons, active, now](Connection& c) {
            // The group goes in first, since the add-ons and the link to the product carry its id.
            // A minimum of 0 and a maximum of 2 make the choice optional.
            c.insert(u"addon_groups"_s,
                {{u"id"_s, groupId}, {u"name"_s, name}, {u"min_select"_s, 0}, {u"max_select"_s, 2},
                    {u"is_active"_s, active ? 1 : 0}, {u"created_at"_s, now}, {u"updated_at"_s, now}});
            for (qsizetype i = 0; i < addons.size(); ++i) {
                c.insert(u"addons"_s,
                    {{u"id"_s, ids.at(i)}, {u"group_id"_s, groupId}, {u"name"_s, addons.at(i).first},
                        {u"price"_s, addons.at(i).second}, {u"position"_s, i}, {u"created_at"_s, now},
                        {u"updated_at"_s, now}});
            }
            // This position orders the groups of one product and is counted from its existing
            // links; the position of an add-on above is its index in the list.
            const qint64 position
                = c.rawQuery(
                       u"SELECT COUNT(*) AS n FROM product_addon_groups WHERE product_id = ?"_s, {productId})
                      .value(0)
                      .value(u"n"_s)
                      .toLongLong();
            c.insert(u"product_addon_groups"_s,
                {{u"product_id"_s, productId}, {u"group_id"_s, groupId}, {u"position"_s, position}});
        }));
    return ids;
}

void LanApiTest::setAddonActive(const QString& addonId, bool active)
{
    // addAddonGroup does not set is_active on the add-ons it inserts, and its `active` argument
    // applies to the group, so a single add-on is switched here.
    await(DatabaseService::instance().run([addonId, active](Connection& c) {
        c.execute(u"UPDATE addons SET is_active = ? WHERE id = ?"_s, {active ? 1 : 0, addonId});
    }));
}

CafeTable LanApiTest::addTable(const QString& name, int position, const std::optional<QString>& area)
{
    CafeTable table;
    table.name = name;
    table.area = area;
    table.position = position;
    return await(tables.create(table));
}

Order LanApiTest::openAtTill(const CafeTable& table, const QStringList& productIds)
{
    const Order opened = await(orders.openTableOrder(currentActor(), table.id));
    // Each product is added by a call of its own, so an id that is listed twice is also requested
    // twice.
    for (const QString& productId : productIds) {
        ProductLineRequest line;
        line.productId = productId;
        await(orders.addProductItem(opened.id, currentActor(), line));
    }
    // `opened` dates from before the items were added, so the order is read again. The dereference
    // relies on the order that was just opened being found.
    return *storedOrder(opened.id);
}

Order LanApiTest::takeawayAtTill()
{
    // Only the type is set; the rest of the draft keeps its defaults, so no table is named.
    OrderDraft draft;
    draft.orderType = u"takeaway"_s;
    return await(orders.createOrder(currentActor(), draft));
}

std::optional<Order> LanApiTest::storedOrder(const QString& id)
{
    return await(orders.getOrder(id, true));
}

// The phone is identified by its token alone; the address argument is a null QHostAddress.
ApiReply LanApiTest::as(const Phone& phone, const QByteArray& method, const QByteArray& path,
    const Json& body, const QByteArray& extra)
{
    return call(method, path, body, phone.token, QHostAddress(), extra);
}

// Sorting by id gives unchanged tables the same row order each time, so two snapshots can be
// compared directly. Orders and items are held as full rows, which shows changed values, while the
// audit log and the events are only counted.
LanApiTest::Snapshot LanApiTest::snapshot()
{
    return {rows(u"SELECT * FROM orders ORDER BY id"_s), rows(u"SELECT * FROM order_items ORDER BY id"_s),
        auditCount(), events.size()};
}

ValueRows LanApiTest::rows(const QString& sql, const SqlArgs& args)
{
    return await(
        DatabaseService::instance().run([sql, args](Connection& c) { return c.rawQuery(sql, args); }));
}

void LanApiTest::exec(const QString& sql)
{
    await(DatabaseService::instance().run([sql](Connection& c) { c.execute(sql); }));
}

// ordered_json keeps the keys in insertion order, so the result shows the order of the fields as
// well as their names. A value that is not an object gives an empty list.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    if (object.is_object()) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            keys.push_back(it.key());
        }
    }
    return keys;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its order matters when it is compared with the result of keysOf().
const std::vector<std::string>& orderKeys()
{
    static const std::vector<std::string> keys{"id", "orderNo", "orderType", "status", "tableId", "tableName",
        "waiterId", "waiterName", "createdByName", "customerName", "customerPhone", "deliveryAddress",
        "notes", "guests", "subtotal", "discountAmount", "total", "itemCount", "unitCount", "openedAt",
        "billRequestedAt", "billedAt", "closedAt", "updatedAt", "revision", "items"};
    return keys;
}

const std::vector<std::string>& orderItemKeys()
{
    static const std::vector<std::string> keys{"id", "productId", "variantId", "name", "variantName", "qty",
        "unitPrice", "addons", "addonsAmount", "effectiveUnitPrice", "discountAmount", "lineTotal", "notes",
        "addedByName", "createdAt", "updatedAt"};
    return keys;
}

const std::vector<std::string>& tableKeys()
{
    static const std::vector<std::string> keys{"id", "name", "area", "seats", "position", "status", "order"};
    return keys;
}

// Each key here is also in orderKeys(), but the sequence differs: the two waiter fields come last.
// Items and discount are left out.
const std::vector<std::string>& tableOrderKeys()
{
    static const std::vector<std::string> keys{"id", "orderNo", "status", "total", "itemCount", "unitCount",
        "guests", "openedAt", "billRequestedAt", "updatedAt", "revision", "waiterId", "waiterName"};
    return keys;
}

// The cost price and the barcode that addProduct stores have no key in this list.
const std::vector<std::string>& productKeys()
{
    static const std::vector<std::string> keys{
        "id", "name", "categoryId", "price", "unit", "hasVariants", "hasOptions", "stockQty", "imageUrl"};
    return keys;
}

} // namespace zavod::test
