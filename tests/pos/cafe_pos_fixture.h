#pragma once

#include "cafe/cafe_fixture.h"
#include "cafe/cafe_table.h"
#include "cafe/order.h"
#include "cafe/order_repository.h"
#include "checkout_fixture.h"
#include "data/row.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zavod::test {

// The till in café mode with its shift open: `CheckoutTest` with "business_mode" "cafe", the table
// chooser and the delivery details dialog replaced by scripted answers, and reads of the café
// rows.
class CafePosTest : public CheckoutTest {
public:
    void SetUp() override;

    // Opens the till with the owner's shift (opened unless it is) and the scripted dialogs.
    PosController& openCafePos();

    // The café actions that run as jobs of their own (a hand-off, a line added to a loaded
    // order) and the reloads they start have all ended.
    void waitIdleTill();

    CafeTable addTable(const QString& name);
    // A stored customer at "Nile St. 4".
    Customer addCustomer(const QString& name, std::optional<QString> phone = std::nullopt);
    // A saved takeaway order with the lines, by the owner through the order store.
    Order saveTakeaway(const QList<CartLine>& lines);
    static CartLine lineOf(const Product& product, double qty, qint64 discount = 0);
    std::optional<Order> storedOrder(const QString& id);
    QString orderStatusOf(const QString& id);
    ValueRows rows(const QString& sql, const SqlArgs& args = {});
    QStringList messagesOf(NotificationKind kind) const;

    // What the table chooser picks (none closes it without a pick), and each time it was shown
    // with the move flag it had.
    std::optional<QString> tableToPick;
    QList<bool> chooserShown;
    // What the details dialog saves (none cancels it), and the require-phone flag of each showing.
    std::optional<DeliveryDetails> detailsToSave;
    QList<bool> detailsShown;

    OrderRepository orders;
};

} // namespace zavod::test
