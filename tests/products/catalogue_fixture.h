#pragma once

#include "core/change_event_bus.h"
#include "data/connection.h"
#include "products/product.h"
#include "products/product_repository.h"
#include "support/test_environment.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace zavod::test {

// A new database per test with the event bus and the audit service registered; the events seen
// are collected. Rows are written through the cores, without audit entries or events.
class CatalogueTest : public TempHomeTest {
protected:
    void SetUp() override;

    // A stored product with the given name, stock and the defaults of a new record.
    Product addProduct(const QString& name, double stock = 0, std::optional<QString> barcode = std::nullopt);
    // Changes fields of a stored product directly (for states the writes never produce).
    void setColumns(const QString& productId, const QVariantMap& values);
    // A variant row of `productId` (which gets has_variants = 1); returns its id.
    QString addVariant(const QString& productId, const QString& name, double stock, qint64 salePrice = 100,
        int position = 0, bool active = true, std::optional<QString> barcode = std::nullopt,
        qint64 costPrice = 50);

    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    QVariant scalar(const QString& sql, const SqlArgs& args = {});
    QList<DataChangeEvent> eventsOf(DataDomain domain) const;

    ProductRepository repo;
    QList<DataChangeEvent> events;

private:
    QObject m_context;
};

} // namespace zavod::test
