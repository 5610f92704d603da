#pragma once

#include "cafe/cafe_table.h"
#include "cafe/order.h"
#include "cafe/order_repository.h"
#include "pos_page_fixture.h"

#include <optional>

namespace zavod {
class OpenOrdersDialog;
} // namespace zavod

namespace zavod::test {

// The till's page in café mode with the owner's shift open, the real table chooser and open
// orders dialog, and the café rows a test seats orders at.
class CafeTillTest : public PosPageTest {
public:
    void SetUp() override;

    PosView& showCafePage();

    CafeTable addTable(const QString& name, std::optional<QString> area = std::nullopt, int seats = 4);
    // An active waiter row with that full name; its id.
    QString addWaiter(const QString& fullName);
    // A dine-in order on the table, opened by the owner, with one line of each product.
    Order seatOrder(
        const QString& tableId, const QList<Product>& products, std::optional<QString> waiterId = {});
    static CartLine lineOf(const Product& product, double qty = 1);
    // Waits until the till's reloads have ended and the page has redrawn.
    void settleTill();
    // A tap on the open orders dialog's row where its list shows it, scrolled into sight first.
    void tapOpenOrderRow(OpenOrdersDialog& dialog, int row);

    OrderRepository orders;
};

} // namespace zavod::test
