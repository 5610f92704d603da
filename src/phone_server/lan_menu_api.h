#pragma once

#include "phone_server/lan_router.h"
#include "products/addon_repository.h"
#include "products/category_repository.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zavod {

class LanApi;
class LanHttpRequest;
class LanServerService;
class ProductImageService;

// The menu as waiter phones read it: the categories, a page of products, one product's choices
// and its picture. Read only; every route needs a waiter session and no permission. Owned by
// `LanApi`. UI thread.
class LanMenuApi {
public:
    static constexpr int kDefaultPage = 1;
    static constexpr int kDefaultLimit = 50;
    // Phones may keep a picture this long.
    static constexpr char kImageCacheControl[] = "private, max-age=300";

    LanMenuApi(LanApi& api, LanServerService& service);

    // GET /api/v1/menu/categories
    QCoro::Task<> listCategories(std::shared_ptr<LanApiRequest> request);
    // GET /api/v1/menu/products?page&limit&search&categoryId: active products by name; three
    // statements a page, whatever its size.
    QCoro::Task<> listProducts(std::shared_ptr<LanApiRequest> request);
    // GET /api/v1/menu/products/:id/options: 404 for a missing or inactive product.
    QCoro::Task<> productOptions(std::shared_ptr<LanApiRequest> request);
    // GET /api/v1/menu/products/:id/image: the picture's bytes with its content type, or 404.
    QCoro::Task<> productImage(std::shared_ptr<LanApiRequest> request);

    // The query parameter trimmed; nothing when it is absent or empty.
    static std::optional<QString> queryParam(const LanHttpRequest& request, const QString& name);
    // "image/png" for ".png", "image/webp" for ".webp" (any letter case), else "image/jpeg".
    static QByteArray imageContentType(const QString& path);
    // The picture file of `reference` when it is a file inside the pictures folder once every
    // link is followed; nothing otherwise.
    static std::optional<QString> servablePicture(
        const ProductImageService& images, const std::optional<QString>& reference);

private:
    LanApi& m_api;
    LanServerService& m_service;
    ProductRepository m_products;
    CategoryRepository m_categories;
    VariantRepository m_variants;
    AddonRepository m_addons;
};

} // namespace zavod
