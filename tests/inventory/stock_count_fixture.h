#pragma once

#include "inventory/inventory_audit.h"
#include "inventory/inventory_audit_repository.h"
#include "inventory_fixture.h"

#include <QList>
#include <QString>

#include <optional>

namespace zavod::test {

// The inventory fixture with the owner signed in and the helpers of the stock count tests:
// many products at once, counts started through the repository, and their rows.
class StockCountTest : public InventoryTest {
public:
    void SetUp() override;

    InventoryAuditRepository& audits() { return m_audits; }

    // `count` active products without variants in one transaction, named "<prefix> 0001" and on,
    // each with stock 1; gives their ids in name order.
    QStringList addProducts(
        int count, const QString& prefix, std::optional<QString> categoryId = std::nullopt);

    // A count started by the signed-in owner.
    InventoryAudit start(
        std::optional<QString> categoryId = std::nullopt, std::optional<QString> notes = std::nullopt);
    // Every line of a count, by product and variant name.
    QList<InventoryAuditItem> linesOf(const QString& auditId);
    // The line of one item; fails the test when there is none.
    InventoryAuditItem lineOf(
        const QString& auditId, const QString& productId, std::optional<QString> variantId = std::nullopt);
    ValueRow auditRow(const QString& auditId);
    // The details of the newest audit entry of `action`.
    QString lastDetails(const QString& action);
    // Every row of the count tables, the stock and the journal, to show that a refusal wrote nothing.
    ValueRows countState();

    User ownerUser;

private:
    InventoryAuditRepository m_audits;
};

} // namespace zavod::test
