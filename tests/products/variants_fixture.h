#pragma once

#include "products/addon_repository.h"
#include "products/product_repository.h"
#include "products/variant_repository.h"
#include "support/users_fixture.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zavod::test {

// One journal row as the tests compare them.
struct Movement {
    QString type;
    double qty = 0;
    std::optional<QString> variantId;
    QString reason;

    bool operator==(const Movement&) const = default;
};
void PrintTo(const Movement& m, std::ostream* out);

// A fresh database with the audit service and the event bus (UsersTest), the three catalogue
// repositories and the English texts. Products are written through the cores, without audit
// entries or events.
class VariantsTest : public UsersTest {
public:
    void SetUp() override;

    Product addProduct(const QString& name, double stock = 0, std::optional<QString> barcode = std::nullopt);
    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    QVariant scalar(const QString& sql, const SqlArgs& args = {});
    double productStock(const QString& productId);
    bool hasVariants(const QString& productId);
    // The product's journal rows in writing order.
    QList<Movement> movementsOf(const QString& productId);
    // How many statements SQLite ran while `work` ran on the database thread.
    int statementsRunBy(std::function<void(Connection&)> work);

    static ProductOption option(const QString& name, const QStringList& values);
    static VariantDraft draft(const QStringList& values, qint64 price = 100,
        std::optional<QString> barcode = std::nullopt, double initialStock = 0,
        std::optional<QString> id = std::nullopt);

    ProductRepository products;
    VariantRepository variants;
    AddonRepository addons;
};

// The message of the exception of type E that `run` throws; fails the test when it throws none.
template <typename E> QString messageOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const E& e) {
        return e.message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another exception: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace zavod::test
