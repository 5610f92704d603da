#pragma once

#include "products/product.h"
#include "products/product_addon_links.h"
#include "products/product_saver.h"
#include "products/variations_editor_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zavod {

// What an open product form reads and writes beyond itself: the add-on groups it offers and
// links, the stored variations of the product it edits, and the save of the product. The form
// calls them only while `context` lives: a form that outlived the screen that opened it neither
// loads nor saves. An empty set (no context) is a form with nothing behind it.
struct ProductFormActions {
    // None when the read failed (already reported). No product gives no linked groups.
    using LoadAddonGroups
        = std::function<QCoro::Task<std::optional<ProductAddonGroups>>(std::optional<QString> productId)>;
    // None when the read failed (already reported).
    using LoadVariations = std::function<QCoro::Task<std::optional<StoredVariations>>(QString productId)>;
    // Never throws; the result says whether the product was stored and what to show otherwise.
    using Save = std::function<QCoro::Task<ProductSaveResult>(std::optional<QStringList> addonGroupIds,
        std::optional<Product> edited, Product product, double openingStock,
        QPointer<VariationsEditorModel> variations)>;

    QPointer<QObject> context;
    LoadAddonGroups loadAddonGroups;
    LoadVariations loadVariations;
    Save save;
};

} // namespace zavod
