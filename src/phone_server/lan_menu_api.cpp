/*
 * Answers the waiter phones' menu requests with JSON lists or picture bytes. Each handler first
 * requires a waiter session, then reads the repositories, and only then builds the reply. The
 * handlers are coroutines, so each holds a `QPointer` to the service and checks it after its
 * reads, before it replies. Missing or unusable products and pictures leave as a not-found
 * exception instead of a reply written here.
 */
#include "phone_server/lan_menu_api.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/regular_file.h"
#include "core/service_registry.h"
#include "phone_server/lan_api.h"
#include "phone_server/lan_http_exception.h"
#include "phone_server/lan_http_request.h"
#include "phone_server/lan_json.h"
#include "phone_server/lan_server_service.h"
#include "products/product_image_service.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStringList>

namespace zavod {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Call it after an await and before using the service or replying. The exception unwinds the
// handler, so no reply is attempted once the server is gone.
void ensureAlive(const QPointer<LanServerService>& service)
{
    if (!service) {
        throw LanConnectionClosed();
    }
}

// Absent text, "abc", "12abc" or a number too large for an int gives the fallback; "3" gives 3.
int intParamOr(const std::optional<QString>& text, int fallback)
{
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? value : fallback;
}

Json textList(const QStringList& texts)
{
    // An explicit array, so that an empty list is sent as [] and not as null.
    Json list = Json::array();
    for (const QString& text : texts) {
        list.push_back(text.toStdString());
    }
    return list;
}

Json optionJson(const ProductOption& option)
{
    // nlohmann turns a braced list into an object when every element is a pair that starts with a
    // string; an element of another shape would make it an array.
    return {{"name", option.name.toStdString()}, {"values", textList(option.values)}};
}

Json variantJson(const ProductVariant& variant)
{
    return {{"id", variant.id.toStdString()}, {"name", variant.name.toStdString()},
        {"optionValues", textList(variant.optionValues)}, {"price", variant.salePrice},
        {"stockQty", variant.stockQty}, {"isActive", variant.isActive}};
}

Json addonGroupJson(const AddonGroup& group)
{
    Json addons = Json::array();
    for (const Addon& addon : group.addons) {
        addons.push_back(
            {{"id", addon.id.toStdString()}, {"name", addon.name.toStdString()}, {"price", addon.price}});
    }
    return {{"id", group.id.toStdString()}, {"name", group.name.toStdString()},
        {"minSelect", group.minSelect}, {"maxSelect", group.maxSelect}, {"addons", std::move(addons)}};
}

// What the options reply needs, read in one job.
struct ProductChoices {
    // For a missing or inactive product the three lists stay empty, as the job stops before
    // reading them.
    std::optional<Product> product;
    QList<ProductOption> options;
    QList<ProductVariant> variants;
    QList<AddonGroup> groups;
};

} // namespace

LanMenuApi::LanMenuApi(LanApi& api, LanServerService& service)
    : m_api(api)
    , m_service(service)
{
}

std::optional<QString> LanMenuApi::queryParam(const LanHttpRequest& request, const QString& name)
{
    std::optional<QString> value = request.queryValue(name);
    if (!value) {
        return std::nullopt;
    }
    QString trimmed = value->trimmed();
    // Blank text counts as absent, so a search of spaces lists products as if no search had been
    // given.
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

// Judged by the ending alone; the file is not opened, and an unknown or missing ending counts as
// JPEG.
QByteArray LanMenuApi::imageContentType(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(u".png"_s)) {
        return "image/png";
    }
    if (lower.endsWith(u".webp"_s)) {
        return "image/webp";
    }
    return "image/jpeg";
}

std::optional<QString> LanMenuApi::servablePicture(
    const ProductImageService& images, const std::optional<QString>& reference)
{
    const std::optional<QString> file = images.resolveFile(reference);
    if (!file) {
        return std::nullopt;
    }
    // A link inside the folder (from a restored backup, or placed by hand) must not hand a phone
    // any other file of the till.
    const QString folder = QDir(images.folderPath()).canonicalPath();
    // Canonical paths have links and ".." resolved, and are empty when the file or folder does not
    // exist.
    const QString target = QFileInfo(*file).canonicalFilePath();
    // The added slash keeps sibling folders out: with the folder "/data/pics",
    // "/data/pics-old/a.jpg" would otherwise pass. An empty folder must be refused first, because
    // the prefix would then be "/" and match any absolute Unix path.
    if (folder.isEmpty() || target.isEmpty() || !target.startsWith(folder + u'/')) {
        return std::nullopt;
    }
    // The resolved path is returned, so the caller opens the path that was checked and not the
    // link.
    return target;
}

QCoro::Task<> LanMenuApi::listCategories(std::shared_ptr<LanApiRequest> request)
{
    // This class is no `QObject`, so the service's pointer is what tells, after an await, whether
    // the server still exists.
    QPointer<LanServerService> alive(&m_service);
    co_await m_api.requireWaiter(request);
    const QList<Category> categories = co_await m_categories.listActive();
    ensureAlive(alive);
    Json data = Json::array();
    for (const Category& category : categories) {
        data.push_back({{"id", category.id.toStdString()}, {"name", category.name.toStdString()}});
    }
    sendLanJson(*request->http, 200, {{"data", std::move(data)}});
}

QCoro::Task<> LanMenuApi::listProducts(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    co_await m_api.requireWaiter(request);
    const LanHttpRequest& http = *request->http;
    const int page = intParamOr(queryParam(http, u"page"_s), kDefaultPage);
    const int limit = intParamOr(queryParam(http, u"limit"_s), kDefaultLimit);
    ProductQuery query;
    query.sortKey = u"name"_s;
    query.ascending = true;
    query.search = queryParam(http, u"search"_s);
    query.categoryId = queryParam(http, u"categoryId"_s);
    // Read once before the job and handed in by value, like the other captures; the job uses
    // nothing of this object.
    const QDateTime now = Clock::current().now();
    struct Page {
        PagedResult<Product> products;
        QSet<QString> withAddons;
    };
    const Page found = co_await m_products.db().run([page, limit, query, now](Connection& c) {
        Page out;
        out.products = ProductRepository::findPage(c, limit, page, query, now);
        QStringList ids;
        ids.reserve(out.products.items.size());
        for (const Product& product : out.products.items) {
            ids << product.id;
        }
        // One lookup for the ids of the whole page; the set then answers for each product without
        // a query per row.
        out.withAddons = AddonRepository::productIdsWithAddons(c, ids);
        return out;
    });
    ensureAlive(alive);
    Json data = Json::array();
    for (const Product& product : found.products.items) {
        data.push_back(productJson(product, found.withAddons.contains(product.id)));
    }
    // Taken from the result and not from the request, so the page count fits the size that was
    // really used.
    const int pageSize = found.products.pageSize;
    const int total = found.products.total;
    Json reply;
    reply["data"] = std::move(data);
    reply["page"] = found.products.page;
    reply["limit"] = pageSize;
    reply["total"] = total;
    // Division rounded up: with 50 a page, 101 products give 150 / 50 = 3 pages, 100 give 149 / 50
    // = 2, and none give 0.
    reply["totalPages"] = (total + pageSize - 1) / pageSize;
    sendLanJson(*request->http, 200, reply);
}

QCoro::Task<> LanMenuApi::productOptions(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    co_await m_api.requireWaiter(request);
    const QString id = request->params.value(u"id"_s);
    // One job reads the product and its choices together, so the handler resumes once with
    // everything it needs.
    const ProductChoices choices = co_await m_products.db().run([id](Connection& c) {
        ProductChoices out;
        out.product = ProductRepository::getById(c, id);
        if (!out.product || !out.product->isActive) {
            return out;
        }
        // Rows left behind by variations since removed are no choice.
        if (out.product->hasVariants) {
            out.options = VariantRepository::optionsForProduct(c, id);
            out.variants = VariantRepository::listForProduct(c, id, true);
        }
        out.groups = AddonRepository::groupsForProduct(c, id);
        return out;
    });
    ensureAlive(alive);
    // The same test as in the job, repeated here because an inactive product comes back filled in,
    // only without its choices.
    if (!choices.product || !choices.product->isActive) {
        throw LanHttpException::notFound(request->language);
    }
    Json options = Json::array();
    for (const ProductOption& option : choices.options) {
        options.push_back(optionJson(option));
    }
    Json variants = Json::array();
    for (const ProductVariant& variant : choices.variants) {
        variants.push_back(variantJson(variant));
    }
    Json groups = Json::array();
    for (const AddonGroup& group : choices.groups) {
        groups.push_back(addonGroupJson(group));
    }
    Json reply;
    // The flag tells whether the product has add-on groups; the list route gets it from its id set
    // instead.
    reply["product"] = productJson(*choices.product, !choices.groups.isEmpty());
    reply["options"] = std::move(options);
    reply["variants"] = std::move(variants);
    reply["addonGroups"] = std::move(groups);
    sendLanJson(*request->http, 200, reply);
}

QCoro::Task<> LanMenuApi::productImage(std::shared_ptr<LanApiRequest> request)
{
    QPointer<LanServerService> alive(&m_service);
    co_await m_api.requireWaiter(request);
    const std::optional<Product> product = co_await m_products.getById(request->params.value(u"id"_s));
    ensureAlive(alive);
    const ProductImageService* images = services().find<ProductImageService>();
    // The product is tested first, so its path is read only when it exists. No product, no image
    // service and no servable file all end in the same 404.
    const std::optional<QString> file
        = product && images ? servablePicture(*images, product->imagePath) : std::nullopt;
    if (!file) {
        throw LanHttpException::notFound(request->language);
    }
    // Stored pictures are small JPEGs; the cap keeps any other file from being held whole.
    std::optional<QByteArray> bytes;
    try {
        // Read on a worker, so a slow disk does not hold up the UI thread; the lambda owns its
        // copy of the path.
        bytes = co_await runOnWorker([path = *file] { return readRegularFile(path); });
    } catch (const FileRefusedException&) {
        // A refused file is answered like a missing picture. Other exceptions are not caught here
        // and pass to the caller.
        bytes.reset();
    }
    ensureAlive(alive);
    if (!bytes) {
        throw LanHttpException::notFound(request->language);
    }
    // The content type follows the path stored with the product, not the resolved file that was
    // read.
    request->http->respond(200,
        {{"content-type", imageContentType(product->imagePath.value_or(QString()))},
            {"cache-control", QByteArray(kImageCacheControl)}},
        *bytes);
}

} // namespace zavod
