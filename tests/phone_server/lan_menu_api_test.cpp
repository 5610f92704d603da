/*
 * Asks the phone server's menu addresses as a signed-in waiter and compares the replies with rows
 * and picture files the tests made: categories, product pages, options and pictures. Rows go
 * straight into the database through the fixture's helpers, and get() sends each request with the
 * session made in SetUp, so a test mostly adds rows and reads the reply. The picture tests extend
 * the same fixture with an image service and its folder on disk. Row and picture must both be in
 * place before the request that needs them.
 */
#include "core/service_registry.h"
#include "data/database_service.h"
#include "lan_api_fixture.h"
#include "products/product_image_service.h"

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <mutex>
#include <string>
#include <vector>

namespace zavod {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using test::ApiReply;
using test::await;
using test::Phone;

// One text for unknown and inactive products as well as for pictures that cannot be served, so the
// reply does not tell these cases apart.
const std::string kNotFound = "Not found — it may have been closed or removed.";

class LanMenuApiTest : public test::LanApiTest {
protected:
    void SetUp() override
    {
        LanApiTest::SetUp();
        phone = signIn(u"sara"_s, u"Sara"_s, {});
    }

    ApiReply get(const QByteArray& path) { return as(phone, "GET", path); }

    Phone phone;
};

TEST_F(LanMenuApiTest, CategoriesAreTheActiveOnesByName)
{
    exec(u"DELETE FROM categories"_s);
    addCategory(u"Tea"_s);
    addCategory(u"cakes"_s);
    addCategory(u"Old"_s, false);
    const ApiReply reply = get("/api/v1/menu/categories");
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.body["data"].size(), 2u) << reply.raw.body.toStdString();
    EXPECT_EQ(test::keysOf(reply.body["data"][0]), std::vector<std::string>({"id", "name"}));
    // Compared byte by byte, Tea would come before cakes, since capital letters sort first; the
    // order expected here ignores case.
    EXPECT_EQ(reply.body["data"][0]["name"], "cakes");
    EXPECT_EQ(reply.body["data"][1]["name"], "Tea");
}

TEST_F(LanMenuApiTest, PagesAreClampedCountedAndSearched)
{
    // Three digits with leading zeros make the name order follow the numbers. With Cola and Coffee
    // added below that is 122 active products; the inactive Closed is not counted.
    for (int i = 0; i < 120; ++i) {
        addProduct(u"Item %1"_s.arg(i, 3, 10, QChar(u'0')), 100 + i);
    }
    const QString drinks = addCategory(u"Drinks"_s);
    addProduct({.name = u"Cola"_s, .price = 150, .categoryId = drinks, .barcode = u"4001"_s});
    addProduct({.name = u"Closed"_s, .price = 150, .active = false});
    const QString coffee = addProduct(u"Coffee"_s, 900);
    const QString large = addVariant(coffee, u"Large"_s, 1100);
    // The barcode sits on the variant, so searching 5005 has to lead to its product, Coffee.
    exec(u"UPDATE product_variants SET barcode = '5005' WHERE id = '"_s + large + u"'"_s);
    struct Case {
        QByteArray query;
        int page;
        int limit;
        int total;
        int totalPages;
        std::vector<std::string> names;
    };
    // Missing, blank or non-numeric values fall back to page 1 and 50 rows, while numbers out of
    // range move to the nearest bound: limit 0 to 1, limit 1000 to 200, page 0 to 1. The page
    // count rounds up, 122 / 50 giving 3. A search ignores case and a leading blank and matches
    // names from the start, so tem finds no Item.
    const Case cases[] = {
        {"?page=x&limit=y", 1, 50, 122, 3, {}},
        {"", 1, 50, 122, 3, {}},
        {"?page=%20&limit=", 1, 50, 122, 3, {}},
        {"?limit=0", 1, 1, 122, 122, {"Coffee"}},
        {"?limit=1000", 1, 200, 122, 1, {}},
        {"?page=0&limit=2", 1, 2, 122, 61, {"Coffee", "Cola"}},
        {"?page=2&limit=2", 2, 2, 122, 61, {"Item 000", "Item 001"}},
        {"?search=item&limit=50", 1, 50, 120, 3, {}},
        {"?search=Item&limit=50&page=3", 3, 50, 120, 3, {}},
        {"?search=%20Item%20119", 1, 50, 1, 1, {"Item 119"}},
        {"?search=tem", 1, 50, 0, 0, {}},
        {"?search=4001", 1, 50, 1, 1, {"Cola"}},
        {"?search=5005", 1, 50, 1, 1, {"Coffee"}},
        {"?search=Closed", 1, 50, 0, 0, {}},
        {"?categoryId=" + drinks.toUtf8(), 1, 50, 1, 1, {"Cola"}},
        {"?categoryId=nothing", 1, 50, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const std::string label = c.query.toStdString();
        const ApiReply reply = get("/api/v1/menu/products" + c.query);
        ASSERT_EQ(reply.status, 200) << label;
        EXPECT_EQ(test::keysOf(reply.body),
            std::vector<std::string>({"data", "page", "limit", "total", "totalPages"}))
            << label;
        EXPECT_EQ(reply.body["page"], c.page) << label;
        EXPECT_EQ(reply.body["limit"], c.limit) << label;
        EXPECT_EQ(reply.body["total"], c.total) << label;
        EXPECT_EQ(reply.body["totalPages"], c.totalPages) << label;
        const Json& data = reply.body["data"];
        // Rows left from this page on: page 3 of 120 rows at 50 each leaves 120 - 100 = 20. The
        // clamp caps a full page at the limit.
        const int rest = c.total - (c.page - 1) * c.limit;
        EXPECT_EQ(data.size(), static_cast<size_t>(std::clamp(rest, 0, c.limit))) << label;
        for (size_t i = 0; i < c.names.size() && i < data.size(); ++i) {
            EXPECT_EQ(data[i]["name"], c.names[i]) << label;
        }
        if (c.total == 0) {
            // A null would pass the size check with 0, so an empty page is compared with an array
            // itself.
            EXPECT_EQ(data, Json::array()) << label;
        }
    }
}

TEST_F(LanMenuApiTest, AProductHasOptionsWithVariantsOrWithAnAddOnToChoose)
{
    const QString toast = addProduct(u"Toast"_s, 300);
    const QStringList extras = addAddonGroup(toast, u"Extras"_s, {{u"Cheese"_s, 150}});
    const QString soup = addProduct(u"Soup"_s, 500);
    addAddonGroup(soup, u"Switched off"_s, {{u"Bread"_s, 50}}, false);
    const QString tea = addProduct(u"Tea"_s, 200);
    // Returns hasVariants and hasOptions from the list, after checking that the options reply
    // carries the same product object, so the two replies cannot drift apart.
    const auto flags = [&](const QString& id) {
        const ApiReply list = get("/api/v1/menu/products");
        for (const Json& product : list.body["data"]) {
            if (product["id"] == id.toStdString()) {
                const ApiReply options = get("/api/v1/menu/products/" + id.toUtf8() + "/options");
                EXPECT_EQ(options.body["product"], product) << id.toStdString();
                return std::pair(product["hasVariants"].get<bool>(), product["hasOptions"].get<bool>());
            }
        }
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return std::pair(false, false);
    };
    EXPECT_EQ(flags(toast), std::pair(false, true));
    EXPECT_EQ(flags(soup), std::pair(false, false));
    EXPECT_EQ(flags(tea), std::pair(false, false));
    // Cheese is the only add-on of Toast, so switching it off leaves its group with nothing to
    // choose.
    setAddonActive(extras.at(0), false);
    EXPECT_EQ(flags(toast), std::pair(false, false));
    addVariant(tea, u"Mint"_s, 250);
    EXPECT_EQ(flags(tea), std::pair(true, true));
}

TEST_F(LanMenuApiTest, OptionsListEveryVariantAndTheGroupsWithActiveAddOns)
{
    // No file c.jpg is written in this test: the link in the reply follows from the stored path,
    // not from a picture being there.
    const QString coffee = addProduct({.name = u"Coffee"_s, .price = 900, .imagePath = u"c.jpg"_s});
    addOption(coffee, u"Size"_s, {u"Small"_s, u"Large"_s});
    const QString small = addVariant(coffee, u"Small"_s, 900);
    // An inactive variant stays in the list with isActive false, while an inactive add-on such as
    // Soy is left out.
    const QString large = addVariant(coffee, u"Large"_s, 1100, false);
    const QStringList milks = addAddonGroup(coffee, u"Milk"_s, {{u"Oat"_s, 150}, {u"Soy"_s, 100}});
    setAddonActive(milks.at(1), false);
    // Its one add-on is switched off next, so this group must vanish rather than appear with an
    // empty list.
    addAddonGroup(coffee, u"Empty"_s, {{u"Gone"_s, 10}});
    exec(u"UPDATE addons SET is_active = 0 WHERE name = 'Gone'"_s);
    const ApiReply reply = get("/api/v1/menu/products/" + coffee.toUtf8() + "/options");
    ASSERT_EQ(reply.status, 200) << reply.raw.body.toStdString();
    EXPECT_EQ(test::keysOf(reply.body),
        std::vector<std::string>({"product", "options", "variants", "addonGroups"}));
    EXPECT_EQ(test::keysOf(reply.body["product"]), test::productKeys());
    const std::string id = coffee.toStdString();
    EXPECT_EQ(reply.body["product"],
        Json({{"id", id}, {"name", "Coffee"}, {"categoryId", nullptr}, {"price", 900}, {"unit", "pcs"},
            {"hasVariants", true}, {"hasOptions", true}, {"stockQty", 10.0},
            {"imageUrl", "/api/v1/menu/products/" + id + "/image"}}));
    EXPECT_EQ(reply.body["options"], Json::parse(R"([{"name":"Size","values":["Small","Large"]}])"));
    EXPECT_EQ(reply.body["variants"],
        Json({{{"id", small.toStdString()}, {"name", "Small"}, {"optionValues", {"Small"}}, {"price", 900},
                  {"stockQty", 2.5}, {"isActive", true}},
            {{"id", large.toStdString()}, {"name", "Large"}, {"optionValues", {"Large"}}, {"price", 1100},
                {"stockQty", 2.5}, {"isActive", false}}}));
    ASSERT_EQ(reply.body["addonGroups"].size(), 1u);
    EXPECT_EQ(test::keysOf(reply.body["addonGroups"][0]),
        std::vector<std::string>({"id", "name", "minSelect", "maxSelect", "addons"}));
    EXPECT_EQ(reply.body["addonGroups"][0]["addons"],
        Json({{{"id", milks.at(0).toStdString()}, {"name", "Oat"}, {"price", 150}}}));

    // Rows left from variations that were removed are no choice.
    exec(u"UPDATE products SET has_variants = 0 WHERE id = '"_s + coffee + u"'"_s);
    const ApiReply plain = get("/api/v1/menu/products/" + coffee.toUtf8() + "/options");
    EXPECT_EQ(plain.body["options"], Json::array());
    EXPECT_EQ(plain.body["variants"], Json::array());
    // Still true without variants, because the Milk group offers Oat.
    EXPECT_EQ(plain.body["product"]["hasOptions"], true);

    const QString closed = addProduct({.name = u"Closed"_s, .price = 1, .active = false});
    for (const QByteArray& path : {"/api/v1/menu/products/" + closed.toUtf8() + "/options",
             QByteArray("/api/v1/menu/products/nothing/options")}) {
        const ApiReply missing = get(path);
        EXPECT_EQ(missing.status, 404) << path.toStdString();
        EXPECT_EQ(missing.code(), "NOT_FOUND");
        EXPECT_EQ(missing.message(), kNotFound);
    }
}

TEST_F(LanMenuApiTest, APageCostsThreeStatementsWhateverItsSize)
{
    for (int i = 0; i < 60; ++i) {
        const QString id = addProduct(u"Dish %1"_s.arg(i, 2, 10, QChar(u'0')), 100);
        // Every third dish gets a group. The first 50 hold the numbers 0, 3 and so on up to 48,
        // which is 17 dishes, and the first 5 hold 0 and 3, which is 2.
        if (i % 3 == 0) {
            addAddonGroup(id, u"G%1"_s.arg(i), {{u"A"_s, 10}});
        }
    }
    for (const QByteArray& query : {QByteArray("?limit=50"), QByteArray("?limit=5&search=Dish")}) {
        test::StatementLog log;
        log.start();
        const ApiReply reply = get("/api/v1/menu/products" + query);
        const std::vector<std::string> statements = log.stop();
        ASSERT_EQ(reply.status, 200);
        int menu = 0;
        // Only statements naming products or add-ons count, so others run for the same request do
        // not disturb the number. A query per product would give more for 50 rows than for 5.
        for (const std::string& sql : statements) {
            if (sql.find("product") != std::string::npos || sql.find("addon") != std::string::npos) {
                ++menu;
            }
        }
        EXPECT_EQ(menu, 3) << query.toStdString();
        int flagged = 0;
        for (const Json& product : reply.body["data"]) {
            flagged += product["hasOptions"].get<bool>() ? 1 : 0;
        }
        EXPECT_EQ(flagged, query == "?limit=50" ? 17 : 2) << query.toStdString();
    }
}

class LanMenuImageTest : public LanMenuApiTest {
protected:
    void SetUp() override
    {
        LanMenuApiTest::SetUp();
        // init() is awaited before the folder path is read. The registry keeps the service, and
        // images only borrows it.
        auto service = std::make_shared<ProductImageService>();
        await(service->init());
        images = &services().registerPermanent(service);
        folder = QDir(images->folderPath());
    }

    QByteArray writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        // The bytes go back to the caller as the expected body; the file is closed, and so
        // flushed, when it leaves scope.
        return bytes;
    }

    ProductImageService* images = nullptr;
    QDir folder;
};

TEST_F(LanMenuImageTest, PicturesAreServedWithTheirTypeAndOnlyFromInsideTheFolder)
{
    const QByteArray png = writeFile(folder.filePath(u"upper.PNG"_s), "png bytes");
    const QByteArray webp = writeFile(folder.filePath(u"w.webp"_s), "webp bytes");
    const QByteArray jpg = writeFile(folder.filePath(u"j.jpg"_s), QByteArray(70000, 'j'));
    const QByteArray bare = writeFile(folder.filePath(u"bare"_s), "bare bytes");
    writeFile(folder.filePath(u"deleted.jpg"_s), "soon gone");
    const QString outside = QDir(folder.filePath(u".."_s)).filePath(u"secret.jpg"_s);
    writeFile(outside, "secret");
    // Where a link leads decides, not that it is one: link.jpg points outside the folder and is
    // refused, inner.jpg points inside and is served.
    ASSERT_TRUE(QFile::link(outside, folder.filePath(u"link.jpg"_s)));
    ASSERT_TRUE(QFile::link(folder.filePath(u"j.jpg"_s), folder.filePath(u"inner.jpg"_s)));
    struct Case {
        std::optional<QString> stored;
        int status;
        QByteArray type;
        QByteArray bytes;
    };
    // The type follows the extension whatever its case, and a name without one counts as JPEG.
    // Names with path parts, blank names and products without a picture get 404.
    const Case cases[] = {
        {u"upper.PNG"_s, 200, "image/png", png},
        {u"w.webp"_s, 200, "image/webp", webp},
        {u"j.jpg"_s, 200, "image/jpeg", jpg},
        {u"bare"_s, 200, "image/jpeg", bare},
        {u"inner.jpg"_s, 200, "image/jpeg", jpg},
        {u"deleted.jpg"_s, 404, {}, {}},
        {u"link.jpg"_s, 404, {}, {}},
        {u"../pos.db"_s, 404, {}, {}},
        {outside, 404, {}, {}},
        {u"a/b.jpg"_s, 404, {}, {}},
        {u".."_s, 404, {}, {}},
        {u"   "_s, 404, {}, {}},
        {std::nullopt, 404, {}, {}},
    };
    QFile::remove(folder.filePath(u"deleted.jpg"_s));
    for (const Case& c : cases) {
        const std::string label = c.stored.value_or(u"(none)"_s).toStdString();
        const QString id = addProduct({.name = u"P"_s, .price = 1, .imagePath = c.stored});
        const ApiReply reply = get("/api/v1/menu/products/" + id.toUtf8() + "/image");
        EXPECT_EQ(reply.status, c.status) << label;
        if (c.status == 200) {
            EXPECT_EQ(reply.raw.header("content-type"), c.type) << label;
            EXPECT_EQ(reply.raw.header("cache-control"), QByteArray("private, max-age=300")) << label;
            EXPECT_EQ(reply.raw.body, c.bytes) << label;
        } else {
            EXPECT_EQ(reply.code(), "NOT_FOUND") << label;
            EXPECT_EQ(reply.message(), kNotFound) << label;
            EXPECT_EQ(reply.raw.header("content-type"), QByteArray("application/json; charset=utf-8"))
                << label;
        }
    }
    // An inactive product's picture is still served; a missing product has none.
    const QString closed
        = addProduct({.name = u"Closed"_s, .price = 1, .active = false, .imagePath = u"j.jpg"_s});
    EXPECT_EQ(get("/api/v1/menu/products/" + closed.toUtf8() + "/image").status, 200);
    EXPECT_EQ(get("/api/v1/menu/products/nothing/image").status, 404);
}

TEST_F(LanMenuImageTest, ThePictureLinkOfAProductEncodesItsIdAndLeadsToThePicture)
{
    writeFile(folder.filePath(u"x.png"_s), "x");
    addProduct({.name = u"Spaced"_s, .price = 1, .imagePath = u"x.png"_s, .id = u"a b"_s});
    addProduct({.name = u"Plain"_s, .price = 1, .id = u"plain"_s});
    const ApiReply list = get("/api/v1/menu/products");
    ASSERT_EQ(list.body["data"].size(), 2u);
    // Plain sorts before Spaced, so the product without a picture is at 0 and its link is null.
    EXPECT_EQ(list.body["data"][0]["name"], "Plain");
    EXPECT_TRUE(list.body["data"][0]["imageUrl"].is_null());
    const std::string url = list.body["data"][1]["imageUrl"];
    EXPECT_EQ(url, "/api/v1/menu/products/a%20b/image");
    // Requested exactly as listed, so the server must turn a%20b back into the id with its blank.
    const ApiReply picture = get(QByteArray::fromStdString(url));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.raw.body, QByteArray("x"));
    EXPECT_EQ(picture.raw.header("content-type"), QByteArray("image/png"));
}

} // namespace
} // namespace zavod
