/*
 * Opens the inventory route for one product with its details as route arguments; the path check
 * keeps a second call from stacking the same screen again.
 */
#include "products/stock_adjustment.h"

#include "core/router.h"
#include "core/service_registry.h"

namespace zavod {

using namespace Qt::StringLiterals;

void openStockAdjustment(const Product& product)
{
    Router* router = services().find<Router>();
    const QString inventory = u"/inventory"_s;
    if (!router || router->currentPath() == inventory) {
        return;
    }
    router->go(inventory,
        {{u"productId"_s, product.id}, {u"productName"_s, product.name}, {u"action"_s, u"adjust"_s}});
}

} // namespace zavod
