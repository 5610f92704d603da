/*
 * Pins the JSON that the LAN API gives phones for orders, tables and products. Two builders make a
 * line and the order that holds it, and the order and table tests share them. Whole documents are
 * compared as text, which fixes the order of keys, the number formats and the nulls for unset
 * fields; small tables of cases then cover the derived values. A change to a builder's values has
 * to be carried into the expected strings.
 */
#include "cafe/order.h"
#include "cafe/order_item.h"
#include "cafe/table_with_order.h"
#include "core/clock.h"
#include "phone_server/lan_json.h"
#include "products/product.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

QDateTime at(const char* text)
{
    return parseIso(QString::fromLatin1(text));
}

// The add-ons cost 150 + 75 = 225, so a unit costs 1250 + 225 = 1475, and two of them less the
// discount of 100 give the line total of 2850.
OrderItem latte()
{
    OrderItem item;
    item.id = u"line-1"_s;
    item.orderId = u"order-1"_s;
    item.productId = u"latte"_s;
    item.variantId = u"latte-l"_s;
    item.productName = u"Latte"_s;
    item.variantName = u"Large"_s;
    item.qty = 2.0;
    item.unitPrice = 1250;
    // The second add-on has no id, which must come out as null and not as a missing key.
    item.addons = {{u"oat"_s, u"Milk"_s, u"Oat"_s, 150}, {std::nullopt, u"Extra"_s, u"Shot"_s, 75}};
    item.discountAmount = 100;
    item.addedByName = u"Sara"_s;
    item.createdAt = at("2026-03-01T10:00:00.000Z");
    item.updatedAt = at("2026-03-01T10:05:30.250Z");
    return item;
}

// Subtotal and total match the single line's 2850. The customer fields, the delivery address and
// the billed and closed times stay unset, to show up as nulls.
Order tableOrder()
{
    Order order;
    order.id = u"order-1"_s;
    order.orderNo = u"ORD-20260301-0007"_s;
    order.orderType = u"dine_in"_s;
    order.status = u"bill_requested"_s;
    order.tableId = u"t-5"_s;
    order.tableName = u"T5"_s;
    order.waiterId = u"w-1"_s;
    order.waiterName = u"Sara"_s;
    order.createdByName = u"Sara"_s;
    order.notes = u"window seat"_s;
    order.guests = 3;
    order.subtotal = 2850;
    order.total = 2850;
    order.revision = 4;
    order.openedAt = at("2026-03-01T09:59:00.000Z");
    order.billRequestedAt = at("2026-03-01T10:10:00.000Z");
    order.updatedAt = at("2026-03-01T10:10:00.000Z");
    // Stored counts that disagree with the lines: the order's own counts are of its lines.
    order.itemCount = 9;
    order.unitCount = 9.5;
    order.items = {latte()};
    return order;
}

TEST(LanJsonTest, AnOrderIsWrittenWithItsKeysInOrderAndItsLinesCounted)
{
    // The counts come from the one line of quantity 2, giving 1 and 2.0 where the order stores 9
    // and 9.5. Quantities are floating point and keep their decimal, while prices are written as
    // integers.
    const QByteArray expected
        = R"({"id":"order-1","orderNo":"ORD-20260301-0007","orderType":"dine_in",)"
          R"("status":"bill_requested","tableId":"t-5","tableName":"T5","waiterId":"w-1",)"
          R"("waiterName":"Sara","createdByName":"Sara","customerName":null,)"
          R"("customerPhone":null,"deliveryAddress":null,"notes":"window seat","guests":3,)"
          R"("subtotal":2850,"discountAmount":0,"total":2850,"itemCount":1,"unitCount":2.0,)"
          R"("openedAt":"2026-03-01T09:59:00.000Z","billRequestedAt":"2026-03-01T10:10:00.000Z",)"
          R"("billedAt":null,"closedAt":null,"updatedAt":"2026-03-01T10:10:00.000Z","revision":4,)"
          R"("items":[{"id":"line-1","productId":"latte","variantId":"latte-l","name":"Latte",)"
          R"("variantName":"Large","qty":2.0,"unitPrice":1250,"addons":[{"id":"oat",)"
          R"("group":"Milk","name":"Oat","price":150},{"id":null,"group":"Extra",)"
          R"("name":"Shot","price":75}],"addonsAmount":225,"effectiveUnitPrice":1475,)"
          R"("discountAmount":100,"lineTotal":2850,"notes":null,"addedByName":"Sara",)"
          R"("createdAt":"2026-03-01T10:00:00.000Z","updatedAt":"2026-03-01T10:05:30.250Z"}]})";
    EXPECT_EQ(QByteArray::fromStdString(orderJson(tableOrder()).dump()), expected);
}

TEST(LanJsonTest, ATableCarriesItsStatusAndTheStoredCountsOfItsOrder)
{
    TableWithOrder row;
    row.table.id = u"t-5"_s;
    row.table.name = u"T5"_s;
    row.table.area = u"Terrace"_s;
    row.table.seats = 6;
    row.table.position = 2;
    row.order = tableOrder();
    // Here the stored 9 and 9.5 are expected, unlike in the order's own JSON, although the order
    // does carry its line. The nested order is a summary without its items.
    EXPECT_EQ(QByteArray::fromStdString(tableJson(row).dump()),
        QByteArray(
            R"({"id":"t-5","name":"T5","area":"Terrace","seats":6,"position":2,"status":"bill_requested",)"
            R"("order":{"id":"order-1","orderNo":"ORD-20260301-0007","status":"bill_requested",)"
            R"("total":2850,"itemCount":9,"unitCount":9.5,"guests":3,"openedAt":"2026-03-01T09:59:00.000Z",)"
            R"("billRequestedAt":"2026-03-01T10:10:00.000Z","updatedAt":"2026-03-01T10:10:00.000Z",)"
            R"("revision":4,"waiterId":"w-1","waiterName":"Sara"}})"));

    struct Case {
        std::optional<QString> orderStatus;
        const char* tableStatus;
    };
    // The table's status follows from its order: no order means available, and an order that is
    // billed makes the table waiting_bill. The names differ except for bill_requested.
    const Case cases[] = {{std::nullopt, "available"}, {u"open"_s, "occupied"},
        {u"bill_requested"_s, "bill_requested"}, {u"billed"_s, "waiting_bill"}};
    for (const Case& c : cases) {
        TableWithOrder free;
        free.table = row.table;
        free.table.area = std::nullopt;
        if (c.orderStatus) {
            free.order = tableOrder();
            free.order->status = *c.orderStatus;
        }
        // A fresh row is built for each case, so no order is left over from the one before.
        const Json json = tableJson(free);
        EXPECT_EQ(json.at("status"), c.tableStatus) << c.tableStatus;
        EXPECT_TRUE(json.at("area").is_null());
        EXPECT_EQ(json.at("order").is_null(), !c.orderStatus) << c.tableStatus;
    }
}

TEST(LanJsonTest, AProductLinksItsPictureByItsIdAsAUriComponent)
{
    Product product;
    // Mixes characters that must be escaped with ones a URI component leaves alone. The space
    // becomes %20, the slash %2F, and ç its two UTF-8 bytes, %C3%A7; the punctuation after it
    // stays as it is. An unescaped slash would split the id into two path segments.
    product.id = u"a b/ç!*'()~-_."_s;
    product.name = u"Tea"_s;
    product.salePrice = 500;
    product.stockQty = 0;
    product.imagePath = u"x.jpg"_s;
    // The id field itself stays unescaped, and the link is built from the id, so the file name
    // x.jpg never appears.
    EXPECT_EQ(QByteArray::fromStdString(productJson(product, false).dump()),
        QByteArray(R"({"id":"a b/ç!*'()~-_.","name":"Tea","categoryId":null,"price":500,"unit":"pcs",)"
                   R"("hasVariants":false,"hasOptions":false,"stockQty":0.0,)"
                   R"("imageUrl":"/api/v1/menu/products/a%20b%2F%C3%A7!*'()~-_./image"})"));

    struct Case {
        bool hasVariants;
        bool hasAddons;
        std::optional<QString> imagePath;
        bool hasOptions;
        bool hasImage;
    };
    // Options exist when there are variants, add-ons or both. An image path that is unset, empty
    // or only spaces gives no link.
    const Case cases[] = {{false, false, std::nullopt, false, false}, {false, true, u"  "_s, true, false},
        {true, false, u"p.png"_s, true, true}, {true, true, u""_s, true, false}};
    for (const Case& c : cases) {
        product.hasVariants = c.hasVariants;
        product.imagePath = c.imagePath;
        const Json json = productJson(product, c.hasAddons);
        EXPECT_EQ(json.at("hasVariants"), c.hasVariants);
        EXPECT_EQ(json.at("hasOptions"), c.hasOptions);
        // Looking the key up with at() throws if it is missing, so imageUrl has to be present even
        // for a product without a picture.
        EXPECT_EQ(json.at("imageUrl").is_string(), c.hasImage);
    }
}

} // namespace
} // namespace zavod
