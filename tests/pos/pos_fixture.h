#pragma once

#include "pos/options_selection.h"
#include "pos/pos_controller.h"
#include "products/addon_repository.h"
#include "products/category.h"
#include "products/product.h"
#include "products/variant.h"
#include "users/screens_fixture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zavod::test {

// A fresh database in retail mode with the start-up services (the business mode service
// included), signed in as the owner, and the till's controller bound as the "/pos" route binds
// it. The options dialog is replaced by `answer`, which records every request it is shown.
class PosTest : public ScreensTest {
public:
    void SetUp() override;
    void TearDown() override;

    // Binds a controller under a new scope and waits for its first reload.
    PosController& openPos();
    // Removes the scope, which closes the controller as leaving "/pos" does.
    void leavePos();
    PosController& pos() { return *m_pos; }
    // Lets the change events reach the controller and its reload finish.
    void settle();
    // Waits for every load of the controller to end.
    void waitIdle();

    void setSetting(const QString& key, const QString& value);

    // Written through the cores, without audit entries or events.
    Product addProduct(const QString& name, qint64 price = 100, std::optional<QString> barcode = std::nullopt,
        std::optional<QString> categoryId = std::nullopt, double stock = 10);
    Category addCategory(const QString& name);
    void deactivate(const QString& productId);
    // Gives the product one option with a variant per value (stock 5, price 100 + 10 × index),
    // the barcodes given by position (none for a missing one). Returns the variants.
    QList<ProductVariant> addVariants(const QString& productId, const QString& optionName,
        const QStringList& values, const QStringList& barcodes = {});
    // A group with one add-on per name (price 50 each) linked to the product.
    AddonGroup addGroup(
        const QString& productId, const QString& name, int min, int max, const QStringList& addons);

    QStringList productNames() const;
    QStringList cartNames() const;

    // What the replaced dialog gives back; none dismisses it.
    std::function<std::optional<ProductOptionsResult>(const ProductOptionsRequest&)> answer;
    QList<ProductOptionsRequest> shownRequests;

private:
    PosController* m_pos = nullptr;
    int m_scopes = 0;
};

} // namespace zavod::test
